// Builds the wavetable sample pool and writes it as C++ source.
//
//     tarnwell_wavetable_generator <output.cpp>
//
// The build runs this once and compiles its output into the engine library, so
// the repository holds the recipes rather than 300,000 literals. Everything here
// is deterministic: fixed seeds, no clock, no files read.
//
// The pool holds the 1025 single cycles of the seven banks, back to back in
// catalog order (see engine/tables/WavetableCatalog.h for the layout and names):
//
//   0 "Bass Complex" (200 x 674)  1 "Complex" (200 x 169)
//       Rich additive single cycles. The noun of the name picks a source recipe
//       (sync, formant, phase modulation, comb, folding, drawbars ...), the
//       adjective a spectral treatment that is clearly heard:
//         "warm"     highs rolled off at 12 dB per octave above the first few
//                    harmonics;
//         "hollow"   even harmonics down by 26 dB, so the odd ones carry it;
//         "metallic" the harmonic series thinned above the third harmonic and a
//                    cluster of partials at the mode ratios of a struck plate
//                    added on top: inharmonic-leaning, bell- and gong-like;
//         "gritty"   a dense bed of upper partials with scattered phases.
//       Random variation (seeded by bank and position) keeps every entry its
//       own. "Bass Complex" keeps a strong fundamental and has room for 120
//       harmonics; "Complex" is a lead bank capped at 40 harmonics so its short
//       cycles alias little when read at high pitch.
//
//   2 "Primary" (6 x 169)
//       The plain shapes, point-sampled without band-limiting: 12.5 % and 25 %
//       pulse, saw, sine, square, triangle.
//
//   3 "Saw", 4 "Sin", 5 "Triangle" (200 x 169 each)
//       One family per basic shape, driven by the two numbers of the name:
//         s (-99..+99) is a phase skew: the point the plain shape reaches at
//           mid-cycle moves to 0.5 + 0.45 s / 99 of the cycle (a piecewise linear
//           warp of the phase), turning a sine towards a saw, moving a
//           triangle's peak, and bending a saw's ramp into two slopes;
//         f (0..97) is a wavefold: the skewed shape is driven with gain
//           1 + f / 12 (up to 9x) into a reflecting folder at +-1.
//       f0 s0 is the plain shape, sample for sample the "Primary" table. The
//       families are point-sampled like "Primary" so the two agree.
//
//   6 "Signature" (19 x 2048)
//       Showcase cycles, one recipe each, matched to their names, band-limited
//       to 128 harmonics.
//
// Every table then has its mean removed and is scaled so that its largest
// absolute sample is exactly 31129 (0.95 of full scale); samples are rounded
// down (floor), which is what gives the 12.5 % pulse its low level of -4659 and
// the square its high level of +30762. The generator checks these invariants and
// fails the build when one does not hold.

#include "engine/tables/WavetableCatalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace tarnwell;
using Cycle = std::vector<double>;

constexpr double pi = 3.14159265358979323846264338327950;
constexpr double twoPi = 2.0 * pi;

//==============================================================================
// Small helpers

/** Deterministic generator: xorshift32 (13, 17, 5), as the engine uses. */
struct Random
{
    explicit Random (uint32_t seed) : state (seed != 0 ? seed : 0x9E3779B9u)
    {
        for (int i = 0; i < 8; ++i)
            next();
    }

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** Uniform in [0, 1). */
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
    double range (double lo, double hi) { return lo + (hi - lo) * unit(); }
    int integer (int lo, int hi) { return lo + (int) (unit() * (hi - lo + 1)); }

    uint32_t state;
};

double frac (double x) { return x - std::floor (x); }
double saw (double p) { return 2.0 * frac (p) - 1.0; }
double pulse (double p, double width) { return frac (p) < width ? 1.0 : -1.0; }
double sine (double p) { return std::sin (twoPi * p); }
double triangle (double p) { return 1.0 - 4.0 * std::abs (frac (p) - 0.5); }

/** Reflecting wavefolder: identity inside +-1, mirrored at the rails outside. */
double reflectFold (double y)
{
    if (std::abs (y) <= 1.0)
        return y;
    const double t = frac ((y + 1.0) * 0.25);
    return 1.0 - 4.0 * std::abs (t - 0.5);
}

//==============================================================================
// Spectra: harmonics 1..K as amplitude and phase of sin (2 pi k p + phase).

struct Spectrum
{
    explicit Spectrum (int numHarmonics) : amp ((size_t) numHarmonics + 1, 0.0), phase ((size_t) numHarmonics + 1, 0.0)
    {
    }

    int size() const { return (int) amp.size() - 1; }

    void set (int k, double amplitude, double phaseRadians)
    {
        amp[(size_t) k] = amplitude;
        phase[(size_t) k] = phaseRadians;
    }
    double maxAmp() const { return *std::max_element (amp.begin() + 1, amp.end()); }

    std::vector<double> amp; // index 0 (DC) unused
    std::vector<double> phase;
};

/** Fourier analysis of one cycle sampled at M points: harmonics 1..K. Content
    above K is discarded, which band-limits whatever the source recipe did. */
