#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

using tarnwell::DadorarSampleLoader;
using namespace tarnwell::test;

namespace
{
struct LoaderFiles : public ::testing::Test
{
    TempFolder temp;
};

} // namespace

//==============================================================================
// Every kind of path a preset or project could carry, and what the loader makes of it.
TEST_F (LoaderFiles, AcceptsOnlyReadableLocalAudioFiles)
{
    struct Case
    {
        const char* what;
        std::function<juce::String()> makePath;
        const char* expectedError; // nullptr: loads
    };

    const auto wav = [this] (const char* name, int frames, int sampleRate)
    { return writeMonoWav (temp.file (name), sineFrames (frames, 10.0), sampleRate).getFullPathName(); };

    const Case cases[] = {
        { "empty path", [] { return juce::String(); }, DadorarSampleLoader::missingFileText },
        { "missing file", [this] { return temp.file ("gone.wav").getFullPathName(); },
          DadorarSampleLoader::missingFileText },
        { "directory", [this] { return temp.folder.getFullPathName(); }, DadorarSampleLoader::missingFileText },
        { "directory named .wav",
          [this]
          {
              temp.file ("folder.wav").createDirectory();
              return temp.file ("folder.wav").getFullPathName();
          },
          DadorarSampleLoader::missingFileText },
        { "relative path", [] { return juce::String ("kick.wav"); }, DadorarSampleLoader::notLocalFileText },
        { "home-relative path", [] { return juce::String ("~/kick.wav"); }, DadorarSampleLoader::notLocalFileText },
        { "network share", [] { return juce::String ("//server/share/kick.wav"); },
          DadorarSampleLoader::notLocalFileText },
        { "URL", [] { return juce::String ("http://example.invalid/kick.wav"); },
          DadorarSampleLoader::notLocalFileText },
        { "character device", [] { return juce::String ("/dev/null"); }, DadorarSampleLoader::notLocalFileText },
        { "text file named .wav",
          [this]
          {
              temp.file ("notes.wav").replaceWithText ("these are not audio frames\n");
              return temp.file ("notes.wav").getFullPathName();
          },
          DadorarSampleLoader::unreadableText },
        { "WAV data under an unknown extension",
          [this]
          {
              writeMonoWav (temp.file ("kick.xyz"), sineFrames (100, 10.0));
              return temp.file ("kick.xyz").getFullPathName();
          },
          DadorarSampleLoader::unreadableText },
        { "1 frame", [&] { return wav ("one.wav", 1, 44100); }, DadorarSampleLoader::lengthText },
        { "2 frames", [&] { return wav ("two.wav", 2, 44100); }, nullptr },
        // 20 minutes at the file's own rate: a 1 Hz file may hold 1200 frames.
        { "20 minutes at 1 Hz", [&] { return wav ("slow1200.wav", 1200, 1); }, nullptr },
        { "20 minutes and 1 frame at 1 Hz", [&] { return wav ("slow1201.wav", 1201, 1); },
          DadorarSampleLoader::lengthText },
        { "header claiming 40 million frames in 44 bytes",
          [this]
          {
              WavSpec spec;
              spec.dataBytesInHeader = 80000000u; // 16-bit mono: 40,000,000 frames, under 20 min at 44.1 kHz
              return writeWav (temp.file ("liar.wav"), spec).getFullPathName();
          },
          DadorarSampleLoader::lengthText },
        { "header claiming a few frames more than the file holds",
          [this]
          {
              WavSpec spec;
              spec.interleaved = sineFrames (1000, 10.0);
              spec.dataBytesInHeader = 2 * 1000 + 64;
              return writeWav (temp.file ("shortliar.wav"), spec).getFullPathName();
          },
          DadorarSampleLoader::lengthText },
        { "AIFF whose sound chunk claims more than the file holds",
          [this]
          {
              juce::AudioBuffer<float> frames (1, 1000);
              frames.clear();
              juce::AiffAudioFormat aiff;
              const auto file = temp.file ("cut.aiff");
              writeWithFormat (aiff, file, frames, 44100.0, 16);
              juce::MemoryBlock bytes;
              file.loadFileAsData (bytes);
              file.replaceWithData (bytes.getData(), bytes.getSize() - 100);
              return file.getFullPathName();
          },
          DadorarSampleLoader::lengthText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error ("stale text");
        const auto data = DadorarSampleLoader::load (c.makePath(), error);

        if (c.expectedError == nullptr)
        {
            EXPECT_NE (data, nullptr);
            EXPECT_TRUE (error.isEmpty()) << error;
        }
        else
        {
            EXPECT_EQ (data, nullptr);
            EXPECT_EQ (error, juce::String (c.expectedError));
        }
    }
}

// Opening a FIFO for reading blocks until a writer appears: the loader must refuse it by
// its type. Should it open the FIFO anyway, a watchdog connects a writer after two seconds
// so the test fails instead of hanging.
TEST_F (LoaderFiles, RefusesAFifoWithoutOpeningIt)
{
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog (
        [&]
        {
            std::unique_lock<std::mutex> lock (mutex);

            if (! finished.wait_for (lock, std::chrono::seconds (2), [&] { return done; }))
            {
                const auto fd = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                if (fd >= 0)
                    close (fd);
            }
        });

    const auto startTime = std::chrono::steady_clock::now();
    juce::String error;
    const auto data = DadorarSampleLoader::load (fifo.getFullPathName(), error);
    const auto elapsed = std::chrono::steady_clock::now() - startTime;

    {
        std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();

    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (error, juce::String (DadorarSampleLoader::notLocalFileText));
    EXPECT_LT (elapsed, std::chrono::seconds (1));
}

//==============================================================================
TEST (DadorarSampleLoader, FrameLimitIsTwentyMinutesAtTheFilesRateUnderAFixedCap)
{
    struct Case
    {
        double fileRate;
        juce::int64 expectedFrames;
    };

    const Case cases[] = {
        { 44100.0, 52920000 },     // 1200 s x 44100
        { 48000.0, 57600000 },     // 1200 s x 48000
        { 1.0, 1200 },             // 1200 s x 1
        { 22050.5, 26460600 },     // integer part of 26,460,600
        { 192000.0, 230400000 },   // 1200 s x 192000, exactly the cap
        { 10000000.0, 230400000 }, // a header claiming 10 MHz still meets the cap
        { 0.0, 0 },
        { -44100.0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DadorarSampleLoader::maxFramesAt (c.fileRate), c.expectedFrames) << "file rate " << c.fileRate;
}

TEST_F (LoaderFiles, KeepsTheFirstTwoOfFourChannels)
{
    WavSpec spec;
    spec.channels = 4;
    const float channelValues[4] = { 0.25f, -0.5f, 0.75f, -0.125f };

    for (int frame = 0; frame < 50; ++frame)
        for (const auto value : channelValues)
            spec.interleaved.push_back (value);

    juce::String error;
    const auto data = DadorarSampleLoader::load (writeWav (temp.file ("quad.wav"), spec).getFullPathName(), error);

    ASSERT_NE (data, nullptr) << error;
    ASSERT_EQ (data->buffer.getNumChannels(), 2);
    ASSERT_EQ (data->buffer.getNumSamples(), 50);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto range = data->buffer.findMinMax (channel, 0, 50);
        EXPECT_NEAR (range.getStart(), channelValues[channel], 1.0e-4f) << "channel " << channel;
        EXPECT_NEAR (range.getEnd(), channelValues[channel], 1.0e-4f) << "channel " << channel;
    }
}

TEST_F (LoaderFiles, ReplacesNonFiniteSamplesWithZero)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    WavSpec spec;
    spec.bits = 32;
    spec.isFloat = true;
    spec.interleaved = { 0.5f, nan, inf, -inf, -0.25f, 1.0e30f };

    juce::String error;
    const auto data = DadorarSampleLoader::load (writeWav (temp.file ("nan.wav"), spec).getFullPathName(), error);

    ASSERT_NE (data, nullptr) << error;
    const float expected[] = { 0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 1.0e30f };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (data->buffer.getSample (0, i), expected[i]) << "frame " << i;
}

TEST_F (LoaderFiles, RecordsPathRateAndTheFileNameAsTheFileSystemSeesIt)
{
    // On this platform a backslash is an ordinary character of a file name.
    const auto file = writeMonoWav (temp.file ("drum\\loop 01.wav"), sineFrames (64, 8.0), 48000);

    juce::String error;
    const auto data = DadorarSampleLoader::load (file.getFullPathName(), error);

    ASSERT_NE (data, nullptr) << error;
    EXPECT_EQ (data->fileName, juce::String ("drum\\loop 01.wav"));
    EXPECT_EQ (data->path, file.getFullPathName());
    EXPECT_EQ (data->sampleRate, 48000.0);
    EXPECT_EQ (data->buffer.getNumChannels(), 1);
}

//==============================================================================
// Each basic format decodes to the frames that were written.
TEST_F (LoaderFiles, DecodesEachBasicFormat)
{
    constexpr int numFrames = 4410;
    juce::AudioBuffer<float> source (2, numFrames);
    const auto left = sineFrames (numFrames, 100.0);
    const auto right = sineFrames (numFrames, 50.0);

    for (int i = 0; i < numFrames; ++i)
    {
        source.setSample (0, i, left[(size_t) i]);
        source.setSample (1, i, right[(size_t) i]);
    }

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        int bits;
        int quality;
        float tolerance; // largest error per sample
        bool exactLength;
    };

    const Case cases[] = {
        { "take.wav", wavFormat, 24, 0, 1.0e-5f, true },
        { "take.aiff", aiffFormat, 16, 0, 1.0e-4f, true },
        { "take.flac", flacFormat, 16, 0, 1.0e-4f, true },
        // Lossy: a 0.5 sine at quality 8 comes back within a few percent.
        { "take.ogg", oggFormat, 16, 8, 0.05f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (c.name);
        ASSERT_TRUE (writeWithFormat (c.format, file, source, 44100.0, c.bits, c.quality));

        juce::String error;
        const auto data = DadorarSampleLoader::load (file.getFullPathName(), error);
        ASSERT_NE (data, nullptr) << error;
        EXPECT_EQ (data->buffer.getNumChannels(), 2);
        EXPECT_EQ (data->sampleRate, 44100.0);

        if (c.exactLength)
            EXPECT_EQ (data->buffer.getNumSamples(), numFrames);
        else
            EXPECT_NEAR (data->buffer.getNumSamples(), numFrames, 2048);

        // Compare the middle, away from any codec priming at the edges.
        float worst = 0.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 1000; i < 3000; ++i)
                worst =
                    std::max (worst, std::abs (data->buffer.getSample (channel, i) - source.getSample (channel, i)));

        EXPECT_LT (worst, c.tolerance);
    }
}

