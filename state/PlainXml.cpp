#include "state/PlainXml.h"

#include <array>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "engine/text/ExternalText.h"
#include "state/XmlScreening.h"
#include "state/XmlTokenizer.h"

namespace tarnwell
{
namespace
{
    constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    /** "0", or up to nine digits without a leading zero, optionally after '-'
        ("-0" excluded): text that an int property writes back identically. */
    bool isPlainInt (const char* s, size_t n) noexcept
    {
        const size_t sign = (n > 0 && s[0] == '-') ? 1 : 0;
        const size_t digits = n - sign;
        if (digits == 0 || digits > 9 || (s[sign] == '0' && (digits > 1 || sign == 1)))
            return false;
        for (size_t i = sign; i < n; ++i)
            if (s[i] < '0' || s[i] > '9')
                return false;
        return true;
    }

    juce::var makeValue (const char* s, size_t n)
    {
        if (isPlainInt (s, n))
        {
            int v = 0;
            for (size_t i = (s[0] == '-' ? 1 : 0); i < n; ++i)
                v = v * 10 + (s[i] - '0');
            return s[0] == '-' ? -v : v;
        }
        // readAttribute has checked the bytes to be well-formed UTF-8.
        return juce::String::fromUTF8 (s, (int) n);
    }

    bool isAllSpace (std::string_view text) noexcept
    {
        for (const char c : text)
            if (! isSpace (c))
                return false;
        return true;
    }

    /** A run of ten digits: a number that may need the general path's rewrite. */
    bool hasLongDigitRun (std::string_view text) noexcept
    {
        int run = 0;
        for (const char c : text)
            if ((run = (c >= '0' && c <= '9') ? run + 1 : 0) >= 10)
                return true;
        return false;
    }

    /** The plain form over the tokens of XmlTokenizer, which has applied the
        rules for outside text; everything this form does not take (a gap or a
        reference the tokenizer allows, a comment, text) gives nothing. */
    class Reader
    {
    public:
        Reader (const char* text, size_t numBytes, int depthLimit) noexcept :
            tokens (text, numBytes), maxDepth (depthLimit)
        {
            slots.fill (-1);
        }

        std::optional<PlainDocument> readDocument()
        {
            PlainDocument document;
            document.names = std::make_unique<std::deque<juce::Identifier>>();
            table = document.names.get();

            auto t = tokens.next();
            if (t.kind == XmlToken::Kind::declaration)
            {
                if (t.raw != declaration)
                    return {};
                t = tokens.next();
            }

            if (t.kind != XmlToken::Kind::startTag || ! readElement (document.root, t, 1))
                return {};

            if (tokens.next().kind != XmlToken::Kind::end || ! isAllSpace (tokens.rest()))
                return {};
            return document;
        }

    private:
        /** A name of letters, digits and '_'. Names repeat thousands of times:
            each is made into an identifier once, found again by a hash of its text. */
        const juce::Identifier* intern (std::string_view key)
        {
            uint32_t hash = 2166136261u;
            for (const char c : key)
            {
                if (! isNameChar (c))
                    return nullptr;
                hash = (hash ^ (unsigned char) c) * 16777619u;
            }

            // Open addressing in a table kept at most three quarters full.
            for (size_t slot = hash % slots.size();; slot = (slot + 1) % slots.size())
            {
                if (slots[slot] < 0)
                {
                    if (names.size() >= slots.size() * 3 / 4)
                        return nullptr; // more names than any state has: left to the general parser
                    table->emplace_back (juce::String (key.data(), key.size()));
                    slots[slot] = (int16_t) names.size();
                    names.emplace_back (key, &table->back());
                    return names.back().second;
                }
                if (names[(size_t) slots[slot]].first == key)
                    return names[(size_t) slots[slot]].second;
            }
        }

        /** From a start tag on: the element with its attributes and children. */
        bool readElement (PlainElement& result, const XmlToken& start, int depth)
        {
            if (depth > maxDepth || start.raw.size() != start.name.size() + 1)
                return false;

            result.type = intern (start.name);
            if (result.type == nullptr)
                return false;
            result.properties.reserve (12);
            for (;;)
            {
                const auto t = tokens.next();
                if (t.kind == XmlToken::Kind::emptyTagEnd)
                    return true;
                if (t.kind == XmlToken::Kind::tagEnd)
                    return readChildren (result, depth);
                if (t.kind != XmlToken::Kind::attribute || ! readAttribute (result, t))
                    return false;
            }
        }

