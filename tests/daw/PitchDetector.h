#pragma once

namespace tarnwell::daw
{
/** Fundamental-frequency estimate of a periodic stretch of audio, by the
    normalised square difference function (NSDF) of McLeod and Wyvill, "A smarter
    way to find pitch" (ICMC 2005):

        n(tau) = 2 sum x[j] x[j + tau] / sum (x[j]^2 + x[j + tau]^2),

    which is 1 at a lag where the signal repeats exactly. The period is the first
    key maximum (the highest NSDF value between a rising and a falling zero
    crossing) that reaches 0.9 of the highest key maximum, which keeps a strong
    second harmonic from being taken for the fundamental. The lag is then refined
    at the largest whole multiple of the period inside the analysed lags (peak
    position / multiple), with parabolic interpolation at each peak, so the
    estimate is good to a small fraction of a cent on a steady tone.

    The method knows nothing about the instrument: it is the independent
    yardstick the DAW harness measures rendered notes with. One thread. */
class PitchDetector
{
public:
    struct Estimate
    {
        bool valid = false;     ///< false when no periodicity was found
        double frequencyHz = 0; ///< sample rate / refined period
        double clarity = 0;     ///< NSDF value at the chosen key maximum, 0..1 (1 = exactly periodic)
    };

    /** Analyses `numSamples` samples (at least two periods of `minHz` give a
        useful result; lags up to half the stretch are examined). The search
        covers minHz..maxHz. */
    static Estimate estimate (const float* samples, int numSamples, double sampleRate, double minHz = 30.0,
                              double maxHz = 2000.0);
};

} // namespace tarnwell::daw
