#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "processor/TarnwellAudioProcessor.h"
#include "state/StateChunk.h"
#include "support/Fingerprint.h"
#include "support/LargestState.h"
#include "support/StateChunkText.h"
#include "support/TempFolder.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
/** Text in Latin-1, cp1252 and beyond: every non-ASCII character takes 2 to 4
    bytes of UTF-8 and 6 to 9 as a character reference. */
const juce::String foreignWords = juce::String::fromUTF8 ("Voil\xc3\xa0 tout \xe2\x82\xac\xc3\x80\xc3\xa0\xc3\xb0"
                                                          "\xe2\x82\xac\xe2\x82\xac\xf0\x9f\x8e\xb9 ");

/** Words repeated to at most numBytes of UTF-8. */
juce::String wordsOf (size_t numBytes)
{
    juce::String text;
    const auto step = foreignWords.getNumBytesAsUTF8();
    for (size_t n = step; n <= numBytes; n += step)
        text += foreignWords;
    return text;
}

/** Counted by hand in the text: its "PARAM" elements. */
int countParams (const juce::String& text)
{
    int n = 0;
    for (int i = text.indexOf ("<PARAM "); i >= 0; i = text.indexOf (i + 1, "<PARAM "))
        ++n;
    return n;
}

/** The text with every occurrence of from replaced (the framework's own
    replace copies the whole text once per occurrence). */
juce::String replaceAll (const juce::String& text, const juce::String& from, const juce::String& to)
{
    const auto source = text.toStdString(), f = from.toStdString(), t = to.toStdString();
    std::string result;
    result.reserve (source.size());
    size_t at = 0;
    for (auto next = source.find (f); next != std::string::npos; next = source.find (f, at))
    {
        result.append (source, at, next - at).append (t);
        at = next + f.size();
    }
    result.append (source, at);
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

using PresetFolder = tarnwell::test::TempFolder;

/** The text of the largest state a user can make, with a note in every "PARAM"
    making the whole chunk's text about totalBytes long. */
juce::String largestStateWithNotes (TarnwellAudioProcessor& source, size_t totalBytes, juce::String& note)
{
    fillWithLargestState (source);
    const auto own = textOfChunk (savedChunk (source));
    const auto params = (size_t) countParams (own);
    const size_t attributeBytes = std::strlen (" note=\"\"");
    note = wordsOf ((totalBytes - own.getNumBytesAsUTF8()) / params - attributeBytes);
    return replaceAll (own, "<PARAM id=", "<PARAM note=\"" + note + "\" id=");
}
} // namespace

TEST (StateSize, ANonAsciiStateNearTheCapIsSavedAsItCameAndReopensWithItsValues)
{
    TarnwellAudioProcessor source;
    juce::String note;
    const auto text = largestStateWithNotes (source, maxStateBytes - 64 * 1024, note);
    const auto input = chunkFromText (text);
    ASSERT_LE (input.getSize(), maxStateBytes);
    ASSERT_GT (input.getSize(), maxStateBytes - 128 * 1024) << "close to the cap";

    TarnwellAudioProcessor first;
    restoreChunk (first, input);
    const auto expected = Fingerprint::of (source);
    expected.expectEqual (Fingerprint::of (first), "restored from the input");

    const auto saved = savedChunk (first);
    EXPECT_LE (saved.getSize(), maxStateBytes);
    EXPECT_EQ (textOfChunk (saved), text) << "the same characters in the same bytes";

    TarnwellAudioProcessor second;
    restoreChunk (second, saved);
    expected.expectEqual (Fingerprint::of (second), "reopened from its own save");
    const auto cutoff = second.parameters.state.getChildWithProperty ("id", "cutoff");
    EXPECT_EQ (cutoff["note"].toString(), note) << "what the instrument does not know is kept";
}

TEST (StateSize, ANonAsciiStateSavesAsAPresetThatLoadsWithItsValues)
{
    // A preset is laid out over more lines than a chunk: this one fits with its notes.
    TarnwellAudioProcessor source;
    juce::String note;
    TarnwellAudioProcessor first;
    restoreChunk (first, chunkFromText (largestStateWithNotes (source, maxStateBytes - 1536 * 1024, note)));

    PresetFolder temp;
    const auto file = temp.folder.getChildFile (juce::String::fromUTF8 ("Voil\xc3\xa0 \xe2\x82\xac.tarnwell"));
    juce::String error;
    ASSERT_TRUE (first.presetManager.savePresetFile (file, error)) << error;
    EXPECT_LE (file.getSize(), (juce::int64) maxStateBytes);

    TarnwellAudioProcessor loaded;
    ASSERT_TRUE (loaded.presetManager.loadPresetFile (file, error)) << error;
    Fingerprint::of (source).expectEqual (Fingerprint::of (loaded), "loaded from the preset");
    EXPECT_EQ (loaded.parameters.state.getChildWithProperty ("id", "cutoff")["note"].toString(), note);
}

