// Opens and closes the plug-in's editor many times in a real host window while
// another thread sets every parameter as fast as it can, the way an automation
// lane or a validator drives it, and optionally while blocks are processed on
// an audio thread. The bundle is loaded through the framework's VST3 hosting,
// so the plug-in runs its own copy of the framework with its own message thread
// until the host's run loop takes over, as in any Linux host. Not a test: it
// survives or it crashes (run it under xvfb-run, gdb or a sanitizer).
//
// Usage: tarnwell_editor_stress_probe <KELSTRON.vst3> [cycles] [audio]

#include <juce_audio_processors/juce_audio_processors.h>

#include "ProbeBundle.h"
#include "WindowGrab.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 256;

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Sets every parameter to a random value, again and again, on its own thread. */
class Automation
{
public:
    explicit Automation (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] { run(); });
    }
    ~Automation()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        juce::Random random (4242);
        while (! stop)
        {
            for (auto* parameter : plugin.getParameters())
                parameter->setValue (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop{ false };
    std::thread thread;
};

class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (long block = 0; ! stop; ++block)
        {
            buffer.clear();
            midi.clear();
            if (block % 16 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (block % 24), 0.9f), 0);
            plugin.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop{ false };
    std::thread thread;
};
} // namespace

int main (int argc, char** argv)
{
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <KELSTRON.vst3> [cycles] [audio]\n";
        return 2;
    }
    const juce::File bundle{ juce::String (argv[1]) };
    const int cycles = argc > 2 ? juce::String (argv[2]).getIntValue() : 50;
    const bool audio = argc > 3 && juce::String (argv[3]) == "audio";

    auto plugin = tarnwell::probe::loadPreparedBundle (bundle, sampleRateHz, blockSize);
    if (plugin == nullptr)
        return 2;

    juce::Random random (90210);
    {
        std::unique_ptr<AudioThread> audioThread;
        if (audio)
            audioThread = std::make_unique<AudioThread> (*plugin);
        Automation automation (*plugin);

        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
            editor->addToDesktop (0);
            editor->setVisible (true);
            runMessageLoopFor (random.nextInt (400));
            editor.reset();
            runMessageLoopFor (random.nextInt (60));
            std::printf ("cycle %d\n", cycle);
            std::fflush (stdout);
        }
    }
    plugin->releaseResources();
    std::printf ("survived %d cycles\n", cycles);
    return 0;
}