// MP3 decoding: the file is made with the LAME encoder when the machine has one.
TEST_F (LoaderFiles, DecodesMp3)
{
    const juce::File lame ("/usr/bin/lame");

    if (! lame.existsAsFile())
        GTEST_SKIP() << "no /usr/bin/lame to make an MP3 file";

    // One second of a 441 Hz sine (period 100 frames).
    const auto wav = writeMonoWav (temp.file ("tone.wav"), sineFrames (44100, 100.0));
    const auto mp3 = temp.file ("tone.mp3");

    juce::ChildProcess encoder;
    ASSERT_TRUE (encoder.start (juce::StringArray{ lame.getFullPathName(), "--quiet", "-b", "128",
                                                   wav.getFullPathName(), mp3.getFullPathName() }));
    encoder.waitForProcessToFinish (20000);
    ASSERT_TRUE (mp3.existsAsFile());

    juce::String error;
    const auto data = DadorarSampleLoader::load (mp3.getFullPathName(), error);
    ASSERT_NE (data, nullptr) << error;
    EXPECT_EQ (data->sampleRate, 44100.0);
    // The decoder adds the encoder's padding at the ends.
    EXPECT_NEAR (data->buffer.getNumSamples(), 44100, 4096);

    // Pitch by upward zero crossings over the middle half second: 441 Hz gives 220.5.
    int crossings = 0;

    for (int i = 11025; i < 33075; ++i)
        if (data->buffer.getSample (0, i - 1) < 0.0f && data->buffer.getSample (0, i) >= 0.0f)
            ++crossings;

    EXPECT_NEAR (crossings, 220, 2);
    EXPECT_NEAR (data->buffer.getMagnitude (0, 11025, 22050), 0.5f, 0.05f);
}

