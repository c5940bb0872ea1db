/*
 * Checks the state XML tokenizer and screenXml against awkward texts. tokensOf drives
 * XmlTokenizer::next until it yields an end or refused token, and writes each token as one short
 * word, so a whole token stream can be compared as a single string. A refusal is written with the
 * tokenizer's refusal() reason through reasonName. The later tests call screenXml, which returns
 * an XmlRefusal, to check the cut at the first zero byte, the nesting depth and the element and
 * attribute limits. Each case table pairs an input with its expected result, and a failure prints
 * the input.
 */
#include <gtest/gtest.h>

#include <string>

#include "state/XmlTokenizer.h"

using namespace tarnwell;

namespace
{
// Gives each refusal the short word that the expected strings in the case tables use.
const char* reasonName (XmlRefusal r)
{
    switch (r)
    {
        case XmlRefusal::none:
            return "none";
        case XmlRefusal::malformed:
            return "malformed";
        case XmlRefusal::markupDeclaration:
            return "declaration";
        case XmlRefusal::processingInstruction:
            return "pi";
        case XmlRefusal::characterReference:
            return "charref";
        case XmlRefusal::entityReference:
            return "entity";
        case XmlRefusal::tooDeep:
            return "deep";
        case XmlRefusal::tooManyElements:
            return "elements";
        case XmlRefusal::tooManyAttributes:
            return "attributes";
        case XmlRefusal::tooManyAttributesOnOneElement:
            return "attributesHere";
    }
    // Reached only for a value that matches none of the listed enumerators.
    return "?";
}

/** Every token of the text, one word each, joined by " | ". */
std::string tokensOf (const std::string& text)
{
    // The tokenizer is handed the string's buffer and size. Each token's name and value are copied
    // into std::strings before they are used.
    XmlTokenizer tokens (text.data(), text.size());
    std::string out;
    // Caps the walk at 100 tokens, so a tokenizer that never yields end or refused makes the test
    // fail with "(no end)" instead of looping forever. Every case here has far fewer tokens.
    for (int guard = 0; guard < 100; ++guard)
    {
        const auto t = tokens.next();
        const std::string name (t.name), value (t.value);
        if (! out.empty())
            out += " | ";

        using K = XmlToken::Kind;
        switch (t.kind)
        {
            case K::declaration:
                out += "decl:" + value;
                break;
            case K::startTag:
                out += "start:" + name;
                break;
            case K::attribute:
                // Writes the attribute with the quote character it was given, so a case such as
                // y='2' also checks that single quotes are reported.
                out += "attr:" + name + "=" + t.quote + value + t.quote;
                break;
            case K::tagEnd:
                out += ">";
                break;
            case K::emptyTagEnd:
                out += "/>";
                break;
            case K::endTag:
                // Any text after the end tag's name is shown in brackets, so "</b x>" becomes
                // "end:b[ x]". An end tag with no closing '>' gets " (cut)".
                out += "end:" + name + (value.empty() ? "" : "[" + value + "]") + (t.unterminated ? " (cut)" : "");
                break;
            case K::text:
                out += "text:" + value;
                break;
            case K::cdata:
                out += "cdata:" + value;
                break;
            case K::comment:
                out += "comment:" + value;
                break;
            case K::end:
                // end and refused are the only tokens that stop the walk. The refusal reason comes
                // from the tokenizer, not from the token.
                return out + "END";
            case K::refused:
                return out + "refused:" + reasonName (tokens.refusal());
        }
    }
    return out + "(no end)";
}
} // namespace