        /** name="value", with no gap, no reference and no number the general
            path would rewrite. */
        bool readAttribute (PlainElement& element, const XmlToken& t)
        {
            if (t.quote != '"' || t.raw.size() != t.name.size() + t.value.size() + 3)
                return false;

            const auto* name = intern (t.name);
            if (name == nullptr || element.hasProperty (*name))
                return false;

            bool ascii = true;
            for (const char c : t.value)
            {
                if (c == '&')
                    return false;
                ascii = ascii && (unsigned char) c < 0x80;
            }
            if (! ascii && ! isWellFormedUtf8 (t.value.data(), t.value.size()))
                return false;

            auto value = makeValue (t.value.data(), t.value.size());
            if (hasLongDigitRun (t.value) && safeNumberText (value.toString()).has_value())
                return false;
            element.properties.push_back ({ name, std::move (value) });
            return true;
        }

        /** After the '>' of an element: its child elements up to its closing tag. */
        bool readChildren (PlainElement& parent, int depth)
        {
            const std::string_view parentName (parent.type->getCharPointer().getAddress());
            for (;;)
            {
                const auto t = tokens.next();
                if (t.kind == XmlToken::Kind::text && isAllSpace (t.value))
                    continue;
                if (t.kind == XmlToken::Kind::endTag)
                    return ! t.unterminated && t.name == parentName && isAllSpace (t.value);
                if (t.kind != XmlToken::Kind::startTag)
                    return false;

                PlainElement child;
                if (! readElement (child, t, depth + 1))
                    return false;
                parent.children.push_back (std::move (child));
            }
        }

        XmlTokenizer tokens;
        const int maxDepth;
        std::deque<juce::Identifier>* table = nullptr;
        std::vector<std::pair<std::string_view, const juce::Identifier*>> names;
        std::array<int16_t, 512> slots;
    };
} // namespace

namespace
{
    /** The ASCII characters the framework's XML writer leaves as they are. */
    bool isLegalXmlChar (juce::juce_wchar c) noexcept
    {
        if (c >= 128)
            return false;
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr;
    }

    void writeUtf8 (juce::OutputStream& out, juce::juce_wchar c)
    {
        char bytes[4];
        const auto n = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        juce::CharPointer_UTF8 (bytes).write (c);
        out.write (bytes, n);
    }

    /** An attribute value escaped as the framework's XML writer escapes ASCII,
        with other characters as UTF-8 where XML allows them as they are. */
    void writeEscaped (juce::OutputStream& out, const juce::String& text)
    {
        for (auto t = text.getCharPointer();;)
        {
            const auto c = t.getAndAdvance();
            if (c == 0)
                return;

            if (isLegalXmlChar (c))
                out.writeByte ((char) c);
            else if (isWrittenAsUtf8 (c))
                writeUtf8 (out, c);
            else if (c == '&')
                out << "&amp;";
            else if (c == '"')
                out << "&quot;";
            else if (c == '>')
                out << "&gt;";
            else if (c == '<')
                out << "&lt;";
            else
                out << "&#" << (int) c << ';';
        }
    }

    class Writer
    {
    public:
        Writer (juce::OutputStream& stream, const ElementWriter& instead) : out (stream), writeInstead (instead) {}

        bool writeElement (const juce::ValueTree& tree)
        {
            if (writeInstead != nullptr && writeInstead (tree, out))
                return true;

            const auto type = tree.getType();
            const auto* typeText = type.getCharPointer().getAddress();
            if (! writeStartTag (tree, typeText))
                return false;

            if (tree.getNumChildren() == 0)
            {
                out.write ("/>", 2);
                return true;
            }

            out.writeByte ('>');
            for (const auto& child : tree)
                if (! writeElement (child))
                    return false;

            out.write ("</", 2);
            out.write (typeText, std::strlen (typeText));
            out.writeByte ('>');
            return true;
        }

    private:
        /** False for a property the framework's conversion treats specially, or
            a repeated name (its parser can make one; its conversion keeps one). */
        bool writeStartTag (const juce::ValueTree& tree, const char* typeText)
        {
            // Each name is copied once: copying an identifier is an atomic count.
            names.clear();
            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                names.push_back (tree.getPropertyName (i));
                for (size_t j = 0; j + 1 < names.size(); ++j)
                    if (names[j] == names.back())
                        return false;
            }

