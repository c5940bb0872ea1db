#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/TempFolder.h"

// Audio fixtures for the DADORAR tests, written by the tests themselves into a
// private temporary folder.
namespace tarnwell::test
{

/** The fields of a WAV header, and its frames interleaved. dataBytesInHeader lets a test
    write a header that claims more data than the file holds. */
struct WavSpec
{
    int channels = 1;
    int sampleRate = 44100;
    int bits = 16;        // 8, 16 or 32
    bool isFloat = false; // 32-bit IEEE float instead of integer PCM
    std::vector<float> interleaved;
    std::optional<uint32_t> dataBytesInHeader;
};

/** Writes a canonical 44-byte-header WAV file byte by byte, independent of the framework's
    writer, so a header can say anything. */
inline juce::File writeWav (const juce::File& file, const WavSpec& spec)
{
    const auto bytesPerSample = spec.bits / 8;
    const auto blockAlign = spec.channels * bytesPerSample;

    juce::MemoryOutputStream payload;

    for (const auto value : spec.interleaved)
    {
        if (spec.isFloat)
            payload.writeFloat (value);
        else if (spec.bits == 8)
            payload.writeByte ((char) (uint8_t) juce::jlimit (0, 255, (int) std::lround (value * 127.0f) + 128));
        else if (spec.bits == 16)
            payload.writeShort ((short) juce::jlimit (-32768, 32767, (int) std::lround (value * 32767.0f)));
        else
            payload.writeInt ((int) juce::jlimit (-2147483647.0, 2147483647.0, (double) value * 2147483647.0));
    }

    const auto dataBytes = spec.dataBytesInHeader.value_or ((uint32_t) payload.getDataSize());

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) (spec.isFloat ? 3 : 1));
    out.writeShort ((short) spec.channels);
    out.writeInt (spec.sampleRate);
    out.writeInt (spec.sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) spec.bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.write (payload.getData(), payload.getDataSize());

    file.deleteFile();
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** Mono 16-bit WAV of the given frames at the given rate. */
inline juce::File writeMonoWav (const juce::File& file, const std::vector<float>& frames, int sampleRate = 44100)
{
    WavSpec spec;
    spec.sampleRate = sampleRate;
    spec.interleaved = frames;
    return writeWav (file, spec);
}

/** n frames of a sine of the given period in frames, amplitude 0.5. */
inline std::vector<float> sineFrames (int n, double periodFrames)
{
    std::vector<float> frames ((size_t) n);

    for (int i = 0; i < n; ++i)
        frames[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * i / periodFrames);

    return frames;
}

/** Writes buffer through one of the framework's own format writers (AIFF, FLAC, Ogg). */
inline bool writeWithFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                             double sampleRate, int bits, int qualityIndex = 0)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, qualityIndex));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A stereo 16-bit WAV of seconds of a 220 Hz sine at half scale in both channels, through
    the framework's writer one second at a time (a long file without a long buffer).
    Returns the file, or a default File when it could not be written. */
inline juce::File writeLongToneWav (const juce::File& file, int seconds, int sampleRate = 48000)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now

    // A second holds a whole number of 220 Hz cycles at any whole rate divisible by 20
    // (44100, 48000, 96000), so the seconds join without a step.
    juce::AudioBuffer<float> second (2, sampleRate);

    for (int i = 0; i < sampleRate; ++i)
    {
        const auto value = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate);
        second.setSample (0, i, value);
        second.setSample (1, i, value);
    }

    for (int s = 0; s < seconds; ++s)
        if (! writer->writeFromAudioSampleBuffer (second, 0, sampleRate))
            return {};

    return file;
}

/** Writes a mono 16-bit FLAC file of silence by hand: a STREAMINFO block that claims
    claimedFrames at sampleRate, then bodyFrames (rounded up to whole 65535-frame blocks)
    coded as constant subframes of about ten bytes each. A few kilobytes can so claim
    hundreds of millions of frames that really decode: a decompression bomb, or with
    bodyFrames below claimedFrames, a file that ends early. */
