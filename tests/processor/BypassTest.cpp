#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace tarnwell::test;

// While the host bypasses the plug-in the output is silent, but the note state
// follows the MIDI: a note-off sent during bypass must not leave a droning note.
TEST (ProcessorBypass, NoteOffDuringBypassIsNotLost)
{
    auto run = [] (bool sendNoteOffWhileBypassed)
    {
        TarnwellAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 64), 0);
        processor.processBlock (buffer, midi);

        midi.clear();
        if (sendNoteOffWhileBypassed)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);
        float bypassedPeak = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            processor.processBlockBypassed (buffer, midi);
            bypassedPeak = std::max (bypassedPeak, buffer.getMagnitude (0, 512));
            midi.clear();
        }
        EXPECT_EQ (bypassedPeak, 0.0f) << "bypassed output is silent";

        double energy = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            processor.processBlock (buffer, midi);
            energy += buffer.getRMSLevel (0, 0, 512);
        }
        return energy / 20.0;
    };

    EXPECT_LT (run (true), 1.0e-4) << "after un-bypass the released note is gone";
    EXPECT_GT (run (false), 1.0e-2) << "a note still held through the bypass keeps sounding";
}
