#pragma once

#include <array>
#include <climits>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/BlockSettings.h"

namespace tarnwell
{
/** MIDI notes into the monophonic voice: which key sounds, legato and the
    glide a new note starts with, the accent its velocity gives, and note-offs
    (one that would end a note at the sample it started is held back to the
    next block, so the note still sounds). It only reads and decides: the
    caller plays what it returns. Audio thread, apart from prepare(). */
class NoteInput
{
public:
    /** A block's MIDI events, read in buffer order. Each takes effect at its
        own sample: its position clamped to 0..numSamples, where numSamples
        stands for just after the block's last sample. */
    struct BlockMidi
    {
        juce::MidiBufferIterator next, end;
        int numSamples = 0;

        /** The sample at which the next event takes effect; INT_MAX when none is left. */
        int nextPosition() const noexcept
        {
            return next == end ? INT_MAX : std::clamp ((*next).samplePosition, 0, numSamples);
        }
        /** Whether a note-on lies ahead of the next event inside the block. */
        bool noteOnAhead() const noexcept;
    };

    /** A note to start: its note (the key moved by lane 1's transpose), its
        accent, whether it is played legato, and each oscillator's glide. */
    struct Start
    {
        int note = 0;
        bool accented = false, legato = false;
        float amount = 0.0f; // the accent's amount, 0 when not accented
        std::array<bool, 4> glides{};
        std::array<float, 4> glideCoefficients{};
    };

    /** What an event asks of the voice. */
    enum class Action
    {
        none,
        start,
        end
    };

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
    }
    /** No key held, no note-off pending. */
    void reset() noexcept;

    /** Opens a block: a note-off held back from the last block ends its note
        now (returns end), unless another note has taken over. */
    Action beginBlock() noexcept;

    /** Reads event, due at sample position of the block; gateHeld says whether
        a gate is open (a new note then glides). For start, start is filled. */
    Action read (const juce::MidiMessageMetadata& event, int position, const BlockSettings& s, bool gateHeld,
                 Start& start) noexcept;

    /** Whether a key holds the note. */
    bool isHeld() const noexcept { return held; }
    /** Whether a note-off waits for the next block. */
    bool hasPendingNoteOff() const noexcept { return pendingNoteOffKey >= 0; }

private:
    Start startFor (int key, int velocity, const BlockSettings& s, bool gateHeld) const noexcept;

    double sampleRate = 44100.0;
    // The key that sounds and whether it is held, the sample of this block at
    // which it started (-1: before this block), and a note-off held back.
    int key = -1;
    bool held = false;
    int noteOnSample = -1;
    int pendingNoteOffKey = -1;
};

} // namespace tarnwell
