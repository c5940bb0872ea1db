// libFuzzer harness over the DADORAR sample loader: the input's first byte picks the file
// extension (and so the format the loader expects), the rest is written to a temporary
// file and decoded. The loader must return cleanly, within its limits, for any bytes.
//
// Built by the optional fuzz target with clang and -fsanitize=fuzzer,address,undefined;
// it needs only engine/dadorar/DadorarSampleLoader.cpp, juce_core, juce_audio_basics and
// libsndfile. Run it on a folder of small audio files, for example:
//   SampleFileFuzzer corpus/ -max_len=32768 -rss_limit_mb=4096 -timeout=10
// (an input's first byte selects the extension: 0 .wav, 1 .aiff, 2 .flac, 3 .ogg, 4 .mp3).
// Debian 12's libsndfile leaks a few kilobytes inside libvorbis on some broken Ogg
// files; LSAN_OPTIONS=suppressions=... with "leak:libvorbis.so" keeps that out of the way.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "engine/text/ExternalText.h"

namespace
{
const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".bwf", ".aif" };

/** One file per fuzzing process and extension, removed at exit. */
std::string temporaryPath (const char* extension)
{
    const char* folder = std::getenv ("TMPDIR");
    return std::string (folder != nullptr ? folder : "/tmp") + "/tarnwell-sample-fuzz-" + std::to_string (::getpid())
           + extension;
}

bool writeFile (const std::string& path, const uint8_t* data, size_t size)
{
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    bool ok = true;

    while (size > 0 && ok)
    {
        const auto written = ::write (fd, data, size);
        ok = written > 0;
        data += ok ? written : 0;
        size -= ok ? (size_t) written : 0;
    }

    ::close (fd);
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto* extension = extensions[data[0] % (sizeof (extensions) / sizeof (extensions[0]))];
    const auto path = temporaryPath (extension);

    if (! writeFile (path, data + 1, size - 1))
        return 0;

    juce::String error;
    const auto sample = tarnwell::DadorarSampleLoader::load (tarnwell::textFromExternalBytes (path.c_str()), error);

    if (sample != nullptr)
    {
        // What loads is what the engine will read: at least two frames, one or two
        // channels, every value finite.
        const auto& buffer = sample->buffer;

        if (buffer.getNumSamples() < 2 || buffer.getNumChannels() < 1 || buffer.getNumChannels() > 2)
            std::abort();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    std::abort();
    }
    else if (error.isEmpty())
    {
        std::abort(); // a failure must say why
    }

    ::unlink (path.c_str());
    return 0;
}
