/*
 * Reads RIFF/WAVE files into de-interleaved float channels and writes channels back as 32-bit
 * float WAV. The reader loads the whole file, walks its chunks to collect the format fields and
 * the data chunk, then decodes every interleaved sample through decodeSample. The writer builds
 * the complete 44-byte header plus interleaved samples in memory and only then opens the output
 * file. Frame counts everywhere come from getNumFrames, the shortest channel.
 */
#include "tests/daw/WavFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarnwell::daw
{
namespace
{
    constexpr std::uint16_t formatPcm = 1;
    constexpr std::uint16_t formatFloat = 3;
    constexpr std::uint16_t formatExtensible = 0xFFFE;

    // Assembles `bytes` little-endian bytes from the highest address down; for example the bytes
    // 0x34 0x12 with bytes = 2 give 0x1234.
    std::uint32_t readLe (const std::uint8_t* p, int bytes)
    {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }

    void appendLe (std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back (static_cast<std::uint8_t> ((v >> (8 * i)) & 0xFF));
    }

    // `p` must point at one whole sample of `bits / 8` bytes; the caller only passes formats that
    // read accepts.
    float decodeSample (const std::uint8_t* p, std::uint16_t format, int bits)
    {
        if (format == formatFloat && bits == 32)
        {
            const auto raw = readLe (p, 4);
            float f;
            // memcpy reinterprets the bit pattern as a float without breaking aliasing rules.
            std::memcpy (&f, &raw, sizeof f);
            return f;
        }
        if (format == formatFloat && bits == 64)
        {
            std::uint64_t raw = 0;
            for (int i = 7; i >= 0; --i)
                raw = (raw << 8) | p[i];
            double d;
            std::memcpy (&d, &raw, sizeof d);
            return static_cast<float> (d);
        }
        // PCM: sign-extend from `bits` and scale by the format's full scale
        const auto raw = readLe (p, bits / 8);
        const auto shift = 32 - bits;
        // Shifting up puts the sample's sign bit at bit 31 so the arithmetic shift back extends
        // it; for 24-bit 0xFFFFFF, shift is 8, raw << 8 is 0xFFFFFF00, that is -256, and >> 8
        // gives -1.
        const auto value = static_cast<std::int32_t> (raw << shift) >> shift;
        // Full scale is 2^(bits-1), so 24-bit 0x800000 decodes to exactly -1.0 and 0x7FFFFF to
        // just under 1.0.
        return static_cast<float> (static_cast<double> (value) / static_cast<double> (1u << (bits - 1)));
    }
} // namespace

int WavFile::getNumFrames() const
{
    if (channels.empty())
        return 0;

    // Taking the minimum means mixToMono and writeFloat never index past the end of a shorter
    // channel.
    std::size_t frames = channels.front().size();
    for (const auto& c : channels)
        frames = std::min (frames, c.size());
    return static_cast<int> (frames);
}

std::vector<float> WavFile::mixToMono() const
{
    const auto frames = static_cast<std::size_t> (getNumFrames());
    std::vector<float> mono (frames, 0.0f);
    if (channels.empty())
        return mono;

    // Each channel is weighted 1/n, so a stereo frame of 0.5 and -0.5 mixes to 0.
    const auto gain = 1.0f / static_cast<float> (channels.size());
    for (const auto& c : channels)
        for (std::size_t i = 0; i < frames; ++i)
            mono[i] += c[i] * gain;
    return mono;
}

bool WavFile::read (const std::string& path, WavFile& out, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        error = path + ": cannot open";
        return false;
    }
    // The whole file is held in memory; chunk offsets below index straight into this buffer.
    const std::vector<std::uint8_t> data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp (data.data(), "RIFF", 4) != 0 || std::memcmp (data.data() + 8, "WAVE", 4) != 0)
    {
        error = path + ": not a RIFF/WAVE file";
        return false;
    }

    std::uint16_t format = 0, numChannels = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* pcm = nullptr;
    std::size_t pcmBytes = 0;

    // Each iteration needs at least an 8-byte chunk header; a trailing fragment shorter than that
    // ends the walk.
    for (std::size_t pos = 12; pos + 8 <= data.size();)
    {
        const auto* chunk = data.data() + pos;
        const auto size = static_cast<std::size_t> (readLe (chunk + 4, 4));
        // A chunk size larger than what remains in the file is clamped, so a truncated data chunk
        // still yields the frames that are present.
        const auto available = std::min (size, data.size() - pos - 8);

        if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= 16)
        {
            format = static_cast<std::uint16_t> (readLe (chunk + 8, 2));
            numChannels = static_cast<std::uint16_t> (readLe (chunk + 10, 2));
            rate = readLe (chunk + 12, 4);
            // Bits per sample sits at offset 14 of the fmt body; byte rate and block align are
            // skipped and recomputed from channels and bits.
            bits = static_cast<std::uint16_t> (readLe (chunk + 22, 2));
            // WAVE_FORMAT_EXTENSIBLE keeps the real tag in the first two bytes of its sub-format GUID
            if (format == formatExtensible && available >= 26)
                format = static_cast<std::uint16_t> (readLe (chunk + 32, 2));
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            pcm = chunk + 8;
            // A later data chunk replaces an earlier one; only the last one seen is decoded.
            pcmBytes = available;
        }
        pos += 8 + size + (size & 1); // chunks are padded to an even size
    }

    const bool supported = (format == formatPcm && (bits == 16 || bits == 24 || bits == 32))
                           || (format == formatFloat && (bits == 32 || bits == 64));
    if (pcm == nullptr || numChannels == 0 || rate == 0 || ! supported)
    {
        error = path + ": unsupported or incomplete WAV (format " + std::to_string (format) + ", "
                + std::to_string (bits) + " bits, " + std::to_string (numChannels) + " channels)";
        return false;
    }

    const auto bytesPerSample = static_cast<std::size_t> (bits / 8);
    // A trailing partial frame is dropped: 1000 bytes of 16-bit stereo give 1000 / 4 = 250 frames.
    const auto frames = pcmBytes / (bytesPerSample * numChannels);
    out.sampleRate = static_cast<double> (rate);
    out.channels.assign (numChannels, std::vector<float> (frames));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < numChannels; ++c)
            out.channels[c][f] = decodeSample (pcm + (f * numChannels + c) * bytesPerSample, format, bits);
    return true;
}