Spectrum analyse (const Cycle& x, int numHarmonics)
{
    const int m = (int) x.size();
    std::vector<double> cosTable ((size_t) m), sinTable ((size_t) m);
    for (int i = 0; i < m; ++i)
    {
        cosTable[(size_t) i] = std::cos (twoPi * i / m);
        sinTable[(size_t) i] = std::sin (twoPi * i / m);
    }

    Spectrum s (numHarmonics);
    for (int k = 1; k <= numHarmonics; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < m; ++i)
        {
            const auto idx = (size_t) (((int64_t) k * i) % m);
            re += x[(size_t) i] * cosTable[idx];
            im += x[(size_t) i] * sinTable[idx];
        }
        // x = sum a_k sin (2 pi k p + phi_k): sin part carries a cos phi, cos part a sin phi
        const double a = 2.0 * im / m, b = 2.0 * re / m;
        s.amp[(size_t) k] = std::sqrt (a * a + b * b);
        s.phase[(size_t) k] = std::atan2 (b, a);
    }
    return s;
}

/** Additive resynthesis of one cycle of `length` samples:
    sin (theta + phase) = sin theta cos phase + cos theta sin phase, with theta =
    2 pi k j / length read from exact tables at (k j) mod length. */
Cycle synthesise (const Spectrum& s, int length)
{
    std::vector<double> sinTable ((size_t) length), cosTable ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        sinTable[(size_t) i] = std::sin (twoPi * i / length);
        cosTable[(size_t) i] = std::cos (twoPi * i / length);
    }

    Cycle out ((size_t) length, 0.0);
    for (int k = 1; k <= s.size(); ++k)
    {
        const double a = s.amp[(size_t) k];
        if (a == 0.0)
            continue;
        const double c = a * std::cos (s.phase[(size_t) k]), d = a * std::sin (s.phase[(size_t) k]);
        for (int j = 0; j < length; ++j)
        {
            const auto idx = (size_t) (((int64_t) k * j) % length);
            out[(size_t) j] += c * sinTable[idx] + d * cosTable[idx];
        }
    }
    return out;
}

/** Cycle of M points from a function of the phase 0..1. */
Cycle sampleFunction (int m, const std::function<double (double)>& f)
{
    Cycle c ((size_t) m);
    for (int i = 0; i < m; ++i)
        c[(size_t) i] = f ((double) i / m);
    return c;
}

/** Schroeder's phases (-pi k (k - 1) / K) for a many-partial spectrum: they keep
    the crest factor low, so a dense table is not a few spikes and near silence
    (M. R. Schroeder, IEEE Trans. Information Theory 16, 1970). */
double schroederPhase (int k, int numHarmonics) { return -pi * k * (k - 1) / numHarmonics; }

/** Raised-cosine roll-off from harmonic `flat` to the last one, so the cut at K
    is not a brick wall (less ringing in the cycle, gentler aliasing). */
void taper (Spectrum& s, int flat)
{
    const int k1 = s.size();
    for (int k = flat + 1; k <= k1; ++k)
        s.amp[(size_t) k] *= 0.5 * (1.0 + std::cos (pi * (k - flat) / (double) (k1 - flat + 1)));
}

//==============================================================================
// Normalisation: the one rule every table follows.

/** Removes the mean, scales the largest absolute value to 31129 and rounds down.
    The peak sample(s) land on +-31129 exactly. The mean is accumulated as the
    sum of x / n in double precision; with that order the "Primary" saw's last
    sample rounds to +31128 while its first is -31129, and the build checks it. */
std::vector<int16_t> normalise (const Cycle& x)
{
    const auto n = x.size();
    double mean = 0.0;
    for (double v : x)
        mean += v / (double) n;

    double peak = 0.0;
    for (double v : x)
        peak = std::max (peak, std::abs (v - mean));

    std::vector<int16_t> out (n);
    for (size_t j = 0; j < n; ++j)
    {
        const double c = x[j] - mean;
        double q;
        if (std::abs (c) == peak)
            q = c > 0.0 ? wavetablePeakValue : -wavetablePeakValue;
        else
            q = std::clamp (std::floor (c * wavetablePeakValue / peak), (double) -wavetablePeakValue,
                            (double) wavetablePeakValue);
        out[j] = (int16_t) q;
    }
    return out;
}

//==============================================================================
// Bank 2 "Primary" and banks 3..5, the shaped families.

constexpr int shortLength = 169;

/** The plain shapes as functions of the phase 0..1 (the raw values before
    normalisation; the saw is a 0..1 ramp, which normalisation centres). */
double primaryShape (int shape, double p)
{
    switch (shape)
    {
        case 0:
            return p < 0.125 ? 1.0 : -1.0; // Pulse125: 22 of 169 samples high
        case 1:
            return p < 0.25 ? 1.0 : -1.0; // Pulse25: 43 high
        case 2:
            return p; // Saw: rising ramp
        case 3:
            return std::sin (twoPi * p); // Sine: starts at 0, rising
        case 4:
            return p < 0.5 ? 1.0 : -1.0; // Square: 85 high
        default:
            return 1.0 - 4.0 * std::abs (p - 0.5); // Triangle: minimum at 0, maximum at mid-cycle
    }
}

