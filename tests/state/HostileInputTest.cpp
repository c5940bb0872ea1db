// Small hostile inputs, made here, through the entry points a host and the
// editor use: the host state chunk and the preset file loader. Each one ends
// in a clean refusal or a clean load, quickly.

#include <gtest/gtest.h>

#include "state/StateChunk.h"
#include "state/XmlScreening.h"
#include "support/ProcessorHarness.h"
#include "support/RobustnessSweep.h"
#include "support/StateChunkText.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
constexpr float defaultCutoff = 850.0f;
constexpr float savedCutoff = 1234.0f;

struct XmlCase
{
    const char* what;
    const char* prolog; // between the declaration and the root
    const char* inner;  // inside the state element, after a cutoff of 1234
    bool loads;
};

const XmlCase xmlCases[] = {
    { "self-referencing entity", "<!DOCTYPE r [<!ENTITY a \"&a;\">]>", "<X v=\"&a;\"/>&a;", false },
    { "entity expanding to markup", "<!DOCTYPE r [<!ENTITY a \"<b>&a;</b>\">]>", "&a;", false },
    { "processing instruction in an element", "", "<?x?>a", false },
    { "processing instruction before the root", "<?x?>", "", false },
    { "entity declaration alone", "<!ENTITY a \"b\">", "", false },
    { "lower-case document type", "<!doctype r>", "", false },
    { "second declaration", "", "<?xml version=\"1.0\"?>", false },
    { "character reference cut short", "", "<Junk a=\"&#x\"/>", false },
    { "character reference too long", "", "&#x123456789;", false },
    { "comment before the root", "<!-- a comment -->", "", true },
    { "character references", "", "<Junk a=\"&#65;&#x42;&#X10FFFF;\"/>&#999999999999;", true },
    { "unknown entity reference", "", "<Junk a=\"&nope;\"/>", true },
    { "markup escaped inside a value", "", "<Junk a=\"&lt;?x?&gt; &lt;!DOCTYPE r&gt;\"/>", true },
    { "exponents past any int", "",
      "<PARAM id=\"resonance\" value=\"1e99999999999\"/><PARAM id=\"drive\" value=\"-5e-9999999999999\"/>", true },
    { "the smallest integers", "",
      "<SequencersState><SequencerState oscillator=\"-2147483648\" generatorRoot=\"-9223372036854775808\">"
      "<Pattern index=\"-2147483648\"/></SequencerState></SequencersState>"
      "<ModulationShapeState><LfoDrawCurve index=\"-2147483648\" p0=\"-2147483648\"/></ModulationShapeState>",
      true },
};

juce::String stateText (const XmlCase& c)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ") + c.prolog
           + "<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/>" + c.inner + "</TarnwellState>";
}

juce::String presetText (const XmlCase& c)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.prolog
           + "<ORX58TarnwellPreset pluginId=\"ORX58_TARN_WELL\" schemaVersion=\"9\">"
             "<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/>"
           + c.inner + "</TarnwellState></ORX58TarnwellPreset>\n";
}
} // namespace

TEST (HostileInput, XmlThroughTheHostChunkEndsQuickly)
{
    sweepInputs (
        xmlCases,
        [] (const XmlCase& c, const auto& timed)
        {
            ProcessorHarness h;
            const auto chunk = chunkFromText (stateText (c));
            timed ([&] { restoreChunk (*h.processor, chunk); });

            EXPECT_NEAR (h.get ("cutoff"), c.loads ? savedCutoff : defaultCutoff, 0.5f);
            EXPECT_TRUE (std::isfinite (h.get ("resonance")));
            EXPECT_TRUE (std::isfinite (h.get ("drive")));
        },
        SweepLimit (1.0));
}

TEST (HostileInput, XmlThroughThePresetLoaderEndsQuickly)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("hostile", ".tarnwell", false);

    sweepInputs (
        xmlCases,
        [&file] (const XmlCase& c, const auto& timed)
        {
            ASSERT_TRUE (file.replaceWithText (presetText (c)));
            TarnwellAudioProcessor p;
            juce::String error;
            bool loaded = false;
            timed ([&] { loaded = p.presetManager.loadPresetFile (file, error); });

            EXPECT_EQ (loaded, c.loads) << error;
            EXPECT_EQ (error, c.loads ? juce::String() : juce::String ("This is not a compatible KELSTRON preset."));
            EXPECT_NEAR (p.parameters.getRawParameterValue ("cutoff")->load(), c.loads ? savedCutoff : defaultCutoff,
                         0.5f);
        },
        SweepLimit (1.0));
    file.deleteFile();
}

TEST (HostileInput, TextEndingInsideACharacterReferenceIsRefused)
{
    // The parser stepped past the end of the text on these.
    for (const char* ending : { "&#x", "&#x4", "&#", "&#12" })
    {
        const auto text = juce::String ("<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/>") + ending;
        EXPECT_EQ (parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8()), nullptr) << ending;
    }
}

