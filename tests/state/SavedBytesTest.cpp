// Pins the exact bytes of a saved host chunk and preset file. Hosts and users
// keep these bytes for years, and the project compares saves byte by byte (a
// re-save of an unchanged project must not look changed), so the save format
// must not drift while its code is reshaped. The recorded files are this
// code's own output, kept only as a pin: a change of format that is meant is
// re-recorded with
//     TARNWELL_RECORD_SAVED_BYTES=1 build/tests/tarnwell_tests --gtest_filter='SavedBytes*'
// and the new files in tests/data/state committed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/EveryParameter.h"
#include "support/ProcessorHarness.h"
#include "support/StateChunkText.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
juce::File recordedFile (const char* name)
{
    return juce::File (TARNWELL_TEST_DATA_DIR).getChildFile ("state").getChildFile (name);
}

juce::MemoryBlock readRecorded (const char* name)
{
    juce::FileInputStream file (recordedFile (name));
    juce::MemoryBlock bytes;
    if (file.openedOk())
    {
        juce::GZIPDecompressorInputStream in (&file, false, juce::GZIPDecompressorInputStream::gzipFormat);
        juce::MemoryOutputStream out (bytes, false);
        out.writeFromInputStream (in, -1);
    }
    return bytes;
}

void record (const char* name, const juce::MemoryBlock& bytes)
{
    const auto file = recordedFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::GZIPCompressorOutputStream gzip (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
    gzip.write (bytes.getData(), bytes.getSize());
}

/** Where two byte blocks first differ, for a readable failure. */
std::string firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto n = std::min (a.getSize(), b.getSize());
    size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    const auto context = [i] (const juce::MemoryBlock& m)
    {
        const auto from = i > 40 ? i - 40 : 0;
        return juce::String::fromUTF8 (static_cast<const char*> (m.getData()) + from,
                                       (int) (std::min (m.getSize(), i + 40) - from))
            .toStdString();
    };
    return "sizes " + std::to_string (a.getSize()) + " / " + std::to_string (b.getSize()) + ", first difference at "
           + std::to_string (i) + ":\n  " + context (a) + "\n  " + context (b);
}

/** Everything a state can carry, edited: every parameter away from its default,
    every step of every lane of every memory with its own fields, all ten
    curves drawn, both sample paths beyond ASCII and with characters XML
    escapes. */
void editEverything (ProcessorHarness& h)
{
    juce::Random random (29);
    setEveryParameter (*h.processor, [&random] { return random.nextFloat(); });

    for (int lane = 0; lane < 4; ++lane)
    {
        auto& store = h.engine().getPatternStore (lane);
        store.setRootKey ((lane * 5 + 2) % 12);
        store.setScale ((lane * 3 + 1) % 10);
        store.setStyle (4 - lane);
        for (int m = 0; m < 64; ++m)
            for (int s = 0; s < 64; ++s)
            {
                const auto r = random.nextInt (1 << 30);
                SequencerStep step;
                step.note = r % 128;
                step.octave = (r >> 7) % 5 - 2;
                step.active = ((r >> 10) & 1) != 0;
                step.accent = ((r >> 11) & 1) != 0;
                step.slide = ((r >> 12) & 1) != 0;
                step.tie = ((r >> 13) & 1) != 0;
                step.gate = 10 + (r >> 14) % 91;
                step.probability = (r >> 18) % 101;
                step.ratchet = 1 + (r >> 25) % 4;
                store.setStep (m, s, step);
            }
    }

    auto& matrix = h.engine().getModulationMatrix();
    for (int c = 0; c < 5; ++c)
        for (int j = 0; j < 32; ++j)
        {
            matrix.setEnvelopeCurvePoint (c, j, random.nextFloat());
            matrix.setLfoCurvePoint (c, j, random.nextFloat() * 2.0f - 1.0f);
        }

    // Files that do not exist here: a restore keeps their paths for the next save.
    auto& layer1 = h.engine().getDadorarSampler (false);
    auto& layer2 = h.engine().getDadorarSampler (true);
    layer1.restoreSamplePath (juce::String::fromUTF8 ("/n\xc3\xa4here/\xc3\x9cn\xc3\xaf"
                                                      "c\xc3\xb6"
                                                      "d\xc3\xa9/"
                                                      "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.aiff"));
    layer2.restoreSamplePath (juce::String::fromUTF8 ("/n\xc3\xa4here/B\xc3\xa4sse & \"Leads\" <808> \xe2\x82\xac/"
                                                      "Kick \xf0\x9f\x8e\xb9 'x'.wav"));
    ASSERT_TRUE (layer1.waitForPendingLoad (5000));
    ASSERT_TRUE (layer2.waitForPendingLoad (5000));
}

juce::MemoryBlock savedPreset (TarnwellAudioProcessor& processor, const juce::File& file)
{
    juce::String error;
    EXPECT_TRUE (processor.presetManager.savePresetFile (file, error)) << error;
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

struct SavedForm
{
    const char* what;
    const char* recording;
};

const SavedForm savedForms[] = {
    { "host chunk", "rich-state.chunk.gz" },
    { "preset file", "rich-state.tarnwell.gz" },
};

juce::MemoryBlock save (const SavedForm& form, TarnwellAudioProcessor& processor, const juce::File& folder)
{
    if (juce::String (form.what) == "host chunk")
        return savedChunk (processor);
    return savedPreset (processor, folder.getChildFile ("rich.tarnwell"));
}

void restore (const SavedForm& form, TarnwellAudioProcessor& processor, const juce::MemoryBlock& bytes,
              const juce::File& folder)
{
    if (juce::String (form.what) == "host chunk")
    {
        restoreChunk (processor, bytes);
        return;
    }
    const auto file = folder.getChildFile ("recorded.tarnwell");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    juce::String error;
    EXPECT_TRUE (processor.presetManager.loadPresetFile (file, error)) << error;
}
} // namespace

TEST (SavedBytes, ARichStateIsWrittenAsRecordedAndReadBackIntoTheSameBytes)
{
    const auto folder = juce::File::createTempFile ("saved-bytes");
    ASSERT_TRUE (folder.createDirectory());
    const bool recording = std::getenv ("TARNWELL_RECORD_SAVED_BYTES") != nullptr;

    ProcessorHarness source;
    editEverything (source);

    for (const auto& form : savedForms)
    {
        SCOPED_TRACE (form.what);
        const auto bytes = save (form, *source.processor, folder);
        ASSERT_GT (bytes.getSize(), 1000000u) << "every lane saves all its memories";
        if (recording)
            record (form.recording, bytes);

        const auto recorded = readRecorded (form.recording);
        ASSERT_GT (recorded.getSize(), 0u) << "missing recording " << recordedFile (form.recording).getFullPathName();
        EXPECT_TRUE (bytes == recorded) << firstDifference (bytes, recorded);

        // The recorded bytes read into a fresh instrument save as the same bytes.
        ProcessorHarness target;
        restore (form, *target.processor, recorded, folder);
        const auto again = save (form, *target.processor, folder);
        EXPECT_TRUE (again == recorded) << firstDifference (again, recorded);
    }
    folder.deleteRecursively();
}