/** The piecewise linear phase warp of skew s: mid-cycle moves to 0.5 + 0.45 s / 99. */
double skewPhase (double p, int skew)
{
    const double mid = 0.5 + 0.45 * skew / 99.0;
    return p < mid ? 0.5 * p / mid : 0.5 + 0.5 * (p - mid) / (1.0 - mid);
}

/** One table of the "Saw" (shape 2), "Sin" (3) or "Triangle" (5) family. */
Cycle shapedTable (int shape, int fold, int skew)
{
    Cycle c (shortLength);
    const double gain = 1.0 + fold / 12.0;
    for (int j = 0; j < shortLength; ++j)
    {
        double p = (double) j / shortLength;
        if (skew != 0)
            p = skewPhase (p, skew);
        double v = primaryShape (shape, p);
        if (fold != 0)
        {
            const double bipolar = shape == 2 ? 2.0 * v - 1.0 : v;
            v = reflectFold (gain * bipolar);
        }
        c[(size_t) j] = v;
    }
    return c;
}

//==============================================================================
// Banks 0 and 1: "Bass Complex" and "Complex".

struct ComplexBankSettings
{
    int length;
    int harmonics;           // K: content above is removed
    int flat;                // taper starts here
    double formantScale;     // bass tables sit lower, so formants and resonances sit on higher harmonics
    double fundamentalFloor; // the fundamental is at least this fraction of the strongest partial
};

constexpr ComplexBankSettings complexBanks[2] = { { 674, 120, 64, 2.0, 0.75 }, { 169, 40, 24, 1.0, 0.4 } };
constexpr int sourcePoints = 4096;

/** Resonance of a two-pole low-pass at harmonic kc with quality q, as a gain at harmonic k. */
double resonance (double k, double kc, double q)
{
    const double r = k / kc;
    return 1.0 / std::sqrt ((1.0 - r * r) * (1.0 - r * r) + (r / q) * (r / q));
}

/** Gaussian formant bump centred on harmonic `centre`. */
double formant (double k, double centre, double width)
{
    return std::exp (-((k - centre) / width) * ((k - centre) / width));
}

/** Spectrum of a saw-like source with an amplitude envelope over the harmonics. */
Spectrum shapedSawSpectrum (int numHarmonics, const std::function<double (double)>& envelope, double slope = 1.0)
{
    Spectrum s (numHarmonics);
    for (int k = 1; k <= numHarmonics; ++k)
    {
        s.amp[(size_t) k] = std::pow ((double) k, -slope) * envelope ((double) k);
        s.phase[(size_t) k] = (k % 2 == 0) ? pi : 0.0; // saw phases
    }
    return s;
}