inline juce::File writeSilentFlac (const juce::File& file, int sampleRate, uint64_t claimedFrames, uint64_t bodyFrames)
{
    constexpr uint32_t blockFrames = 65535;

    const auto crc8 = [] (const std::vector<uint8_t>& bytes)
    {
        uint8_t crc = 0; // polynomial x^8 + x^2 + x + 1

        for (const auto b : bytes)
        {
            crc ^= b;

            for (int bit = 0; bit < 8; ++bit)
                crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }

        return crc;
    };

    const auto crc16 = [] (const std::vector<uint8_t>& bytes)
    {
        uint16_t crc = 0; // polynomial x^16 + x^15 + x^2 + 1

        for (const auto b : bytes)
        {
            crc ^= (uint16_t) (b << 8);

            for (int bit = 0; bit < 8; ++bit)
                crc = (uint16_t) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }

        return crc;
    };

    std::vector<uint8_t> out = { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 }; // last block: STREAMINFO, 34 bytes
    const auto push = [&out] (uint64_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back ((uint8_t) (value >> (8 * i)));
    };

    push (blockFrames, 2); // min block size
    push (blockFrames, 2); // max block size
    push (0, 3);           // min frame size unknown
    push (0, 3);           // max frame size unknown
    // 20 bits rate, 3 bits channels - 1 (mono), 5 bits bits - 1 (16), 36 bits frames.
    push (((uint64_t) sampleRate << 44) | (0ull << 41) | (15ull << 36) | (claimedFrames & 0xFFFFFFFFFull), 8);
    out.insert (out.end(), 16, 0); // no MD5

    for (uint64_t frameNumber = 0; frameNumber * blockFrames < bodyFrames; ++frameNumber)
    {
        // Sync and fixed block size; 16-bit block size at the header's end, rate from
        // STREAMINFO; mono, 16 bits; frame number as UTF-8 (up to three bytes here).
        std::vector<uint8_t> frame = { 0xFF, 0xF8, 0x70, 0x08 };

        if (frameNumber < 0x80)
            frame.push_back ((uint8_t) frameNumber);
        else if (frameNumber < 0x800)
            frame.insert (frame.end(),
                          { (uint8_t) (0xC0 | (frameNumber >> 6)), (uint8_t) (0x80 | (frameNumber & 0x3F)) });
        else
            frame.insert (frame.end(),
                          { (uint8_t) (0xE0 | (frameNumber >> 12)), (uint8_t) (0x80 | ((frameNumber >> 6) & 0x3F)),
                            (uint8_t) (0x80 | (frameNumber & 0x3F)) });

        frame.push_back ((uint8_t) ((blockFrames - 1) >> 8));
        frame.push_back ((uint8_t) ((blockFrames - 1) & 0xFF));
        frame.push_back (crc8 (frame));
        frame.insert (frame.end(), { 0x00, 0x00, 0x00 }); // constant subframe, value 0
        const auto crc = crc16 (frame);
        frame.push_back ((uint8_t) (crc >> 8));
        frame.push_back ((uint8_t) (crc & 0xFF));
        out.insert (out.end(), frame.begin(), frame.end());
    }

    file.deleteFile();
    file.replaceWithData (out.data(), out.size());
    return file;
}

/** A mono 16-bit WAV of frames with a LIST/INFO chunk before its data whose INAM (title)
    holds titleBytes exactly as given, in whatever encoding the caller wrote them. */
