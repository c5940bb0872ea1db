#include "engine/NoteInput.h"

#include <algorithm>

#include "engine/voice/PitchGlide.h"

namespace tarnwell
{
bool NoteInput::BlockMidi::noteOnAhead() const noexcept
{
    // The buffer is sorted by position: the block's events come first.
    for (auto it = next; it != end; ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= numSamples)
            break;
        if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0)
            return true;
    }
    return false;
}

void NoteInput::reset() noexcept
{
    key = -1;
    held = false;
    pendingNoteOffKey = -1;
}

NoteInput::Action NoteInput::beginBlock() noexcept
{
    auto action = Action::none;
    if (pendingNoteOffKey >= 0)
    {
        if (pendingNoteOffKey == key && held)
        {
            held = false;
            action = Action::end;
        }
        pendingNoteOffKey = -1;
    }
    noteOnSample = -1;
    return action;
}

NoteInput::Action NoteInput::read (const juce::MidiMessageMetadata& event, int position, const BlockSettings& s,
                                   bool gateHeld, Start& start) noexcept
{
    // Channel messages are at most three bytes; longer events (SysEx) are not
    // notes, and copying them could allocate.
    if (event.numBytes <= 0 || event.numBytes > 3)
        return Action::none;

    const auto message = event.getMessage();
    if (message.isNoteOn())
    {
        start = startFor (message.getNoteNumber(), message.getVelocity(), s, gateHeld);
        key = message.getNoteNumber();
        held = true;
        pendingNoteOffKey = -1;
        noteOnSample = position;
        return Action::start;
    }
    if (! message.isNoteOff (true))
        return Action::none;

    // Releasing a key that has already been replaced (legato playing) changes
    // nothing: only the sounding key ends the note.
    if (message.getNoteNumber() != key || ! held)
        return Action::none;

    // A note that starts and ends at one sample would never sound: its end
    // moves to the start of the next block.
    if (position == noteOnSample)
    {
        pendingNoteOffKey = key;
        return Action::none;
    }
    held = false;
    return Action::end;
}

NoteInput::Start NoteInput::startFor (int newKey, int velocity, const BlockSettings& s, bool gateHeld) const noexcept
{
    Start start;
    start.note = std::clamp (newKey + s.lanes[0].transpose, 0, 127);

    // With a gate open, an oscillator whose glide is longer than 5.5 ms glides
    // to the new note, and the note is played legato.
    for (size_t k = 0; k < 4; ++k)
    {
        const float t = s.glide[k];
        start.glides[k] = gateHeld && t > 0.0055f;
        start.glideCoefficients[k] = start.glides[k] ? PitchGlide::coefficientFor (t, sampleRate) : 1.0f;
    }
    start.legato = std::any_of (start.glides.begin(), start.glides.end(), [] (bool b) { return b; });

    const float v = (float) velocity * (1.0f / 127.0f);
    start.accented = v >= 0.58f;
    start.amount = start.accented ? ((v - 0.58f) * 0.45f / 0.42f + 0.55f) * s.accentAmount : 0.0f;
    return start;
}

} // namespace tarnwell
