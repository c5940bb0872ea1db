#pragma once

#include <vector>

namespace tarnwell::daw
{
/** Finds note onsets in rendered audio as sharp rises of energy.

    At every sample t it compares the energy of the window just after t with
    that of the window just before it (samples before the start count as
    silence):

        rise(t) = 10 log10 ((E[t, t + W) + floor) / (E[t - W, t) + floor)) dB.

    A rise above the threshold marks an onset; within each stretch above the
    threshold the coarse onset is the sample where the rise peaks, which refine()
    then moves to the start of the attack. Onsets closer together than the minimum spacing keep
    the stronger one. A note that starts while the previous one still rings is
    found as long as its attack lifts the energy by the threshold, which holds
    for a gate that has closed before the step ends. One thread. */
class OnsetDetector
{
public:
    struct Settings
    {
        double windowSeconds = 0.010;     ///< W: long enough to average a few periods of the note
        double thresholdDb = 6.0;         ///< minimum energy rise
        double minSpacingSeconds = 0.030; ///< onsets closer than this are one onset
        double floorRms = 1.0e-4;         ///< -80 dBFS: quieter windows count as silence
    };

    /** Onset positions in samples, ascending. */
    static std::vector<int> detect (const std::vector<float>& mono, double sampleRate, const Settings& settings);

    /** Moves a coarse onset to the start of its attack. The coarse rise peaks
        anywhere in the attack, and more so where the previous note still rings
        out, because a fixed window holding a fraction of a low note's period
        swings with the waveform. Here the power is taken over exactly one period
        of what sounds before (its NSDF period): that trailing power falls
        smoothly while the previous note decays, or stays at 0 after silence,
        and turns upward where the new note begins; the onset is its last
        minimum within 15 ms before to 5 ms after the coarse onset. */
    static int refine (const std::vector<float>& mono, int coarse, double sampleRate, const Settings& settings);
};

} // namespace tarnwell::daw
