#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The engine's sample loader, the processor and the editor need JUCE's message
// manager; one initialiser lives for the whole test run. (Both test executables
// use this file; the engine's links no GUI module, so only juce_events here.)
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
