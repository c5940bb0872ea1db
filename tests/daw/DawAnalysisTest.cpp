// The DAW harness's analysis, proven on audio whose answers are known: saws at
// set pitches with gaps, steps on a set grid, files written and read back, a
// session file with a known state chunk. A check that cannot fail here would
// prove nothing about the host's renders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/daw/OnsetDetector.h"
#include "tests/daw/PitchDetector.h"
#include "tests/daw/PluginStateReader.h"
#include "tests/daw/RenderChecks.h"
#include "tests/daw/WavFile.h"

using namespace tarnwell::daw;

namespace
{
// All synthetic audio and every detector call use this rate; lengths written as 5 * 48000 assume
// it.
constexpr double rate = 48000.0;
constexpr double pi = std::numbers::pi;

// Maps MIDI note numbers to Hz with note 69 at 440 Hz; fractional notes give cents, so note 28 is
// 440 × 2^(-41/12) ≈ 41.2 Hz and a change of 0.08 is 8 cents.
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** Saw by additive synthesis (harmonics 1..30 below Nyquist, amplitude 1/k),
    added into `out` from `start` for `length` samples with gain `gain`. */
void addSaw (std::vector<float>& out, int start, int length, double hz, double gain)
{
    // Harmonics stop below Nyquist: at 987.8 Hz, 23999 / 987.8 gives 24 of them, while a 41.2 Hz
    // note is capped at 30.
    const int harmonics = std::min (30, static_cast<int> ((rate / 2 - 1) / hz));
    for (int i = 0; i < length && start + i < static_cast<int> (out.size()); ++i)
    {
        double s = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            s += std::sin (2.0 * pi * k * hz * i / rate) / k;
        // The partial sum's peaks approach pi/2, so the factor 2/pi scales the wave to about
        // ±gain; samples past the end of out are skipped by the loop condition.
        out[static_cast<std::size_t> (start + i)] += static_cast<float> (gain * s * 2.0 / pi);
    }
}

/** RBJ cookbook low-pass biquad run over `x` in place: a resonant filter like the
    instrument's, which lifts the harmonics near its corner. */
void lowPass (std::vector<float>& x, double cornerHz, double q)
{
    // Every coefficient is divided by a0 so the recursion below needs no further division; a
    // higher q gives a taller peak at the corner.
    const double w = 2.0 * pi * cornerHz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto& v : x)
    {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = v, y2 = y1, y1 = y;
        v = static_cast<float> (y);
    }
}

WavFile stereoOf (const std::vector<float>& mono)
{
    WavFile w;
    w.sampleRate = rate;
    w.channels = { mono, mono };
    return w;
}