bool WavFile::writeFloat (const std::string& path, std::string& error) const
{
    const auto frames = static_cast<std::size_t> (getNumFrames());
    for (const auto& c : channels)
        if (c.size() != frames)
        {
            error = path + ": channels differ in length";
            return false;
        }

    const auto numChannels = static_cast<std::uint32_t> (channels.size());
    const auto dataBytes = static_cast<std::uint32_t> (frames * numChannels * 4);
    std::vector<std::uint8_t> bytes;
    bytes.reserve (44 + dataBytes);
    bytes.insert (bytes.end(), { 'R', 'I', 'F', 'F' });
    // The RIFF size counts everything after its own field: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data header, then the samples.
    appendLe (bytes, 36 + dataBytes, 4);
    bytes.insert (bytes.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    appendLe (bytes, 16, 4);
    appendLe (bytes, formatFloat, 2);
    appendLe (bytes, numChannels, 2);
    appendLe (bytes, static_cast<std::uint32_t> (sampleRate), 4);
    appendLe (bytes, static_cast<std::uint32_t> (sampleRate) * numChannels * 4, 4); // bytes per second
    appendLe (bytes, numChannels * 4, 2);                                           // block align
    appendLe (bytes, 32, 2);
    bytes.insert (bytes.end(), { 'd', 'a', 't', 'a' });
    appendLe (bytes, dataBytes, 4);
    for (std::size_t f = 0; f < frames; ++f)
        for (const auto& c : channels)
        {
            std::uint32_t raw;
            // The float's bits are copied as an integer so appendLe can write them in
            // little-endian order whatever the host's byte order.
            std::memcpy (&raw, &c[f], sizeof raw);
            appendLe (bytes, raw, 4);
        }

    std::ofstream outFile (path, std::ios::binary);
    outFile.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    // A failed open leaves the stream in a failed state, so this single check covers both opening
    // and writing.
    if (! outFile)
    {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

} // namespace tarnwell::daw