inline juce::File writeTitledWav (const juce::File& file, const std::vector<float>& frames,
                                  const std::string& titleBytes)
{
    writeMonoWav (file, frames);
    juce::MemoryBlock plain;
    file.loadFileAsData (plain);
    const auto* bytes = static_cast<const char*> (plain.getData());

    // INAM's text ends with a zero byte; chunk bodies are padded to even sizes.
    const auto titleSize = (int) titleBytes.size() + 1;
    const auto paddedTitle = titleSize + (titleSize & 1);
    juce::MemoryOutputStream list;
    list.write ("LIST", 4);
    list.writeInt (4 + 8 + paddedTitle);
    list.write ("INFO", 4);
    list.write ("INAM", 4);
    list.writeInt (titleSize);
    list.write (titleBytes.data(), titleBytes.size());
    list.writeRepeatedByte (0, (size_t) (paddedTitle - (int) titleBytes.size()));

    // RIFF header and "fmt " chunk (36 bytes), the list, then the "data" chunk.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (plain.getSize() - 8 + list.getDataSize()));
    out.write (bytes + 8, 28);
    out.write (list.getData(), list.getDataSize());
    out.write (bytes + 36, plain.getSize() - 36);

    file.deleteFile();
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** The bytes of a small mono FLAC file (one block of 65535 silent frames at 44.1 kHz)
    whose VORBIS_COMMENT block holds the comments ("TITLE=...") exactly as given. */
inline std::vector<uint8_t> taggedFlacBytes (const juce::File& scratch, const std::vector<std::string>& comments)
{
    writeSilentFlac (scratch, 44100, 65535, 65535);
    juce::MemoryBlock plain;
    scratch.loadFileAsData (plain);
    std::vector<uint8_t> out (static_cast<const uint8_t*> (plain.getData()),
                              static_cast<const uint8_t*> (plain.getData()) + plain.getSize());
    scratch.deleteFile();

    std::vector<uint8_t> block;
    const auto pushLittle = [&block] (uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            block.push_back ((uint8_t) (v >> (8 * i)));
    };
    pushLittle (0); // empty vendor string
    pushLittle ((uint32_t) comments.size());
    for (const auto& comment : comments)
    {
        pushLittle ((uint32_t) comment.size());
        block.insert (block.end(), comment.begin(), comment.end());
    }

    // STREAMINFO (bytes 4..41) is no longer the last block; the comment block is.
    out[4] = 0x00;
    const std::vector<uint8_t> header = { 0x84, (uint8_t) (block.size() >> 16), (uint8_t) (block.size() >> 8),
                                          (uint8_t) block.size() };
    block.insert (block.begin(), header.begin(), header.end());
    out.insert (out.begin() + 42, block.begin(), block.end());
    return out;
}

/** Writes taggedFlacBytes to file. */
inline juce::File writeTaggedFlac (const juce::File& file, const std::vector<std::string>& comments)
{
    const auto bytes = taggedFlacBytes (file, comments);
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

/** Tag text as other software writes it: legacy 8-bit code pages, UTF-8, and broken
    UTF-8. Bytes, never decoded by the test. */
struct TagText
{
    const char* what;
    std::string bytes;
};

inline std::vector<TagText> tagTexts()
{
    return {
        { "Latin-1 a grave", "Voil\xE0 tout" },
        { "cp1252 euro sign", "Prix \x80 20" },
        { "Latin-1 accents", "Caf\xE9 du th\xE9\xE2tre" },
        { "Latin-1 capital A grave", "\xC0 la carte" },
        { "Latin-1 eth", "Gu\xF0r\xFAn" },
        { "Latin-1 lead byte at the end", "fin \xF0" },
        { "valid UTF-8", "Voil\xC3\xA0 tout \xE2\x82\xAC \xF0\x9F\x8E\xB9" },
        { "overlong zero", "A\xC0\x80"
                           "BCDEFGHIJKLMNOPQRSTUVWXYZ" },
        { "overlong slash", "\xE0\x80\xAF"
                            "etc" },
        { "encoded surrogate", "\xED\xA0\x80\xED\xB0\x80" },
        { "stray continuation bytes", "\x80\x81\x82\xBF" },
        { "truncated sequences", "\xE2\x82 \xF0\x9F\x8E" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80\xF8\x88\x80\x80\x80" },
        { "every high byte",
          []
          {
              std::string all;
              for (int b = 0x80; b <= 0xFF; ++b)
                  all += (char) b;
              return all;
          }() },
    };
}

/** 20 minutes of real (silent) frames at 48 kHz in a file of about 11 KB. */
inline juce::File writeBomb (const TempFolder& temp, const char* name = "bomb.flac")
{
    return writeSilentFlac (temp.file (name), 48000, 57600000, 57600000);
}

} // namespace tarnwell::test