/** True when one failure line of the report holds every one of `texts`. */
bool mentions (const RenderChecks::Report& r, std::initializer_list<std::string> texts)
{
    for (const auto& line : r.lines)
    {
        // A line counts only when it starts with FAIL and holds every text, so passing lines with
        // the same words are ignored.
        bool all = line.rfind ("FAIL", 0) == 0;
        for (const auto& t : texts)
            all = all && line.find (t) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

std::string joined (const RenderChecks::Report& r)
{
    std::string s;
    for (const auto& line : r.lines)
        s += line + "\n";
    return s;
}

std::filesystem::path scratchFile (const std::string& name)
{
    // The process id in the name keeps test processes running at the same time from sharing
    // scratch files.
    return std::filesystem::temp_directory_path() / ("tarnwell_daw_" + std::to_string (::getpid()) + "_" + name);
}
} // namespace

//==============================================================================
TEST (DawWavFile, FloatRoundTripKeepsEverySample)
{
    WavFile w;
    w.sampleRate = rate;
    // The channels are compared exactly after the round trip, so writer and reader must keep every
    // bit of these samples, the tiny and the negative ones included.
    w.channels = { { 0.0f, 0.5f, -1.0f, 0.8160958f }, { 1.0e-7f, -0.25f, 0.75f, -0.8160958f } };
    const auto path = scratchFile ("roundtrip.wav");
    std::string error;
    ASSERT_TRUE (w.writeFloat (path.string(), error)) << error;

    WavFile back;
    ASSERT_TRUE (WavFile::read (path.string(), back, error)) << error;
    std::filesystem::remove (path);
    EXPECT_EQ (back.sampleRate, rate);
    ASSERT_EQ (back.channels.size(), 2u);
    EXPECT_EQ (back.channels, w.channels);
}

TEST (DawWavFile, ReadsPcm16AndExtensibleFloatAndRejectsOtherFiles)
{
    // hand-made files: PCM 16 mono at 44.1 kHz holding 16384 and -32768 (0.5 and -1)
    const auto le = [] (std::vector<std::uint8_t>& b, std::uint32_t v, int n)
    {
        // Appends the low n bytes of v, least significant first, as RIFF fields are stored.
        for (int i = 0; i < n; ++i)
            b.push_back (static_cast<std::uint8_t> (v >> (8 * i)));
    };
    // The RIFF size field is left at zero; the test expects the reader to accept the file all the
    // same.
    std::vector<std::uint8_t> pcm = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    // A 16-byte fmt chunk: format 1 (PCM), one channel, 44100 Hz, 88200 bytes per second (44100 ×
    // 2), block align 2 and 16 bits.
    le (pcm, 16, 4), le (pcm, 1, 2), le (pcm, 1, 2), le (pcm, 44100, 4), le (pcm, 88200, 4), le (pcm, 2, 2),
        le (pcm, 16, 2);
    pcm.insert (pcm.end(), { 'd', 'a', 't', 'a' });
    // A 4-byte data chunk: 16384 / 32768 is 0.5, and 0x8000 read as signed is -32768, which gives
    // -1.
    le (pcm, 4, 4), le (pcm, 16384, 2), le (pcm, 0x8000, 2);

    // WAVE_FORMAT_EXTENSIBLE whose sub-format is IEEE float, one sample of 0.25
    std::vector<std::uint8_t> ext = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    // A 40-byte fmt chunk: format tag 0xFFFE, one channel, 48000 Hz, 192000 bytes per second
    // (48000 × 4), block align 4, 32 bits, then a 22-byte extension holding 32 valid bits, a
    // channel mask and the sub-format, whose first two bytes hold 3 for IEEE float.
    le (ext, 40, 4), le (ext, 0xFFFE, 2), le (ext, 1, 2), le (ext, 48000, 4), le (ext, 192000, 4), le (ext, 4, 2),
        le (ext, 32, 2), le (ext, 22, 2), le (ext, 32, 2), le (ext, 4, 4), le (ext, 3, 2);
    ext.insert (ext.end(), 14, 0); // rest of the GUID
    ext.insert (ext.end(), { 'd', 'a', 't', 'a' });
    le (ext, 4, 4), le (ext, 0x3E800000, 4); // 0.25f

    const auto write = [] (const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
    { std::ofstream (p, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()), (long) bytes.size()); };
    const auto pcmPath = scratchFile ("pcm16.wav"), extPath = scratchFile ("ext.wav"),
               badPath = scratchFile ("bad.wav");
    write (pcmPath, pcm);
    write (extPath, ext);
    // Twelve bytes with no RIFF header.
    write (badPath, { 'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '!', '!' });

    WavFile w;
    std::string error;
    ASSERT_TRUE (WavFile::read (pcmPath.string(), w, error)) << error;
    EXPECT_EQ (w.sampleRate, 44100.0);
    // Four data bytes at a block align of 2 make two frames.
    ASSERT_EQ (w.getNumFrames(), 2);
    EXPECT_FLOAT_EQ (w.channels[0][0], 0.5f);
    EXPECT_FLOAT_EQ (w.channels[0][1], -1.0f);

    ASSERT_TRUE (WavFile::read (extPath.string(), w, error)) << error;
    ASSERT_EQ (w.getNumFrames(), 1);
    EXPECT_FLOAT_EQ (w.channels[0][0], 0.25f);

    EXPECT_FALSE (WavFile::read (badPath.string(), w, error));
    // A missing file must fail just as a malformed one does.
    EXPECT_FALSE (WavFile::read (scratchFile ("missing.wav").string(), w, error));
    for (const auto& p : { pcmPath, extPath, badPath })
        std::filesystem::remove (p);
}

//==============================================================================
TEST (DawPitchDetector, MeasuresFilteredSawsWithinAFractionOfACent)
{
    struct Case
    {
        double hz, cornerHz, q;
        const char* what;
    };
    // Two cases are detuned by 10 and -3 cents, so the detector must resolve fractions of a
    // semitone rather than snap to notes.
    const Case cases[] = {
        { noteHz (28), 850, 0.9, "41.2 Hz, far below the corner" },
        { noteHz (41), 850, 0.9, "MIDI 41" },
        { noteHz (52), 666, 2.5, "MIDI 52, resonant corner near its 4th harmonic" },
        { noteHz (60) * std::pow (2.0, 10.0 / 1200.0), 850, 0.9, "MIDI 60 ten cents sharp" },
        { noteHz (69), 900, 4.0, "440 Hz, resonance right at its 2nd harmonic" },
        { noteHz (69) * std::pow (2.0, -3.0 / 1200.0), 1200, 0.7, "440 Hz three cents flat" },
        { noteHz (83), 2000, 0.7, "MIDI 83 (987.8 Hz)" },
    };
    for (const auto& c : cases)
    {
        // 12000 samples (0.25 s) leave room for the 2000 skipped samples plus the 8192 measured.
        std::vector<float> x (12000, 0.0f);
        addSaw (x, 0, 12000, c.hz, 0.5);
        lowPass (x, c.cornerHz, c.q);
        // skip the filter's start, measure 8192 samples as the phrase check does
        const auto e = PitchDetector::estimate (x.data() + 2000, 8192, rate);
        ASSERT_TRUE (e.valid) << c.what;
        // 1200 × log2 of the ratio is the error in cents; it must stay within 0.3.
        EXPECT_NEAR (1200.0 * std::log2 (e.frequencyHz / c.hz), 0.0, 0.3) << c.what;
        EXPECT_GT (e.clarity, 0.95) << c.what;
    }
}

TEST (DawPitchDetector, NoiseHasNoClearPitch)
{
    std::vector<float> x (8192);
    std::uint32_t seed = 12345;
    for (auto& v : x)
    {
        // A fixed-seed xorshift with shifts 13, 17 and 5 gives the same noise on every run.
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        // Dividing by 2^32 maps the state into [0, 1), and the offset centres it on zero.
        v = static_cast<float> (seed) / 4294967296.0f - 0.5f;
    }
    const auto e = PitchDetector::estimate (x.data(), 8192, rate);
    // Either outcome passes: no estimate at all, or one whose clarity is below 0.8.
    EXPECT_TRUE (! e.valid || e.clarity < 0.8) << "clarity " << e.clarity;
}

//==============================================================================
namespace
{
/** A render the way the instrument and the host make one: each note of the
    phrase sounds from the start of the 8192-sample block holding its note-on to
    the start of the block holding its note-off, then dies away in 26 ms. */
struct PhraseRender
{
    std::vector<RenderChecks::PhraseNote> phrase;
    std::vector<double> playedNotes; // what the "instrument" actually plays, per note
    std::vector<double> endSeconds;  // when each note is actually released (-1: at its note-off block)
    // Long enough for the last note of fixedPhrase, which starts at 3.75 s, to sound and die away.
    double seconds = 5.0;

    explicit PhraseRender (const std::string& text)
    {
        std::string error;
        // A phrase that fails to parse marks the test failed without stopping construction.
        EXPECT_TRUE (RenderChecks::parsePhrase (text, phrase, error)) << error;
        for (const auto& n : phrase)
            playedNotes.push_back (n.note);
        endSeconds.assign (phrase.size(), -1.0);
    }

    WavFile render() const
    {
        // Note-on and note-off are rounded down to a multiple of 8192 samples: a note at 0.75 s
        // (36000 samples) starts at 32768, and its end at 1.25 s (60000) becomes 57344.
        constexpr int block = 8192;
        const auto frames = static_cast<int> (seconds * rate);
        std::vector<float> out (static_cast<std::size_t> (frames), 0.0f);
        for (std::size_t i = 0; i < phrase.size(); ++i)
        {
            const auto on = static_cast<int> (std::lround (phrase[i].startSeconds * rate)) / block * block;
            auto off = static_cast<int> (std::lround ((phrase[i].startSeconds + phrase[i].lengthSeconds) * rate))
                       / block * block;
            // An override sets the release point exactly, with no rounding to a block.
            if (endSeconds[i] >= 0)
                off = static_cast<int> (endSeconds[i] * rate);
            // the release has died away (e^-11) 0.3 s after the note-off
            std::vector<float> note (
                static_cast<std::size_t> (std::min (frames, off + static_cast<int> (0.3 * rate)) - on), 0.0f);
            // Each note is built in its own buffer from its rounded start, so its saw begins at
            // phase zero there.
            addSaw (note, 0, static_cast<int> (note.size()), noteHz (playedNotes[i]), 0.4);
            for (std::size_t j = 0; j < note.size(); ++j)
            {
                const auto t = static_cast<int> (j) + on;
                // Full level up to the release point, then an exponential fall with a 26 ms time
                // constant.
                const double level = t < off ? 1.0 : std::exp (-(t - off) / (0.026 * rate));
                note[j] = static_cast<float> (note[j] * level);
            }
            // Filtering each note on its own starts the filter from rest at every note, before the
            // notes are summed.
            lowPass (note, 850, 1.2);
            // note holds at most frames - on samples, so every sum lands inside out.
            for (std::size_t j = 0; j < note.size(); ++j)
                out[j + static_cast<std::size_t> (on)] += note[j];
        }
        return stereoOf (out);
    }
};

// Each entry is start:length:note:velocity; the four notes fall one second apart on MIDI 41, 52,
// 60 and 69, pitches the detector test above also measures.
const std::string fixedPhrase = "0.75:0.5:41:64,1.75:0.5:52:64,2.75:0.5:60:64,3.75:0.5:69:64";
} // namespace

TEST (DawPhraseCheck, PassesARenderWithBlockQuantisedNotes)
{
    PhraseRender r (fixedPhrase);
    // The check must allow for the block rounding: here each note starts, and ends, up to 8191
    // samples (about 0.17 s) before its written time.
    const auto report = RenderChecks::checkPhrase (r.render(), r.phrase, {});
    EXPECT_TRUE (report.passed) << joined (report);
}

TEST (DawPhraseCheck, CatchesWrongPitchSoundBeforeTheFirstNoteAndHangingNotes)
{
    {
        PhraseRender r (fixedPhrase);
        r.playedNotes[2] += 1.0; // a semitone sharp
        const auto report = RenderChecks::checkPhrase (r.render(), r.phrase, {});
        EXPECT_FALSE (report.passed);
        // Notes are numbered from 1 in the report, so index 2 appears as "note 3".
        EXPECT_TRUE (mentions (report, { "note 3", "pitch off" })) << joined (report);
    }
    {
        PhraseRender r (fixedPhrase);
        r.playedNotes[1] -= 0.08; // eight cents flat: more than "a few"
        const auto report = RenderChecks::checkPhrase (r.render(), r.phrase, {});
        EXPECT_TRUE (mentions (report, { "note 2", "pitch off" })) << joined (report);
    }
    {
        PhraseRender r (fixedPhrase);
        r.playedNotes[3] -= 12.0; // an octave low
        const auto report = RenderChecks::checkPhrase (r.render(), r.phrase, {});
        // The report must give the full -1200 cents of an octave.
        EXPECT_TRUE (mentions (report, { "note 4", "pitch off by -1200" })) << joined (report);
    }
    {
        PhraseRender r (fixedPhrase);
        auto wav = r.render();
        // Sample 9600 lies well before the first note's rounded start at 32768, so the check must
        // scan both channels from the very beginning.
        wav.channels[1][static_cast<std::size_t> (0.2 * rate)] = 0.01f; // a click at 0.2 s, right channel only
        const auto report = RenderChecks::checkPhrase (wav, r.phrase, {});
        EXPECT_TRUE (mentions (report, { "before the first note" })) << joined (report);
    }
    {
        PhraseRender r (fixedPhrase);
        // Its rounded release would fall at 57344 samples (1.19 s); this keeps it sounding about
        // 0.4 s longer.
        r.endSeconds[0] = 1.6; // note 1 hangs on until just before note 2
        const auto report = RenderChecks::checkPhrase (r.render(), r.phrase, {});
        EXPECT_TRUE (mentions (report, { "note 1", "still sounding" })) << joined (report);
    }
    {
        PhraseRender r (fixedPhrase);
        // Its rounded release is at 106496 samples (2.22 s), so this ends it about 0.27 s sooner.
        r.endSeconds[1] = 1.95; // note 2 stops 0.3 s early
        const auto report = RenderChecks::checkPhrase (r.render(), r.phrase, {});
        EXPECT_TRUE (mentions (report, { "note 2", "falls to" })) << joined (report);
    }
    {
        PhraseRender r (fixedPhrase);
        // Five seconds of silence leave no pitch to measure at any note.
        const auto report = RenderChecks::checkPhrase (stereoOf (std::vector<float> (5 * 48000, 0.0f)), r.phrase, {});
        EXPECT_FALSE (report.passed);
        EXPECT_TRUE (mentions (report, { "no clear pitch" })) << joined (report);
    }
}

TEST (DawPhraseCheck, ParsesOnlyWellFormedPhrases)
{
    std::vector<RenderChecks::PhraseNote> notes;
    std::string error;
    // The notes are given out of order to prove the sorting; all four fields come through.
    ASSERT_TRUE (RenderChecks::parsePhrase ("1.75:0.5:52:64,0.75:0.25:41:100", notes, error)) << error;
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_DOUBLE_EQ (notes[0].startSeconds, 0.75); // sorted by start
    EXPECT_DOUBLE_EQ (notes[0].lengthSeconds, 0.25);
    EXPECT_EQ (notes[0].note, 41);
    EXPECT_EQ (notes[0].velocity, 100);
    // Refused in turn: empty text, three fields, the wrong separator, a zero length and a start
    // that is not a number.
    for (const auto* bad : { "", "0.75:0.5:41", "0.75-0.5-41-64", "0.75:0:41:64", "x:0.5:41:64" })
        EXPECT_FALSE (RenderChecks::parsePhrase (bad, notes, error)) << bad;
}

//==============================================================================
TEST (DawBoundsCheck, AcceptsTheLimiterCeilingAndRejectsWhatABrokenRenderHolds)
{
    const auto good = []
    {
        std::vector<float> x (5 * 48000, 0.0f);
        addSaw (x, 0, static_cast<int> (x.size()), 110.0, 0.3);
        x[1000] = 0.8160958f; // the soft limiter's largest output
        return stereoOf (x);
    }();
    // Each case below works on its own copy of the clean render.
    const auto make = [&good] { return good; };
    // The arguments as these cases exercise them: two channels (a mono render fails), 5 s (a 4 s
    // render fails) and a ceiling just above the limiter's largest output, which must pass.
    EXPECT_TRUE (RenderChecks::checkBounds (make(), 2, 5.0, 0.8161f).passed);

    auto nan = make();
    nan.channels[1][4000] = std::numeric_limits<float>::quiet_NaN();
    const auto nanReport = RenderChecks::checkBounds (nan, 2, 5.0, 0.8161f);
    EXPECT_TRUE (mentions (nanReport, { "NaN or infinite" })) << joined (nanReport);

    auto inf = make();
    inf.channels[0][5] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE (RenderChecks::checkBounds (inf, 2, 5.0, 0.8161f).passed);

    auto loud = make();
    // The ceiling applies to magnitude, so -0.9 fails.
    loud.channels[0][2000] = -0.9f;
    EXPECT_TRUE (mentions (RenderChecks::checkBounds (loud, 2, 5.0, 0.8161f), { "above the ceiling" }));

    auto shortRender = make();
    for (auto& c : shortRender.channels)
        c.resize (4 * 48000);
    EXPECT_FALSE (RenderChecks::checkBounds (shortRender, 2, 5.0, 0.8161f).passed);

    auto mono = make();
    mono.channels.pop_back();
    EXPECT_FALSE (RenderChecks::checkBounds (mono, 2, 5.0, 0.8161f).passed);
}

//==============================================================================
namespace
{
/** A lane the way the instrument plays one: a step every `stepSamples`, the
    level rising in 1.8 ms, the gate closing at 75 % of the step and the level
    then falling with `releaseSeconds` (26 ms: it never reaches silence before
    the next step), through a resonant low-pass. The pitch follows a round of
    notes from MIDI 40 to 77, the range of the factory patterns. `offset` shifts
    the whole grid; `active` (repeating) silences steps. */
WavFile laneRender (double stepSamples, double offsetSamples, std::vector<bool> active = {},
                    double releaseSeconds = 0.026)
{
    const auto frames = static_cast<int> (5.0 * rate);
    const double notes[] = { 58, 58, 70, 70, 46, 40, 65, 77 };
    std::vector<float> out (static_cast<std::size_t> (frames), 0.0f);
    double level = 0.0;
    // One-pole smoothing coefficients: the level moves toward the gate with a 1.8 ms time constant
    // while it is open and with releaseSeconds while it is closed.
    const double up = 1.0 - std::exp (-1.0 / (rate * 0.0018)), down = 1.0 - std::exp (-1.0 / (rate * releaseSeconds));
    double phase = 0.0;
    for (int t = 0; t < frames; ++t)
    {
        const double local = t - offsetSamples;
        // Samples before the shifted grid starts get step -1, which never plays.
        const auto stepIndex = local < 0 ? -1 : static_cast<long> (std::floor (local / stepSamples));
        // The active pattern repeats by modulo, so { true, false } silences every odd step.
        const bool stepPlays =
            stepIndex >= 0 && (active.empty() || active[static_cast<std::size_t> (stepIndex) % active.size()]);
        // The gate is open for the first 75 % of each step, 5400 of 7200 samples at 100 BPM.
        const bool gateOpen = stepPlays && (local - stepIndex * stepSamples) < 0.75 * stepSamples;
        level += ((gateOpen ? 1.0 : 0.0) - level) * (gateOpen ? up : down);
        // Before the grid starts the pitch stays at the first note.
        const auto hz = noteHz (notes[stepIndex < 0 ? 0 : stepIndex % 8]);
        phase += hz / rate;
        // A phase accumulator kept in [0, 1); 2 × phase - 1 turns it into a plain saw that the
        // low-pass below then softens.
        phase -= std::floor (phase);
        out[static_cast<std::size_t> (t)] = static_cast<float> (0.3 * level * (2.0 * phase - 1.0));
    }
    // The filter runs over the whole render, so each step's tail carries into the next.
    lowPass (out, 1500, 1.0);
    return stereoOf (out);
}
} // namespace

TEST (DawGridCheck, FindsStepsOnTheGridOfTheTempo)
{
    // 100 BPM, 1/16: 0.15 s = 7200 samples per step
    const auto report = RenderChecks::checkGrid (laneRender (7200.0, 0.0), 100.0, {});
    // The grid comes from the 100 BPM passed in; the lane's own step spacing must match it.
    EXPECT_TRUE (report.passed) << joined (report);
}

TEST (DawGridCheck, PlacesOnsetsAtTheStartOfEachAttack)
{
    // after silence the onset is exact; over the previous note's release it may
    // come late by about half a period of the new note, never early
    struct Case
    {
        double releaseSeconds, lateSamples;
        const char* what;
    };
    // After a 2 ms release an onset may be at most 2 samples late; over a 26 ms release up to
    // 0.008 × 48000 = 384 samples.
    const Case cases[] = { { 0.002, 2.0, "steps after silence" }, { 0.026, 0.008 * rate, "steps over a release" } };
    for (const auto& c : cases)
    {
        const auto onsets =
            OnsetDetector::detect (laneRender (7200.0, 0.0, {}, c.releaseSeconds).mixToMono(), rate, {});
        // 240000 samples hold 33.3 steps of 7200, so steps 0 to 33 begin inside the render: 34
        // onsets.
        ASSERT_EQ (onsets.size(), 34u) << c.what;
        for (std::size_t i = 0; i < onsets.size(); ++i)
        {
            // Step i starts at i × 7200 samples, since the grid has no offset.
            const auto error = onsets[i] - static_cast<double> (i) * 7200.0;
            EXPECT_GE (error, 0.0) << c.what << ", onset " << i;
            EXPECT_LE (error, c.lateSamples) << c.what << ", onset " << i;
        }
    }
}

TEST (DawGridCheck, RejectsAnotherTempoAShiftedGridAndSilence)
{
    struct Case
    {
        WavFile wav;
        const char* what;
        const char* failure;
    };
    // Sixteenths last 0.125 s = 6000 samples at 120 BPM and 0.1171875 s = 5625 at 128 BPM; at
    // 100.4 BPM each step is about 29 samples short, drifting to roughly 950 samples (20 ms) by
    // step 33; the shifts are 720 samples late and 144 early.
    const Case cases[] = {
        { laneRender (6000.0, 0.0), "steps at 120 BPM (the fallback tempo)", "from step" },
        { laneRender (5625.0, 0.0), "steps at 128 BPM (the lane's free tempo)", "from step" },
        { laneRender (7200.0 * 100.0 / 100.4, 0.0), "steps at 100.4 BPM", "the steps keep" },
        { laneRender (7200.0, 0.015 * rate), "the right tempo 15 ms late", "from step" },
        { laneRender (7200.0, -0.003 * rate), "the right tempo 3 ms early", "from step" },
        { laneRender (7200.0, 0.0, { true, false }), "every other step silent", "grid points carry" },
        { stereoOf (std::vector<float> (5 * 48000, 0.0f)), "silence", "is the render silent" },
    };
    for (const auto& c : cases)
    {
        // Every case is checked against the same 100 BPM grid and must fail with its own reason.
        const auto report = RenderChecks::checkGrid (c.wav, 100.0, {});
        EXPECT_FALSE (report.passed) << c.what;
        EXPECT_TRUE (mentions (report, { c.failure })) << c.what << "\n" << joined (report);
    }
}

//==============================================================================
TEST (DawIdenticalCheck, AcceptsOnlyTheSameSamples)
{
    std::vector<float> x (48000, 0.0f);
    addSaw (x, 0, 48000, 220.0, 0.3);
    const auto a = stereoOf (x);
    // A render compared with itself passes at a tolerance of 1e-6.
    EXPECT_TRUE (RenderChecks::checkIdentical (a, a, 1.0e-6f).passed);

    auto b = a;
    // A change a thousand times the tolerance in the second channel; the report must name channel
    // 1 and the frame, counting channels from zero.
    b.channels[1][30000] += 1.0e-3f;
    const auto report = RenderChecks::checkIdentical (a, b, 1.0e-6f);
    EXPECT_FALSE (report.passed);
    EXPECT_NE (joined (report).find ("channel 1, frame 30000"), std::string::npos) << joined (report);

    auto shorter = a;
    shorter.channels[0].pop_back(), shorter.channels[1].pop_back();
    // One frame fewer fails even though every shared sample matches.
    EXPECT_FALSE (RenderChecks::checkIdentical (a, shorter, 1.0e-6f).passed);

    auto nan = a;
    nan.channels[0][7] = std::numeric_limits<float>::quiet_NaN();
    // A NaN fails even when compared with itself.
    EXPECT_FALSE (RenderChecks::checkIdentical (nan, nan, 1.0e-6f).passed);
}

//==============================================================================
namespace
{
std::string base64 (const std::vector<std::uint8_t>& bytes)
{
    // The standard base64 alphabet; each group of up to three bytes becomes four characters.
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // n is the number of bytes left; with fewer than three, the missing ones count as zero and
        // the unused characters become '=', so "Ma" gives "TWE=" as DecodesBase64 expects.
        const auto n = bytes.size() - i;
        const std::uint32_t v = bytes[i] << 16 | (n > 1 ? bytes[i + 1] << 8 : 0) | (n > 2 ? bytes[i + 2] : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += n > 1 ? alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? alphabet[v & 63] : '=';
    }
    return out;
}

/** A VST3 preset stream as Ardour stores it: header, then the host state chunk
    ("VC2!", length, XML, zero byte), then the framework's own trailing data. */
std::vector<std::uint8_t> presetStream (const std::string& xml)
{
    // A fixed 48-byte header: 8 bytes starting with "VST3", a 32-character identifier and 8 zero
    // bytes.
    std::vector<std::uint8_t> b;
    for (char c : std::string ("VST3\x01\x00\x00\x00", 8) + "ABCDEF019182FAEB48786C7150627277" + std::string (8, '\0'))
        b.push_back (static_cast<std::uint8_t> (c));
    for (char c : std::string ("VC2!"))
        b.push_back (static_cast<std::uint8_t> (c));
    // The length counts the XML plus its terminating zero byte and is written least significant
    // byte first.
    const auto length = static_cast<std::uint32_t> (xml.size() + 1);
    for (int i = 0; i < 4; ++i)
        b.push_back (static_cast<std::uint8_t> (length >> (8 * i)));
    for (char c : xml)
        b.push_back (static_cast<std::uint8_t> (c));
    b.push_back (0);
    // Its cutoff of 1 differs from the chunk's, so a reader running past the stated length would
    // fail the cutoff check.
    for (char c : std::string ("JUCEPrivateData<PARAM id=\"cutoff\" value=\"1\"/>"))
        b.push_back (static_cast<std::uint8_t> (c));
    return b;
}
} // namespace

TEST (DawPluginState, DecodesBase64)
{
    const auto text = [] (const std::string& s)
    {
        const auto b = PluginStateReader::decodeBase64 (s);
        return std::string (b.begin(), b.end());
    };
    EXPECT_EQ (text ("TWFu"), "Man");
    EXPECT_EQ (text ("TWE="), "Ma");
    EXPECT_EQ (text ("TQ=="), "M");
    EXPECT_EQ (text ("TW\nFu"), "Man"); // line breaks are skipped
}

TEST (DawPluginState, ReadsThePluginsOwnValuesFromASessionFile)
{
    // The plugin's own state: a declaration, a space, then the root with three PARAM values.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TarnwellState><PARAM id=\"cutoff\" "
                            "value=\"1382.54\"/><PARAM id=\"driveOn\" value=\"0.0\"/><PARAM id=\"filterMode\" "
                            "value=\"2.0\"/></TarnwellState>";
    // Two processors carry chunks: one of type amp whose chunk holds a different root with cutoff
    // 5, and the named one whose cutoff is 1382.54; the Port value 0.5 must not be counted either.
    const std::string session = "<Session>\n  <Processor id=\"12\" name=\"Amp\" type=\"amp\"><chunk>"
                                + base64 (presetStream ("<?xml?><Other><PARAM id=\"cutoff\" value=\"5\"/></Other>"))
                                + "</chunk></Processor>\n  <Processor id=\"208\" name=\"KELSTRON\" active=\"1\" "
                                  "type=\"vst3\" unique-id=\"ABC\">\n    <vst3><Port id=\"1\" value=\"0.5\"/><chunk>"
                                + base64 (presetStream (xml)) + "</chunk></vst3>\n  </Processor>\n</Session>\n";
    const auto path = scratchFile ("session.ardour");
    std::ofstream (path) << session;

    std::map<std::string, double> values;
    std::string error;
    ASSERT_TRUE (PluginStateReader::readSession (path.string(), "KELSTRON", values, error)) << error;
    EXPECT_EQ (values.size(), 3u); // the trailing data after the chunk's length is not read
    EXPECT_DOUBLE_EQ (values["cutoff"], 1382.54);
    EXPECT_DOUBLE_EQ (values["driveOn"], 0.0);
    EXPECT_DOUBLE_EQ (values["filterMode"], 2.0);

    // No processor has this name.
    EXPECT_FALSE (PluginStateReader::readSession (path.string(), "OTHER", values, error));
    // One processor has the name but no chunk; another has a chunk under a different name.
    std::ofstream (path) << "<Session><Processor id=\"1\" name=\"KELSTRON\" type=\"vst3\"></Processor>"
                            "<Processor name=\"X\" type=\"vst3\"><chunk>AAAA</chunk></Processor></Session>";
    EXPECT_FALSE (PluginStateReader::readSession (path.string(), "KELSTRON", values, error));
    std::filesystem::remove (path);

    // Eight bytes end before any state chunk could begin.
    EXPECT_FALSE (PluginStateReader::readStateChunk ({ 'V', 'S', 'T', '3', 0, 0, 0, 0 }, values, error));
}
