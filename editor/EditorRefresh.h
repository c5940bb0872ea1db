#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/modulation/ModulationMatrix.h"
#include "views/SequencerPanel.h"

/** The pieces of the editor's 30 Hz refresh tick that do not need the editor
    itself: the clock text, the sequencer panel following its lane, the LFO
    preview's advance and the knobs' modulation rings. Each reads raw parameter
    values (plain units) that the audio thread may be writing; a torn or stale
    value only shows for one tick. Message thread. */
namespace tarnwell::refresh
{
/** Refresh ticks per second; the LFO preview moves 1/30 s of LFO travel per tick
    whatever the timer's real period. */
static constexpr int ticksPerSecond = 30;

/** A modulated knob's ring is redrawn only when its proportion moves by more
    than this, so that a resting LFO route does not repaint it on every tick. */
static constexpr float ringUpdateThreshold = 0.0005f;

//==============================================================================
/** The clock of a sequencer lane: host tempo when its HOST SYNC is on, else its
    own manual tempo. */
struct LaneClock
{
    bool hostSync = true;
    double bpm = 120.0;
};

/** Lane (clamped 0..3) clock from its "hostSync" (on above 0.5) and
    "manualTempo" raw values, with hostBpm as the host's tempo. A missing
    parameter reads as 0 (HOST SYNC off, tempo 0). */
LaneClock readLaneClock (const juce::AudioProcessorValueTreeState& parameters, int lane, double hostBpm);

/** "HOST " or "FREE ", the tempo with exactly one decimal, " BPM":
    "HOST 120.0 BPM", "FREE 133.3 BPM". */
juce::String clockText (const LaneClock& clock);

//==============================================================================
/** Memory index 0..63 from raw "pattern" and "variation" values, each rounded
    (halves away from zero) and clamped to 1..8: (p - 1) x 8 + (v - 1). */
int patternMemoryFor (float rawPattern, float rawVariation) noexcept;

/** Steps of a raw "patternLength" choice, rounded and clamped to 0..4:
    4, 8, 16, 32 or 64. */
int patternLengthForChoice (float rawChoice) noexcept;

/** Points the panel at lane's (clamped 0..3) memory and length: setPatternMemory
    (which does nothing when unchanged), then setPatternLength on every call
    (which pulls the visible bank and the selected step into the pattern). */
void followLaneInPanel (SequencerPanel& panel, const juce::AudioProcessorValueTreeState& parameters, int lane);

//==============================================================================
/** The speed, in Hz, of the LFO preview: synced, the engine's synced-LFO tempo
    for hostBpm (syncedLfoTempo: 20..400, 120 for no or a broken tempo) over
    the division's beats (rawDivision rounded and clamped to 0..13); free, the
    raw rate. The lane clock plays no part: the LFOs run on the host tempo. */
float lfoPreviewRateHz (bool synced, float rawDivision, float rawRateHz, double hostBpm) noexcept;

/** lfoPreviewRateHz for LFO lfo (clamped 0..4) from its "lfoNSync" (on above
    0.5), "lfoNDivision" and "lfoNRate" raw values. */
float lfoPreviewRateHz (const juce::AudioProcessorValueTreeState& parameters, int lfo, double hostBpm);

/** The preview phase one tick later: phase + rateHz / 30, wrapped to 0..1. A
    phase or result that is not finite restarts the preview at 0, so one bad
    value cannot freeze it for good. */
float advanceLfoPreviewPhase (float phase, float rateHz) noexcept;

//==============================================================================
/** Whether a knob's modulation display must change: the modulated flag differs
    from the one it shows, or it is modulated and the proportion it shows differs
    from proportion by more than ringUpdateThreshold (compared in single
    precision; a shown proportion that is not finite always differs). */
bool ringNeedsUpdate (bool modulated, float proportion, bool shownModulated, double shownProportion) noexcept;

/** One registry entry of the tick: skipped (false) when control or parameterId is
    null or the tree has no such parameter; otherwise the control's
    "kelstronModulated" / "kelstronModulatedProportion" properties are brought in
    line with the matrix (modulated flag, modulated proportion of the raw value)
    and the control repainted, only when ringNeedsUpdate. Returns whether it
    changed the control. */
bool refreshModulationRing (juce::Component* control, const char* parameterId,
                            const juce::AudioProcessorValueTreeState& parameters, const ModulationMatrix& matrix);

} // namespace tarnwell::refresh
