/*
 * Judges rendered audio for the DAW test harness. Each check returns a Report of note lines and
 * FAIL lines, and any failure clears passed. checkBounds checks shape, finite samples and peak.
 * checkPhrase walks a phrase from parsePhrase note by note on a mono mix, judging silence before
 * the first note, then level and pitch over the stretch each note surely sounds, then quiet after
 * its release. checkGrid matches OnsetDetector onsets to a tempo grid and fits the tempo they
 * keep, and checkIdentical compares two renders sample by sample.
 */
#include "tests/daw/RenderChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

#include "tests/daw/PitchDetector.h"

namespace tarnwell::daw
{
namespace
{
    constexpr double levelWindowSeconds = 0.010; // RMS windows for "sound" and "quiet"
    // At 48000 Hz these are 480, 4800 and 960 samples.
    constexpr double minJudgedSeconds = 0.100;   // shortest stretch of a note worth judging
    constexpr double minQuietSeconds = 0.020;    // shortest gap worth judging

    // snprintf truncates anything past 511 characters instead of overrunning the buffer.
    std::string format (const char* fmt, auto... args)
    {
        char text[512];
        std::snprintf (text, sizeof text, fmt, args...);
        return text;
    }

    // The floor keeps log10 away from zero: silence reads as -240 dB.
    double toDb (double rms) { return 20.0 * std::log10 (std::max (rms, 1.0e-12)); }

    // Sums in double over [a, b); an empty range gives 0.
    double rmsOf (const std::vector<float>& x, int a, int b)
    {
        if (b <= a)
            return 0.0;
        double sum = 0.0;
        for (int i = a; i < b; ++i)
            sum += double (x[static_cast<std::size_t> (i)]) * x[static_cast<std::size_t> (i)];
        return std::sqrt (sum / (b - a));
    }

    /** Lowest and highest RMS of consecutive windows covering [a, b). */
    std::pair<double, double> windowRmsRange (const std::vector<float>& x, int a, int b, int window)
    {
        // lo starts at the largest double, so an empty range would return it unchanged. The last
        // window may be short: [0, 1000) with window 480 gives windows of 480, 480 and 40 samples.
        double lo = std::numeric_limits<double>::max(), hi = 0.0;
        for (int s = a; s < b; s += window)
        {
            const auto r = rmsOf (x, s, std::min (s + window, b));
            lo = std::min (lo, r);
            hi = std::max (hi, r);
        }
        return { lo, hi };
    }

    // Looks at every channel rather than the mono mix, so sound that cancels in the mix still
    // counts. Each channel's range is clipped to its own length.
    float peakOfRange (const WavFile& wav, int a, int b)
    {
        float peak = 0.0f;
        for (const auto& c : wav.channels)
            for (int i = std::max (0, a); i < std::min (b, static_cast<int> (c.size())); ++i)
                peak = std::max (peak, std::abs (c[static_cast<std::size_t> (i)]));
        return peak;
    }

