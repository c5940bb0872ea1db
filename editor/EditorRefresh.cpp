// The editor's 30 Hz refresh tick: first the pieces that do not need the
// window, then the window's timer callback that runs them.

#include "editor/EditorRefresh.h"

#include "editor/TarnwellAudioProcessorEditor.h"
#include "editor/WavetableSelectors.h"
#include "engine/ParameterIds.h"
#include "views/KelstronLookAndFeel.h"

#include <cmath>

namespace tarnwell::refresh
{
namespace
{
    /** A raw parameter value; 0 when the tree has no such parameter. */
    float raw (const juce::AudioProcessorValueTreeState& parameters, const char* id)
    {
        // A relaxed load is enough here: the value only feeds a display refresh and needs no
        // ordering with other memory.
        const auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    }

    /** value rounded half away from zero and clamped to lo..hi; not a number gives lo. */
    int roundClamped (float value, int lo, int hi) noexcept
    {
        if (! std::isfinite (value))
            return lo;
        // The inner clamp keeps the value within what lround can return as an integer. For
        // example, 3.5 gives 4, while 9.7 gives 10 and then clamps to hi.
        return juce::jlimit (lo, hi, (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, value)));
    }

    int clampLane (int lane) noexcept { return juce::jlimit (0, 3, lane); }
} // namespace

//==============================================================================
LaneClock readLaneClock (const juce::AudioProcessorValueTreeState& parameters, int lane, double hostBpm)
{
    const auto l = clampLane (lane);
    // Values above 0.5 count as on, so a toggle parameter reads as a bool. A synced lane shows the
    // host tempo.
    if (raw (parameters, ids::hostSync[l]) > 0.5f)
        return { true, hostBpm };
    return { false, (double) raw (parameters, ids::manualTempo[l]) };
}

juce::String clockText (const LaneClock& clock)
{
    // For example, a free lane at 120 shows "FREE 120.0 BPM".
    return juce::String (clock.hostSync ? "HOST " : "FREE ") + juce::String (clock.bpm, 1) + " BPM";
}

//==============================================================================
int patternMemoryFor (float rawPattern, float rawVariation) noexcept
{
    // For example, pattern 3 and variation 5 give (3 - 1) * 8 + (5 - 1) = 20. The result is always
    // in 0..63.
    const int p = roundClamped (rawPattern, 1, 8);
    const int v = roundClamped (rawVariation, 1, 8);
    return (p - 1) * 8 + (v - 1);
}

int patternLengthForChoice (float rawChoice) noexcept
{
    // Choices 0..4 are 4, 8, 16, 32 and 64 steps: each doubles the one before.
    return 4 << roundClamped (rawChoice, 0, 4);
}

void followLaneInPanel (SequencerPanel& panel, const juce::AudioProcessorValueTreeState& parameters, int lane)
{
    const auto l = clampLane (lane);
    panel.setPatternMemory (patternMemoryFor (raw (parameters, ids::pattern[l]), raw (parameters, ids::variation[l])));
    panel.setPatternLength (patternLengthForChoice (raw (parameters, ids::patternLength[l])));
}

//==============================================================================
float lfoPreviewRateHz (bool synced, float rawDivision, float rawRateHz, double hostBpm) noexcept
{
    // An unsynced LFO uses its raw rate parameter directly as Hz.
    if (! synced)
        return rawRateHz;

    const auto beats =
        ModulationMatrix::lfoSyncBeats[(size_t) roundClamped (rawDivision, 0, ModulationMatrix::numSyncDivisions - 1)];
    // The rate is the tempo from syncedLfoTempo, in beats per second, divided by the beats in one
    // cycle. For example, 120 BPM with 4 beats gives 2 / 4 = 0.5 Hz.
    return (float) ((syncedLfoTempo (hostBpm) / 60.0) / (double) beats);
}

float lfoPreviewRateHz (const juce::AudioProcessorValueTreeState& parameters, int lfo, double hostBpm)
{
    const auto l = juce::jlimit (0, ModulationMatrix::numLfos - 1, lfo);
    return lfoPreviewRateHz (raw (parameters, ids::lfoSync[l]) > 0.5f, raw (parameters, ids::lfoDivision[l]),
                             raw (parameters, ids::lfoRate[l]), hostBpm);
}

