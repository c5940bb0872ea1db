/*
 * Checks what parameter values survive a restore and a save. Toggles must hold exactly 0 or 1
 * however they are set or restored. Bad values from a state or preset must be saved back only as
 * finite, in-range numbers for known ids, each appearing once. A chunk above maxStateBytes must be
 * refused quickly and change nothing. The helpers toggles, writeToggles and toggleValues pick out
 * the AudioParameterBool parameters; expectCleanParams parses a saved chunk and checks every PARAM
 * against the processor's own parameter list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "processor/TarnwellAudioProcessor.h"
#include "state/StateChunk.h"
#include "support/LargestState.h"
#include "support/ProcessorHarness.h"
#include "support/StateChunkText.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
std::vector<juce::AudioProcessorParameter*> toggles (TarnwellAudioProcessor& p)
{
    std::vector<juce::AudioProcessorParameter*> result;
    // A parameter counts as a toggle only if it is an AudioParameterBool; the tests below rely on
    // there being at least one.
    for (auto* param : p.getParameters())
        if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
            result.push_back (param);
    return result;
}

/** Sets every toggle's normalised value as a host's automation does, without snapping it first. */
void writeToggles (TarnwellAudioProcessor& p, float normalised)
{
    for (auto* param : toggles (p))
        param->setValueNotifyingHost (normalised);
}

std::vector<std::pair<juce::String, float>> toggleValues (TarnwellAudioProcessor& p)
{
    std::vector<std::pair<juce::String, float>> values;
    for (auto* param : toggles (p))
        values.emplace_back (dynamic_cast<juce::AudioParameterBool*> (param)->paramID, param->getValue());
    return values;
}

/** Every "PARAM" of a saved chunk: id names a parameter once, value a finite number in its range. */
void expectCleanParams (TarnwellAudioProcessor& p, const juce::MemoryBlock& chunk, const char* what)
{
    // The saved chunk is read with the same parser a restore uses.
    const auto xml = parseStateChunk (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr) << what;

    std::set<juce::String> ids;
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << what << ": unknown id " << id;
        EXPECT_TRUE (ids.insert (id).second) << what << ": " << id << " twice";

        ASSERT_TRUE (param->hasAttribute ("value"))
            << what << ": " << param->toString (juce::XmlElement::TextFormat().singleLine());
        const auto text = param->getStringAttribute ("value");
        // The value is compared in plain units against the range's start and end, not in
        // normalised 0 to 1 units.
        const double v = text.getDoubleValue();
        const auto& range = parameter->getNormalisableRange();
        // The character check rejects texts like "nan", "inf" or "abc" that getDoubleValue would
        // still turn into some number.
        EXPECT_TRUE (text.containsOnly ("0123456789+-.e") && std::isfinite (v)) << what << ": " << id << "=" << text;
        EXPECT_GE (v, range.start) << what << ": " << id;
        EXPECT_LE (v, range.end) << what << ": " << id;
    }
    // Together with the duplicate check, this means every parameter is saved exactly once.
    EXPECT_EQ (ids.size(), (size_t) p.getParameters().size()) << what;
}
} // namespace

TEST (StateValues, TogglesHoldExactlyZeroOrOneWheneverSet)
{
    TarnwellAudioProcessor p;
    ASSERT_FALSE (toggles (p).empty());

    // A toggle reads as on from 0.5 up, so the exact values follow from that rule.
    const std::pair<float, float> writes[] = { { 0.866f, 1.0f },        { 0.5f, 1.0f }, { 0.499f, 0.0f },
                                               { 0.134f, 0.0f },        { 1.0f, 1.0f }, { 0.0f, 0.0f },
                                               { std::nanf (""), 0.0f } };
    // Traced: 0.5 is at the threshold and must read exactly 1.0; 0.499 must read exactly 0.0; NaN
    // must read as off.
    for (const auto& [written, expected] : writes)
    {
        writeToggles (p, written);
        for (const auto& [id, value] : toggleValues (p))
            ASSERT_EQ (value, expected) << id << " after writing " << written;

        // The host's own write path, without the notification, snaps the same way.
        for (auto* param : toggles (p))
        {
            // Each toggle is written again through setValue alone, and must snap to the same exact
            // value.
            param->setValue (written);
            ASSERT_EQ (param->getValue(), expected) << "setValue " << written;
        }
    }
}

TEST (StateValues, TogglesReadExactlyAfterARestore)
{
    TarnwellAudioProcessor p;

    writeToggles (p, 0.866f);
    const auto allOn = savedChunk (p);
    writeToggles (p, 0.134f);
    const auto allOff = savedChunk (p);

    // Each toggle is set opposite to the saved state first, so the restore must actually change
    // every value.
    writeToggles (p, 0.134f);
    restoreChunk (p, allOn);
    for (const auto& [id, value] : toggleValues (p))
        EXPECT_EQ (value, 1.0f) << id << " restored on";

    writeToggles (p, 0.866f);
    restoreChunk (p, allOff);
    for (const auto& [id, value] : toggleValues (p))
        EXPECT_EQ (value, 0.0f) << id << " restored off";

    // A toggle that is on and restored on from a hand-written state stays exactly 1;
    // a stray 0.7 in a state counts as on.
    writeToggles (p, 0.866f);
    // Only three toggles are named. hostSync's 0.7 lies above the 0.5 threshold and must become
    // exactly 1.
    restoreChunk (
        p, chunkFromText ("<TarnwellState><PARAM id=\"sequencerOn\" value=\"1\"/>"
                          "<PARAM id=\"hostSync\" value=\"0.7\"/><PARAM id=\"oscAOn\" value=\"0\"/></TarnwellState>"));
    EXPECT_EQ (p.parameters.getParameter ("sequencerOn")->getValue(), 1.0f);
    EXPECT_EQ (p.parameters.getParameter ("hostSync")->getValue(), 1.0f);
    EXPECT_EQ (p.parameters.getParameter ("oscAOn")->getValue(), 0.0f);
}