            out.writeByte ('<');
            out.write (typeText, std::strlen (typeText));

            for (const auto& name : names)
            {
                const auto& value = *tree.getPropertyPointer (name);
                if (value.isBinaryData() || value.isArray() || value.isObject() || value.isMethod())
                    return false;

                const auto* nameText = name.getCharPointer().getAddress();
                out.writeByte (' ');
                out.write (nameText, std::strlen (nameText));
                out.write ("=\"", 2);
                if (value.isInt())
                    out << (int) value; // digits and '-' need no escaping
                else
                    writeEscaped (out, value.toString());
                out.writeByte ('"');
            }
            return true;
        }

        juce::OutputStream& out;
        const ElementWriter& writeInstead;
        std::vector<juce::Identifier> names;
    };
} // namespace

bool isWrittenAsUtf8 (juce::juce_wchar c) noexcept
{
    // C1 controls, surrogates and the two non-characters XML excludes stay references.
    return c >= 0xA0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

size_t writeReferencesAsUtf8 (char* text, size_t numBytes) noexcept
{
    size_t out = 0;
    for (size_t in = 0; in < numBytes;)
    {
        // "&#", one to seven decimal digits, ";": the only form the writer uses.
        size_t end = in + 2;
        uint32_t c = 0;
        if (text[in] == '&' && in + 1 < numBytes && text[in + 1] == '#')
            for (; end < numBytes && end - in < 9 && text[end] >= '0' && text[end] <= '9'; ++end)
                c = c * 10 + (uint32_t) (text[end] - '0');

        if (end > in + 2 && end < numBytes && text[end] == ';' && isWrittenAsUtf8 ((juce::juce_wchar) c))
        {
            // A reference is never shorter than the character's UTF-8 bytes.
            juce::CharPointer_UTF8 (text + out).write ((juce::juce_wchar) c);
            out += juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
            in = end + 1;
        }
        else
        {
            text[out++] = text[in++];
        }
    }
    return out;
}

bool writePlainXml (const juce::ValueTree& tree, juce::OutputStream& out) { return writePlainXml (tree, out, {}); }

bool writePlainXml (const juce::ValueTree& tree, juce::OutputStream& out, const ElementWriter& writeInstead)
{
    if (! tree.isValid())
        return false;

    out << declaration.data() << ' ';
    return Writer (out, writeInstead).writeElement (tree);
}

const juce::var* PlainElement::findProperty (const juce::Identifier& name) const noexcept
{
    for (const auto& property : properties)
        if (*property.name == name)
            return &property.value;
    return nullptr;
}

const juce::var& PlainElement::getProperty (const juce::Identifier& name) const noexcept
{
    static const juce::var none;
    const auto* value = findProperty (name);
    return value != nullptr ? *value : none;
}

juce::var PlainElement::getProperty (const juce::Identifier& name, const juce::var& defaultValue) const
{
    const auto* value = findProperty (name);
    return value != nullptr ? *value : defaultValue;
}

const PlainElement& PlainElement::getChildWithName (const juce::Identifier& childType) const noexcept
{
    static const PlainElement none;
    for (const auto& child : children)
        if (child.hasType (childType))
            return child;
    return none;
}

juce::ValueTree PlainElement::toValueTree (const std::function<bool (const PlainElement&)>& leaveOut) const
{
    juce::ValueTree tree (*type);
    for (const auto& property : properties)
        tree.setProperty (*property.name, property.value, nullptr);

    for (const auto& child : children)
        if (leaveOut == nullptr || ! leaveOut (child))
            tree.appendChild (child.toValueTree(), nullptr);
    return tree;
}

std::optional<PlainDocument> readPlainXmlElements (const char* text, size_t numBytes, int maxDepth)
{
    if (text == nullptr)
        return {};
    return Reader (text, numBytes, maxDepth).readDocument();
}

std::optional<juce::ValueTree> readPlainXml (const char* text, size_t numBytes, int maxDepth)
{
    if (const auto document = readPlainXmlElements (text, numBytes, maxDepth))
        return document->root.toValueTree();
    return {};
}

} // namespace tarnwell