//==============================================================================
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWELL_ADDRESS_LIMIT_WORKS 0
#else
#define TARNWELL_ADDRESS_LIMIT_WORKS 1
#endif

namespace
{
/** Bytes of address space this process has mapped, from /proc/self/statm. */
size_t mappedBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return (size_t) fields[0].getLargeIntValue() * (size_t) sysconf (_SC_PAGESIZE);
}

/** Runs in a child process whose address space may grow by only 24 MB more: a lying
    header must be refused by its length before anything is allocated, and a real file
    too large for the memory left must come back as a failed decode, not an exception.
    Exits 0 when both hold. */
[[noreturn]] void loadUnderAnAddressLimit (const juce::File& liar, const juce::File& large)
{
    const rlimit limit{ mappedBytes() + 24u * 1024u * 1024u, RLIM_INFINITY };
    setrlimit (RLIMIT_AS, &limit);

    juce::String liarError, largeError;
    const auto liarData = DadorarSampleLoader::load (liar.getFullPathName(), liarError);
    const auto largeData = DadorarSampleLoader::load (large.getFullPathName(), largeError);

    const bool ok = liarData == nullptr && liarError == DadorarSampleLoader::lengthText && largeData == nullptr
                    && largeError == DadorarSampleLoader::decodeText;
    if (! ok)
        fprintf (stderr, "lying header: %s; large file: %s\n", liarError.toRawUTF8(), largeError.toRawUTF8());

    std::_Exit (ok ? 0 : 1);
}
} // namespace