TEST (StateValues, BadParameterValuesAreNeverSavedWithoutAValue)
{
    // "accent" at its default is the case where the parameter tree wrote nothing back.
    const juce::String bad = "<TarnwellState>"
                             "<PARAM id=\"accent\" value=\"nan\"/><PARAM id=\"cutoff\" value=\"inf\"/>"
                             "<PARAM id=\"resonance\" value=\"-inf\"/><PARAM id=\"drive\" value=\"1e999\"/>"
                             "<PARAM id=\"glide\" value=\"abc\"/><PARAM id=\"output\" value=\"\"/>"
                             "<PARAM id=\"tune\"/><PARAM id=\"masterTune\" value=\"1e30\"/>"
                             "<PARAM id=\"sequencerOn\" value=\"-5\"/><PARAM id=\"noSuchParameter\" value=\"1\"/>"
                             "<PARAM value=\"1\"/><PARAM id=\"cutoff\" value=\"NaN\"/>"
                             "</TarnwellState>";

    // A separate, untouched processor supplies the defaults, converted from normalised to plain
    // units for comparison with raw values.
    TarnwellAudioProcessor fresh;
    const auto defaults = [&fresh] (const char* id)
    {
        const auto* parameter = fresh.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    };

    TarnwellAudioProcessor p;
    // The bad state includes an overflow (1e999), an empty value, a missing value, an unknown id,
    // a PARAM with no id, and a second cutoff.
    restoreChunk (p, chunkFromText (bad));
    const auto saved = savedChunk (p);
    expectCleanParams (p, saved, "host state");

    const auto plain = [&p] (const char* id) { return p.parameters.getRawParameterValue (id)->load(); };
    for (const auto* id : { "accent", "cutoff", "resonance", "drive", "glide", "output" })
        EXPECT_EQ (plain (id), defaults (id)) << id << " takes its default";
    const auto& masterTune = p.parameters.getParameter ("masterTune")->getNormalisableRange();
    // 1e30 is finite but out of range, so it is clamped rather than replaced by the default; -5
    // for sequencerOn likewise goes to the bottom.
    EXPECT_EQ (plain ("masterTune"), masterTune.end) << "clamped to the top of its range";
    EXPECT_EQ (plain ("sequencerOn"), 0.0f) << "clamped to the bottom of its range";

    // The same through a preset file.
    const auto file = juce::File::createTempFile (".tarnwell");
    // The same bad state is wrapped in the preset envelope; the load must still report success.
    file.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORX58TarnwellPreset pluginId=\"ORX58_TARN_WELL\" "
        "schemaVersion=\"9\">"
        + bad + "</ORX58TarnwellPreset>\n");
    TarnwellAudioProcessor q;
    juce::String error;
    EXPECT_TRUE (q.presetManager.loadPresetFile (file, error)) << error;
    file.deleteFile();
    expectCleanParams (q, savedChunk (q), "preset file");
}

TEST (StateValues, OversizedChunkIsRefusedAtOnceWhileTheLargestRealStateRestores)
{
    TarnwellAudioProcessor source;
    fillWithLargestState (source);
    const auto largest = savedChunk (source);
    // The largest real state must fit three times over within the cap.
    EXPECT_LE (largest.getSize() * 3, maxStateBytes) << "the cap leaves room for states a few times larger";

    TarnwellAudioProcessor target;
    restoreChunk (target, largest);
    EXPECT_EQ (savedChunk (target), largest) << "restored completely";
    // The longest sample path must also survive the restore at its full length.
    EXPECT_EQ (target.engine.getDadorarSampler (true).getStatePath().length(), longestPathLength);

    // As a preset file, with its line breaks and indentation, it is larger still.
    const auto file = juce::File::createTempFile (".tarnwell");
    juce::String error;
    ASSERT_TRUE (source.presetManager.savePresetFile (file, error)) << error;
    EXPECT_LE (file.getSize() * 3, (juce::int64) maxStateBytes);
    TarnwellAudioProcessor fromFile;
    EXPECT_TRUE (fromFile.presetManager.loadPresetFile (file, error)) << error;
    EXPECT_EQ (savedChunk (fromFile), largest);
    file.deleteFile();

    // Well-formed, and what it sets would be visible; only its size is wrong.
    juce::MemoryOutputStream text;
    text << "<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/>";
    // Unknown-parameter elements are appended until the text passes maxStateBytes. Its cutoff of
    // 1234 would change the saved state if the chunk were accepted.
    while (text.getDataSize() <= maxStateBytes)
        text << "<PARAM id=\"noSuchParameter\" value=\"1\"/>";
    text << "</TarnwellState>";
    const auto oversized = chunkFromText (text.toString());

    const auto before = savedChunk (target);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        restoreChunk (target, oversized);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Ten restores of the oversized chunk must take under 10 ms together, and leave the saved
    // state byte for byte as it was.
    EXPECT_LT (elapsed, std::chrono::milliseconds (10)) << "ten refusals";
    EXPECT_EQ (savedChunk (target), before) << "nothing changed";
}
