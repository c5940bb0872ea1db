/*
 * Checks a direct reader and writer for a narrow, plain form of XML against the framework's
 * general parser and writer. The reader tests feed the same text to readPlainXml and to
 * juce::parseXML plus ValueTree::fromXml. When the plain reader accepts the text, the two trees
 * and their XML strings must match; when it declines, the text is left to the general parser. The
 * writer tests expect writePlainXml to produce the framework's single-line text, with references
 * to characters beyond ASCII turned into UTF-8, or to decline. A last test restores one state
 * through both read paths and compares what each instance then saves.
 */
#include <gtest/gtest.h>

#include "engine/sequencer/StepWord.h"
#include "processor/TarnwellAudioProcessor.h"
#include "state/ExtendedState.h"
#include "state/PlainXml.h"
#include "support/LargestState.h"
#include "support/StateChunkText.h"

using namespace tarnwell;

namespace
{
/** What the framework's parser and XML-to-tree conversion make of the text. */
juce::ValueTree generalTree (const juce::String& text)
{
    // A text the framework cannot parse gives an invalid tree, which expectSameTree then reports
    // as a failure.
    const auto xml = juce::parseXML (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// No value means the plain reader declined; depth 32 is the default limit, and a test passes a
// smaller one.
std::optional<juce::ValueTree> plainTree (const juce::String& text, int maxDepth = 32)
{
    return readPlainXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
}

// Both the tree comparison and the written text must agree, so property order and value formatting
// count as well as content.
void expectSameTree (const juce::ValueTree& plain, const juce::ValueTree& general, const juce::String& what)
{
    ASSERT_TRUE (general.isValid()) << what;
    EXPECT_TRUE (plain.isEquivalentTo (general)) << what;
    EXPECT_EQ (plain.toXmlString(), general.toXmlString()) << what;
}
} // namespace

TEST (PlainXmlReader, ReadsTheLargestStateAsTheGeneralParserDoes)
{
    // The largest state exercises every section of the saved chunk, so the plain reader is checked
    // on the real text the host stores.
    TarnwellAudioProcessor p;
    test::fillWithLargestState (p);
    const auto text = test::textOfChunk (test::savedChunk (p));

    const auto plain = plainTree (text);
    ASSERT_TRUE (plain.has_value());
    expectSameTree (*plain, generalTree (text), "largest state");
}

TEST (PlainXmlReader, TakesThePlainFormAndLeavesEverythingElseToTheGeneralParser)
{
    struct Case
    {
        const char* text;
        bool plain; // read here; otherwise left to the general parser
    };
    // Plain form, as these cases draw it: double-quoted attributes with no spaces around '=', no
    // entity references, no repeated names, and names without '-', ':' or '.'. It also allows
    // whitespace between elements and only the exact declaration with UTF-8 encoding. Raw '<' and
    // non-ASCII bytes inside a value are accepted, and any number-like text stays text. Comments,
    // character data, other processing instructions, DOCTYPE, CDATA, mismatched or unfinished
    // markup, more than one root and empty input are declined.
    const Case cases[] = {
        { "<a/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a x=\"1\"/>", true },
        { "\n  <a x=\"1\" y=\"-25\" z=\"0\" w=\"\"><b/>\n\t<c v=\"0.5\"></c>\r\n</a>\n", true },
        { "<a n=\"007\" m=\"-0\" k=\"+3\" l=\"1234567890\" j=\"1e3\" i=\" 4\" h=\"-\"/>", true },
        { "<a path=\"/samples/caf\xc3\xa9 <loop>.wav\"/>", true },
        { "<a b=\"1\"c=\"2\"/>", true },
        { "<a x='1'/>", false },
        { "<a x=\"&amp;\"/>", false },
        { "<a x = \"1\"/>", false },
        { "<a x=\"1\" x=\"2\"/>", false },
        { "<a-b/>", false },
        { "<a:b/>", false },
        { "<a.b x=\"1\"/>", false },
        { "<a x-y=\"1\"/>", false },
        { "<a>text</a>", false },
        { "<a><!-- note --></a>", false },
        { "<!-- note --><a/>", false },
        { "<?xml version=\"1.0\"?><a/>", false },
        { "<?pi?><a/>", false },
        { "<!DOCTYPE a><a/>", false },
        { "<a><![CDATA[x]]></a>", false },
        { "<a></b>", false },
        { "<a><b></a>", false },
        { "<a/><b/>", false },
        { "<a/> trailing", false },
        { "<a", false },
        { "<a x=\"1", false },
        { "", false },
        { "   ", false },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        const auto plain = plainTree (text);
        // Whether the text was read here must match the case, and an accepted text must also match
        // the general parser's tree.
        EXPECT_EQ (plain.has_value(), c.plain) << c.text;
        if (plain.has_value())
            expectSameTree (*plain, generalTree (text), c.text);
    }

    // Invalid UTF-8 in a value is left to the general parser's checks.
    const char invalid[] = "<a x=\"\xc3\x28\"/>";
    // sizeof minus one leaves out the terminating zero, so only the markup itself is read.
    EXPECT_FALSE (readPlainXml (invalid, sizeof (invalid) - 1, 32).has_value());
}

TEST (PlainXmlReader, LeavesDeepNestingToTheGeneralParser)
{
    juce::String nested;
    for (int i = 0; i < 5; ++i)
        nested << "<e>";
    nested << "<leaf/>";
    for (int i = 0; i < 5; ++i)
        nested << "</e>";

    // Five e elements and the leaf make six levels: a limit of 6 accepts the text, and a limit of
    // 5 declines it.
    EXPECT_TRUE (plainTree (nested, 6).has_value());
    EXPECT_FALSE (plainTree (nested, 5).has_value());
}

namespace
{
/** The framework's single-line text of the tree, as its host chunk carries it. */
juce::String generalText (const juce::ValueTree& tree)
{
    // The framework's single-line format puts the declaration and the root on one line, separated
    // by a space, which is the form the expected strings below use.
    return tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
}

/** The framework's text with its references to characters beyond ASCII made UTF-8. */
juce::String generalTextInUtf8 (const juce::ValueTree& tree)
{
    std::string text = generalText (tree).toStdString();
    // writeReferencesAsUtf8 rewrites in place and returns the new length, which can only shrink,
    // so resizing trims the leftover bytes.
    text.resize (writeReferencesAsUtf8 (text.data(), text.size()));
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::optional<juce::String> plainText (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    // A false return means the writer declined the tree, and the helper then gives no value.
    if (! writePlainXml (tree, out))
        return {};
    return out.toUTF8();
}
} // namespace

TEST (PlainXmlWriter, WritesTheTextTheFrameworkWrites)
{
    TarnwellAudioProcessor p;
    test::fillWithLargestState (p);
    // Words of every kind, unclamped fields included (gate 127, octave +5).
    auto& lane = p.engine.getPatternStore (2);
    // Five kinds of step words, from all bits clear to bits past the used ones, so the writer
    // meets every field width.
    const StepWord words[] = { 0u, defaultStepWord, stepWordUsedBits, 0x00001234u, 0x2ABCDEF0u };
    // Since 7 and 64 share no factor, (i * 7) % 64 takes each value from 0 to 63 exactly once over
    // the 64 calls.
    for (int i = 0; i < 64; ++i)
        lane.setStepWord (i, (i * 7) % 64, words[i % 5]);
    lane.setRootKey (0);
    const auto chunk = test::savedChunk (p);
    juce::MemoryBlock expected;
    // The expected chunk is built straight from the framework's copyXmlToBinary of the same
    // extended state, so the processor's save must produce exactly those bytes.
    juce::AudioProcessor::copyXmlToBinary (*buildExtendedState (p.parameters.copyState(), p.engine).createXml(),
                                           expected);
    EXPECT_EQ (chunk, expected) << "the host chunk is the framework's own";

    // The tree is read back from the saved chunk, so it holds what the host really stores.
    const auto largest = juce::ValueTree::fromXml (*juce::parseXML (test::textOfChunk (chunk)));

    // Odd covers escaping of the five XML special characters and of control characters, along with
    // non-ASCII and four-byte UTF-8. It also holds doubles, a value near the smallest normal
    // magnitude, bool, the lowest int, an int64, a void and an empty value, and an empty child
    // next to one with children.
    juce::ValueTree odd ("Odd");
    odd.setProperty ("path", juce::String::fromUTF8 ("/a&b <c> \"d\" 'e'\n\r\t caf\xc3\xa9 \xf0\x9f\x98\x80.wav"),
                     nullptr);
    odd.setProperty ("double", 0.1, nullptr);
    odd.setProperty ("tiny", -1.0e-300, nullptr);
    odd.setProperty ("bool", true, nullptr);
    odd.setProperty ("int", -2147483647 - 1, nullptr);
    odd.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    odd.setProperty ("void", juce::var(), nullptr);
    odd.setProperty ("empty", juce::String(), nullptr);
    odd.appendChild (juce::ValueTree ("Leaf"), nullptr);
    juce::ValueTree withChildren ("Inner");
    withChildren.appendChild (juce::ValueTree ("Leaf").setProperty ("x", 1, nullptr), nullptr);
    odd.appendChild (withChildren, nullptr);

    // A bare tree with no properties or children is the smallest case.
    for (const auto& tree : { largest, odd, juce::ValueTree ("Bare") })
    {
        const auto plain = plainText (tree);
        ASSERT_TRUE (plain.has_value()) << tree.getType().toString();
        EXPECT_EQ (*plain, generalTextInUtf8 (tree)) << tree.getType().toString();
    }
    // The largest state is ASCII only, so the plain text must equal the framework's text with no
    // conversion at all.
    EXPECT_EQ (*plainText (largest), generalText (largest)) << "ASCII text is written exactly as the framework does";
}

TEST (PlainXmlWriter, WritesCharactersBeyondAsciiAsUtf8WhereXmlAllowsThem)
{
    struct Case
    {
        const char* what;
        juce::juce_wchar c;
        const char* written; // as it stands between the attribute's quotes
    };
    const Case cases[] = {
        { "euro sign", 0x20AC, "\xe2\x82\xac" },
        { "A grave", 0xC0, "\xc3\x80" },
        { "eth", 0xF0, "\xc3\xb0" },
        { "no-break space, the first taken", 0xA0, "\xc2\xa0" },
        { "emoji beyond the basic plane", 0x1F600, "\xf0\x9f\x98\x80" },
        { "last code point", 0x10FFFF, "\xf4\x8f\xbf\xbf" },
        { "C1 control stays a reference", 0x85, "&#133;" },
        { "non-character stays a reference", 0xFFFE, "&#65534;" },
        { "tab stays a reference", '\t', "&#9;" },
        { "ampersand stays escaped", '&', "&amp;" },
        { "quote stays escaped", '"', "&quot;" },
    };

    for (const auto& c : cases)
    {
        // The character sits between x and y, so any escaping of its neighbours or any lost bytes
        // would show in the result.
        const juce::juce_wchar chars[] = { 'x', c.c, 'y', 0 };
        const auto value = juce::String (juce::CharPointer_UTF32 (chars));
        juce::ValueTree tree ("T");
        tree.setProperty ("v", value, nullptr);

        // The declaration, a single space and the element: the single-line form both writers must
        // give.
        const auto expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <T v=\"x")
                              + juce::String::fromUTF8 (c.written) + "y\"/>";
        EXPECT_EQ (plainText (tree).value_or ("(none)"), expected) << c.what;
        EXPECT_EQ (generalTextInUtf8 (tree), expected) << c.what << ": the framework's text made UTF-8";

        // Reading the expected text back through the general parser must give the original value,
        // so the UTF-8 form loses nothing.
        const auto reread = generalTree (expected);
        EXPECT_EQ (reread["v"].toString(), value) << c.what << ": reads back as written";
    }

    // A reference of the values themselves is escaped by the writer and stays text.
    juce::ValueTree literal ("T");
    // The value is the literal text of a reference. Its '&' is written escaped, so reading it back
    // gives the seven characters rather than a converted character.
    literal.setProperty ("v", "&#8364;", nullptr);
    EXPECT_EQ (generalTree (generalTextInUtf8 (literal))["v"].toString(), "&#8364;");
}

TEST (PlainXmlWriter, LeavesSpecialPropertiesToTheFramework)
{
    juce::ValueTree binary ("Binary");
    binary.setProperty ("data", juce::MemoryBlock ("abc", 3), nullptr);
    // Binary and array values have their own encodings in the framework, so the plain writer
    // declines them.
    EXPECT_FALSE (plainText (binary).has_value());

    juce::ValueTree array ("Array");
    array.setProperty ("list", juce::Array<juce::var>{ 1, 2 }, nullptr);
    EXPECT_FALSE (plainText (array).has_value());

    // The framework's parser keeps a repeated attribute twice; its writer keeps one.
    const auto repeated = juce::ValueTree::fromXml (*juce::parseXML ("<R a=\"1\" a=\"2\"/>"));
    // Two properties with the same name would be written by the framework as one, so the plain
    // writer declines and leaves the tree to the framework.
    ASSERT_EQ (repeated.getNumProperties(), 2);
    EXPECT_FALSE (plainText (repeated).has_value());

    // An invalid tree has nothing to write, so it is declined as well.
    EXPECT_FALSE (plainText (juce::ValueTree()).has_value());
}

namespace
{
juce::MemoryBlock chunkOf (const juce::String& text)
{
    juce::MemoryBlock block;
    // The text is parsed and packed as the framework packs a host chunk; the text must parse,
    // since the result is dereferenced unchecked.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}

/** What a fresh instance saves after restoring the chunk. */
juce::MemoryBlock savedAfterRestoring (const juce::MemoryBlock& chunk)
{
    // A fresh instance each time, so nothing from an earlier restore is carried into the
    // comparison.
    TarnwellAudioProcessor p;
    test::restoreChunk (p, chunk);
    return test::savedChunk (p);
}
} // namespace

TEST (PlainXmlReader, AStateRestoresAlikeOnEitherPath)
{
    // A comment sends a chunk to the general parser; the same chunk without it is read directly.
    const juce::String states[] = {
        "<TarnwellState a=\"1\"><PARAM id=\"cutoff\" value=\"1234\"/><SequencersState>"
        "<SequencerState oscillator=\"2\" generatorRoot=\"5\"><Pattern index=\"3\"><Step index=\"4\" note=\"99\" "
        "octave=\"-9\" active=\"0\" gate=\"x\"/><Other/><Step note=\"70\" tie=\"true\"/></Pattern></SequencerState>"
        "<SequencerState generatorScale=\"1e99\"><Step/></SequencerState></SequencersState>"
        "<SequencerState generatorStyle=\"3\"/><ModulationShapeState><LfoDrawCurve index=\"1\" p3=\"0.25\"/>"
        "</ModulationShapeState><PARAM id=\"resonance\" value=\"0.5\"><SequencersState/></PARAM></TarnwellState>",
        "<TarnwellState><SequencerState generatorRoot=\"7\"><Pattern><Step note=\"60\"/></Pattern></SequencerState>"
        "</TarnwellState>",
    };

    for (const auto& text : states)
    {
        const auto plain = chunkOf (text);
        const auto plainText = test::textOfChunk (plain);
        // Inserting a comment before the cutoff PARAM, or between Pattern and Step, is enough to
        // push the chunk onto the general parser. Only one of the two replacements matches in each
        // state.
        const auto general =
            test::chunkFromText (plainText.replace ("<PARAM id=\"cutoff\"", "<!-- x --><PARAM id=\"cutoff\"")
                                     .replace ("<Pattern><Step", "<Pattern><!-- x --><Step"));
        // These two assertions confirm that the plain chunk takes the direct path and the
        // commented one does not, so the comparison below really covers both.
        ASSERT_TRUE (plainTree (plainText).has_value());
        ASSERT_FALSE (plainTree (test::textOfChunk (general)).has_value());
        // The states hold odd values, misplaced sections, stray children and repeated elements, so
        // both paths must handle each of these the same way.
        EXPECT_EQ (savedAfterRestoring (plain), savedAfterRestoring (general)) << text;
    }
}
