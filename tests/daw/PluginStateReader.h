#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarnwell::daw
{
/** Reads the instrument's own saved parameter values out of a host session file.

    Ardour keeps a VST3 plug-in's state in its session XML as a base64 "chunk"
    inside the plug-in's Processor element: a VST3 preset stream whose component
    state is the plug-in's host state chunk ("VC2!", a 32-bit little-endian text
    length, the state XML). The XML holds one PARAM element per parameter with
    its ID and plain value. Reading it shows what the plug-in itself reported to
    the host, rather than the host's copy of the parameter values. One thread. */
class PluginStateReader
{
public:
    /** Finds the Processor element named `processorName` in the session file,
        decodes its chunk and fills `values` with every PARAM id and value.
        Returns false with a message when any step fails. */
    static bool readSession (const std::string& sessionPath, const std::string& processorName,
                             std::map<std::string, double>& values, std::string& error);

    /** Locates the "VC2!" state inside `bytes` and reads its PARAM values. */
    static bool readStateChunk (const std::vector<std::uint8_t>& bytes, std::map<std::string, double>& values,
                                std::string& error);

    /** Standard base64 (RFC 4648) with '=' padding; characters outside the
        alphabet, such as line breaks, are skipped. */
    static std::vector<std::uint8_t> decodeBase64 (const std::string& text);
};

} // namespace tarnwell::daw
