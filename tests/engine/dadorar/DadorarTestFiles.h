#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

// Audio fixtures for the DADORAR tests, written by the tests themselves into a
// private temporary folder.
namespace tarnwell::test
{
/** A fresh folder under the system's temporary directory, deleted with its contents. */
struct TempFolder
{
    TempFolder() :
        // CTest runs test processes side by side: the process id and a random
        // suffix keep their folders apart.
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("dadorar-test-" + juce::String ((int) ::getpid()) + "-"
                                                  + juce::String::toHexString (juce::Random().nextInt64()),
                                              "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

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

} // namespace tarnwell::test