// A text cut inside an end tag still reaches END with the end tag marked cut. A text cut anywhere
// else is refused as malformed, as in "<a>text".
TEST (XmlTokenizer, SplitsTrickyTextAsTheFrameworksParserReadsIt)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        { "<?xml version=\"1.0\"?> <a x=\"1\" y='2'/>",
          "decl:xml version=\"1.0\" | start:a | attr:x=\"1\" | attr:y='2' | /> | END" },
        // Quotes of the other kind inside a value, and a gap around '='.
        { "<a x='say \"hi\"' y=\"it's\" z = \"1\"/>",
          "start:a | attr:x='say \"hi\"' | attr:y=\"it's\" | attr:z=\"1\" | /> | END" },
        { "<a x=1/>", "start:a | refused:malformed" },
        { "<a x/>", "start:a | refused:malformed" },
        // A section holds markup and a "]]" that does not end it.
        { "<a><![CDATA[<b>]]&]]></a>", "start:a | > | cdata:<b>]]& | end:a | END" },
        { "<a><![CDATA[x</a>", "start:a | > | refused:malformed" },
        // A comment may hold "--"; "<!-->" does not close itself.
        { "<a><!-- x -- y --></a>", "start:a | > | comment: x -- y  | end:a | END" },
        { "<!----><a/>", "comment: | start:a | /> | END" },
        { "<!--><a/>--><b/>", "comment:><a/> | start:b | /> | END" },
        { "<!--><a/>", "refused:malformed" },
        // The parser skips comments between attributes.
        { "<a <!--c--> b=\"1\"/>", "start:a | comment:c | attr:b=\"1\" | /> | END" },
        // References as written; an unknown name is the parser's own text.
        { "<a x=\"&amp;&#65;&#x42;&nope;&;\">&lt;b&gt;</a>",
          "start:a | attr:x=\"&amp;&#65;&#x42;&nope;&;\" | > | text:&lt;b&gt; | end:a | END" },
        { "<a>&#123456789012;</a>", "start:a | > | text:&#123456789012; | end:a | END" },
        { "<a>&#1234567890123;</a>", "start:a | > | refused:charref" },
        { "<a>&#x12345678;&#x123456789;</a>", "start:a | > | refused:charref" },
        { "<a>&#x;</a>", "start:a | > | refused:charref" },
        { "<a>&#12a;</a>", "start:a | > | refused:charref" },
        { "<a x=\"&#x\"/>", "start:a | refused:charref" },
        // The parser takes a name up to the next ';', whatever lies between.
        { "<a x=\"&y\"/>", "start:a | refused:entity" },
        { "<a>&x<!--;<b/>--></a>", "start:a | > | refused:entity" },
        { "<a>a & b;</a>", "start:a | > | refused:entity" },
        // Cut short.
        { "<a x=\"1", "start:a | refused:malformed" },
        { "<a><b/>", "start:a | > | start:b | /> | refused:malformed" },
        { "<a>text", "start:a | > | refused:malformed" },
        { "<a></a", "start:a | > | end:a (cut) | END" },
        { "<a><b></a", "start:a | > | start:b | > | end:a (cut) | END" },
        { "", "refused:malformed" },
        { "  \n", "refused:malformed" },
        // End tags are not compared with their start tags.
        { "<a></b x></a>", "start:a | > | end:b[ x] | END" },
        // Markup this system never writes.
        { "<?xml version=\"1.0\"?><?pi?><a/>", "decl:xml version=\"1.0\" | refused:pi" },
        { "<!-- first --><?xml version=\"1.0\"?><a/>", "comment: first  | refused:pi" },
        { "<a><?pi?></a>", "start:a | > | refused:pi" },
        { "<!DOCTYPE a><a/>", "refused:declaration" },
        { "<a><!ELEMENT b></a>", "start:a | > | refused:declaration" },
        { "<a><![cdata[x]]></a>", "start:a | > | refused:declaration" },
        // Text before the root; a name beyond ASCII; a gap after '<'.
        { "x<a/>", "refused:malformed" },
        { "<a\xc3\xa9/>", "start:a | refused:malformed" },
        { "< a/>", "start:a | /> | END" },
        { "<a b=\"1\" <c/>", "start:a | attr:b=\"1\" | refused:malformed" },
        // The parser reads one root element and nothing after it.
        { "<a/><?pi?><!DOCTYPE x>&#x", "start:a | /> | END" },
    };

    // The input is streamed into the failure message, so a mismatch shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (tokensOf (c.text), c.tokens) << c.text;
}

TEST (XmlTokenizer, TheTextEndsAtItsFirstZeroByte)
{
    // The length of 11 is passed explicitly, so the string keeps the zero byte and the "<?pi?>"
    // after it. The tokenizer stops at that byte: it never sees the processing instruction, and
    // rest() is empty.
    const std::string text ("<a/>\0<?pi?>", 11);
    XmlTokenizer tokens (text.data(), text.size());
    EXPECT_EQ (tokens.next().kind, XmlToken::Kind::startTag);
    EXPECT_EQ (tokens.next().kind, XmlToken::Kind::emptyTagEnd);
    EXPECT_EQ (tokens.next().kind, XmlToken::Kind::end);
    EXPECT_TRUE (tokens.rest().empty());

    // Here the zero byte falls inside a quoted value. The text therefore ends before the value is
    // closed, and screenXml refuses it as malformed.
    const std::string cut ("<a x=\"1\0\"/>", 11);
    EXPECT_EQ (screenXml (cut.data(), cut.size()), XmlRefusal::malformed);
}