/** The noun's source recipe, before the adjective. */
Spectrum complexSource (int noun, const ComplexBankSettings& bank, Random& rng)
{
    const int kMax = bank.harmonics;
    const double fs = bank.formantScale;
    auto fromFunction = [&] (const std::function<double (double)>& f)
    { return analyse (sampleFunction (sourcePoints, f), kMax); };

    switch (noun)
    {
        case 0: // Bite: hard-synced saw under a soft window, bright and snappy
        {
            const double ratio = rng.range (1.6, 4.0);
            return fromFunction ([=] (double p)
                                 { return saw (ratio * p) * (0.7 + 0.3 * std::cos (twoPi * p)) + 0.35 * saw (p); });
        }
        case 1: // Drift: saw spectrum under a slow ripple with drifting phases, chorus-like
        {
            const double rate = rng.range (0.05, 0.14), offset = rng.unit(), depth = rng.range (0.4, 0.7);
            Spectrum s = shapedSawSpectrum (kMax, [=] (double k)
                                            { return 1.0 + depth * std::sin (twoPi * (k * rate + offset)); });
            const double drift = rng.range (0.2, 0.6);
            for (int k = 1; k <= kMax; ++k)
                s.phase[(size_t) k] += drift * k + rng.range (-0.3, 0.3);
            return s;
        }
        case 2: // Echo: a saw and its delayed copy inside the cycle, a comb of notches
        {
            const double delays[] = { 1.0 / 3.0, 0.25, 0.2, 2.0 / 7.0, 0.375, 1.0 / 6.0 };
            const double d = delays[rng.integer (0, 5)], level = rng.range (0.45, 0.85);
            const double g = rng.unit() < 0.5 ? -level : level;
            return fromFunction ([=] (double p)
                                 { return saw (p) + g * saw (p - d) + 0.5 * g * g * saw (p - 2.0 * d); });
        }
        case 3: // Grind: saw and an octave sine driven hard into tanh
        {
            const double drive = rng.range (3.0, 6.0), ph = rng.unit();
            return fromFunction ([=] (double p)
                                 { return std::tanh (drive * (0.7 * saw (p) + 0.5 * sine (2.0 * p + ph))); });
        }
        case 4: // Howl: saw through two vowel formants ("o" to "a")
        {
            const double f1 = fs * rng.range (3.0, 5.0), f2 = fs * rng.range (8.0, 12.0);
            return shapedSawSpectrum (
                kMax,
                [=] (double k) { return 0.25 + 3.0 * formant (k, f1, 1.2 * fs) + 2.0 * formant (k, f2, 1.8 * fs); },
                0.7);
        }
        case 5: // Pulse: a pulse of fixed width
        {
            const double width = rng.range (0.08, 0.42);
            return fromFunction ([=] (double p) { return pulse (p, width); });
        }
        case 6: // Rasp: hard sync at a high ratio with a wobbling reset, buzzy
        {
            const double ratio = rng.range (4.0, 8.0), wobble = rng.range (0.02, 0.08);
            return fromFunction ([=] (double p)
                                 { return saw (ratio * p + wobble * sine (3.0 * p)) * (1.0 - 0.5 * p); });
        }
        case 7: // Shred: a saw folded several times
        {
            const double gain = rng.range (2.2, 3.6);
            return fromFunction ([=] (double p) { return reflectFold (gain * saw (p)); });
        }
        case 8: // Silk: a dozen smooth low harmonics falling fast
        {
            const double slope = rng.range (1.4, 2.2);
            Spectrum s (kMax);
            for (int k = 1; k <= std::min (kMax, 12); ++k)
                s.set (k, std::pow ((double) k, -slope), rng.range (0.0, 0.5));
            return s;
        }
        case 9: // Snarl: saw plus its octave driven into an asymmetric tanh, with a nasal formant
        {
            const double drive = rng.range (2.0, 4.0), ph = rng.unit();
            Spectrum s = fromFunction (
                [=] (double p)
                { return std::tanh (drive * (saw (p) + 0.4 * saw (2.0 * p + ph)) + 0.6) - std::tanh (0.6); });
            const double f = fs * rng.range (5.0, 8.0);
            for (int k = 1; k <= kMax; ++k)
                s.amp[(size_t) k] *= 1.0 + 1.5 * formant (k, f, 1.5 * fs);
            return s;
        }
        case 10: // Surge: saw through a resonant low-pass
        {
            const double kc = fs * rng.range (3.0, 9.0), q = rng.range (3.0, 7.0);
            return shapedSawSpectrum (kMax, [=] (double k) { return resonance (k, kc, q); });
        }
        case 11: // Thorn: a few narrow spikes of alternating sign, pointed and bright
        {
            const int spikes = rng.integer (2, 4);
            double centres[4], widths[4];
            for (int i = 0; i < spikes; ++i)
            {
                centres[i] = rng.unit();
                widths[i] = rng.range (0.006, 0.02);
            }
            return fromFunction (
                [=] (double p)
                {
                    double v = 0.0;
                    for (int i = 0; i < spikes; ++i)
                    {
                        const double d = frac (p - centres[i] + 0.5) - 0.5;
                        v += (i % 2 == 0 ? 1.0 : -0.8) * std::exp (-(d / widths[i]) * (d / widths[i]));
                    }
                    return v + 0.3 * sine (p);
                });
        }
        case 12: // Tide: a sine whose phase sways, smooth and flowing
        {
            const double index = rng.range (1.0, 2.2), ph = rng.unit();
            return fromFunction ([=] (double p) { return std::sin (twoPi * p + index * sine (p + ph)); });
        }
        case 13: // Tremor: an amplitude-modulated upper partial over the fundamental, beating sidebands
        {
            const double carrier = rng.integer (3, 6), depth = rng.range (0.6, 1.0);
            return fromFunction ([=] (double p)
                                 { return sine (carrier * p) * (1.0 + depth * sine (p)) + 0.6 * sine (p); });
        }
        case 14: // Vapor: a soft exponential spectrum with scattered phases, airy
        {
            const double fall = fs * rng.range (3.0, 6.0);
            Spectrum s (kMax);
            for (int k = 1; k <= kMax; ++k)
            {
                const double level = std::exp (-k / fall) * rng.range (0.6, 1.0);
                s.set (k, level, rng.range (0.0, twoPi));
            }
            return s;
        }
        case 15: // Wire: phase modulation at ratio 1 with a high index, thin and bright
        {
            const double index = rng.range (2.5, 5.0);
            return fromFunction ([=] (double p) { return std::sin (twoPi * p + index * sine (p)); });
        }
        case 16: // Bloom: a sine with a broad bump of partials opening in the middle of the spectrum
        {
            const double centre = fs * rng.range (4.0, 9.0), width = fs * rng.range (1.5, 3.0);
            Spectrum s (kMax);
            for (int k = 1; k <= kMax; ++k)
                s.set (k, 0.8 / (k * k) + 0.6 * formant (k, centre, width), 0.3 * k);
            return s;
        }
        case 17: // Chime: phase modulation at an integer ratio of 3..5, bell-like sidebands
        {
            const double ratio = rng.integer (3, 5), index = rng.range (1.0, 2.5);
            return fromFunction ([=] (double p) { return std::sin (twoPi * p + index * sine (ratio * p)); });
        }
        case 18: // Clang: the third harmonic modulated at a high ratio, clangorous
        {
            const double ratio = rng.integer (7, 11), index = rng.range (2.0, 4.0);
            return fromFunction ([=] (double p)
                                 { return std::sin (twoPi * 3.0 * p + index * sine (ratio * p)) + 0.5 * sine (p); });
        }
        case 19: // Dust: sparse, randomly present partials
        {
            Spectrum s (kMax);
            s.amp[1] = 0.6;
            for (int k = 2; k <= kMax; ++k)
                if (rng.unit() < (k <= 6 ? 0.5 : 0.35))
                {
                    const double level = std::pow ((double) k, -0.5) * rng.range (0.3, 1.0);
                    s.set (k, level, rng.range (0.0, twoPi));
                }
            return s;
        }
        case 20: // Flare: saw through a sharp resonance high up
        {
            const double kc = fs * rng.range (10.0, 18.0), q = rng.range (6.0, 12.0);
            return shapedSawSpectrum (kMax, [=] (double k) { return resonance (k, kc, q); });
        }
        case 21: // Glow: a triangle with a soft octave, round and gently bright
        {
            const double ph = rng.unit(), level = rng.range (0.25, 0.45);
            return fromFunction ([=] (double p)
                                 { return triangle (p) + level * sine (2.0 * p + ph) + 0.15 * sine (3.0 * p); });
        }
        case 22: // Growl: a saw through low vowel formants, then driven
        {
            const double f1 = fs * rng.range (2.0, 3.5), f2 = fs * rng.range (5.0, 7.5), drive = rng.range (1.5, 3.0);
            const Spectrum voiced = shapedSawSpectrum (
                kMax, [=] (double k) { return 0.2 + 3.0 * formant (k, f1, fs) + 1.5 * formant (k, f2, 1.5 * fs); });
            Cycle c = synthesise (voiced, sourcePoints);
            double peak = 0.0;
            for (double v : c)
                peak = std::max (peak, std::abs (v));
            for (double& v : c)
                v = std::tanh (drive * v / peak);
            return analyse (c, kMax);
        }
        case 23: // Haze: a dense spectrum of scattered phases and uneven levels
        {
            Spectrum s (kMax);
            for (int k = 1; k <= kMax; ++k)
            {
                const double level = std::pow ((double) k, -0.8) * rng.range (0.5, 1.0);
                s.set (k, level, rng.range (0.0, twoPi));
            }
            return s;
        }
        case 24: // Iron: a square with a clangy partial pair high above it
        {
            const double width = rng.range (0.4, 0.5), h = rng.integer (7, 13) * fs;
            Spectrum s = fromFunction ([=] (double p) { return pulse (p, width); });
            for (double hk : { h, std::round (h * 1.47) })
                if (hk <= kMax)
                    s.amp[(size_t) hk] += 0.35 * s.maxAmp();
            return s;
        }
        case 25: // Knot: a sine tied up by phase modulation from its second and third harmonics
        {
            const double a = rng.range (0.8, 2.0), b = rng.range (0.5, 1.5), ph = rng.unit();
            return fromFunction ([=] (double p)
                                 { return std::sin (twoPi * p + a * sine (2.0 * p) + b * sine (3.0 * p + ph)); });
        }
        case 26: // Moan: a soft source through "u"/"o" formants
        {
            const double f1 = fs * rng.range (1.8, 3.0), f2 = fs * rng.range (4.5, 7.0);
            return shapedSawSpectrum (
                kMax,
                [=] (double k) { return 0.15 + 2.5 * formant (k, f1, 0.9 * fs) + 1.2 * formant (k, f2, 1.3 * fs); },
                1.5);
        }
        case 27: // Rust: a saw-sine blend quantised to a few levels, stepped and coarse
        {
            const double levels = rng.integer (3, 7), mix = rng.range (0.3, 0.7);
            return fromFunction ([=] (double p)
                                 { return std::round ((mix * saw (p) + (1.0 - mix) * sine (p)) * levels) / levels; });
        }
        case 28: // Spark: a very narrow pulse with the lows thinned, clicky and bright
        {
            const double width = rng.range (0.02, 0.05);
            Spectrum s = fromFunction ([=] (double p) { return pulse (p, width); });
            for (int k = 1; k <= kMax; ++k)
                s.amp[(size_t) k] *= k / (k + 4.0 * fs);
            return s;
        }
        case 29: // Sting: a synced saw decaying across the cycle, a sharp piercing buzz
        {
            const double ratio = rng.range (2.5, 4.5);
            return fromFunction ([=] (double p) { return saw (ratio * p) * (1.0 - p) * (1.0 - p) + 0.3 * saw (p); });
        }
        case 30: // Swell: organ drawbars on harmonics 1, 2, 3, 4, 6 and 8
        {
            Spectrum s (kMax);
            for (int k : { 1, 2, 3, 4, 6, 8 })
            {
                const double level = rng.range (0.2, 1.0);
                s.set (k, level, rng.range (0.0, twoPi));
            }
            s.amp[1] = std::max (s.amp[1], 0.6);
            return s;
        }
        default: // Quake: a saturated sine with a square under it, heavy and round
        {
            const double drive = rng.range (2.0, 4.0), level = rng.range (0.2, 0.5);
            return fromFunction (
                [=] (double p)
                { return std::tanh (drive * sine (p)) + level * pulse (p, 0.5) + 0.4 * sine (2.0 * p); });
        }
    }
}

