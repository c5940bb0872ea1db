#include "engine/dadorar/DadorarSampleLoader.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/text/ExternalText.h"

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

    //==============================================================================
    enum class Family
    {
        wav,
        aiff,
        flac,
        oggVorbis,
        mp3
    };

    /** The format a file's extension promises; case is ignored, as the file browsers do. */
    std::optional<Family> familyForExtension (const juce::String& path)
    {
        const auto extension = juce::File (path).getFileExtension().toLowerCase();

        if (extension == ".wav" || extension == ".bwf")
            return Family::wav;
        if (extension == ".aiff" || extension == ".aif")
            return Family::aiff;
        if (extension == ".flac")
            return Family::flac;
        if (extension == ".ogg")
            return Family::oggVorbis;
        if (extension == ".mp3")
            return Family::mp3;

        return std::nullopt;
    }

    /** Bytes per sample of a plain (uncompressed) encoding, 0 for any other. */
    int plainSampleBytes (int format) noexcept
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
                return 1;
            case SF_FORMAT_PCM_16:
                return 2;
            case SF_FORMAT_PCM_24:
                return 3;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
                return 4;
            case SF_FORMAT_DOUBLE:
                return 8;
            default:
                return 0;
        }
    }

    /** True when the content libsndfile found is the format the extension promised.
        WAV and AIFF must hold plain integer or float frames: their compressed variants
        (ADPCM, GSM and the like) were never offered. */
    bool contentMatches (Family family, int format) noexcept
    {
        const auto major = format & SF_FORMAT_TYPEMASK;
        const auto sub = format & SF_FORMAT_SUBMASK;

        switch (family)
        {
            case Family::wav:
                return (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64)
                       && plainSampleBytes (format) > 0;
            case Family::aiff:
                return major == SF_FORMAT_AIFF && plainSampleBytes (format) > 0;
            case Family::flac:
                return major == SF_FORMAT_FLAC;
            case Family::oggVorbis:
                return major == SF_FORMAT_OGG && sub == SF_FORMAT_VORBIS;
            case Family::mp3:
                return major == SF_FORMAT_MPEG;
        }

        return false;
    }

    /** Most frames a file of fileBytes can really hold. Plain WAV and AIFF frames take
        channels x sample bytes each; compressed formats get the generous bound of
        maxCompressedFramesPerByte. */
    juce::int64 maxFramesForFileSize (const SF_INFO& info, juce::int64 fileBytes) noexcept
    {
        const auto sampleBytes = (juce::int64) plainSampleBytes (info.format);
        const auto major = info.format & SF_FORMAT_TYPEMASK;

        if (sampleBytes > 0 && major != SF_FORMAT_FLAC && major != SF_FORMAT_OGG && major != SF_FORMAT_MPEG)
            return fileBytes / (sampleBytes * (juce::int64) info.channels);

        return (juce::int64) std::floor ((double) fileBytes * DadorarSampleLoader::maxCompressedFramesPerByte);
    }

    /** libsndfile quietly shortens a WAV "data" or AIFF "SSND" chunk that claims more
        bytes than the file holds, and notes it in its log as "... (should be N)". Such a
        header lies about the length, which is refused as before. (Should a later
        libsndfile word its log differently, the file simply loads the frames it holds.) */
    bool audioChunkClaimsMoreThanTheFile (SNDFILE* file)
    {
        char log[4096] = {};
        sf_command (file, SFC_GET_LOG_INFO, log, (int) sizeof (log) - 1);

        // The log quotes the file's own tags, in whatever encoding their writer used.
        for (const auto& line : juce::StringArray::fromLines (textFromExternalBytes (log, sizeof (log))))
        {
            const auto trimmed = line.trim();

            if ((trimmed.startsWith ("data") || trimmed.startsWith ("SSND")) && trimmed.contains ("(should be"))
                return true;
        }

        return false;
    }

    //==============================================================================
    /** An open libsndfile handle on a descriptor this object also owns. */
    class SoundFile
    {
    public:
        /** Opens path for reading. The descriptor is opened without blocking and checked to
            be a regular file before libsndfile sees it, so a file swapped for a FIFO after
            the loader's first look cannot hang the caller. */
        explicit SoundFile (const juce::String& path)
        {
            descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

            if (descriptor < 0)
                return;

            struct stat status = {};

            if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
                return;

            ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
            fileBytes = (juce::int64) status.st_size;
            handle = sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE);
        }

        ~SoundFile()
        {
            if (handle != nullptr)
                sf_close (handle);

            if (descriptor >= 0)
                ::close (descriptor);
        }

        SNDFILE* handle = nullptr;
        SF_INFO info = {};
        juce::int64 fileBytes = 0;

    private:
        int descriptor = -1;

        JUCE_DECLARE_NON_COPYABLE (SoundFile)
    };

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

    /** Reads up to buffer.getNumSamples() frames in chunks, keeping the first one or two
        of the file's channels. Returns the frames read, or -1 when cancelled. */
    juce::int64 readFrames (SoundFile& file, juce::AudioBuffer<float>& buffer,
                            const DadorarSampleLoader::CancelCheck& shouldCancel)
    {
        const auto fileChannels = file.info.channels;
        // About half a megabyte of interleaved floats, whatever the channel count.
        const auto framesPerChunk = std::max (1, DadorarSampleLoader::chunkFrames * 2 / fileChannels);
        std::vector<float> interleaved ((size_t) framesPerChunk * (size_t) fileChannels);
        const auto total = (juce::int64) buffer.getNumSamples();
        juce::int64 done = 0;

        while (done < total)
        {
            if (shouldCancel && shouldCancel())
                return -1;

            const auto wanted = std::min ((juce::int64) framesPerChunk, total - done);
            const auto got = (juce::int64) sf_readf_float (file.handle, interleaved.data(), (sf_count_t) wanted);

            if (got <= 0)
                break;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                auto* destination = buffer.getWritePointer (channel, (int) done);

                for (juce::int64 i = 0; i < got; ++i)
                    destination[i] = interleaved[(size_t) (i * fileChannels + channel)];
            }

            done += got;
        }

        return done;
    }

    /** True when a decode that stopped at loaded of claimed frames is worth a notice.
        Without a frame-count tag an MP3's length is estimated from its bit rate and may
        be off by a few frames, so only a clear shortfall counts there. */
    bool endedEarly (const SF_INFO& info, juce::int64 loaded, juce::int64 claimed) noexcept
    {
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
            return (double) loaded < 0.9 * (double) claimed;

        return loaded < claimed;
    }

    /** Checks the open file's format and claimed length; returns the error text, or
        nullptr when decoding may go ahead. */
    const char* checkHeader (SoundFile& file, Family family)
    {
        const auto& info = file.info;

        if (file.handle == nullptr || info.channels < 1 || ! contentMatches (family, info.format))
            return DadorarSampleLoader::unreadableText;

        const auto frames = (juce::int64) info.frames;

        if (frames < 2 || frames > DadorarSampleLoader::maxFramesAt ((double) info.samplerate)
            || frames > maxFramesForFileSize (info, file.fileBytes) || audioChunkClaimsMoreThanTheFile (file.handle))
            return DadorarSampleLoader::lengthText;

        return nullptr;
    }

    /** Decodes the checked file into new data; nullptr with error set on failure. */
    std::shared_ptr<DadorarSampleData> decode (SoundFile& file, juce::String& error,
                                               const DadorarSampleLoader::CancelCheck& shouldCancel)
    {
        const auto claimed = (juce::int64) file.info.frames;
        auto data = std::make_shared<DadorarSampleData>();
        // Not cleared first: every frame kept is written below, and an untouched
        // allocation costs no memory until it is used.
        data->buffer.setSize (juce::jlimit (1, 2, file.info.channels), (int) claimed, false, false, true);

        const auto loaded = readFrames (file, data->buffer, shouldCancel);

        if (loaded < 0)
        {
            error = DadorarSampleLoader::cancelledText;
            return nullptr;
        }

        if (loaded < 2)
        {
            error = DadorarSampleLoader::decodeText;
            return nullptr;
        }

        if (loaded < claimed)
        {
            // Copied into a buffer of the real size, so a truncated file that claimed
            // a huge length does not hold that memory.
            data->buffer.setSize (data->buffer.getNumChannels(), (int) loaded, true, false, false);

            if (endedEarly (file.info, loaded, claimed))
                error = DadorarSampleLoader::partialText (loaded, claimed);
        }

        replaceNonFiniteSamples (data->buffer);
        data->sampleRate = (double) file.info.samplerate;
        return data;
    }

    /** The path checks that come before anything is opened; nullptr when they pass. */
    const char* checkPath (const juce::String& path)
    {
        if (path.isEmpty())
            return DadorarSampleLoader::missingFileText;

        // A path from a project or a preset may hold bytes that are not UTF-8; such a
        // string is unsafe to take apart and could not be saved back.
        if (! isWellFormedText (path))
            return DadorarSampleLoader::malformedPathText;

        if (! DadorarSampleLoader::isAbsoluteLocalPath (path))
            return DadorarSampleLoader::notLocalFileText;

        // Ask for the type before opening anything: opening a FIFO blocks until a writer
        // appears, and a device can stream without end.
        std::error_code statusError;
        const auto status = std::filesystem::status (toFilesystemPath (path), statusError);

        if (statusError || ! std::filesystem::exists (status) || std::filesystem::is_directory (status))
            return DadorarSampleLoader::missingFileText;

        if (! std::filesystem::is_regular_file (status))
            return DadorarSampleLoader::notLocalFileText;

        return nullptr;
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

juce::String DadorarSampleLoader::partialText (juce::int64 loadedFrames, juce::int64 expectedFrames)
{
    return juce::String (partialTextTemplate)
        .replace ("%1", juce::String (loadedFrames))
        .replace ("%2", juce::String (expectedFrames));
}

std::shared_ptr<const DadorarSampleData> DadorarSampleLoader::load (const juce::String& path, juce::String& error,
                                                                    const CancelCheck& shouldCancel)
{
    error.clear();

    if (const auto* pathError = checkPath (path))
    {
        error = pathError;
        return nullptr;
    }

    const auto family = familyForExtension (path);

    if (! family.has_value())
    {
        error = unreadableText;
        return nullptr;
    }

    try
    {
        SoundFile file (path);

        if (const auto* headerError = checkHeader (file, *family))
        {
            error = headerError;
            return nullptr;
        }

        auto data = decode (file, error, shouldCancel);

        if (data == nullptr)
            return nullptr;

        data->path = path;
        data->fileName = juce::File (path).getFileName();
        return data;
    }
    catch (const std::bad_alloc&)
    {
        error = decodeText;
        return nullptr;
    }
}

} // namespace tarnwell
