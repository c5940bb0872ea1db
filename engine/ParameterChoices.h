#pragma once

#include <cstddef>
#include <iterator>

#include "engine/tables/DozoDevuTables.h"

// The item lists of the choice parameters, as the parameter layout shows them,
// and the enums the engine reads those parameters as. Each enum ends in `count`,
// checked against its list below, so that a list that grows or shrinks without
// its enum does not build.
namespace tarnwell
{
namespace choices
{
    inline constexpr const char* filterModelNames[] = { "Vantor Diode LP", "18dB LP",   "24dB Ladder LP",
                                                        "High Pass",       "Band Pass", "Notch",
                                                        "Morph LP/BP/HP",  "Resonator", "Comb",
                                                        "Formant" };
    inline constexpr const char* playModeNames[] = { "Forward", "Reverse", "Fwd & Rev", "Invert", "Random" };
    inline constexpr const char* oscSourceNames[] = { "Saw", "Square", "Wavetable" };
    inline constexpr const char* filterRoutingNames[] = { "Serial", "Parallel" };
    inline constexpr const char* filterMotionRateNames[] = { "1/2", "1/4", "1/8", "1/16", "3/16", "1/32" };
    inline constexpr const char* filterMotionShapeNames[] = { "Triangle", "Sine", "Saw Up", "Saw Down", "Square" };
    inline constexpr const char* filterMotionTargetNames[] = { "Filter 1", "Filter 2", "Both", "Opposed" };
    inline constexpr const char* lfoDivisionNames[] = { "4/1",  "2/1",  "1/1",  "1/2",   "1/4",  "1/8",  "1/16",
                                                        "1/32", "1/4D", "1/8D", "1/16D", "1/4T", "1/8T", "1/16T" };
    inline constexpr const char* lfoShapeNames[] = { "Sine",   "Triangle", "Saw Up",        "Saw Down",
                                                     "Square", "S&H",      "Smooth Random", "DRAW" };
    inline constexpr const char* distortionTypeNames[] = { "Clean", "Warm", "Tube",       "Diode",     "Acid Clip",
                                                           "Fold",  "Fuzz", "Transistor", "Rectifier", "Hard Clip" };
    inline constexpr const char* stepDivisionNames[] = {
        "1/4", "1/8", "1/16", "1/16T", "1/32", "1/4T", "1/8T", "1/32T"
    };
    inline constexpr const char* patternLengthNames[] = { "4", "8", "16", "32", "64" };
    inline constexpr const char* qualityNames[] = { "Eco", "Normal", "High" };
    inline constexpr const char* fxRouteNames[] = { "ALL", "OSC 1", "OSC 2", "OSC 3", "OSC 4", "OSC 1-2", "OSC 3-4" };

    /** Index of a list's last item: the highest index its parameter reads as. */
    template <std::size_t size>
    constexpr int lastIndex (const char* const (&)[size]) noexcept
    {
        return (int) size - 1;
    }
} // namespace choices

/** Order in which a lane walks its steps. */
enum class PlayMode
{
    forward,
    reverse,
    forwardAndReverse,
    invert,
    random,
    count
};

/** Wave of a modulation LFO. */
enum class LfoShape
{
    sine,
    triangle,
    sawUp,
    sawDown,
    square,
    sampleAndHold,
    smoothRandom,
    drawn,
    count
};

/** Wave of the filter-motion LFO. */
enum class MotionShape
{
    triangle,
    sine,
    sawUp,
    sawDown,
    square,
    count
};

/** Which cutoffs the filter-motion LFO moves. */
enum class MotionTarget
{
    filter1,
    filter2,
    both,
    opposed,
    count
};

/** How filter 2 is fed: after filter 1 or beside it. */
enum class FilterRouting
{
    serial,
    parallel,
    count
};

/** Oversampling of the filters: 1x, 2x, 4x. */
enum class Quality
{
    eco,
    normal,
    high,
    count
};

/** Musical behaviour of the Dozo Devu pattern generator. */
enum class GeneratorStyle
{
    peakTime,
    rolling,
    hypnotic,
    rave,
    dark,
    count
};

template <typename Enum>
constexpr std::size_t choiceCount() noexcept
{
    return (std::size_t) Enum::count;
}

static_assert (std::size (choices::playModeNames) == choiceCount<PlayMode>());
static_assert (std::size (choices::lfoShapeNames) == choiceCount<LfoShape>());
static_assert (std::size (choices::filterMotionShapeNames) == choiceCount<MotionShape>());
static_assert (std::size (choices::filterMotionTargetNames) == choiceCount<MotionTarget>());
static_assert (std::size (choices::filterRoutingNames) == choiceCount<FilterRouting>());
static_assert (std::size (choices::qualityNames) == choiceCount<Quality>());
static_assert (numDozoDevuStyles == (int) choiceCount<GeneratorStyle>());

} // namespace tarnwell