/** Mode ratios of a struck circular plate (Bessel zeros relative to the first),
    the source of the "metallic" clusters. */
constexpr double plateModes[] = { 1.0, 1.594, 2.136, 2.296, 2.653, 2.918, 3.156, 3.501, 3.600, 4.060 };

/** The adjective's treatment. */
void applyAdjective (Spectrum& s, int adjective, const ComplexBankSettings& bank, Random& rng)
{
    const int kMax = s.size();
    const double top = s.maxAmp();

    switch (adjective)
    {
        case 0: // gritty: a dense bed of upper partials with scattered phases
        {
            const int from = std::max (4, kMax / 5);
            for (int k = from; k <= kMax; ++k)
            {
                s.amp[(size_t) k] += top * 0.3 * std::pow ((double) k / from, -0.6) * rng.range (0.3, 1.0);
                s.phase[(size_t) k] = rng.range (0.0, twoPi);
            }
            break;
        }
        case 1: // hollow: even harmonics down by 26 dB
            for (int k = 2; k <= kMax; k += 2)
                s.amp[(size_t) k] *= 0.05;
            break;
        case 2: // metallic: harmonic series thinned, a plate-mode cluster added
        {
            for (int k = 4; k <= kMax; ++k)
                s.amp[(size_t) k] *= 0.3;
            const double base = bank.formantScale * rng.range (3.0, 6.0);
            double level = top * 1.1;
            for (double mode : plateModes)
            {
                const auto k = (int) std::lround (base * mode * rng.range (0.98, 1.02));
                if (k >= 2 && k <= kMax)
                {
                    s.amp[(size_t) k] += level * rng.range (0.6, 1.0);
                    s.phase[(size_t) k] = rng.range (0.0, twoPi);
                }
                level *= 0.88;
            }
            break;
        }
        default: // warm: highs rolled off at 12 dB per octave above the first few harmonics
        {
            const double corner = bank.formantScale * rng.range (3.5, 6.0);
            for (int k = 1; k <= kMax; ++k)
                s.amp[(size_t) k] /= std::sqrt (1.0 + std::pow (k / corner, 4.0));
            break;
        }
    }
}

