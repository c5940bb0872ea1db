// Measures what the plug-in's open editor costs the host's message thread, page
// by page, the way a producer meets it: the bundle loaded through the
// framework's VST3 hosting, the editor embedded in a real X window (run it under
// xvfb-run), blocks processed in real time on an audio thread with the host's
// transport stopped, and each page chosen by a mouse click on its page button
// sent through the X server. Not a test: it prints the figures.
//
// Usage: tarnwell_idle_probe <KELSTRON.vst3> [idle|notes] [seconds] [page ...]
//   pages by index (0 PERFORMANCE .. 11 DIST / MASTER); all twelve by default.
//   notes: a note every 250 ms (held for half of it) on MIDI channel 1.

#include <juce_audio_processors/juce_audio_processors.h>

#include "ProbeBundle.h"
#include "WindowGrab.h"
#include "support/ViewTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 512;

// The page buttons in the window's design pixels (row at y 62, 32 high), as the editor lays them out.
struct PageButton
{
    const char* name;
    int x, width;
};
constexpr PageButton pageButtons[] = {
    { "PERFORMANCE", 124, 84 }, { "OSC 1-2", 211, 68 },   { "OSC 3-4", 282, 68 },    { "DADORAR 1", 353, 82 },
    { "DADORAR 2", 438, 82 },   { "FILTERS", 523, 62 },   { "FILTER MOD", 588, 78 }, { "ENVELOPES", 669, 76 },
    { "LFOs", 748, 48 },        { "SEQUENCER", 799, 82 }, { "MULTI FX", 884, 68 },   { "DIST / MASTER", 955, 100 },
};
constexpr int numPages = 12;

/** Runs the message loop as a host's does, asleep until the next event, for about milliseconds
    (the plug-in's timers wake it many times a second). */
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** CPU time (user + system) of one thread of this process, in seconds. */
double threadCpuSeconds (long tid)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
    // Fields after the command name (which is in parentheses and may hold blanks).
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
    if (fields.size() < 13)
        return 0.0;
    const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue(); // utime, stime
    return (double) ticks / (double) sysconf (_SC_CLK_TCK);
}

/** CPU time of every thread of this process but one, in seconds. */
double processCpuSecondsExcept (long skippedTid)
{
    double total = 0.0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto tid = entry.getFile().getFileName().getLargeIntValue();
        if (tid != skippedTid)
            total += threadCpuSeconds ((long) tid);
    }
    return total;
}

/** Blocks in real time on their own thread, as a host's audio thread runs them. */
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, bool withNotes) : plugin (p), notes (withNotes)
    {
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }
    long getTid() const { return tid.load(); }

private:
    void run()
    {
        tid = (long) syscall (SYS_gettid);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::microseconds ((long) (1.0e6 * blockSize / sampleRateHz));
        auto next = std::chrono::steady_clock::now();
        for (long block = 0; ! stop; ++block)
        {
            buffer.clear();
            midi.clear();
            const auto phase = block % 24; // 24 blocks = 256 ms
            if (notes && phase == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) ((block / 24) % 12), 0.9f), 0);
            if (notes && phase == 12)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            plugin.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    bool notes;
    std::atomic<bool> stop{ false };
    std::atomic<long> tid{ 0 };
    std::thread thread;
};

/** A left click at a screen position, through the X server as a mouse would send it. */
void clickAt (juce::Point<int> screen)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XTestFakeMotionEvent (display, -1, screen.x, screen.y, 0);
    XFlush (display);
    runMessageLoopFor (100);
    XTestFakeButtonEvent (display, 1, True, 0);
    XFlush (display);
    runMessageLoopFor (60);
    XTestFakeButtonEvent (display, 1, False, 0);
    XFlush (display);
    // The pointer leaves the window, so no hover keeps anything moving.
    XTestFakeMotionEvent (display, -1, 1900, 1260, 0);
    XCloseDisplay (display);
    runMessageLoopFor (100);
}
} // namespace

int main (int argc, char** argv)
{
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <KELSTRON.vst3> [idle|notes] [seconds] [page ...]\n";
        return 2;
    }
    const juce::File bundle{ juce::String (argv[1]) };
    const bool notes = argc > 2 && juce::String (argv[2]) == "notes";
    const int seconds = argc > 3 ? juce::String (argv[3]).getIntValue() : 10;
    juce::Array<int> pages;
    for (int i = 4; i < argc; ++i)
        pages.add (juce::String (argv[i]).getIntValue());
    if (pages.isEmpty())
        for (int p = 0; p < numPages; ++p)
            pages.add (p);

    auto plugin = tarnwell::probe::loadPreparedBundle (bundle, sampleRateHz, blockSize);
    if (plugin == nullptr)
        return 2;

    const long messageTid = (long) syscall (SYS_gettid);
    {
        AudioThread audio (*plugin, notes);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        editor->setOpaque (true);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (5500); // past the splash

        std::printf ("%-14s %s: message thread %% of a core, all threads but audio %% (over %d s)\n", "page",
                     notes ? "notes" : "idle", seconds);
        for (const auto page : pages)
        {
            const auto& button = pageButtons[juce::jlimit (0, numPages - 1, page)];
            clickAt (editor->localPointToGlobal (juce::Point<int> (button.x + button.width / 2, 62 + 16)));
            runMessageLoopFor (1500);

            const auto m0 = threadCpuSeconds (messageTid);
            const auto p0 = processCpuSecondsExcept (audio.getTid());
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            runMessageLoopFor (seconds * 1000);
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
            const auto message = 100.0 * (threadCpuSeconds (messageTid) - m0) / wall;
            const auto others = 100.0 * (processCpuSecondsExcept (audio.getTid()) - p0) / wall;
            std::printf ("%-14s %6.2f %6.2f\n", pageButtons[juce::jlimit (0, numPages - 1, page)].name, message,
                         others);
            std::fflush (stdout);

            if (auto* peer = editor->getPeer())
                tarnwell::testing::writeSnapshot (
                    grabWindowImage (peer->getNativeHandle(), editor->getWidth(), editor->getHeight()),
                    "idle_probe_page_" + juce::String (page));
        }
        editor.reset();
    }
    plugin->releaseResources();
    return 0;
}
