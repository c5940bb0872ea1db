#pragma once

#include <array>
#include <atomic>

#include <juce_core/juce_core.h>

#include "engine/sequencer/StepWord.h"

namespace tarnwell
{
/** One sequencer lane's patterns: the Dozo Devu generator settings (root key,
    scale, style) and 64 memories of 64 packed steps. Memory index =
    (pattern - 1) x 8 + (variation - 1).

    The message thread (step editor, generator, pattern tools, preset manager,
    state restore) writes step words while the audio thread reads them; every
    word is one lock-free 32-bit atomic, written and read whole with relaxed
    ordering. A memory being rewritten may be read half old and half new for one
    block. The three generator settings are relaxed atomics too, as the state
    code may write them on the host's thread. Never copied or moved. */
class PatternStore
{
public:
    static constexpr int numMemories = 64;
    static constexpr int numSteps = 64;

    /** The 64 step words of one memory. */
    using Memory = std::array<std::atomic<StepWord>, numSteps>;

    /** Root key, scale and style 0; every step the default word. The engine then
        calls loadFactoryPatterns. Message thread. */
    PatternStore() noexcept;

    //==============================================================================
    /** Generator root: semitones added to MIDI note 48. The panel and the state
        code write 0..11; the value is stored as given. Any thread. */
    int getRootKey() const noexcept { return rootKey.load (std::memory_order_relaxed); }
    void setRootKey (int newRootKey) noexcept { rootKey.store (newRootKey, std::memory_order_relaxed); }

    /** Generator scale, 0..9 as written by the panel and the state code (the
        generator clamps it); stored as given. Any thread. */
    int getScale() const noexcept { return scale.load (std::memory_order_relaxed); }
    void setScale (int newScale) noexcept { scale.store (newScale, std::memory_order_relaxed); }

    /** Generator style, 0..4 as written by the panel and the state code; stored as
        given, since the generator compares the stored value itself in places.
        Any thread. */
    int getStyle() const noexcept { return style.load (std::memory_order_relaxed); }
    void setStyle (int newStyle) noexcept { style.store (newStyle, std::memory_order_relaxed); }

    //==============================================================================
    /** The raw word at (memory, step), each index clamped to 0..63. Any thread,
        including the audio thread: one relaxed 32-bit load. */
    StepWord getStepWord (int memory, int step) const noexcept
    {
        return memories[(size_t) clampIndex (memory)][(size_t) clampIndex (step)].load (std::memory_order_relaxed);
    }

    /** Stores a raw word at (memory, step), each index clamped to 0..63, with one
        relaxed 32-bit store; bits 30-31 are cleared. Message or host thread. */
    void setStepWord (int memory, int step, StepWord word) noexcept
    {
        memories[(size_t) clampIndex (memory)][(size_t) clampIndex (step)].store (word & stepWordUsedBits,
                                                                                  std::memory_order_relaxed);
    }

    /** The unpacked step at (memory, step), each index clamped to 0..63. The word
        is not clamped: an out-of-range field comes back as stored. Any thread. */
    SequencerStep getStep (int memory, int step) const noexcept;

    /** Packs step with every field clamped (note 0..127, octave -2..2, gate
        10..100, probability 0..100, ratchet 1..4) and stores it at (memory, step),
        each index clamped to 0..63, with a single store. Message thread. */
    void setStep (int memory, int step, const SequencerStep& newStep) noexcept;

    /** Sets all 64 steps of memory (clamped 0..63) to the default word. Message thread. */
    void clearMemory (int memory) noexcept;

    /** Sets every step of every memory to the default word; root key, scale and
        style stay. Message thread. */
    void clearAllMemories() noexcept;

    /** Writes one note into memory (clamped 0..63) from firstStep on, as a run of
        active steps at octave 0, probability 100, ratchet 1: every step but the
        last gets gate 100 and the tie bit, the last the remaining percent (at
        least 10), only the first the accent. Nothing runs past step 63 or wraps;
        steps before 0 are skipped; a length of 0 or less writes nothing. The note
        is clamped 0..127. Message thread. */
    void writeNote (int memory, int firstStep, int note, int lengthPercent, bool accent) noexcept;

    /** Writes the 20 factory patterns into memories 0..19: each memory is first
        cleared to the default word, then receives its events in table order with
        writeNote, so a later event overwrites an earlier note's tail. Memories
        20..63, root key, scale and style are not touched. Message thread. */
    void loadFactoryPatterns() noexcept;

    //==============================================================================
    /** Fills steps 0..N-1 of memory (clamped 0..63) with a Dozo Devu pattern from
        the store's root key, scale and style and sets the rest to the default
        word; N = 4 when length < 4, else min (length, 64). Draws from a per-thread
        clock-seeded juce::Random. Message thread. */
    void generateDozoDevu (int memory, int length);

    /** As above, drawing from the given generator (for reproducible patterns). */
    void generateDozoDevu (int memory, int length, juce::Random& random) noexcept;

    /** Rotates steps 0..n-1 of memory (clamped 0..63), n = min (count, 64), by
        direction places: +1 moves every step one later and the last to step 0,
        -1 the other way; any direction is taken modulo n. Nothing happens when
        count < 2. Steps n..63 are not touched. Message thread. */
    void rotate (int memory, int count, int direction) noexcept;

    /** Adds semitones to the notes of steps 0..n-1 of memory (clamped 0..63),
        n = clamp (count, 1, 64); a note stops at 0 or 127 and the octave field
        never changes. Message thread. */
    void transpose (int memory, int count, int semitones) noexcept;

private:
    static constexpr int clampIndex (int index) noexcept { return index < 0 ? 0 : (index > 63 ? 63 : index); }

    std::atomic<int> rootKey{ 0 };
    std::atomic<int> scale{ 0 };
    std::atomic<int> style{ 0 };
    std::array<Memory, numMemories> memories{};

    static_assert (std::atomic<StepWord>::is_always_lock_free, "step words must be lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternStore)
};

} // namespace tarnwell
