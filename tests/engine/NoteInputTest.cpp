// MIDI notes into the monophonic voice, read on their own: legato and glide,
// the accent of a velocity, and which note-offs end the note.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/NoteInput.h"

namespace tarnwell
{
namespace
{
    // Sample rate passed to prepare; glide coefficients are derived from it, so the 0.1 s glide
    // below spans 4800 samples.
    constexpr double rate = 48000.0;

    /** Reads one message at sample position. */
    NoteInput::Action readMessage (NoteInput& input, const juce::MidiMessage& message, int position,
                                   const BlockSettings& s, bool gateHeld, NoteInput::Start& start)
    {
        // Wraps the message in a one-event MidiBuffer so read() gets a real buffer element, and
        // the same position is passed again as its own argument.
        juce::MidiBuffer buffer;
        buffer.addEvent (message, position);
        return input.read (*buffer.cbegin(), position, s, gateHeld, start);
    }

    // Note-on on MIDI channel 1. gateHeld tells NoteInput whether a gate is already open, which
    // decides legato and glide, and start receives how the voice should begin.
    NoteInput::Action noteOn (NoteInput& input, int key, int velocity, int position, const BlockSettings& s,
                              bool gateHeld, NoteInput::Start& start)
    {
        return readMessage (input, juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), position, s, gateHeld,
                            start);
    }

    NoteInput::Action noteOff (NoteInput& input, int key, int position, const BlockSettings& s)
    {
        // A note-off never fills a Start, so a throwaway one is passed and the gate is reported
        // closed.
        NoteInput::Start unused;
        return readMessage (input, juce::MidiMessage::noteOff (1, key), position, s, false, unused);
    }
} // namespace

TEST (NoteInput, GlidesOnlyWithAGateOpenAndAGlideLongEnough)
{
    BlockSettings s;
    // One glide time per oscillator. The assertions below expect the 0.1 s and 0.25 s ones to
    // glide, while 0.005 s and 0 do not and get a coefficient of 1, a jump.
    s.glide = { 0.1f, 0.005f, 0.0f, 0.25f };
    NoteInput input;
    input.prepare (rate);
    NoteInput::Start start;

    ASSERT_EQ (noteOn (input, 60, 100, 0, s, false, start), NoteInput::Action::start);
    EXPECT_FALSE (start.legato) << "no gate open: every oscillator jumps";
    EXPECT_EQ (start.glides, (std::array<bool, 4>{}));

    // Position 10 with the gate held, so this second note is legato.
    ASSERT_EQ (noteOn (input, 62, 100, 10, s, true, start), NoteInput::Action::start);
    EXPECT_TRUE (start.legato);
    EXPECT_EQ (start.glides, (std::array<bool, 4>{ true, false, false, true }));
    EXPECT_EQ (start.glideCoefficients[1], 1.0f);

    // A glide covers 99 % of its way in its time: 0.1 s is 4800 samples.
    const double left = std::pow (1.0 - (double) start.glideCoefficients[0], 4800.0);
    // (1 - c) is the share of the distance still left after one sample, so its 4800th power is
    // what remains at 0.1 s; 0.01 means 99 % covered.
    EXPECT_NEAR (left, 0.01, 0.0005);
}

TEST (NoteInput, VelocityAboveTheAccentLevelAccentsTheNote)
{
    struct Case
    {
        int velocity;
        bool accented;
        float amount; // at an accent amount of 0.8
    };
    // The accent begins at velocity 0.58 (74 of 127) at 0.55 of the amount and
    // reaches the whole amount at 127.
    const Case cases[] = { { 1, false, 0.0f },
                           { 73, false, 0.0f },
                           { 74, true, 0.8f * (0.55f + (74.0f / 127.0f - 0.58f) * 0.45f / 0.42f) },
                           { 127, true, 0.8f } };
    // At an amount of 0.8 the velocity-74 case works out to 0.8 x (0.55 + (0.58268 - 0.58) x 0.45
    // / 0.42) = 0.8 x 0.55287, about 0.4423.
    BlockSettings s;
    s.accentAmount = 0.8f;
    for (const auto& c : cases)
    {
        // A fresh input per case, so each velocity starts with no note held.
        NoteInput input;
        input.prepare (rate);
        NoteInput::Start start;
        ASSERT_EQ (noteOn (input, 48, c.velocity, 0, s, false, start), NoteInput::Action::start);
        EXPECT_EQ (start.accented, c.accented) << c.velocity;
        EXPECT_NEAR (start.amount, c.amount, 1e-5f) << c.velocity;
    }
}

TEST (NoteInput, LaneOnesTransposeMovesTheNoteWithinTheMidiRange)
{
    // Each row is key, lane 1 transpose and expected note: 120 + 12 clamps to 127, and 5 - 12
    // clamps to 0.
    const int cases[][3] = { { 60, 12, 72 }, { 60, -24, 36 }, { 120, 12, 127 }, { 5, -12, 0 } };
    for (const auto& c : cases)
    {
        BlockSettings s;
        s.lanes[0].transpose = c[1];
        NoteInput input;
        input.prepare (rate);
        NoteInput::Start start;
        noteOn (input, c[0], 100, 0, s, false, start);
        EXPECT_EQ (start.note, c[2]) << c[0] << " + " << c[1];
    }
}

TEST (NoteInput, OnlyTheSoundingKeyEndsTheNote)
{
    BlockSettings s;
    NoteInput input;
    input.prepare (rate);
    NoteInput::Start start;
    noteOn (input, 60, 100, 0, s, false, start);
    // Key 64 arrives with the gate held and replaces 60, so 64 becomes the sounding key.
    noteOn (input, 64, 100, 5, s, true, start);
    EXPECT_EQ (noteOff (input, 60, 8, s), NoteInput::Action::none) << "a replaced key";
    EXPECT_TRUE (input.isHeld());
    EXPECT_EQ (noteOff (input, 64, 9, s), NoteInput::Action::end);
    EXPECT_FALSE (input.isHeld());
    EXPECT_EQ (noteOff (input, 64, 10, s), NoteInput::Action::none) << "already ended";
}

TEST (NoteInput, ANoteEndedAtItsOwnSampleEndsAtTheNextBlock)
{
    BlockSettings s;
    NoteInput input;
    input.prepare (rate);
    NoteInput::Start start;
    // With nothing deferred from an earlier block, beginBlock reports no action.
    EXPECT_EQ (input.beginBlock(), NoteInput::Action::none);
    noteOn (input, 60, 100, 7, s, false, start);
    // A note-off at its note-on's own sample is held back: the note stays held and the end is left
    // pending for the next beginBlock.
    EXPECT_EQ (noteOff (input, 60, 7, s), NoteInput::Action::none);
    EXPECT_TRUE (input.isHeld());
    EXPECT_TRUE (input.hasPendingNoteOff());
    EXPECT_EQ (input.beginBlock(), NoteInput::Action::end);
    EXPECT_FALSE (input.isHeld());
    EXPECT_FALSE (input.hasPendingNoteOff());

    // Another note taking over before the next block keeps sounding.
    noteOn (input, 60, 100, 3, s, false, start);
    noteOff (input, 60, 3, s);
    // Key 62 takes over after 60's deferred note-off, so that pending end no longer applies and
    // the next block keeps the note sounding.
    noteOn (input, 62, 100, 3, s, true, start);
    EXPECT_EQ (input.beginBlock(), NoteInput::Action::none);
    EXPECT_TRUE (input.isHeld());
}

} // namespace tarnwell
