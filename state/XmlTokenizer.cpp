/*
 * Splits XML text into tokens one call at a time, as a state machine whose place (before the root,
 * inside a start tag, in element content, done) picks which reader handles the bytes at p. Each
 * reader moves p past what it consumed and builds a token whose raw view runs from its first byte
 * to p, so every view points into the caller's text and lives only as long as that text. Depth,
 * element and attribute counts build up across calls. The first rule broken records its reason and
 * switches to done, after which next() keeps returning a refused token. screenXml drives the walk
 * to its end and reports that reason.
 */
#include "state/XmlTokenizer.h"

#include <cstring>

namespace tarnwell
{
namespace
{
    /** White space as the parser skips it: blank and the controls 9 to 13. */
    bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // Only the text's letters are folded to lower case, so the prefix must be written in lower
    // case; "<?XML" and "<?Xml" then both match "<?xml". The length check keeps every read inside
    // [p, end).
    bool startsWithIgnoringCase (const char* p, const char* end, std::string_view prefix) noexcept
    {
        if ((size_t) (end - p) < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if ((p[i] >= 'A' && p[i] <= 'Z' ? p[i] + ('a' - 'A') : p[i]) != prefix[i])
                return false;
        return true;
    }

    /** The '=' outside quotes in a declaration: the screening has always counted
        the declaration as an element with its pseudo-attributes, and the limits
        a saved state is checked against stay where they were. */
    int pseudoAttributes (std::string_view text) noexcept
    {
        int count = 0;
        char quote = 0;
        for (const char c : text)
        {
            // Inside quotes only the same quote character closes them, so an '=' or the other
            // quote within a value is not counted: version="1.0" encoding="UTF-8" gives 2.
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=')
                ++count;
        }
        return count;
    }
} // namespace

bool isXmlNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c) || c == '_' || c == '-' || c == ':'
           || c == '.';
}

// A null text becomes an empty range, so the first next() finds no root and refuses it as
// malformed.
XmlTokenizer::XmlTokenizer (const char* text, size_t numBytes) noexcept :
    p (text != nullptr ? text : ""), end (p + (text != nullptr ? ::strnlen (text, numBytes) : 0))
{
}

XmlToken XmlTokenizer::next() noexcept
{
    switch (place)
    {
        case Place::prolog:
            return fromProlog();
        case Place::tag:
            return fromTag();
        case Place::content:
            return fromContent();
        case Place::done:
            break;
    }
    // Once done, p no longer moves, so the token's raw view is empty and every later call returns
    // the same kind.
    return token (why == XmlRefusal::none ? XmlToken::Kind::end : XmlToken::Kind::refused, p);
}

/** Before the root: white space, comments, a declaration first of all. */
XmlToken XmlTokenizer::fromProlog() noexcept
{
    // Only the first prolog call may take a declaration. Leading white space is skipped before the
    // test, but a "<?xml" after a comment falls through to startTag and is refused as a processing
    // instruction.
    const bool first = ! started;
    started = true;
    skipSpace();
    // Empty or all-space text is refused here too.
    if (p == end || *p != '<')
        return refuse (XmlRefusal::malformed); // no root element, or text before it

    if (first && startsWithIgnoringCase (p, end, "<?xml"))
        return declaration();
    if (startsWith ("<!--"))
        return delimited (XmlToken::Kind::comment, 4, "-->");
    return startTag();
}

/** Inside a start tag, after its name or an attribute. */
XmlToken XmlTokenizer::fromTag() noexcept
{
    skipSpace();
    if (p == end)
        return refuse (XmlRefusal::malformed);

    const char* from = p;
    if (startsWith ("<!--")) // the parser skips comments between attributes
        return delimited (XmlToken::Kind::comment, 4, "-->");

    if (startsWith ("/>"))
    {
        p += 2;
        // An empty root ("/>" with nothing open) ends the walk at once.
        place = open == 0 ? Place::done : Place::content;
        return token (XmlToken::Kind::emptyTagEnd, from);
    }

    if (*p == '>')
    {
        ++p;
        // Depth grows only when a start tag closes with '>', so empty elements never count toward
        // it; with a limit of 32, opening the 33rd nested element refuses.
        if (++open > maxStateXmlDepth)
            return refuse (XmlRefusal::tooDeep);
        place = Place::content;
        return token (XmlToken::Kind::tagEnd, from);
    }

    // Any other byte goes to startTag, which refuses it: "<?" and "<!" for their own reasons,
    // everything else as malformed because place is still tag.
    return isXmlNameChar (*p) ? attribute() : startTag();
}