TEST_F (LoaderFiles, CheckedLengthComesBeforeAllocationAndOutOfMemoryIsReported)
{
    if (! TARNWELL_ADDRESS_LIMIT_WORKS)
        GTEST_SKIP() << "sanitizers reserve address space up front";

    WavSpec liarSpec;
    liarSpec.dataBytesInHeader = 80000000u; // 40 million 16-bit frames would take 160 MB as float
    const auto liar = writeWav (temp.file ("liar.wav"), liarSpec);

    // 50 million real 8-bit frames: a 50 MB file that needs 200 MB as float, far beyond
    // the limit and any free memory the heap may already hold.
    const auto large = temp.file ("large.wav");
    {
        constexpr uint32_t numFrames = 50000000u;
        WavSpec header;
        header.bits = 8;
        header.dataBytesInHeader = numFrames;
        writeWav (large, header);

        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (out.getFile().getSize());
        const std::vector<char> chunk (1u << 20, (char) 0xA0);

        for (uint32_t written = 0; written < numFrames; written += (uint32_t) chunk.size())
            out.write (chunk.data(), std::min<size_t> (chunk.size(), numFrames - written));
    }

    // Sanity check outside the limit: the large file is valid.
    {
        juce::String error;
        EXPECT_NE (DadorarSampleLoader::load (large.getFullPathName(), error), nullptr) << error;
    }

    EXPECT_EXIT (loadUnderAnAddressLimit (liar, large), ::testing::ExitedWithCode (0), "");
}

//==============================================================================
namespace
{
/** Little-endian bytes of a 32-bit value. */
std::string le32 (uint32_t v)
{
    return { (char) (v & 0xFF), (char) ((v >> 8) & 0xFF), (char) ((v >> 16) & 0xFF), (char) (v >> 24) };
}

/** A small valid 16-bit mono WAV (100 frames) followed by extra chunk bytes. */
std::string wavWithTrailingChunk (const std::string& chunk)
{
    const std::string fmt = std::string ("fmt ") + le32 (16) + std::string ("\x01\x00\x01\x00", 4) + le32 (44100)
                            + le32 (88200) + std::string ("\x02\x00\x10\x00", 4);
    const std::string data = std::string ("data") + le32 (200) + std::string (200, '\x10');
    const auto body = std::string ("WAVE") + fmt + data + chunk;
    return std::string ("RIFF") + le32 ((uint32_t) body.size()) + body;
}
} // namespace

