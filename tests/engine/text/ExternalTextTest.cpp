/*
 * Checks the reader for text that comes from outside, such as file paths. Byte strings that form
 * well-formed UTF-8 are kept as they are, and any other byte string is converted byte by byte as
 * Windows-1252, so the result is always well-formed text. One table of cases drives the
 * well-formedness check, both forms of the lenient reader, and the strict reader, which gives a
 * value only for well-formed input. Further tests cover stopping at a zero byte or at the given
 * length, null pointers, and spotting a malformed string that the framework built.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/ExternalText.h"

using tarnwell::isWellFormedText;
using tarnwell::isWellFormedUtf8;
using tarnwell::textFromExternalBytes;
using tarnwell::utf8TextFromExternalBytes;

namespace
{
/** The expected text, given as UTF-8 written out in the test. */
juce::String utf8 (const char* bytes) { return juce::String (juce::CharPointer_UTF8 (bytes)); }

} // namespace

//==============================================================================
// Well-formed UTF-8 passes through unchanged; anything else is read as Windows-1252.
// The expected texts come from the code page's published table and the Unicode
// standard's definition of well-formed UTF-8 (table 3-7), not from the code.
TEST (ExternalText, ReadsUtf8OrElseWindows1252)
{
    // Each case holds the raw input, whether it is well-formed UTF-8, and the expected text
    // written as UTF-8 bytes for the utf8 helper.
    struct Case
    {
        const char* what;
        std::string bytes;
        bool wellFormed;
        const char* expectedUtf8;
    };

    // In the malformed cases, one bad sequence sends the whole input down the fallback. Every byte
    // is then converted on its own, including bytes that would have formed a valid sequence, as
    // the overlong and truncated cases show.
    const Case cases[] = {
        { "ASCII", "Kick 01", true, "Kick 01" },
        { "empty", "", true, "" },
        { "UTF-8 two, three and four bytes", "Voil\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x8E\xB9", true,
          "Voil\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x8E\xB9" },
        { "largest code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF" },
        { "Latin-1 a grave", "Voil\xE0 tout", false, "Voil\xC3\xA0 tout" },
        { "Latin-1 accents", "Caf\xE9 du th\xE9\xE2tre", false, "Caf\xC3\xA9 du th\xC3\xA9\xC3\xA2tre" },
        { "Latin-1 eth at the end", "fin \xF0", false, "fin \xC3\xB0" },
        { "cp1252 euro, quotes and dash", "\x80 \x93x\x94 \x97", false,
          "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x94" },
        { "cp1252 undefined byte", "a\x81z", false, "a\xEF\xBF\xBDz" },
        { "overlong zero",
          "A\xC0\x80"
          "B",
          false,
          "A\xC3\x80\xE2\x82\xAC"
          "B" },
        { "overlong three bytes", "\xE0\x80\xAF", false, "\xC3\xA0\xE2\x82\xAC\xC2\xAF" },
        { "surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", false, "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC" },
        { "truncated sequence", "\xE2\x82", false, "\xC3\xA2\xE2\x80\x9A" },
        { "lead byte before ASCII",
          "\xC3"
          "A",
          false,
          "\xC3\x83"
          "A" },
    };

    for (const auto& c : cases)
    {
        // All cases share one loop body, so this tags any failure with the case's name.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed);

        const auto text = textFromExternalBytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, utf8 (c.expectedUtf8));
        EXPECT_TRUE (isWellFormedText (text)) << "whatever came in, the result is well-formed";
        // The pointer-only form reads up to the terminating zero, and no case holds a zero inside,
        // so it must agree with the sized call.
        EXPECT_EQ (textFromExternalBytes (c.bytes.c_str()), text);

        const auto strict = utf8TextFromExternalBytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (strict.has_value(), c.wellFormed) << "only well-formed bytes pass as a path";
        if (strict.has_value())
        {
            // Well-formed input passes through unchanged, so the strict result must equal the
            // lenient one.
            EXPECT_EQ (*strict, utf8 (c.expectedUtf8));
        }
    }
}

TEST (ExternalText, StopsAtTheFirstZeroByteAndAtTheGivenLength)
{
    // The array has no terminator, so only the zero byte at index 2 ends the text.
    const char bytes[] = { 'a', 'b', '\0', '\xE0', 'c' };
    EXPECT_EQ (textFromExternalBytes (bytes, sizeof (bytes)), "ab");
    // The check also stops at the zero, so the byte after it is never judged.
    EXPECT_TRUE (isWellFormedUtf8 (bytes, sizeof (bytes))) << "the bad byte lies after the zero";

    // A sequence cut by the length is not well-formed, though its next byte would end it.
    const char* euro = "\xE2\x82\xAC";
    EXPECT_FALSE (isWellFormedUtf8 (euro, 2));
    EXPECT_TRUE (isWellFormedUtf8 (euro, 3));

    // A null pointer gives the empty string, with or without a length.
    EXPECT_EQ (textFromExternalBytes (nullptr), juce::String());
    EXPECT_EQ (textFromExternalBytes (nullptr, 4), juce::String());
    EXPECT_FALSE (utf8TextFromExternalBytes (euro, 1).has_value());
}

// A string the framework made from malformed bytes holds them as they were.
TEST (ExternalText, TellsAMalformedStringMadeElsewhere)
{
    // sizeof counts the terminating zero, which is why one is taken off the length below.
    const char latin1[] = "/tmp/Voil\xE0.wav";
    const auto raw = juce::String::fromUTF8 (latin1, (int) sizeof (latin1) - 1);
    EXPECT_FALSE (isWellFormedText (raw));
    EXPECT_TRUE (isWellFormedText (utf8 ("/tmp/Voil\xC3\xA0.wav")));
    // The empty string counts as well-formed.
    EXPECT_TRUE (isWellFormedText (juce::String()));
}