Cycle complexTable (int bank, int indexInBank)
{
    const auto& settings = complexBanks[bank];
    const auto na = getWavetableNounAdjective (bank, indexInBank);
    Random rng (0x5EED0000u + (uint32_t) bank * 1000u + (uint32_t) indexInBank);

    Spectrum s = complexSource (na.noun, settings, rng);
    taper (s, settings.flat);
    applyAdjective (s, na.adjective, settings, rng);
    s.amp[1] = std::max (s.amp[1], settings.fundamentalFloor * s.maxAmp());
    taper (s, settings.flat);
    return synthesise (s, settings.length);
}

//==============================================================================
// Bank 6: "Signature".

constexpr int signatureLength = 2048;
constexpr int signatureHarmonics = 128;
constexpr int signatureFlat = 72;

Cycle signatureTable (int index)
{
    const int kMax = signatureHarmonics;
    Random rng (0xC0FFEE00u + (uint32_t) index);
    auto fromFunction = [&] (const std::function<double (double)>& f)
    { return analyse (sampleFunction (8192, f), kMax); };
    Spectrum s (kMax);

    switch (index)
    {
        case 0: // Core Geometry: the four basic shapes, one per quarter of the cycle
            s = fromFunction (
                [] (double p)
                {
                    const double q = frac (4.0 * p);
                    switch ((int) (4.0 * p))
                    {
                        case 0:
                            return std::sin (pi * q);
                        case 1:
                            return triangle (0.5 * q + 0.25) * -1.0;
                        case 2:
                            return q < 0.5 ? 0.8 : -0.8;
                        default:
                            return 2.0 * q - 1.0;
                    }
                });
            break;
        case 1: // Umber Drift: dark, brown-tilted partials with slowly drifting phases
            for (int k = 1; k <= kMax; ++k)
                s.set (k, 1.0 / std::pow ((double) k, 1.8) * (0.7 + 0.3 * std::sin (0.37 * k)),
                       0.45 * k + 0.2 * std::sin (0.9 * k));
            break;
        case 2: // Phase Mosaic: eight tiles, each a burst of a different harmonic with flipped phases
            s = fromFunction (
                [] (double p)
                {
                    static constexpr int tileHarmonic[8] = { 8, 16, 12, 24, 8, 20, 12, 32 };
                    const int tile = (int) (8.0 * p);
                    const double q = frac (8.0 * p);
                    const double window = std::sin (pi * q);
                    return window * window * std::sin (twoPi * tileHarmonic[tile] * p + (tile % 2 ? pi : 0.0))
                           + 0.5 * sine (p);
                });
            break;
        case 3: // Spectral Fade: a full saw series fading smoothly to nothing
            for (int k = 1; k <= kMax; ++k)
            {
                const double x = (double) (k - 1) / kMax;
                s.set (k, std::pow ((double) k, -0.35) * (1.0 - x) * (1.0 - x), schroederPhase (k, kMax));
            }
            break;
        case 4: // Hollow Reed: odd harmonics, a reed formant around the 5th to 9th
            for (int k = 1; k <= kMax; k += 2)
                s.set (k, (1.0 / k) * (0.4 + 2.0 * formant (k, 7.0, 3.0)), 0.0);
            for (int k = 2; k <= kMax; k += 2)
                s.amp[(size_t) k] = 0.02 / k;
            break;
        case 5: // Liquid Current: a sine bent by two slow phase modulators
            s = fromFunction ([] (double p)
                              { return std::sin (twoPi * p + 0.9 * sine (2.0 * p) + 0.35 * sine (3.0 * p + 0.25)); });
            break;
        case 6: // Harmonic Ladder: each octave band one rung lower than the one below
            for (int k = 1; k <= kMax; ++k)
            {
                const int rung = (int) std::floor (std::log2 ((double) k));
                s.set (k, std::pow (0.6, rung), schroederPhase (k, kMax));
            }
            break;
        case 7: // Resonant Pluck: a saw through a resonant low-pass, the peak ringing at the 14th harmonic
            for (int k = 1; k <= kMax; ++k)
                s.set (k, resonance (k, 14.0, 9.0) / k, k % 2 == 0 ? pi : 0.0);
            break;
        case 8: // Fold Horizon: a sine folded ever harder across the cycle
            s = fromFunction ([] (double p) { return reflectFold ((1.0 + 7.0 * p * p) * sine (p)); });
            break;
        case 9: // Velvet Noise: sparse unit impulses of random sign, one per 48-sample grid cell
        {
            Cycle c (8192, 0.0);
            for (int cell = 0; cell < 8192 / 192; ++cell)
            {
                const int position = cell * 192 + rng.integer (0, 191);
                c[(size_t) position] = rng.unit() < 0.5 ? -1.0 : 1.0;
            }
            s = analyse (c, kMax);
            break;
        }
        case 10: // Neon Pulse: a narrow pulse with a bright buzzing resonance
            s = fromFunction ([] (double p) { return pulse (p, 0.1); });
            for (int k = 1; k <= kMax; ++k)
                s.amp[(size_t) k] *= 1.0 + 2.5 * formant (k, 22.0, 6.0);
            break;
        case 11: // Width Shift: a wide pulse and then a narrow one within the cycle
            s = fromFunction ([] (double p) { return p < 0.5 ? pulse (2.0 * p, 0.7) : pulse (2.0 * p, 0.2); });
            break;
        case 12: // Fourfold Saw: four saws at the same pitch, frozen at scattered phases
            s = fromFunction ([] (double p)
                              { return saw (p) + 0.8 * saw (p + 0.21) + 0.7 * saw (p + 0.47) + 0.6 * saw (p + 0.74); });
            break;
        case 13: // Saw Cascade: saws an octave apart, each at half the level of the one below
            s = fromFunction (
                [] (double p)
                {
                    double v = 0.0, g = 1.0;
                    for (int o = 0; o < 5; ++o, g *= 0.5)
                        v += g * saw ((double) (1 << o) * p);
                    return v;
                });
            break;
        case 14: // Razor Stab: a hard-synced saw at a high ratio, cut short across the cycle
            s = fromFunction ([] (double p) { return saw (5.37 * p) * (1.0 - p) + 0.4 * saw (p); });
            break;
        case 15: // Triad Motion: a major triad inside one cycle (harmonics 4:5:6 and their octaves)
            s.amp[1] = 0.6;
            for (int k : { 4, 5, 6, 8, 10, 12, 16, 20, 24 })
                s.set (k, k < 8 ? 1.0 : (k < 16 ? 0.5 : 0.25), 0.7 * k);
            break;
        case 16: // Glass Sine: a sine with faint high, glassy partials
            s.amp[1] = 1.0;
            for (int k : { 5, 9, 13, 19, 27 })
                s.set (k, 0.06, 0.3 * k);
            break;
        case 17: // Folded Sine: a sine folded at a fixed gain of 3.2
            s = fromFunction ([] (double p) { return reflectFold (3.2 * sine (p)); });
            break;
        default: // Polar Noise: noise with point symmetry (the second half mirrors the first with its sign flipped),
                 // odd harmonics only
        {
            Cycle c (8192);
            double lowPassed = 0.0;
            for (int i = 0; i < 4096; ++i)
            {
                lowPassed += 0.35 * (rng.range (-1.0, 1.0) - lowPassed);
                c[(size_t) i] = lowPassed;
            }
            for (int i = 0; i < 4096; ++i)
                c[(size_t) (4096 + i)] = -c[(size_t) i];
            s = analyse (c, kMax);
            break;
        }
    }

    taper (s, signatureFlat);
    return synthesise (s, signatureLength);
}