// Files made to hurt a parser: each ends in a clear error or a clean load, within a
// second (the framework's readers took seconds to minutes and gigabytes on the first
// three, and wrote past an array on the MP3).
TEST_F (LoaderFiles, HostileFilesEndCleanlyAndQuickly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };

    const Case cases[] = {
        { "cue.wav",
          wavWithTrailingChunk (std::string ("cue ") + le32 (28) + le32 (0xFFFFFFFFu) + std::string (24, 'c')) },
        { "smpl.wav", wavWithTrailingChunk (std::string ("smpl") + le32 (60) + std::string (28, '\0')
                                            + le32 (0x7FFFFFFFu) + le32 (0) + std::string (24, 's')) },
        { "list.wav",
          wavWithTrailingChunk (std::string ("LIST") + le32 (0xFFFFFFF0u) + "INFOIART" + le32 (0x7FFFFFF0u)) },
        { "tiny.mp3", std::string ("\xFF\xFB\x90\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 17) },
        { "id3.mp3", std::string ("ID3\x04\x00\x00\x7F\x7F\x7F\x7F\xFF\xFB\x90\x64\x00\x00\x00", 17) },
        { "byte.flac", std::string ("f") },
        { "magic.flac", std::string ("fLaC\x80\x00\x00\x22", 8) },
        { "page.ogg", std::string ("OggS\x00\x02", 6) + std::string (20, '\0') },
        { "form.aiff", std::string ("FORM\xFF\xFF\xFF\xF0"
                                    "AIFFCOMM\x00\x00\x00\x12\x00\x01\xFF\xFF\xFF\xFF\x00\x10",
                                    28)
                           + std::string (2, '\0') },
    };

    const juce::StringArray cleanErrors = { DadorarSampleLoader::unreadableText, DadorarSampleLoader::lengthText,
                                            DadorarSampleLoader::decodeText };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        const auto start = std::chrono::steady_clock::now();
        juce::String error;
        const auto data = DadorarSampleLoader::load (file.getFullPathName(), error);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));

        if (data == nullptr)
            EXPECT_TRUE (cleanErrors.contains (error)) << error;
        else
            EXPECT_GE (data->buffer.getNumSamples(), 2);
    }
}

// A FLAC file cut short loads the frames that decoded and says how many were missing.
TEST_F (LoaderFiles, FileThatEndsEarlyLoadsWhatDecodedAndSaysSo)
{
    // Hand-made: the header promises five 65535-frame blocks, the file holds three.
    {
        juce::String error;
        const auto file = writeSilentFlac (temp.file ("short.flac"), 44100, 5 * 65535, 3 * 65535);
        const auto data = DadorarSampleLoader::load (file.getFullPathName(), error);
        ASSERT_NE (data, nullptr) << error;
        EXPECT_EQ (data->buffer.getNumSamples(), 3 * 65535);
        EXPECT_EQ (error, "The sample file ends early: only 196605 of its 327675 frames were loaded.");
    }

    // A real encoder's file with its last 40 % cut off.
    {
        constexpr int numFrames = 44100;
        juce::AudioBuffer<float> source (1, numFrames);
        const auto tone = sineFrames (numFrames, 100.0);
        std::copy (tone.begin(), tone.end(), source.getWritePointer (0));

        juce::FlacAudioFormat flac;
        const auto file = temp.file ("cut.flac");
        ASSERT_TRUE (writeWithFormat (flac, file, source, 44100.0, 16));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() * 6 / 10));

        juce::String error;
        const auto data = DadorarSampleLoader::load (file.getFullPathName(), error);
        ASSERT_NE (data, nullptr) << error;
        const auto loaded = data->buffer.getNumSamples();
        EXPECT_GT (loaded, numFrames / 4);
        EXPECT_LT (loaded, numFrames);
        EXPECT_EQ (error, DadorarSampleLoader::partialText (loaded, numFrames));
        // What did load is the tone itself.
        EXPECT_NEAR (data->buffer.getSample (0, 25), 0.5f, 1.0e-3f);
    }
}

// A decompression bomb (a few kilobytes claiming 20 minutes of real frames) decodes in
// bounded chunks and stops at the first cancel check that says so.
TEST_F (LoaderFiles, CancelCheckStopsTheDecodeBetweenChunks)
{
    const auto bomb = writeSilentFlac (temp.file ("bomb.flac"), 48000, 57600000, 57600000);
    ASSERT_LT (bomb.getSize(), 16 * 1024);

    int checks = 0;
    juce::String error;
    const auto data = DadorarSampleLoader::load (bomb.getFullPathName(), error, [&checks] { return ++checks == 3; });

    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (error, juce::String (DadorarSampleLoader::cancelledText));
    EXPECT_EQ (checks, 3) << "one check per chunk, and none after it said stop";
}