TEST (XmlTokenizer, NestingCountsOpenElementsOnly)
{
    // Wraps leaf in open copies of <n>…</n>. For example, open 2 with "<leaf/>" gives
    // "<n><n><leaf/></n></n>".
    const auto nested = [] (int open, const std::string& leaf)
    {
        std::string text;
        for (int i = 0; i < open; ++i)
            text += "<n>";
        text += leaf;
        for (int i = 0; i < open; ++i)
            text += "</n>";
        return text;
    };

    struct Case
    {
        int open;
        const char* leaf;
        XmlRefusal expected;
    };
    // A self-closing leaf adds no open element; an empty pair does.
    const Case cases[] = {
        { maxStateXmlDepth, "<leaf/>", XmlRefusal::none },
        { maxStateXmlDepth, "<leaf></leaf>", XmlRefusal::tooDeep },
        { maxStateXmlDepth - 1, "<leaf></leaf>", XmlRefusal::none },
        { maxStateXmlDepth + 1, "", XmlRefusal::tooDeep },
    };

    for (const auto& c : cases)
    {
        // A self-closing leaf inside maxStateXmlDepth open elements passes, so that depth is
        // allowed. A leaf written as a start and end pair opens one element more and is refused.
        const auto text = nested (c.open, c.leaf);
        EXPECT_EQ (screenXml (text.data(), text.size()), c.expected) << c.open << " open, then " << c.leaf;
    }

    // Closing tags bring the count down again: siblings at the limit are fine.
    const auto twice = "<r>" + nested (maxStateXmlDepth - 1, "") + nested (maxStateXmlDepth - 1, "") + "</r>";
    // Each sibling chain reaches maxStateXmlDepth (r plus maxStateXmlDepth - 1 n elements) and
    // then closes again. The depth count returns to 1 between the chains, so their sum never
    // counts.
    EXPECT_EQ (screenXml (twice.data(), twice.size()), XmlRefusal::none);
}

TEST (XmlTokenizer, TheDeclarationCountsAsAnElementWithItsPseudoAttributes)
{
    // The declaration takes one element of the limit, so that a text with one
    // is refused an element sooner than the same text without.
    const auto withElements = [] (const std::string& head, int count)
    {
        // count is the total number of elements: the root r plus count - 1 empty a elements.
        std::string text = head + "<r>";
        for (int i = 1; i < count; ++i)
            text += "<a/>";
        return text + "</r>";
    };
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    // maxStateXmlElements - 1 elements plus the declaration makes exactly maxStateXmlElements,
    // which is accepted.
    const auto atLimit = withElements (declaration, maxStateXmlElements - 1);
    EXPECT_EQ (screenXml (atLimit.data(), atLimit.size()), XmlRefusal::none);
    // The declaration plus maxStateXmlElements elements goes one over the limit.
    const auto past = withElements (declaration, maxStateXmlElements);
    EXPECT_EQ (screenXml (past.data(), past.size()), XmlRefusal::tooManyElements);
    // The same maxStateXmlElements elements without a declaration stay within the limit.
    const auto pastWithout = withElements ("", maxStateXmlElements);
    EXPECT_EQ (screenXml (pastWithout.data(), pastWithout.size()), XmlRefusal::none);

    // Its pseudo-attributes count towards the per-element bound as attributes do.
    std::string manyPseudo = "<?xml";
    // The loop runs from 0 to maxXmlAttributesPerElement inclusive. That gives one
    // pseudo-attribute more than the per-element bound.
    for (int i = 0; i <= maxXmlAttributesPerElement; ++i)
        manyPseudo += " a" + std::to_string (i) + "=\"\"";
    manyPseudo += "?><r/>";
    EXPECT_EQ (screenXml (manyPseudo.data(), manyPseudo.size()), XmlRefusal::tooManyAttributesOnOneElement);
}
