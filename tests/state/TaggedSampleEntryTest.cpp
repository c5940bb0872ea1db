#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/EditorActions.h"
#include "support/ProcessorHarness.h"
#include "support/StateChunkText.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

// Sample files whose tags are in legacy or broken encodings, through every way a
// sample reaches the instrument: the editor's LOAD WAV, a preset naming the file and a
// restored project naming it.
namespace tarnwell
{
namespace
{
    using namespace test;

    struct TaggedSampleEntry : public ::testing::Test
    {
        /** Every tag text, in a WAV title and a FLAC comment. */
        std::vector<std::pair<juce::String, juce::File>> writeFiles()
        {
            std::vector<std::pair<juce::String, juce::File>> files;
            const auto texts = tagTexts();
            for (size_t i = 0; i < texts.size(); ++i)
            {
                const auto name = "tagged" + juce::String ((int) i);
                files.emplace_back (
                    juce::String (texts[i].what) + " in a WAV title",
                    writeTitledWav (temp.file (name + ".wav"), sineFrames (2205, 40.0), texts[i].bytes));
                files.emplace_back (juce::String (texts[i].what) + " in a FLAC comment",
                                    writeTaggedFlac (temp.file (name + ".flac"), { "TITLE=" + texts[i].bytes }));
            }
            return files;
        }

        /** The layer holds the file, decoded. */
        static void expectLoaded (DadorarSampler& layer, const juce::File& file)
        {
            ASSERT_TRUE (layer.waitForPendingLoad (10000));
            EXPECT_EQ (layer.getSamplePath(), file.getFullPathName()) << layer.getLastLoadMessage();
            const auto data = layer.getPublishedSample();
            ASSERT_NE (data, nullptr);
            EXPECT_GE (data->buffer.getNumSamples(), 2205);
        }

        TempFolder temp;
    };
} // namespace

TEST_F (TaggedSampleEntry, LoadWavButton)
{
    ProcessorHarness h;
    for (const auto& [what, file] : writeFiles())
    {
        SCOPED_TRACE (what);
        const auto outcome = actions::dadorarFileChosen (*h.processor, 1, file);
        EXPECT_EQ (outcome.kind, actions::Outcome::Kind::done) << outcome.failureMessage;
        expectLoaded (h.engine().getDadorarSampler (true), file);
    }
}

TEST_F (TaggedSampleEntry, PresetNamingTheFile)
{
    ProcessorHarness source, target;
    const auto preset = temp.file ("tagged.tarnwell");
    for (const auto& [what, file] : writeFiles())
    {
        SCOPED_TRACE (what);
        juce::String error;
        ASSERT_TRUE (source.engine().getDadorarSampler (false).loadSample (file.getFullPathName(), error)) << error;
        ASSERT_TRUE (source.processor->presetManager.savePresetFile (preset, error)) << error;
        ASSERT_TRUE (target.processor->presetManager.loadPresetFile (preset, error)) << error;
        expectLoaded (target.engine().getDadorarSampler (false), file);
    }
}

TEST_F (TaggedSampleEntry, RestoredProjectNamingTheFile)
{
    ProcessorHarness source, target;
    for (const auto& [what, file] : writeFiles())
    {
        SCOPED_TRACE (what);
        juce::String error;
        ASSERT_TRUE (source.engine().getDadorarSampler (true).loadSample (file.getFullPathName(), error)) << error;
        restoreChunk (*target.processor, savedChunk (*source.processor));
        expectLoaded (target.engine().getDadorarSampler (true), file);
    }
}

//==============================================================================
// A project or preset whose sample path is not well-formed UTF-8: refused as a whole
// when the bytes themselves are malformed (the instrument unchanged), and cleared when
// well-formed markup spells a character no path can hold. Either way nothing malformed
// is kept, so the next save reads back.
TEST_F (TaggedSampleEntry, MalformedPathsInAProject)
{
    struct Case
    {
        const char* what;
        std::string pathBytes;
        bool refused; // true: the whole state is refused; false: the layer is cleared
    };

    const auto folder = temp.folder.getFullPathName().toStdString();
    const Case cases[] = {
        { "Latin-1 byte", folder + "/Voil\xE0.wav", true },
        { "overlong zero",
          folder
              + "/A\xC0\x80"
                "BCDEFGHIJKLMNOPQRSTUVWXYZ.wav",
          true },
        { "overlong slash",
          folder
              + "/\xE0\x80\xAF"
                "etc.wav",
          true },
        { "encoded surrogate", folder + "/\xED\xA0\x80.wav", true },
        { "character reference to a surrogate", folder + "/&#xD800;.wav", false },
        { "character reference beyond U+10FFFF", folder + "/&#x110000;.wav", false },
    };

    const auto kept = writeMonoWav (temp.file ("kept.wav"), sineFrames (3000, 30.0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        auto& layer = h.engine().getDadorarSampler (false);
        juce::String error;
        ASSERT_TRUE (layer.loadSample (kept.getFullPathName(), error)) << error;

        // The processor's own state with the layer's path replaced, byte for byte.
        auto text = textOfChunk (savedChunk (*h.processor)).toStdString();
        const auto keptPath = kept.getFullPathName().toStdString();
        const auto at = text.find (keptPath);
        ASSERT_NE (at, std::string::npos);
        text.replace (at, keptPath.size(), c.pathBytes);
        juce::MemoryBlock chunk;
        const auto length = (uint32_t) text.size();
        chunk.append (&frameworkChunkMagic, 4);
        chunk.append (&length, 4);
        chunk.append (text.data(), text.size());
        chunk.append ("", 1);

        restoreChunk (*h.processor, chunk);
        ASSERT_TRUE (layer.waitForPendingLoad (10000));
        EXPECT_EQ (layer.getSamplePath(), c.refused ? kept.getFullPathName() : juce::String());

        // What the instrument now saves, it reads back.
        const auto saved = savedChunk (*h.processor);
        ProcessorHarness reader;
        reader.engine().getDadorarSampler (false).loadSample (kept.getFullPathName(), error);
        restoreChunk (*reader.processor, saved);
        ASSERT_TRUE (reader.engine().getDadorarSampler (false).waitForPendingLoad (10000));
        EXPECT_EQ (reader.engine().getDadorarSampler (false).getStatePath(), layer.getStatePath());
    }
}

} // namespace tarnwell
