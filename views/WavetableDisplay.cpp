/*
 * Draws one oscillator's waveform in a rounded box: a preview built from the current wave, table
 * and modulated morph parameters, a faint trace of recent output samples drained from a display
 * FIFO, and a caption naming the source. A timer drains the FIFO and rereads the parameters on
 * each tick. It repaints only when the source, the samples or the presence of any samples differ
 * from the last tick. The free functions compute sample values, captions and plot coordinates, and
 * paint combines them.
 */
#include "views/WavetableDisplay.h"

#include <limits>

#include "engine/tables/WavetableCatalog.h"

namespace tarnwell
{
namespace
{
    constexpr float plotMarginPx = 8.0f;
    constexpr float centreFraction = 0.48f; // of the height
    constexpr float scaleFraction = 0.29f;  // of the height, for a value of 1
    // Scope samples are held to ±1.2, which keeps the trace between 13% and 83% of the height.
    constexpr float scopeLimit = 1.2f;
    constexpr float previewStrokePx = 2.2f;
    constexpr float scopeStrokePx = 1.0f;
    constexpr float cornerSizePx = 7.0f;

    const juce::Colour backgroundColour{ 0xff080b10 };
    const juce::Colour outlineColour{ 0xff2a3440 };
    const juce::Colour centreLineColour{ 0xff3a4653 };
    const juce::Colour captionColour{ 0xffb9c1cb };
    constexpr juce::uint8 scopeAlpha = 0x33;

