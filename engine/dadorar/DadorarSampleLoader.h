#pragma once

#include <functional>
#include <memory>

#include "engine/dadorar/DadorarSampleData.h"

namespace tarnwell
{
/** Decodes an audio file into a DadorarSampleData for a DADORAR layer.

    A sample path may come from a preset or a project made on another machine, so it is
    handled as outside input: only an absolute path to a local regular file is opened
    (never a FIFO, device, directory or network share), and the frame count a header
    claims is checked against the file's size and the 20-minute limit before anything is
    allocated. Running out of memory while decoding is reported, never thrown.

    Decoding goes through libsndfile, whose parsers are fuzzed continuously, rather than
    the framework's own readers, which trust chunk sizes in WAV files and overrun buffers
    on tiny MP3 files. Formats: WAV (integer or float PCM), AIFF, FLAC, Ogg Vorbis and MP3,
    each accepted only under its own file extensions (.wav .bwf, .aiff .aif, .flac, .ogg,
    .mp3) and only when the content is that format. Frames are read in bounded chunks, so
    a caller can cancel a long decode between two of them.

    Any thread but the audio thread; calls share nothing, so several may run at once. */
class DadorarSampleLoader
{
public:
    static constexpr const char* missingFileText = "Sample file does not exist.";
    static constexpr const char* notLocalFileText = "Sample path is not a local audio file.";
    static constexpr const char* malformedPathText = "Sample path contains characters that cannot be read.";
    static constexpr const char* unreadableText = "Unsupported or unreadable audio file.";
    static constexpr const char* lengthText = "Sample length is invalid or exceeds the 20 minute safety limit.";
    static constexpr const char* decodeText = "Could not decode the sample.";
    /** Set, with the counts filled in, when a file ends before the frames its header
        promised: the part that decoded is loaded. */
    static constexpr const char* partialTextTemplate =
        "The sample file ends early: only %1 of its %2 frames were loaded.";
    /** Set when the caller's cancel check asked the decode to stop. */
    static constexpr const char* cancelledText = "Sample loading was cancelled.";

    /** Frames decoded between two cancel checks: a few milliseconds of work for any format. */
    static constexpr int chunkFrames = 65536;

    /** Longest sample, in seconds of the file's own rate. */
    static constexpr double maxLengthSeconds = 20.0 * 60.0;
    /** Fixed cap on frames whatever rate a header claims: 20 minutes at 192 kHz
        (1.84 GB as stereo float). */
    static constexpr juce::int64 maxFrames = 230400000;
    /** How many frames a compressed format may claim per byte of file. The densest legal
        streams are silence: FLAC codes a 65535-frame block of a constant in about
        25 bytes (~2600 frames per byte), Vorbis a 4096-frame silent packet in a byte or
        two plus page overhead (~2000); the bound leaves a margin over both. */
    static constexpr double maxCompressedFramesPerByte = 8192.0;

    /** Most frames accepted from a file whose header gives fileSampleRate (Hz): the
        integer part of 20 minutes at that rate, at most maxFrames; 0 for a rate that is
        not finite and positive. Any thread. */
    static juce::int64 maxFramesAt (double fileSampleRate) noexcept;

    /** True when path is an absolute local path in the platform's own form: "/..." but
        not "//..." on POSIX systems, a drive letter on Windows (UNC shares "\\\\..."
        refused). The file system is not asked. Any thread. */
    static bool isAbsoluteLocalPath (const juce::String& path) noexcept;

    /** Returns true when the decode should stop; called between chunks of frames. */
    using CancelCheck = std::function<bool()>;

    /** Decodes the file at path. On success returns the new data and leaves error empty,
        or, when the file ended before its header's frame count, returns the part that
        decoded with error set to partialText. On failure returns nullptr with error set
        to one of the texts above: missingFileText for an empty path, a missing file or a
        directory; malformedPathText for a path that is not well-formed UTF-8;
        notLocalFileText for a relative path, a network path or anything but a regular
        file; unreadableText when no accepted format reads it; lengthText for fewer
        than 2 frames, more than maxFramesAt (file rate), or more frames than the file's
        size can hold; decodeText when reading fails before 2 frames or memory runs out;
        cancelledText when shouldCancel returned true. Not the audio thread. */
    static std::shared_ptr<const DadorarSampleData> load (const juce::String& path, juce::String& error,
                                                          const CancelCheck& shouldCancel = {});

    /** The partial-load text for loadedFrames of expectedFrames. Any thread. */
    static juce::String partialText (juce::int64 loadedFrames, juce::int64 expectedFrames);

private:
    DadorarSampleLoader() = delete;
};

} // namespace tarnwell