/** Between the start and end tags of an element. */
XmlToken XmlTokenizer::fromContent() noexcept
{
    if (p == end)
        return refuse (XmlRefusal::malformed); // elements left open
    if (*p != '<')
        return text();
    // The specific prefixes are tested before startTag, which would refuse any "<!", comments and
    // CDATA included.
    if (startsWith ("</"))
        return endTag();
    if (startsWith ("<!--"))
        return delimited (XmlToken::Kind::comment, 4, "-->");
    if (startsWith ("<![CDATA["))
        return delimited (XmlToken::Kind::cdata, 9, "]]>");
    return startTag();
}

/** At a '<': a start tag, or markup this system never writes. */
XmlToken XmlTokenizer::startTag() noexcept
{
    const char* from = p;
    if (startsWith ("<?"))
        return refuse (XmlRefusal::processingInstruction);
    if (startsWith ("<!"))
        return refuse (XmlRefusal::markupDeclaration);
    if (place == Place::tag)
        return refuse (XmlRefusal::malformed); // a '<' among the attributes

    ++p;
    skipSpace(); // the parser allows a gap after the '<'
    const char* name = p;
    while (p < end && isXmlNameChar (*p))
        ++p;
    if (p == name)
        return refuse (XmlRefusal::malformed);
    if (! countElement (0))
        return token (XmlToken::Kind::refused, p);

    place = Place::tag;
    auto t = token (XmlToken::Kind::startTag, from);
    t.name = { name, (size_t) (p - name) };
    return t;
}

XmlToken XmlTokenizer::declaration() noexcept
{
    const char* from = p;
    // Searching from offset 2 keeps the '?' of the opener from closing it, so "<?>" on its own has
    // no end.
    const auto close = rest().find ("?>", 2);
    if (close == std::string_view::npos)
        return refuse (XmlRefusal::malformed);

    p += close + 2;
    auto t = token (XmlToken::Kind::declaration, from);
    t.value = { from + 2, close - 2 };
    // The declaration takes one element from maxStateXmlElements and one attribute per '=' from
    // both attribute limits.
    if (! countElement (pseudoAttributes (t.value)))
        return token (XmlToken::Kind::refused, p);
    return t;
}

/** name, optional space, '=', optional space, a quoted value. */
XmlToken XmlTokenizer::attribute() noexcept
{
    const char* from = p;
    while (p < end && isXmlNameChar (*p))
        ++p;
    const std::string_view name (from, (size_t) (p - from));

    skipSpace();
    if (p == end || *p != '=')
        return refuse (XmlRefusal::malformed);
    ++p;
    skipSpace();
    if (p == end || (*p != '"' && *p != '\''))
        return refuse (XmlRefusal::malformed); // the parser would read on as if the tag had ended

    const char quote = *p++;
    const char* value = p;
    // The other quote character may appear in the value; each '&' must form a reference that
    // skipReference accepts.
    while (p < end && *p != quote)
        if (*p != '&')
            ++p;
        else if (! skipReference())
            return token (XmlToken::Kind::refused, p);
    // Reaching the end means the closing quote is missing.
    if (p == end)
        return refuse (XmlRefusal::malformed);

    const std::string_view valueText (value, (size_t) (p - value));
    ++p;
    // Attributes are counted only once complete, so a broken one is refused as malformed rather
    // than by count.
    if (! countAttribute())
        return token (XmlToken::Kind::refused, p);

    auto t = token (XmlToken::Kind::attribute, from);
    t.name = name;
    t.value = valueText;
    t.quote = quote;
    return t;
}

/** "</", the name, anything up to '>'; the parser does not compare the name. */
XmlToken XmlTokenizer::endTag() noexcept
{
    const char* from = p;
    // The name may be empty and is not compared with the open element; whatever lies between it
    // and '>' becomes the token's value.
    p += 2;
    const char* name = p;
    while (p < end && isXmlNameChar (*p))
        ++p;
    const char* after = p;
    while (p < end && *p != '>')
        ++p;

    const bool unterminated = p == end;
    const std::string_view nameText (name, (size_t) (after - name));
    const std::string_view valueText (after, (size_t) (p - after));
    if (! unterminated)
        ++p;

    // Without its '>' it closes every open element, each in turn finding it.
    open = unterminated ? 0 : open - 1;
    // At zero the root has closed, so the walk ends and anything after it stays unread in rest().
    place = open == 0 ? Place::done : Place::content;

    auto t = token (XmlToken::Kind::endTag, from);
    t.name = nameText;
    t.value = valueText;
    t.unterminated = unterminated;
    return t;
}

