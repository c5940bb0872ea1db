#include "engine/dadorar/DadorarSampleLoader.h"

#include <cmath>
#include <filesystem>
#include <new>

#include <juce_audio_formats/juce_audio_formats.h>

namespace tarnwell
{
namespace
{
    /** The path as a std::filesystem::path, decoded as UTF-8 on every platform. */
    std::filesystem::path toFilesystemPath (const juce::String& path)
    {
        const auto* utf8 = path.toRawUTF8();
        return std::filesystem::path (std::u8string (reinterpret_cast<const char8_t*> (utf8)));
    }

    /** Most frames a file of fileBytes can really hold for this reader. WAV and AIFF
        store plain frames of channels x bits / 8 bytes (the readers refuse anything
        else), so their headers can be checked exactly; compressed formats get the
        generous bound of maxCompressedFramesPerByte. */
    juce::int64 maxFramesForFileSize (const juce::AudioFormatReader& reader, juce::int64 fileBytes) noexcept
    {
        const auto& format = reader.getFormatName();

        if (format == "WAV file" || format == "AIFF file")
        {
            const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;
            return bytesPerFrame > 0 ? fileBytes / bytesPerFrame : 0;
        }

        return (juce::int64) std::floor ((double) fileBytes * DadorarSampleLoader::maxCompressedFramesPerByte);
    }

    /** A float file may hold NaN or infinities; they would poison every later stage. */
    void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }
} // namespace

juce::int64 DadorarSampleLoader::maxFramesAt (double fileSampleRate) noexcept
{
    if (! std::isfinite (fileSampleRate) || fileSampleRate <= 0.0)
        return 0;

    const auto frames = std::floor (fileSampleRate * maxLengthSeconds);
    return frames >= (double) maxFrames ? maxFrames : (juce::int64) frames;
}

bool DadorarSampleLoader::isAbsoluteLocalPath (const juce::String& path) noexcept
{
#if JUCE_WINDOWS
    return path.length() >= 3 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
           && (path[2] == '\\' || path[2] == '/');
#else
    // A leading "//" is implementation-defined in POSIX and is how network shares are
    // written; it is refused with every other non-local form.
    return path.startsWithChar ('/') && ! path.startsWith ("//");
#endif
}

std::shared_ptr<const DadorarSampleData> DadorarSampleLoader::load (const juce::String& path, juce::String& error)
{
    error.clear();

    if (path.isEmpty())
    {
        error = missingFileText;
        return nullptr;
    }

    if (! isAbsoluteLocalPath (path))
    {
        error = notLocalFileText;
        return nullptr;
    }

    // Ask for the type before opening anything: opening a FIFO blocks until a writer
    // appears, and a device can stream without end.
    std::error_code statusError;
    const auto status = std::filesystem::status (toFilesystemPath (path), statusError);

    if (statusError || ! std::filesystem::exists (status) || std::filesystem::is_directory (status))
    {
        error = missingFileText;
        return nullptr;
    }

    if (! std::filesystem::is_regular_file (status))
    {
        error = notLocalFileText;
        return nullptr;
    }

    try
    {
        const juce::File file (path);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->numChannels < 1)
        {
            error = unreadableText;
            return nullptr;
        }

        const auto frames = reader->lengthInSamples;

        if (frames < 2 || frames > maxFramesAt (reader->sampleRate)
            || frames > maxFramesForFileSize (*reader, file.getSize()))
        {
            error = lengthText;
            return nullptr;
        }

        const auto channels = juce::jlimit (1, 2, (int) reader->numChannels);
        auto data = std::make_shared<DadorarSampleData>();
        data->buffer.setSize (channels, (int) frames);
        // Cleared first: a reader that cannot convert some sample format leaves its
        // destination untouched.
        data->buffer.clear();

        if (! reader->read (data->buffer.getArrayOfWritePointers(), channels, 0, (int) frames))
        {
            error = decodeText;
            return nullptr;
        }

        replaceNonFiniteSamples (data->buffer);
        data->sampleRate = reader->sampleRate;
        data->path = path;
        data->fileName = file.getFileName();
        return data;
    }
    catch (const std::bad_alloc&)
    {
        error = decodeText;
        return nullptr;
    }
}

} // namespace tarnwell