    // Equal temperament with MIDI 69 at 440 Hz; note 60 gives about 261.63 Hz.
    double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

//==============================================================================
void RenderChecks::Report::note (const std::string& text) { lines.push_back (text); }

// A single failure makes the whole report fail; notes never change passed.
void RenderChecks::Report::fail (const std::string& text)
{
    passed = false;
    lines.push_back ("FAIL: " + text);
}

//==============================================================================
bool RenderChecks::parsePhrase (const std::string& text, std::vector<PhraseNote>& notes, std::string& error)
{
    notes.clear();
    std::stringstream items (text);
    std::string item;
    // Items are comma-separated; empty items from ",," or a trailing comma are skipped.
    while (std::getline (items, item, ','))
    {
        if (item.empty())
            continue;
        PhraseNote n;
        char c1 = 0, c2 = 0, c3 = 0;
        std::stringstream fields (item);
        // "0.5:0.25:60:100" gives start 0.5 s, length 0.25 s, note 60 and velocity 100. Text after
        // the velocity is not checked.
        if (! (fields >> n.startSeconds >> c1 >> n.lengthSeconds >> c2 >> n.note >> c3 >> n.velocity) || c1 != ':'
            || c2 != ':' || c3 != ':' || n.lengthSeconds <= 0.0 || n.startSeconds < 0.0)
        {
            error = "bad phrase item \"" + item + "\" (want start:length:note:velocity)";
            return false;
        }
        notes.push_back (n);
    }
    // Sorted by start so checkPhrase can treat phrase[i + 1] as the next note. std::sort is not
    // stable, so notes with equal starts may come in any order.
    std::sort (notes.begin(), notes.end(),
               [] (const PhraseNote& a, const PhraseNote& b) { return a.startSeconds < b.startSeconds; });
    if (notes.empty())
    {
        error = "empty phrase";
        return false;
    }
    return true;
}

// Returns NaN at the first non-finite sample, so a caller can tell a broken render from a finite
// peak.
float RenderChecks::peakOf (const WavFile& wav)
{
    float peak = 0.0f;
    for (const auto& c : wav.channels)
        for (auto v : c)
        {
            if (! std::isfinite (v))
                return std::numeric_limits<float>::quiet_NaN();
            peak = std::max (peak, std::abs (v));
        }
    return peak;
}

//==============================================================================
RenderChecks::Report RenderChecks::checkBounds (const WavFile& wav, int expectedChannels, double expectedSeconds,
                                                float ceiling)
{
    Report report;
    const auto frames = wav.getNumFrames();
    // Rounded to whole frames, e.g. 2.5 s at 48000 Hz expects 120000.
    const auto expectedFrames = static_cast<int> (std::lround (expectedSeconds * wav.sampleRate));
    report.note (format ("shape: %d channels, %d frames at %.0f Hz (%.3f s)", static_cast<int> (wav.channels.size()),
                         frames, wav.sampleRate, wav.sampleRate > 0 ? frames / wav.sampleRate : 0.0));

    if (static_cast<int> (wav.channels.size()) != expectedChannels)
        report.fail (format ("expected %d channels", expectedChannels));
    // Without a positive rate the render fails here, whatever its length.
    if (wav.sampleRate <= 0.0 || frames != expectedFrames)
        report.fail (format ("expected %d frames (%.3f s)", expectedFrames, expectedSeconds));

    int nonFinite = 0, firstNonFinite = -1;
    for (const auto& c : wav.channels)
        for (std::size_t i = 0; i < c.size(); ++i)
            if (! std::isfinite (c[i]))
            {
                // firstNonFinite is the frame in the first channel, in channel order, that holds
                // one. It is not the earliest frame across channels.
                if (nonFinite++ == 0)
                    firstNonFinite = static_cast<int> (i);
            }
    if (nonFinite > 0)
        report.fail (format ("%d samples are NaN or infinite, the first at frame %d", nonFinite, firstNonFinite));

    // Only finite samples count, so one NaN does not hide the real peak; it is reported separately
    // above.
    float peak = 0.0f;
    for (const auto& c : wav.channels)
        for (auto v : c)
            if (std::isfinite (v))
                peak = std::max (peak, std::abs (v));
    report.note (format ("peak %.6f (%.2f dBFS), ceiling %.6f", peak, toDb (peak), ceiling));
    if (peak > ceiling)
        report.fail (format ("peak %.6f is above the ceiling %.6f", peak, ceiling));
    return report;
}

//==============================================================================
RenderChecks::Report RenderChecks::checkPhrase (const WavFile& wav, const std::vector<PhraseNote>& phrase,
                                                const PhraseSettings& settings)
{
    Report report;
    const auto fs = wav.sampleRate;
    const auto frames = wav.getNumFrames();
    if (phrase.empty() || frames == 0 || fs <= 0.0)
    {
        report.fail ("nothing to check: empty phrase or empty render");
        return report;
    }

    // Level, pitch and quiet use the mono mix; silence before the first note uses every channel.
    const auto mono = wav.mixToMono();
    // Converts seconds to a frame index clamped to [0, frames].
    const auto at = [fs, frames] (double seconds)
    { return std::clamp (static_cast<int> (std::lround (seconds * fs)), 0, frames); };
    // Events may take effect up to one block early, so every judged stretch gives up this many
    // samples at its end.
    const auto early = settings.eventBlockSamples;
    const auto window = std::max (1, static_cast<int> (std::lround (levelWindowSeconds * fs)));

    // Before the first note: nothing, not even the start of the first note's block.
    {
        // First note at 1.0 s, 48000 Hz, block 512: silence is judged over frames 0 .. 47488.
        const auto end = at (phrase.front().startSeconds) - early;
        if (end <= 0)
            report.fail ("the first note starts too early to judge the silence before it");
        else
        {
            const auto peak = peakOfRange (wav, 0, end);
            report.note (
                format ("before the first note (0 .. %.3f s): peak %.2g (%.1f dBFS)", end / fs, peak, toDb (peak)));
            // The negated comparison fails on a NaN peak as well as on one above the limit.
            if (! (peak <= settings.silencePeak))
                report.fail (format ("sound before the first note: peak %.2g above %.2g", peak, settings.silencePeak));
        }
    }

    for (std::size_t i = 0; i < phrase.size(); ++i)
    {
        const auto& n = phrase[i];
        const auto on = at (n.startSeconds);
        const auto off = at (n.startSeconds + n.lengthSeconds);
        const auto sureEnd = off - early; // the note-off may take effect this early
        const auto label = format ("note %d (MIDI %d, %.2f .. %.2f s)", static_cast<int> (i + 1), n.note,
                                   n.startSeconds, n.startSeconds + n.lengthSeconds);
        // Length 0.2 s at 48000 Hz with a 512-sample block leaves 9088 samples, above the 4800
        // needed.
        if (sureEnd - on < static_cast<int> (minJudgedSeconds * fs))
        {
            report.fail (label + ": too short to judge once a block of timing slack is taken off");
            continue;
        }

        // sound over the whole stretch where the note certainly sounds
        const auto [lowest, highest] = windowRmsRange (mono, on, sureEnd, window);
        const auto noteRms = rmsOf (mono, on, sureEnd);
        // The lowest 10 ms window must pass, so a dropout anywhere in the stretch fails even when
        // the overall RMS is fine.
        if (toDb (lowest) < settings.minNoteLevelDb)
            report.fail (format ("%s: a 10 ms window falls to %.1f dBFS (below %.1f)", label.c_str(), toDb (lowest),
                                 settings.minNoteLevelDb));

        // pitch after the attack
        const auto pitchStart = on + static_cast<int> (settings.pitchSkipSeconds * fs);
        // If the skip leaves fewer than 16 samples, or runs past sureEnd, estimate returns an
        // invalid result, reported as no clear pitch. The search range is estimate's default of 30
        // to 2000 Hz.
        const auto pitchLength = std::min (settings.pitchWindowSamples, sureEnd - pitchStart);
        const auto expectedHz = noteHz (n.note);
        const auto estimate = PitchDetector::estimate (mono.data() + pitchStart, pitchLength, fs);
        // 442 Hz measured for 440 Hz gives 1200 log2(1.004545), about +7.85 cents.
        const auto cents = estimate.valid ? 1200.0 * std::log2 (estimate.frequencyHz / expectedHz) : 0.0;
        report.note (format ("%s: level %.1f dBFS (10 ms windows %.1f .. %.1f), pitch %.3f Hz for %.3f Hz: "
                             "%+.2f cents, clarity %.3f",
                             label.c_str(), toDb (noteRms), toDb (lowest), toDb (highest), estimate.frequencyHz,
                             expectedHz, cents, estimate.clarity));
        // Clarity is judged first, so an unclear estimate is never also reported as off pitch.
        if (! estimate.valid || estimate.clarity < settings.minClarity)
            report.fail (label + ": no clear pitch");
        else if (std::abs (cents) > settings.pitchToleranceCents)
            report.fail (format ("%s: pitch off by %+.2f cents (tolerance %.1f)", label.c_str(), cents,
                                 settings.pitchToleranceCents));

        // after the release: quiet until the next note's block may begin (or the end)
        const auto quietStart = off + static_cast<int> (settings.releaseSeconds * fs);
        // The gap ends one block before the next note, since that note's block may already sound,
        // or at the end of the render for the last note.
        const auto quietEnd = i + 1 < phrase.size() ? at (phrase[i + 1].startSeconds) - early : frames;
        // Overlapping notes and gaps under 20 ms are not judged.
        if (quietEnd - quietStart >= static_cast<int> (minQuietSeconds * fs))
        {
            const auto loudest = windowRmsRange (mono, quietStart, quietEnd, window).second;
            // Measured against the note's own RMS, so a quiet note needs its tail quieter still.
            const auto belowDb = toDb (noteRms) - toDb (loudest);
            report.note (format ("  after it (%.3f .. %.3f s): loudest 10 ms window %.1f dBFS, %.1f dB below the note",
                                 quietStart / fs, quietEnd / fs, toDb (loudest), belowDb));
            if (belowDb < settings.quietBelowNoteDb)
                report.fail (
                    format ("%s: still sounding after its note-off (only %.1f dB down)", label.c_str(), belowDb));
        }
    }
    return report;
}

//==============================================================================
RenderChecks::Report RenderChecks::checkGrid (const WavFile& wav, double bpm, const GridSettings& settings)
{
    Report report;
    const auto fs = wav.sampleRate;
    const auto frames = wav.getNumFrames();
    if (frames == 0 || fs <= 0.0 || bpm <= 0.0)
    {
        report.fail ("nothing to check: empty render or no tempo");
        return report;
    }

    // Step in samples: 120 BPM, 0.25 beats per step and 48000 Hz give 0.5 * 0.25 * 48000 = 6000.
    const auto step = 60.0 / bpm * settings.stepBeats * fs;
    const auto onsets = OnsetDetector::detect (wav.mixToMono(), fs, settings.onsets);
    report.note (format ("grid: %.6g BPM, step %.2f samples (%.4f s); %d onsets found", bpm, step, step / fs,
                         static_cast<int> (onsets.size())));

    std::set<long> hitSteps;
    std::vector<std::pair<double, double>> onGrid; // (step index, position)
    int offGrid = 0;
    double earliest = 0.0, latest = 0.0;
    for (auto position : onsets)
    {
        // Nearest grid point; error is signed, negative when the onset is early.
        const auto k = std::lround (position / step);
        const auto error = position - k * step;
        if (error < -settings.earlySeconds * fs || error > settings.lateSeconds * fs)
        {
            // Only the first eight misses are listed; the rest are counted in one line below.
            if (offGrid++ < 8)
                report.fail (format (
                    "onset at %.4f s is %+.2f ms from step %ld of the grid (allowed %+.1f .. %+.1f ms)", position / fs,
                    error / fs * 1000.0, k, -settings.earlySeconds * 1000.0, settings.lateSeconds * 1000.0));
            continue;
        }
        // The first on-grid onset seeds both bounds, because hitSteps is still empty at that
        // point.
        earliest = hitSteps.empty() ? error : std::min (earliest, error);
        latest = hitSteps.empty() ? error : std::max (latest, error);
        // A set, so two onsets at the same grid point count once toward the share.
        hitSteps.insert (k);
        onGrid.emplace_back (static_cast<double> (k), static_cast<double> (position));
    }
    if (offGrid > 8)
        report.fail (format ("... %d onsets off the grid in all", offGrid));

    // grid points whose detection window fits in the render
    const auto lastStep = static_cast<long> (std::floor ((frames - settings.onsets.windowSeconds * fs) / step));
    const auto gridPoints = lastStep + 1;
    const auto share = gridPoints > 0 ? double (hitSteps.size()) / double (gridPoints) : 0.0;
    report.note (format ("%d of %ld grid points carry an onset (%.0f %%), %+.2f .. %+.2f ms from them",
                         static_cast<int> (hitSteps.size()), gridPoints, share * 100.0, earliest / fs * 1000.0,
                         latest / fs * 1000.0));

    // Too few onsets ends the check here, skipping the share and tempo tests.
    if (static_cast<int> (onsets.size()) < settings.minOnsets)
    {
        report.fail (format ("only %d onsets (want at least %d): is the render silent?",
                             static_cast<int> (onsets.size()), settings.minOnsets));
        return report;
    }
    if (share < settings.minStepShare)
        report.fail (format ("only %.0f %% of the grid points carry an onset (want %.0f %%)", share * 100.0,
                             settings.minStepShare * 100.0));

    // the tempo the onsets keep: slope of the least-squares line position = a + b k
    if (onGrid.size() >= 2)
    {
        // Fits position = a + b k over the on-grid onsets; the slope b is the measured step in
        // samples.
        double mk = 0, mp = 0;
        for (const auto& [k, p] : onGrid)
            mk += k, mp += p;
        mk /= static_cast<double> (onGrid.size());
        mp /= static_cast<double> (onGrid.size());
        double skp = 0, skk = 0;
        for (const auto& [k, p] : onGrid)
            skp += (k - mk) * (p - mp), skk += (k - mk) * (k - mk);
        // skk is 0 when all onsets share one step index, and then no slope exists.
        if (skk > 0.0)
        {
            const auto slope = skp / skk;
            // Slope 6000 at 48000 Hz and 0.25 beats per step gives 60 * 48000 * 0.25 / 6000 = 120
            // BPM.
            const auto measuredBpm = 60.0 * fs * settings.stepBeats / slope;
            report.note (format ("onsets keep %.3f BPM (step %.2f samples)", measuredBpm, slope));
            // Relative tolerance: 0.001 accepts a measured step within 0.1 % of the expected one.
            if (std::abs (slope / step - 1.0) > settings.tempoTolerance)
                report.fail (format ("the steps keep %.3f BPM, not %.6g", measuredBpm, bpm));
        }
    }
    return report;
}

//==============================================================================
RenderChecks::Report RenderChecks::checkIdentical (const WavFile& a, const WavFile& b, float tolerance)
{
    Report report;
    // Any shape difference returns at once, because a sample-by-sample comparison needs matching
    // sizes.
    if (a.channels.size() != b.channels.size() || a.getNumFrames() != b.getNumFrames() || a.sampleRate != b.sampleRate)
    {
        report.fail (format ("different shapes: %d x %d at %.0f Hz against %d x %d at %.0f Hz",
                             static_cast<int> (a.channels.size()), a.getNumFrames(), a.sampleRate,
                             static_cast<int> (b.channels.size()), b.getNumFrames(), b.sampleRate));
        return report;
    }

    double largest = 0.0;
    int where = -1, channel = -1, differing = 0;
    for (std::size_t c = 0; c < a.channels.size(); ++c)
        for (int i = 0; i < a.getNumFrames(); ++i)
        {
            const auto x = a.channels[c][static_cast<std::size_t> (i)];
            const auto y = b.channels[c][static_cast<std::size_t> (i)];
            // NaN never equals anything: count it as the largest difference
            const auto d = std::isfinite (x) && std::isfinite (y) ? std::abs (double (x) - double (y))
                                                                  : std::numeric_limits<double>::infinity();
            if (d > 0.0)
                ++differing;
            // The second test records the location of the first differing sample even when it ties
            // the current largest. Later ties keep the earlier location.
            if (d > largest || (where < 0 && d > 0.0))
            {
                largest = d;
                where = i;
                channel = static_cast<int> (c);
            }
        }

    report.note (format ("%d samples differ; largest difference %.3g", differing, largest)
                 + (where >= 0 ? format (" (channel %d, frame %d)", channel, where) : std::string()));
    // A tolerance of 0 fails on any difference, and an infinite difference from a NaN fails under
    // any finite tolerance.
    if (largest > tolerance)
        report.fail (format ("renders differ by %.3g, more than %.3g", largest, double (tolerance)));
    return report;
}

} // namespace tarnwell::daw