//==============================================================================

bool check (bool condition, const std::string& what)
{
    if (! condition)
        std::fprintf (stderr, "wavetable generator: %s\n", what.c_str());
    return condition;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }

    std::vector<std::vector<int16_t>> tables (numWavetables);

    for (int bank = 0; bank < numWavetableBanks; ++bank)
    {
        for (int j = 0; j < wavetableBankSizes[bank]; ++j)
        {
            Cycle c;
            switch (bank)
            {
                case 0:
                case 1:
                    c = complexTable (bank, j);
                    break;
                case 2:
                    c = sampleFunction (shortLength, [j] (double p) { return primaryShape (j, p); });
                    break;
                case 3:
                case 4:
                case 5:
                {
                    const auto fs = getWavetableFoldSkew (bank, j);
                    static constexpr int shapes[3] = { 2, 3, 5 }; // saw, sine, triangle
                    c = shapedTable (shapes[bank - 3], fs.fold, fs.skew);
                    break;
                }
                default:
                    c = signatureTable (j);
                    break;
            }
            tables[(size_t) (wavetableBankStarts[bank] + j)] = normalise (c);
        }
    }

    // Invariants; any failure stops the build.
    bool ok = true;
    size_t total = 0;
    for (int e = 0; e < numWavetables; ++e)
    {
        const auto& t = tables[(size_t) e];
        const int bank = getWavetableBank (e);
        ok &= check ((int) t.size() == wavetableBankLengths[bank], "wrong length");
        long sum = 0;
        int peak = 0;
        for (auto v : t)
            sum += v, peak = std::max (peak, std::abs ((int) v));
        ok &= check (std::abs ((double) sum / (double) t.size()) <= 1.0, "mean not zero in " + std::to_string (e));
        ok &= check (peak == wavetablePeakValue, "peak not 31129 in " + std::to_string (e));
        total += t.size();
    }
    ok &= check (total == (size_t) wavetableSampleCount, "pool size");

    const auto& pulse125 = tables[400];
    const auto& saw = tables[402];
    const auto& square = tables[404];
    ok &= check (pulse125[0] == 31129 && pulse125[21] == 31129 && pulse125[22] == -4659 && pulse125[168] == -4659,
                 "Pulse125 levels");
    ok &= check (square[0] == 30762 && square[84] == 30762 && square[85] == -31129, "Square levels");
    ok &= check (saw[0] == -31129 && saw[168] == 31128, "Saw ends");
    ok &= check (tables[406] == saw && tables[606] == tables[403] && tables[806] == tables[405],
                 "first shaped entries differ from Primary");

    // No two tables alike, apart from the three shaped banks' first entries,
    // which are their "Primary" shapes by design.
    std::map<std::vector<int16_t>, int> seen;
    for (int e = 0; e < numWavetables; ++e)
    {
        if (e == 406 || e == 606 || e == 806)
            continue;
        const auto [it, inserted] = seen.emplace (tables[(size_t) e], e);
        ok &= check (inserted,
                     "entries " + std::to_string (it->second) + " and " + std::to_string (e) + " are identical");
    }

    if (! ok)
        return 1;

    // Output
    std::FILE* out = std::fopen (argv[1], "w");
    if (out == nullptr)
    {
        std::fprintf (stderr, "wavetable generator: cannot write %s\n", argv[1]);
        return 1;
    }

    std::fprintf (out, "// Generated by tarnwell_wavetable_generator (tools/wavetables). Do not edit.\n\n"
                       "#include \"engine/tables/WavetableCatalog.h\"\n\nnamespace tarnwell\n{\n");
    std::fprintf (out, "alignas (64) const int16_t wavetableSamples[wavetableSampleCount] = {\n");
    for (int e = 0; e < numWavetables; ++e)
    {
        std::fprintf (out, "    // %d %s\n", e, getWavetableName (e));
        const auto& t = tables[(size_t) e];
        for (size_t j = 0; j < t.size(); ++j)
            std::fprintf (out, "%s%d,%s", j % 16 == 0 ? "    " : "", (int) t[j],
                          (j % 16 == 15 || j + 1 == t.size()) ? "\n" : " ");
    }
    std::fprintf (out, "};\n\n");

    std::fprintf (out, "const WavetableEntry wavetableCatalog[numWavetables] = {\n");
    uint32_t first = 0;
    for (int e = 0; e < numWavetables; ++e)
    {
        const int bank = getWavetableBank (e);
        std::fprintf (out, "    { %uu, %d, %d, getWavetableName (%d) },\n", first, wavetableBankLengths[bank], bank, e);
        first += (uint32_t) wavetableBankLengths[bank];
    }
    std::fprintf (out, "};\n\n} // namespace tarnwell\n");

    const bool written = std::fclose (out) == 0;
    return written ? 0 : 1;
}