float advanceLfoPreviewPhase (float phase, float rateHz) noexcept
{
    // rateHz / ticksPerSecond is the share of one cycle that passes in a single tick.
    const float g = rateHz / (float) ticksPerSecond + phase;
    // An infinite or not-a-number rate resets the phase to 0.
    if (! std::isfinite (g))
        return 0.0f;

    // In single precision g - floor (g) rounds up to 1 for a tiny negative g: keep the phase below 1.
    const float wrapped = g - std::floor (g);
    return wrapped < 1.0f ? wrapped : 0.0f;
}

//==============================================================================
bool ringNeedsUpdate (bool modulated, float proportion, bool shownModulated, double shownProportion) noexcept
{
    // A change between modulated and unmodulated always forces an update.
    if (modulated != shownModulated)
        return true;

    // Written so that a shown proportion that is not a number also counts as a change.
    return modulated && ! (std::abs ((float) shownProportion - proportion) <= ringUpdateThreshold);
}

bool refreshModulationRing (juce::Component* control, const char* parameterId,
                            const juce::AudioProcessorValueTreeState& parameters, const ModulationMatrix& matrix)
{
    if (control == nullptr || parameterId == nullptr || parameters.getParameter (parameterId) == nullptr)
        return false;

    const bool modulated = matrix.isDestinationModulated (parameterId);
    auto& properties = control->getProperties();
    const bool shownModulated = (bool) properties.getWithDefault (KelstronLookAndFeel::modulatedProperty, false);
    // With the default of -1, a control that has never been marked has a shown proportion far from
    // any real one, so its first modulated tick always updates.
    const double shownProportion =
        (double) properties.getWithDefault (KelstronLookAndFeel::modulatedProportionProperty, -1.0);
    const float proportion = matrix.getModulatedProportion (parameterId, raw (parameters, parameterId));

    if (! ringNeedsUpdate (modulated, proportion, shownModulated, shownProportion))
        return false;

    properties.set (KelstronLookAndFeel::modulatedProperty, modulated);
    properties.set (KelstronLookAndFeel::modulatedProportionProperty, (double) proportion);
    // Repainting only on change limits how many controls repaint each tick.
    control->repaint();
    return true;
}

} // namespace tarnwell::refresh

//==============================================================================
// The window

using namespace tarnwell::catalog;
namespace refresh = tarnwell::refresh;
namespace wavetables = tarnwell::wavetables;

void TarnwellAudioProcessorEditor::timerCallback()
{
    auto& parameters = processorRef.parameters;
    // The tempo is loaded once, so every part of this tick uses the same value.
    const auto hostBpm = processorRef.hostBpm.load (std::memory_order_relaxed);

    clockLabel.setText (refresh::clockText (refresh::readLaneClock (parameters, selectedLane, hostBpm)),
                        juce::dontSendNotification);

    // All four: automation, a preset or INIT may change any oscillator's table.
    syncAllWavetableSelectors();
    // The sequencer panel follows the selected lane's pattern memory and length.
    refresh::followLaneInPanel (sequencerPanel, parameters, selectedLane);

    // The envelope editor is refreshed only while its page is current.
    if (currentPage == envelopesPage)
        envelopeCurveEditor.repaintIfChanged();

    if (currentPage == lfosPage)
    {
        // The LFOs run on the host tempo, never on the selected lane's clock.
        lfoPreviewPhase = refresh::advanceLfoPreviewPhase (
            lfoPreviewPhase, refresh::lfoPreviewRateHz (parameters, selectedLfo, hostBpm));
        lfoWaveEditor.setHostBpm (hostBpm);
        lfoWaveEditor.setPlayheadPhase (lfoPreviewPhase);
        lfoWaveEditor.repaintIfChanged();
    }

    const auto& matrix = processorRef.engine.getModulationMatrix();
    // Each ring's result is discarded, since every control repaints itself when needed.
    for (const auto& target : modulationTargets)
        refresh::refreshModulationRing (target.control, target.parameterId, parameters, matrix);

    for (int slot = 0; slot < 4; ++slot)
        updateFxSlotCaptions (slot);
}

void TarnwellAudioProcessorEditor::syncAllWavetableSelectors()
{
    for (int osc = 0; osc < 4; ++osc)
        wavetables::syncWavetableSelectors (comboBoxes[(size_t) (bankBoxA + osc)],
                                            comboBoxes[(size_t) (tableBoxA + osc)], processorRef.parameters,
                                            tarnwell::ids::oscWavetable[osc], updatingWavetableSelectors);
}