TEST (HostileInput, NumbersTheFrameworkWouldOverflowOnAreRewritten)
{
    struct Case
    {
        const char* text;
        const char* replacement; // nullptr: left as it is
    };
    const Case cases[] = {
        // An exponent of ten digits or more is beyond a double either way.
        { "1e99999999999", "inf" },
        { " -2.5E+99999999999", "-inf" },
        { "7e-99999999999", "0" },
        { "-7e-99999999999", "-0" },
        { "0.000e99999999999", "0" },
        { "1e9999999999", "inf" },
        { "1e999999999", nullptr }, // nine digits still fit an int
        { "1e0000000000000000005", nullptr },
        // Negated as an int or int64, these wrap to the smallest value.
        { "-2147483648", "-2147483647" },
        { "-6442450944", "-2147483647" },
        { "-9223372036854775808", "-2147483647" },
        { "-2147483647", nullptr },
        { "2147483648", nullptr },
        { "-4294967296", nullptr },
        // Not numbers the framework reads digits from.
        { "abc", nullptr },
        { "inf", nullptr },
        { "/samples/1e99999999999.wav", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto result = safeNumberText (c.text);
        if (c.replacement == nullptr)
            EXPECT_FALSE (result.has_value()) << c.text << " -> " << result.value_or ("");
        else
            EXPECT_EQ (result.value_or ("(none)"), juce::String (c.replacement)) << c.text;
    }

    // Duplicated attributes keep the first value, the one readers see.
    const std::string text = "<a x=\"1\" x=\"-2147483648\" y=\"1e99999999999\"/>";
    auto xml = parseUntrustedXml (text.data(), text.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getStringAttribute ("x"), "1");
    EXPECT_EQ (xml->getStringAttribute ("y"), "inf");
}

TEST (HostileInput, PresetVersionAtTheEdgeOfInt64IsRefused)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("hostile", ".tarnwell", false);
    ASSERT_TRUE (file.replaceWithText ("<ORX58TarnwellPreset pluginId=\"ORX58_TARN_WELL\" "
                                       "schemaVersion=\"-9223372036854775808\"><TarnwellState/>"
                                       "</ORX58TarnwellPreset>"));
    TarnwellAudioProcessor p;
    juce::String error;
    EXPECT_FALSE (p.presetManager.loadPresetFile (file, error));
    EXPECT_TRUE (error.startsWith ("Unsupported KELSTRON preset schema version: -")) << error;
    file.deleteFile();
}

TEST (HostileInput, FloodsOfTinyElementsOrAttributesAreRefused)
{
    const auto withInner = [] (const juce::String& inner)
    { return chunkFromText ("<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/>" + inner + "</TarnwellState>"); };
    const auto repeat = [] (const char* piece, int times)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < times; ++i)
            out << piece;
        return out.toString();
    };

    const auto manyAttributes = repeat (("<a" + repeat (" b=\"\"", 50) + "/>").toRawUTF8(), 19999);

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        bool loads;
    };
    // The state element and its first PARAM count as two elements.
    const Case cases[] = {
        { "elements at the limit", withInner (repeat ("<a/>", maxStateXmlElements - 2)), true },
        { "one element more", withInner (repeat ("<a/>", maxStateXmlElements - 1)), false },
        { "attributes on one element at the limit", withInner ("<a" + repeat (" b=\"\"", 64) + "/>"), true },
        { "one attribute more", withInner ("<a" + repeat (" b=\"\"", 65) + "/>"), false },
        // The first PARAM holds two: 19 999 elements of 50 and one of 48 make a million.
        { "attributes in all at the limit", withInner (manyAttributes + "<a" + repeat (" b=\"\"", 48) + "/>"), true },
        { "one attribute more in all", withInner (manyAttributes + "<a" + repeat (" b=\"\"", 49) + "/>"), false },
    };

    sweepInputs (cases,
                 [] (const Case& c, const auto&)
                 {
                     ProcessorHarness h;
                     restoreChunk (*h.processor, c.chunk);
                     EXPECT_NEAR (h.get ("cutoff"), c.loads ? savedCutoff : defaultCutoff, 0.5f);
                 });
}

TEST (HostileInput, AReferenceRunningIntoMarkupIsRefused)
{
    // The framework's parser takes everything up to the next ';' as the name of
    // an entity reference, so what follows the ';' is parsed as elements even
    // where the text, read as markup, looks like the inside of a comment or a
    // value: nesting there would escape the depth limit.
    const auto deep = juce::String::repeatedString ("<n>", 5000) + juce::String::repeatedString ("</n>", 5000);
    const juce::String cases[] = {
        "<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/>&x<!--;" + deep + "--></TarnwellState>",
        "<TarnwellState><PARAM id=\"cutoff\" value=\"1234\" x=\"&y\"><!-- \";\">" + deep
            + "--></PARAM></TarnwellState>",
    };

    for (const auto& text : cases)
    {
        ProcessorHarness h;
        restoreChunk (*h.processor, chunkFromText (text));
        EXPECT_NEAR (h.get ("cutoff"), defaultCutoff, 0.5f);
        EXPECT_EQ (parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8()), nullptr);
    }
}
