#pragma once

#include <string>
#include <vector>

#include "tests/daw/OnsetDetector.h"
#include "tests/daw/WavFile.h"

namespace tarnwell::daw
{
/** The checks the DAW harness runs on a host's offline render of the instrument:
    bounds (finite, under the limiter ceiling, expected shape), the note phrase
    (silence before it, sound and pitch where its notes are, quiet between them),
    the sequencer grid (onsets on the step grid of the host tempo) and the
    comparison of two renders. Each returns a report that says what was
    measured and why a check failed. One thread. */
class RenderChecks
{
public:
    /** Outcome of one check: passed stays true until the first failure; lines
        carry the measurements and the failures, in order. */
    struct Report
    {
        bool passed = true;
        std::vector<std::string> lines;

        void note (const std::string& text);
        void fail (const std::string& text);
    };

    /** One MIDI note of a fixed phrase, in seconds from the start of the render. */
    struct PhraseNote
    {
        double startSeconds = 0;
        double lengthSeconds = 0;
        int note = 60;
        int velocity = 64;
    };

    struct PhraseSettings
    {
        /** The instrument applies a block's MIDI at its first sample, and the host
            renders in blocks of this many samples: a note may begin or end up to
            this much before its time, never after. */
        int eventBlockSamples = 8192;
        double pitchToleranceCents = 5.0;
        double minClarity = 0.8;        ///< NSDF value the measured period must reach
        double minNoteLevelDb = -50.0;  ///< every 10 ms window inside a note, dBFS RMS
        double silencePeak = 1.0e-4;    ///< -80 dBFS: the ceiling for "silence" before the first note
        double releaseSeconds = 0.15;   ///< time the sound may take to die away after a note-off
        double quietBelowNoteDb = 30.0; ///< after the release, at least this far below the note
        double pitchSkipSeconds = 0.03; ///< attack left out of the pitch measurement
        int pitchWindowSamples = 8192;
    };

    struct GridSettings
    {
        double stepBeats = 0.25; ///< 1/16 note
        /** How far an onset may lie before its grid point: a step starts on its
            sample, and the detector does not find an attack before it begins. */
        double earlySeconds = 0.001;
        /** How far after: the detector places an onset up to about half a period
            of the new note plus its attack late (a note that starts near a zero
            of its waveform shows its energy late); 8 ms covers notes down to
            MIDI 40. Any real timing fault (another tempo, a block late) is far larger. */
        double lateSeconds = 0.008;
        /** Step length from a least-squares line through the onsets (step index,
            position): its relative difference from 60 / bpm x stepBeats. */
        double tempoTolerance = 0.001;
        double minStepShare = 0.75; ///< share of the grid points that must carry an onset
        int minOnsets = 8;
        OnsetDetector::Settings onsets;
    };

    /** Parses "start:length:note:velocity" items (seconds) separated by commas. */
    static bool parsePhrase (const std::string& text, std::vector<PhraseNote>& notes, std::string& error);

    /** Channel count, length in frames (seconds x rate, rounded), every sample
        finite and no magnitude above `ceiling`. */
    static Report checkBounds (const WavFile& wav, int expectedChannels, double expectedSeconds, float ceiling);

    /** Silence before the first note; in each note sound, its pitch (within the
        tolerance of 440 x 2^((note - 69) / 12) Hz) and after it a return to quiet. */
    static Report checkPhrase (const WavFile& wav, const std::vector<PhraseNote>& phrase,
                               const PhraseSettings& settings);

    /** Onsets on the grid of steps of `stepBeats` at `bpm`, counted from sample 0,
        on most grid points, and spaced by the step length of that tempo. */
    static Report checkGrid (const WavFile& wav, double bpm, const GridSettings& settings);

    /** Same shape and every sample within `tolerance`. */
    static Report checkIdentical (const WavFile& a, const WavFile& b, float tolerance);

    /** Largest sample magnitude over all channels; NaN when a sample is not finite. */
    static float peakOf (const WavFile& wav);
};

} // namespace tarnwell::daw
