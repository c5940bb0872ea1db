#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "engine/dadorar/DadorarSampleSlot.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

using tarnwell::DadorarSampleLoader;
using tarnwell::DadorarSampleSlot;
using namespace tarnwell::test;

namespace
{
/** One tagged file of each kind for a tag text, and the frames it holds. */
struct TaggedFile
{
    const char* kind;
    juce::File file;
    int frames;
};

std::vector<TaggedFile> writeTaggedFiles (const TempFolder& temp, int index, const std::string& tagBytes)
{
    const auto name = "tagged" + juce::String (index);
    const auto wavFrames = sineFrames (4410, 50.0);
    return {
        { "WAV with an INFO title", writeTitledWav (temp.file (name + ".wav"), wavFrames, tagBytes), 4410 },
        { "FLAC with a Vorbis comment", writeTaggedFlac (temp.file (name + ".flac"), { "TITLE=" + tagBytes }), 65535 },
    };
}

struct DadorarTagText : public ::testing::Test
{
    TempFolder temp;
};

} // namespace

//==============================================================================
// Decoders report a file's tags in whatever encoding the file's writer used; none of
// them may upset the loader, and the tag text plays no part in what loads.
TEST_F (DadorarTagText, FilesLoadWhateverTheEncodingOfTheirTags)
{
    const auto texts = tagTexts();

    for (size_t i = 0; i < texts.size(); ++i)
    {
        for (const auto& tagged : writeTaggedFiles (temp, (int) i, texts[i].bytes))
        {
            SCOPED_TRACE (juce::String (texts[i].what) + ", " + tagged.kind);
            juce::String error = "not cleared";
            const auto data = DadorarSampleLoader::load (tagged.file.getFullPathName(), error);

            ASSERT_NE (data, nullptr) << error;
            EXPECT_TRUE (error.isEmpty()) << error;
            EXPECT_EQ (data->buffer.getNumSamples(), tagged.frames);
            EXPECT_EQ (data->fileName, tagged.file.getFileName());
        }
    }
}

// A restored project decodes on the loader's own thread, where the fault first showed.
TEST_F (DadorarTagText, RestoredPathsDecodeInTheBackground)
{
    const auto texts = tagTexts();

    for (size_t i = 0; i < texts.size(); ++i)
    {
        for (const auto& tagged : writeTaggedFiles (temp, (int) i, texts[i].bytes))
        {
            SCOPED_TRACE (juce::String (texts[i].what) + ", " + tagged.kind);
            DadorarSampleSlot slot;
            slot.restoreSamplePath (tagged.file.getFullPathName());

            ASSERT_TRUE (slot.waitForPendingLoad (10000));
            const auto data = slot.getPublishedSample();
            ASSERT_NE (data, nullptr) << slot.getLastLoadMessage();
            EXPECT_EQ (data->buffer.getNumSamples(), tagged.frames);
            EXPECT_EQ (slot.getSamplePath(), tagged.file.getFullPathName());
        }
    }
}

// Non-ASCII file names are ordinary; a path string that holds bytes which are not UTF-8
// (a framework string made from a Latin-1 file name) is refused before it is opened or
// taken apart, and a restore of one keeps nothing that the next save would write.
TEST_F (DadorarTagText, PathsMustBeWellFormedText)
{
    const auto accented =
        juce::String (juce::CharPointer_UTF8 ("Caf\xC3\xA9 du th\xC3\xA9\xC3\xA2tre \xE2\x82\xAC.wav"));
    const auto good = writeMonoWav (temp.file (accented), sineFrames (500, 25.0));
    juce::String error;
    const auto data = DadorarSampleLoader::load (good.getFullPathName(), error);
    ASSERT_NE (data, nullptr) << error;
    EXPECT_EQ (data->fileName, accented);

    const std::string latin1Path = (temp.folder.getFullPathName() + "/Voil").toStdString() + "\xE0.wav";
    const auto malformed = juce::String::fromUTF8 (latin1Path.data(), (int) latin1Path.size());
    EXPECT_EQ (DadorarSampleLoader::load (malformed, error), nullptr);
    EXPECT_EQ (error, DadorarSampleLoader::malformedPathText);

    DadorarSampleSlot slot;
    ASSERT_TRUE (slot.loadSample (good.getFullPathName(), error)) << error;
    slot.restoreSamplePath (malformed);
    EXPECT_TRUE (slot.waitForPendingLoad (10000));
    EXPECT_EQ (slot.getPublishedSample(), nullptr) << "the restored state names no readable sample";
    EXPECT_EQ (slot.getStatePath(), juce::String()) << "nothing malformed is kept for the next save";
}
