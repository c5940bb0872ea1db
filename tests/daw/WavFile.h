#pragma once

#include <string>
#include <vector>

namespace tarnwell::daw
{
/** An audio file held in memory as de-interleaved float channels, with a
    reader for the RIFF/WAVE files a host renders and a float writer.

    The reader takes PCM 16, 24 and 32 bit, IEEE float 32 and 64 bit, plain or
    WAVE_FORMAT_EXTENSIBLE; integer samples are scaled to -1..1. It is a test
    tool of the DAW harness and runs on one thread. */
struct WavFile
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    /** Frames in the file: the length of the shortest channel (0 when empty). */
    int getNumFrames() const;

    /** Average of all channels, frame by frame. */
    std::vector<float> mixToMono() const;

    /** Reads `path` into `out`. Returns false with a message in `error` when the
        file is missing, not RIFF/WAVE or in a sample format listed as unsupported. */
    static bool read (const std::string& path, WavFile& out, std::string& error);

    /** Writes the channels interleaved as 32-bit IEEE float (format tag 3).
        Returns false with a message when the file cannot be written or the
        channels differ in length. */
    bool writeFloat (const std::string& path, std::string& error) const;
};

} // namespace tarnwell::daw