/** Characters up to the next '<', with every reference checked. */
XmlToken XmlTokenizer::text() noexcept
{
    const char* from = p;
    while (p < end && *p != '<')
        if (*p != '&')
            ++p;
        else if (! skipReference())
            return token (XmlToken::Kind::refused, p);

    // Text occurs only inside an element, so running out of bytes here means elements are left
    // open.
    if (p == end)
        return refuse (XmlRefusal::malformed);
    auto t = token (XmlToken::Kind::text, from);
    t.value = t.raw;
    return t;
}

XmlToken XmlTokenizer::delimited (XmlToken::Kind kind, size_t openerLength, std::string_view closer) noexcept
{
    const char* from = p;
    // Searching from the opener's length keeps the closer from overlapping it: "<!-->" does not
    // close itself, since its "-->" starts at offset 2.
    const auto close = rest().find (closer, openerLength);
    if (close == std::string_view::npos)
        return refuse (XmlRefusal::malformed);

    p += close + closer.size();
    auto t = token (kind, from);
    t.value = { from + openerLength, close - openerLength };
    return t;
}

/** At a '&': steps past a reference the parser reads exactly as far, or refuses. */
bool XmlTokenizer::skipReference() noexcept
{
    const char* q = p + 1;
    if (q < end && *q == '#')
    {
        // After "&#", an 'x' or 'X' switches to hexadecimal digits.
        const bool hex = ++q < end && (*q == 'x' || *q == 'X');
        q += hex ? 1 : 0;
        const char* digits = q;
        while (q < end && (hex ? isHexDigit (*q) : isDigit (*q)))
            ++q;
        const auto n = q - digits;
        // "&#65;" and "&#x41;" pass; "&#;" has no digits, and thirteen decimal or nine hex digits
        // are too many; each needs ';' straight after the digits.
        if (n == 0 || n > (hex ? 8 : 12) || q == end || *q != ';')
            return stop (XmlRefusal::characterReference);
    }
    else
    {
        // A named reference is name characters up to ';', so "&amp;" passes while "&a b;" stops at
        // the space and is refused.
        while (q < end && isXmlNameChar (*q))
            ++q;
        if (q == end || *q != ';')
            return stop (XmlRefusal::entityReference);
    }
    p = q + 1;
    return true;
}

bool XmlTokenizer::countElement (int pseudo) noexcept
{
    attributesHere = 0;
    // The declaration is counted here as well, so a document that has one holds one element fewer.
    if (++elements > maxStateXmlElements)
        return stop (XmlRefusal::tooManyElements);
    for (int i = 0; i < pseudo; ++i)
        if (! countAttribute())
            return false;
    return true;
}

bool XmlTokenizer::countAttribute() noexcept
{
    // The per-element limit is tested first, so an element's 65th attribute reports that reason
    // and the total is not incremented.
    if (++attributesHere > maxXmlAttributesPerElement)
        return stop (XmlRefusal::tooManyAttributesOnOneElement);
    if (++attributes > maxStateXmlAttributes)
        return stop (XmlRefusal::tooManyAttributes);
    return true;
}

XmlToken XmlTokenizer::refuse (XmlRefusal reason) noexcept
{
    // The refused token carries an empty raw view at the point where reading stopped.
    stop (reason);
    return token (XmlToken::Kind::refused, p);
}

bool XmlTokenizer::stop (XmlRefusal reason) noexcept
{
    // With why no longer none and place done, next() reports refused on every later call.
    why = reason;
    place = Place::done;
    return false;
}

void XmlTokenizer::skipSpace() noexcept
{
    while (p < end && isSpace (*p))
        ++p;
}

bool XmlTokenizer::startsWith (std::string_view prefix) const noexcept
{
    // The length check comes first so memcmp never reads past end.
    return (size_t) (end - p) >= prefix.size() && std::memcmp (p, prefix.data(), prefix.size()) == 0;
}

XmlToken XmlTokenizer::token (XmlToken::Kind kind, const char* from) const noexcept
{
    XmlToken t;
    t.kind = kind;
    // Each reader must advance p before calling this, since raw runs from its start up to the
    // current p.
    t.raw = { from, (size_t) (p - from) };
    return t;
}

XmlRefusal screenXml (const char* text, size_t numBytes) noexcept
{
    // Each token other than end or refused consumes at least one byte, so the loop ends.
    XmlTokenizer tokens (text, numBytes);
    for (;;)
    {
        const auto kind = tokens.next().kind;
        if (kind == XmlToken::Kind::end)
            return XmlRefusal::none;
        if (kind == XmlToken::Kind::refused)
            return tokens.refusal();
    }
}

} // namespace tarnwell
