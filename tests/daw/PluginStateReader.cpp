/*
 * Pulls the plug-in's parameter values out of a session file by plain text search, with no XML
 * parser. readSession reads the whole file and finds the first Processor element whose name
 * matches and whose type is vst3. It cuts out the text between the next <chunk> and </chunk> and
 * passes it through decodeBase64 to readStateChunk. readStateChunk finds the "VC2!" magic anywhere
 * in the decoded bytes, reads the little-endian length after it and scans the XML that follows for
 * PARAM elements. Each step reports failure through the error string, which readSession prefixes
 * with the session path.
 */
#include "tests/daw/PluginStateReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarnwell::daw
{
namespace
{
    /** The host state chunk's magic, "VC2!" read as bytes. */
    constexpr char stateMagic[] = "VC2!";

    // Maps one character of the base64 alphabet to its 6-bit value; -1 marks any other character,
    // which decodeBase64 skips.
    int base64Value (char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }

    /** Value of attribute `name` inside the element text `element`, or false. */
    bool attribute (const std::string& element, const std::string& name, std::string& value)
    {
        // The leading space stops a match inside a longer attribute name, so "id" does not match
        // "pid". Only double-quoted values are read, up to the next quote, with no entity
        // unescaping.
        const auto key = " " + name + "=\"";
        const auto start = element.find (key);
        if (start == std::string::npos)
            return false;
        const auto from = start + key.size();
        const auto end = element.find ('"', from);
        if (end == std::string::npos)
            return false;
        value = element.substr (from, end - from);
        return true;
    }
} // namespace

std::vector<std::uint8_t> PluginStateReader::decodeBase64 (const std::string& text)
{
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (auto c : text)
    {
        // '=' ends the data; anything after it is ignored.
        if (c == '=')
            break;
        const auto v = base64Value (c);
        if (v < 0)
            continue;
        // Each character adds 6 bits. Four characters give 24 bits and three bytes; two give 12
        // bits, one byte and 4 leftover bits that are dropped. Fewer than 8 bits stay pending
        // after each output, so the bits shifted out of the top of the 32-bit buffer have already
        // been written.
        buffer = (buffer << 6) | static_cast<std::uint32_t> (v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back (static_cast<std::uint8_t> ((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

bool PluginStateReader::readStateChunk (const std::vector<std::uint8_t>& bytes, std::map<std::string, double>& values,
                                        std::string& error)
{
    const auto* begin = bytes.data();
    const auto* end = begin + bytes.size();
    // The first occurrence of the magic is used, and the preset-stream bytes before it are skipped
    // unread. The size test makes sure the 4 length bytes after the magic exist.
    const auto* magic = std::search (begin, end, stateMagic, stateMagic + 4);
    if (magic == end || end - magic < 8)
    {
        error = "no \"VC2!\" state in the plug-in chunk";
        return false;
    }

    // The bytes are unsigned, so nothing sign-extends. For example, 0x10 0x02 0x00 0x00 gives
    // 0x0210 = 528.
    const auto declared = static_cast<std::size_t> (magic[4]) | static_cast<std::size_t> (magic[5]) << 8
                          | static_cast<std::size_t> (magic[6]) << 16 | static_cast<std::size_t> (magic[7]) << 24;
    const auto available = static_cast<std::size_t> (end - (magic + 8));
    // A declared length beyond the remaining bytes is clipped to what is there, so a cut-short
    // chunk still yields its leading PARAMs.
    const std::string xml (reinterpret_cast<const char*> (magic + 8), std::min (declared, available));

    // Cleared first, so on a failed read the map is empty rather than holding older values.
    values.clear();
    // Each element runs to the first '>' after its tag. A repeated id keeps the later value, and a
    // value strtod cannot parse becomes 0.
    for (auto pos = xml.find ("<PARAM "); pos != std::string::npos; pos = xml.find ("<PARAM ", pos + 1))
    {
        const auto close = xml.find ('>', pos);
        if (close == std::string::npos)
            break;
        const auto element = xml.substr (pos, close - pos);
        std::string id, value;
        if (attribute (element, "id", id) && attribute (element, "value", value))
            values[id] = std::strtod (value.c_str(), nullptr);
    }
    // Also reached when PARAM elements exist but none has both an id and a value.
    if (values.empty())
    {
        error = "the plug-in state holds no PARAM values";
        return false;
    }
    return true;
}

bool PluginStateReader::readSession (const std::string& sessionPath, const std::string& processorName,
                                     std::map<std::string, double>& values, std::string& error)
{
    // Binary mode keeps the bytes as stored, with no line-ending translation.
    std::ifstream in (sessionPath, std::ios::binary);
    if (! in)
    {
        error = sessionPath + ": cannot open";
        return false;
    }
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // the plug-in's Processor element, then the first chunk inside it
    std::size_t at = std::string::npos;
    // Only the first Processor that matches both name and type (exact, case-sensitive) is used.
    for (auto pos = text.find ("<Processor "); pos != std::string::npos; pos = text.find ("<Processor ", pos + 1))
    {
        // Without a closing '>', find returns npos and substr takes the rest of the text.
        const auto element = text.substr (pos, text.find ('>', pos) - pos);
        std::string name, type;
        if (attribute (element, "name", name) && name == processorName && attribute (element, "type", type)
            && type == "vst3")
        {
            at = pos;
            break;
        }
    }
    if (at == std::string::npos)
    {
        error = sessionPath + ": no VST3 processor named " + processorName;
        return false;
    }

    // The chunk must open before the first </Processor> after the match, so that a chunk of a
    // later element is not taken.
    const auto chunkStart = text.find ("<chunk>", at);
    const auto processorEnd = text.find ("</Processor>", at);
    const auto chunkEnd = text.find ("</chunk>", chunkStart);
    if (chunkStart == std::string::npos || chunkEnd == std::string::npos || chunkStart > processorEnd)
    {
        error = sessionPath + ": the " + processorName + " processor holds no state chunk";
        return false;
    }

    // Skips the opening tag so only the base64 text is decoded.
    const auto from = chunkStart + std::strlen ("<chunk>");
    if (! readStateChunk (decodeBase64 (text.substr (from, chunkEnd - from)), values, error))
    {
        // Prefixes the session path to the message readStateChunk left in error.
        error = sessionPath + ": " + error;
        return false;
    }
    return true;
}

} // namespace tarnwell::daw
