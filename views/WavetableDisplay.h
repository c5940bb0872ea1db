#pragma once

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/DisplayFifo.h"
#include "engine/modulation/ModulationMatrix.h"
#include "views/ScopeFeed.h"

namespace tarnwell
{
/** What one oscillator plays, as the wavetable display reads it. */
struct WavetableSource
{
    int wave = 0;       // 0 saw, 1 square, anything else the wavetable morph
    int table = 0;      // catalog entry (the catalog clamps it to 0..1024)
    float morph = 0.0f; // 0..1, modulation included

    bool operator== (const WavetableSource&) const = default;
};

//==============================================================================
/** The preview's value at phase p (0..1) of one cycle: a plain saw (2p - 1) for wave 0, a square
    (+1 below p = 0.5, else -1) for wave 1, otherwise the morph across the table and the next two
    of its bank: the first two blend for morph < 0.5, the last two above. */
float wavetablePreviewValue (const WavetableSource& source, float phase) noexcept;

/** The caption under the preview: "POLYBLEP SAW", "POLYBLEP SQUARE", or
    "<bank> / <table>  MORPH <morph with two decimals>" for the entry clamped to 0..1024. */
juce::String wavetableCaption (const WavetableSource& source);

/** The int a raw choice or index parameter value stands for: truncated towards zero; a value that
    is not finite counts as 0, and one beyond the int range is held inside it. */
int truncateParameterValue (float rawValue) noexcept;

/** The vertical scale shared by preview and scope: full scale (1.0) reaches 0.29 of the height
    above the centre line, which lies at 0.48 of the height. */
float wavetableCentreY (float height) noexcept;
float wavetableValueY (float height, float value) noexcept;

/** x of fraction (0..1) across the plot: 8 px margins on both sides, at least 1 px wide. */
float wavetablePlotX (int width, float fraction) noexcept;

/** The preview's path: 192 points of one cycle across the plot. */
juce::Path makeWavetablePreviewPath (const WavetableSource& source, int width, float height);

/** The scope's path: the 256 values across the plot, each clamped to +-1.2 (a value that is not
    finite is drawn as 0). */
juce::Path makeWavetableScopePath (const ScopeValues& scope, int width, float height);

//==============================================================================
/** One oscillator's display: a preview of one cycle of its current source (saw, square or the
    morph of three neighbouring catalog tables), a scope of its recent output from its
    DisplayFifo, and a caption naming the source. Edits nothing.

    The engine objects are borrowed and must outlive the display. Message thread only: the
    timer drains the FIFO every 33 ms, also while the display is hidden, and repaints only when
    the source or the scope has changed, so a resting oscillator costs no painting. */
class WavetableDisplay : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr int readBufferSize = 1024;
    static constexpr int previewPoints = 192;

    /** Reads the oscillator's source choice, wavetable index and morph position from parameters
        by the three IDs (which must name parameters of the tree: "wave", "wavetable",
        "wavetablePosition" or their B..D forms), its output from fifo, and the morph's modulation
        from matrix. Starts the timer. */
    WavetableDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFifo& fifo, ModulationMatrix& matrix,
                      const char* waveParameterId, const char* wavetableParameterId, const char* positionParameterId,
                      juce::Colour accentColour);
    ~WavetableDisplay() override;

    /** The oscillator's source as the parameters and the matrix give it now. */
    WavetableSource readSource() const noexcept;

    /** The newest 256 scope values, oldest first, and whether any value has arrived yet. */
    const ScopeValues& getScope() const noexcept { return scope; }
    bool hasScopeValues() const noexcept { return hasScope; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    /** Drains the FIFO into the scope and repaints when the source or the scope has changed. */
    void timerCallback() override;

private:
    juce::AudioProcessorValueTreeState* parameters;
    DisplayFifo* displayFifo;
    ModulationMatrix* modulationMatrix;
    const char* waveParameterId;
    const char* wavetableParameterId;
    const char* positionParameterId;
    juce::Colour colour;
    ScopeValues scope{};
    std::array<float, readBufferSize> fifoReadBuffer{};
    bool hasScope = false;
    bool shownHasScope = false;
    WavetableSource shownSource{ -1, -1, -1.0f }; // no source has these: the first tick paints

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableDisplay)
};

} // namespace tarnwell