namespace
{
/** Only the "PARAM" start tags and ends of the text changed by the edit. */
using TextEdit = std::function<juce::String (const juce::String& ownText)>;

struct GrowingState
{
    const char* what;
    TextEdit edit;
};

juce::String repeated (const char* piece, int times) { return juce::String::repeatedString (piece, times); }

/** Restored states that the readers take but that, written back as they are,
    would not be: by size, element count, attributes on one element or depth. */
const GrowingState growingStates[] = {
    { "'>' in single quotes, written as four bytes each", [] (const juce::String& own)
      { return replaceAll (own, "<PARAM id=", "<PARAM gt='" + repeated (">", 6000) + "' id="); } },
    { "non-ASCII text written back beside the largest own content",
      [] (const juce::String& own)
      {
          const auto perParam = (maxStateBytes - 64 * 1024 - own.getNumBytesAsUTF8()) / (size_t) countParams (own);
          return replaceAll (own, "<PARAM id=", "<PARAM note=\"" + wordsOf (perParam - 10) + "\" id=");
      } },
    { "elements of its own, then lanes written in full",
      [] (const juce::String& own)
      {
          const auto lanesStart = own.indexOf ("<SequencersState>");
          const auto lanesEnd = own.indexOf ("</SequencersState>") + (int) std::strlen ("</SequencersState>");
          const auto withoutLanes = own.substring (0, lanesStart) + own.substring (lanesEnd);
          return replaceAll (withoutLanes, "\"/><PARAM", "\">" + repeated ("<x/>", 240) + "</PARAM><PARAM");
      } },
    { "as many attributes as an element may have, and no value",
      [] (const juce::String& own)
      {
          juce::String attributes;
          for (int i = 1; i < 64; ++i)
              attributes << " a" << i << "=\"" << i << "\"";
          const auto start = own.indexOf ("<PARAM id=\"cutoff\"");
          const auto end = own.indexOf (start, "/>");
          return own.substring (0, start) + "<PARAM id=\"cutoff\"" + attributes + own.substring (end);
      } },
    { "nested as deep as a restore reads",
      [] (const juce::String& own)
      {
          const auto start = own.indexOf ("<PARAM id=\"cutoff\"");
          const auto end = own.indexOf (start, "/>");
          return own.substring (0, end) + ">" + repeated ("<n>", 30) + repeated ("</n>", 30) + "</PARAM>"
                 + own.substring (end + 2);
      } },
};
} // namespace

TEST (StateSize, WhatARestoreTakesIsSavedInAFormItTakesAgain)
{
    TarnwellAudioProcessor source;
    fillWithLargestState (source);
    const auto own = textOfChunk (savedChunk (source));
    PresetFolder temp;

    for (const auto& state : growingStates)
    {
        const auto input = chunkFromText (state.edit (own));
        ASSERT_LE (input.getSize(), maxStateBytes) << state.what;
        ASSERT_NE (parseStateChunk (input.getData(), (int) input.getSize()), nullptr) << state.what;

        TarnwellAudioProcessor first;
        restoreChunk (first, input);
        const auto restored = Fingerprint::of (first);
        EXPECT_EQ (restored.steps.size(), 4u * 64u * 64u);

        const auto saved = savedChunk (first);
        EXPECT_NE (parseStateChunk (saved.getData(), (int) saved.getSize()), nullptr) << state.what;
        TarnwellAudioProcessor second;
        restoreChunk (second, saved);
        restored.expectEqual (Fingerprint::of (second), std::string (state.what) + ": the host state");

        const auto file = temp.folder.getChildFile ("growing.tarnwell");
        juce::String error;
        ASSERT_TRUE (first.presetManager.savePresetFile (file, error)) << state.what << ": " << error;
        TarnwellAudioProcessor third;
        ASSERT_TRUE (third.presetManager.loadPresetFile (file, error)) << state.what << ": " << error;
        restored.expectEqual (Fingerprint::of (third), std::string (state.what) + ": the preset");
    }
}

TEST (StateSize, TheInstrumentsOwnStateIsSavedWithoutFallingBack)
{
    // A state from the instrument's own controls is far below every limit: the
    // chunk is the plain text of its tree, which the framework would also write.
    TarnwellAudioProcessor source;
    fillWithLargestState (source);
    source.parameters.state.setProperty ("kept", "yes", nullptr);
    const auto text = textOfChunk (savedChunk (source));
    EXPECT_TRUE (text.contains ("<TarnwellState kept=\"yes\">")) << "nothing is dropped when it fits";
    EXPECT_LT (text.getNumBytesAsUTF8(), maxStateBytes / 3);
}
