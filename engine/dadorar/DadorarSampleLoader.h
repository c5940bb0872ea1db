#pragma once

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

    Formats: the framework's basic formats (WAV, AIFF, FLAC, Ogg Vorbis and MP3, tried in
    that order, each only for its own file extensions). Message thread (any one thread at a
    time; nothing here is shared). */
class DadorarSampleLoader
{
public:
    static constexpr const char* missingFileText = "Sample file does not exist.";
    static constexpr const char* notLocalFileText = "Sample path is not a local audio file.";
    static constexpr const char* unreadableText = "Unsupported or unreadable audio file.";
    static constexpr const char* lengthText = "Sample length is invalid or exceeds the 20 minute safety limit.";
    static constexpr const char* decodeText = "Could not decode the sample.";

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

    /** Decodes the file at path. On success returns the new data and leaves error empty;
        on failure returns nullptr with error set to one of the texts above:
        missingFileText for an empty path, a missing file or a directory; notLocalFileText
        for a relative path, a network path or anything but a regular file;
        unreadableText when no basic format reads it; lengthText for fewer than 2 frames,
        more than maxFramesAt (file rate), or more frames than the file's size can hold;
        decodeText when reading fails or memory runs out. Message thread. */
    static std::shared_ptr<const DadorarSampleData> load (const juce::String& path, juce::String& error);

private:
    DadorarSampleLoader() = delete;
};

} // namespace tarnwell