    float rawValue (juce::AudioProcessorValueTreeState* parameters, const char* id) noexcept
    {
        if (parameters == nullptr || id == nullptr)
            return 0.0f;

        // An unknown id yields null, which reads as 0.
        const auto* raw = parameters->getRawParameterValue (id);
        return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    }
} // namespace

//==============================================================================
float wavetablePreviewValue (const WavetableSource& source, float phase) noexcept
{
    // Wave 0 is a saw rising from -1 to 1 over the cycle, and wave 1 is a square at 1 for the
    // first half. Any other wave value reads the wavetable.
    if (source.wave == 0)
        return 2.0f * phase - 1.0f;

    if (source.wave == 1)
        return phase < 0.5f ? 1.0f : -1.0f;

    // The morph sweeps three consecutive tables of the bank: 0.25 lands halfway between a and b,
    // and 0.75 halfway between b and c.
    const auto t1 = nextWavetableInBank (source.table);
    const auto t2 = nextWavetableInBank (t1);
    const auto a = readWavetableSample (source.table, phase);
    const auto b = readWavetableSample (t1, phase);

    if (source.morph < 0.5f)
        return a + (b - a) * 2.0f * source.morph;

    const auto c = readWavetableSample (t2, phase);
    return b + (c - b) * (source.morph - 0.5f) * 2.0f;
}

juce::String wavetableCaption (const WavetableSource& source)
{
    if (source.wave == 0)
        return "POLYBLEP SAW";

    if (source.wave == 1)
        return "POLYBLEP SQUARE";

    const auto entry = juce::jlimit (0, numWavetables - 1, source.table);
    return juce::String (getWavetableBankName (wavetableCatalog[entry].bank)) + " / " + getWavetableName (entry)
           + "  MORPH " + juce::String (source.morph, 2);
}

int truncateParameterValue (float rawValue) noexcept
{
    if (! std::isfinite (rawValue))
        return 0;

    // Held inside the int range, where the conversion is defined; no parameter comes near it.
    constexpr auto limit = 1.0e9f;
    // The cast truncates toward zero, so 1.9 gives 1 and -0.5 gives 0.
    return (int) juce::jlimit (-limit, limit, rawValue);
}

float wavetableCentreY (float height) noexcept { return height * centreFraction; }

float wavetableValueY (float height, float value) noexcept
{
    // At height 200 the centre is 96, a value of 1 draws at 38 and -1 at 154.
    return wavetableCentreY (height) - height * value * scaleFraction;
}

float wavetablePlotX (int width, float fraction) noexcept
{
    // Width 300 maps fractions 0..1 onto x 8..292; a width of 16 or less uses a span of 1.
    return (float) std::max (width - 16, 1) * fraction + plotMarginPx;
}

juce::Path makeWavetablePreviewPath (const WavetableSource& source, int width, float height)
{
    juce::Path path;

    for (int i = 0; i < WavetableDisplay::previewPoints; ++i)
    {
        const auto p = (float) i / (float) (WavetableDisplay::previewPoints - 1);
        const juce::Point<float> point{ wavetablePlotX (width, p),
                                        wavetableValueY (height, finiteOrZero (wavetablePreviewValue (source, p))) };

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

juce::Path makeWavetableScopePath (const ScopeValues& scope, int width, float height)
{
    juce::Path path;

    for (int j = 0; j < scopeLength; ++j)
    {
        const auto value = juce::jlimit (-scopeLimit, scopeLimit, finiteOrZero (scope[(size_t) j]));
        const juce::Point<float> point{ wavetablePlotX (width, (float) j / (float) (scopeLength - 1)),
                                        wavetableValueY (height, value) };

        if (j == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

//==============================================================================
WavetableDisplay::WavetableDisplay (juce::AudioProcessorValueTreeState& parameterTree, DisplayFifo& fifo,
                                    ModulationMatrix& matrix, const char* waveId, const char* wavetableId,
                                    const char* positionId, juce::Colour accentColour) :
    parameters (&parameterTree),
    displayFifo (&fifo), modulationMatrix (&matrix), waveParameterId (waveId), wavetableParameterId (wavetableId),
    positionParameterId (positionId), colour (accentColour)
{
    startTimer (timerIntervalMs);
}

WavetableDisplay::~WavetableDisplay() { stopTimer(); }

WavetableSource WavetableDisplay::readSource() const noexcept
{
    WavetableSource source;
    source.wave = truncateParameterValue (rawValue (parameters, waveParameterId));
    source.table = truncateParameterValue (rawValue (parameters, wavetableParameterId));

    // The morph includes its modulation: the matrix adds the display offset in normalised space.
    if (auto* position = parameters->getParameter (positionParameterId))
    {
        // The modulated 0..1 proportion is mapped back to the parameter's range and clamped;
        // without that parameter the morph keeps WavetableSource's starting value.
        const auto proportion =
            modulationMatrix->getModulatedProportion (positionParameterId, rawValue (parameters, positionParameterId));
        source.morph = juce::jlimit (0.0f, 1.0f, finiteOrZero (position->convertFrom0to1 (proportion)));
    }

    return source;
}

//==============================================================================
void WavetableDisplay::timerCallback()
{
    // The scope is copied before draining so that new samples alone still trigger a repaint;
    // hasScope is never cleared once samples arrive.
    const auto previousScope = scope;
    if (drainDisplayFifo (*displayFifo, fifoReadBuffer.data(), readBufferSize, scope) > 0)
        hasScope = true;

    // Automation, presets and modulation change the source without telling the display.
    const auto source = readSource();
    const auto changed = source != shownSource || hasScope != shownHasScope || scope != previousScope;
    shownSource = source;
    shownHasScope = hasScope;

    if (changed)
        repaint();
}

void WavetableDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto width = getWidth();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSizePx);
    g.setColour (outlineColour);
    // The half-pixel inset puts the 1 px outline on whole pixels; max keeps a tiny component's
    // size from going negative.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), cornerSizePx, 1.0f);

    const auto source = readSource();
    const auto centreY = wavetableCentreY (h);

    // The centre line spans x 8..w - 8, is drawn only when that span is positive, and sits at a y
    // truncated to a whole pixel.
    if (w - 8.0f > 8.0f)
    {
        g.setColour (centreLineColour);
        g.fillRect (juce::Rectangle<float> (8.0f, (float) (int) centreY, w - 16.0f, 1.0f));
    }

    g.setColour (colour);
    g.strokePath (makeWavetablePreviewPath (source, width, h), juce::PathStrokeType (previewStrokePx));

    if (hasScope)
    {
        g.setColour (colour.withAlpha (scopeAlpha));
        g.strokePath (makeWavetableScopePath (scope, width, h), juce::PathStrokeType (scopeStrokePx));
    }

    g.setColour (captionColour);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText (wavetableCaption (source), juce::Rectangle<float> (9.0f, h - 20.0f, w - 18.0f, 16.0f),
                juce::Justification::centredLeft, true);
}

} // namespace tarnwell
