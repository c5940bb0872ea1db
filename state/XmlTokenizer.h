#pragma once

#include <cstddef>
#include <string_view>

/** The one walk over XML text from outside (a host chunk, a preset file) that
    every reader builds on, and the rules such text must keep, in one place.

    It splits the text the way the framework's XML parser reads it, so that what
    it counts is what that parser would build, and it refuses the text at the
    first point where the two could read it differently or where the parser is
    not safe: a document type or other markup declaration, a processing
    instruction anywhere but a declaration at the very start, a character
    reference the parser would read past its end, an entity reference whose
    name runs into markup (the parser takes everything up to the next ';' as
    its name), element names the parser reads by its own rules (non-ASCII), an
    attribute without a quoted value, nesting past maxStateXmlDepth and more
    elements or attributes than the limits below. The parser reads one root
    element and ignores what follows it; so does the tokenizer. */
namespace tarnwell
{
/** Real states nest a few levels; deeper XML is refused before parsing, since the
    framework's recursive parser would overflow the stack on it. */
static constexpr int maxStateXmlDepth = 32;

/** Element and attribute counts above which a state or preset is refused before
    parsing: the framework's tree costs some hundred bytes per element and per
    attribute, so a few megabytes of tiny elements would take gigabytes. A full
    state has about 17 000 elements and 165 000 attributes, and no element has
    more than 33 (a drawn curve); the per-element bound also keeps the framework's
    indexed attribute access (a list walk) cheap. */
static constexpr int maxStateXmlElements = 100000;
static constexpr int maxStateXmlAttributes = 1000000;
static constexpr int maxXmlAttributesPerElement = 64;

struct XmlToken
{
    enum class Kind
    {
        declaration, // "<?xml ...?>" first in the text; value: what lies between "<?" and "?>"
        startTag,    // "<" and the name
        attribute,   // name, value between the quotes (references as written), quote
        tagEnd,      // ">" closing a start tag: children follow
        emptyTagEnd, // "/>"
        endTag,      // "</", name, value: what follows the name up to the ">"
        text,        // value: the text as written, references included
        cdata,       // value: the section's content
        comment,     // value: the comment's content
        end,         // the root element has closed (or the text has none and the walk ended)
        refused      // see XmlTokenizer::refusal
    };

    Kind kind = Kind::end;
    std::string_view name;
    std::string_view value;
    /** Every byte of the token, from its first to its last. */
    std::string_view raw;
    char quote = 0;
    /** An end tag that the text ends inside: the parser then closes every open element. */
    bool unterminated = false;
};

enum class XmlRefusal
{
    none,
    malformed,                     // not XML the parser reads the same way, or cut short
    markupDeclaration,             // a document type, entity declaration or other "<!"
    processingInstruction,         // "<?" anywhere but a declaration at the start
    characterReference,            // "&#" not followed by 1..12 digits or "x" and 1..8 hex digits, then ';'
    entityReference,               // "&" not followed by a name and ';'
    tooDeep,                       // more than maxStateXmlDepth elements open
    tooManyElements,               // more than maxStateXmlElements
    tooManyAttributes,             // more than maxStateXmlAttributes in all
    tooManyAttributesOnOneElement, // more than maxXmlAttributesPerElement
};

class XmlTokenizer
{
public:
    /** The text ends at its first zero byte, as the parser reads it. */
    XmlTokenizer (const char* text, size_t numBytes) noexcept;

    /** The next token; after "end" or "refused" every call gives the same again. */
    XmlToken next() noexcept;

    XmlRefusal refusal() const noexcept { return why; }
    /** Elements open after the last token. */
    int openElements() const noexcept { return open; }
    /** What follows the root element, once the walk has ended. */
    std::string_view rest() const noexcept { return { p, (size_t) (end - p) }; }

private:
    enum class Place
    {
        prolog,
        tag,
        content,
        done
    };

    XmlToken fromProlog() noexcept;
    XmlToken fromTag() noexcept;
    XmlToken fromContent() noexcept;
    XmlToken declaration() noexcept;
    XmlToken startTag() noexcept;
    XmlToken attribute() noexcept;
    XmlToken endTag() noexcept;
    XmlToken text() noexcept;
    XmlToken delimited (XmlToken::Kind kind, size_t openerLength, std::string_view closer) noexcept;
    XmlToken refuse (XmlRefusal reason) noexcept;
    bool stop (XmlRefusal reason) noexcept;
    bool countElement (int pseudoAttributes) noexcept;
    bool countAttribute() noexcept;
    bool skipReference() noexcept;
    void skipSpace() noexcept;
    bool startsWith (std::string_view prefix) const noexcept;
    XmlToken token (XmlToken::Kind kind, const char* from) const noexcept;

    const char* p;
    const char* end;
    Place place = Place::prolog;
    bool started = false;
    XmlRefusal why = XmlRefusal::none;
    int open = 0;
    int elements = 0;
    int attributes = 0;
    int attributesHere = 0;
};

/** Walks the text to the end of its root element: none when it keeps every
    rule, else the first rule it breaks. */
XmlRefusal screenXml (const char* text, size_t numBytes) noexcept;

/** The characters the parser takes into a name (ASCII only: past it the parser's
    answer depends on the locale, and the tokenizer refuses). */
bool isXmlNameChar (char c) noexcept;

} // namespace tarnwell
