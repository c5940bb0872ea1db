#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tarnwell::test
{
/** One channel of the multimode filter written out plainly from its equations,
    in double with the library's tanh and tan, one formula per line: the
    yardstick the filter's fast paths are held to. Nothing here is shared with
    the filter's own code.

    processSubStep() is one sub-step at the process rate (the filter's
    processSample()); processChannel() is one engine sample as the engine runs
    the filter: the sub-steps on a linearly interpolated input, the resonance
    bleed of the smoothed input, the output gain and the 7 Hz DC blocker. */
class ReferenceFilter
{
public:
    /** How the resonance loop takes its gain. */
    enum class Loop
    {
        held, // held just below the gain at which it stops decaying, as the filter does
        asSet // straight from the resonance and the cutoff, as the ladder once ran
    };

    struct Settings
    {
        double sampleRate = 48000.0;
        int oversampling = 2;
        int model = 0;
        double drive = 0.0, character = 0.5, condition = 0.18, trim = 0.0;
        Loop loop = Loop::held;
    };

    explicit ReferenceFilter (const Settings& s) : settings (s)
    {
        const double bias = 0.012 * s.condition + 0.0035;
        const double stageDrive[] = { 0.16 + 0.72 * s.drive + 0.18 * s.character, 0.05 + 0.18 * s.drive,
                                      0.05 + 0.2 * s.drive, 0.05 + 0.22 * s.drive };
        const double stageBias[] = { bias, 0.55 * bias, 0.42 * bias, 0.32 * bias };
        for (size_t k = 0; k < 4; ++k)
        {
            stageDrives[k] = stageDrive[k];
            stageBiases[k] = stageBias[k];
        }
        dcCoef = std::exp (-2.0 * pi * 7.0 / s.sampleRate);
    }

    /** 0.515 tanh(g (a + b)) + 0.485 tanh(0.96 g (a - 0.68 b)), g = 1 + max(drive, 0),
        minus its value at a = 0. */
    static double stageCurve (double a, double drive, double bias)
    {
        const double g = 1.0 + std::max (drive, 0.0);
        const auto curve = [&] (double v)
        { return 0.515 * std::tanh (g * (v + bias)) + 0.485 * std::tanh (0.96 * g * (v - 0.68 * bias)); };
        return curve (a) - curve (0.0);
    }

    void setParameters (double cutoffHz, double res)
    {
        const auto& s = settings;
        const double f0 = std::exp2 (0.3 * s.trim) * cutoffHz * (1.0 - 0.03 * s.condition);
        cutoff = f0 < 24.0 ? 24.0 : std::min (f0, 0.38 * s.sampleRate);
        resonance = std::clamp (res, 0.0, 0.985);
        processRate = s.oversampling * s.sampleRate;
        const double limit = 0.38 * processRate;

        stageTan = std::tan (pi * std::clamp (cutoff, 5.0, limit) / processRate);
        stageCoef = stageTan / (1.0 + stageTan);
        const double f1 = std::min (0.36 * processRate, (1.55 + 0.24 * s.character + 0.06 * s.condition) * cutoff);
        inputStageTan = std::tan (pi * std::clamp (f1, 5.0, limit) / processRate);
        inputStageCoef = inputStageTan / (1.0 + inputStageTan);

        feedback = (0.62 + 0.38 * std::clamp (std::sqrt (cutoff / 4800.0), 0.0, 1.0)) * resonance;
        // The search for the held gain is slow: only when the arguments move.
        if (s.loop == Loop::asSet)
            loopFeedback = feedback;
        else if (cutoffHz != lastCutoffHz || res != lastResonance)
            loopFeedback = heldFeedback();
        lastCutoffHz = cutoffHz;
        lastResonance = res;
        smoothingCoef = 1.0 - std::exp (-2.0 * pi * ((1.0 - feedback) * 58.0 + 72.0) / s.sampleRate);
        combDelay = std::clamp ((int) std::lround (processRate / std::max (cutoff, 40.0)), 2, 4094);
    }

    double processSubStep (double x)
    {
        const auto& s = settings;
        const double u = (1.0 + 2.1 * s.drive) * x
                         - (0.22 * state[2] + 0.78 * state[3]) * (2.75 + 0.45 * s.character) * loopFeedback;
        const double y1 = stage (0, u, inputStageCoef);
        const double y2 = stage (1, y1, stageCoef);
        const double y3 = stage (2, y2, stageCoef);
        const double y4 = stage (3, y3, stageCoef);

        const double lp = 0.7 * y3 + 0.3 * y4;
        const double bp = std::clamp (1.55 * (y2 - y4), -2.5, 2.5);
        const double hp = x - lp;
        const double c = s.character;
        switch (s.model)
        {
            case 1:
                return y3;
            case 2:
                return y4;
            case 3:
                return hp;
            case 4:
                return 0.72 * bp;
            case 5:
                return 0.78 * x - 0.52 * bp;
            case 6:
                return c < 0.5 ? lp + (bp - lp) * 2.0 * c : bp + (hp - bp) * (2.0 * c - 1.0);
            case 7:
                return (1.35 * feedback + 0.72) * 0.42 * bp + 0.1 * lp;
            case 8:
                return comb (x, lp);
            case 9:
                return 0.36 * (1.25 * (y1 - y3) + 0.7 * (y2 - y4)) + 0.42 * lp;
            default:
                return lp;
        }
    }

    double processChannel (double x)
    {
        const int n = settings.oversampling;
        double y = 0.0;
        for (int m = 1; m <= n; ++m)
            y = processSubStep (lastInput + (x - lastInput) * m / n);
        lastInput = x;

        smoothed += smoothingCoef * (x - smoothed);
        const int model = settings.model;
        if (model == 0 || model == 1 || model == 2 || model == 6)
            y += (settings.drive * 0.03 + 0.018) * smoothed * feedback;

        const double v = (feedback * 0.08 + 1.0 - settings.drive * 0.12) * y;
        const double out = v - dcInput + dcCoef * dcOutput;
        dcInput = v;
        dcOutput = out;
        return out;
    }

    double getCutoff() const { return cutoff; }
    double getFeedback() const { return feedback; }
    double getLoopFeedback() const { return loopFeedback; }
    double getProcessRate() const { return processRate; }
    int getCombDelay() const { return combDelay; }

private:
    static constexpr double pi = 3.141592653589793;

    double stage (size_t k, double in, double coef)
    {
        const double v = (stageCurve (in, stageDrives[k], stageBiases[k]) - state[k]) * coef;
        const double y = state[k] + v;
        state[k] = y + v;
        return y;
    }

    double comb (double x, double lp)
    {
        int r = combWrite - combDelay;
        if (r < 0)
            r += 4096;
        const double u = ring[(size_t) r];
        const double x2 = 0.28 * lp + 0.72 * x;
        ring[(size_t) combWrite] = std::tanh ((0.72 * feedback + 0.2) * u + x2);
        combWrite = (combWrite + 1) % 4096;
        return 0.64 * x2 + 0.62 * u;
    }

    /** The loop's gain held where its small-signal form stops decaying at 5
        nepers per second. The stages are trapezoidal one-poles, t / (t + s) in
        the warped frequency s, times their steepest slope; the loop reads the
        states of the sub-step before, (1 - s) times a stage's output. Shifted by
        sigma (s = p - sigma) the closed loop's quartic is checked by Routh and
        Hurwitz, scanning up from no gain and then bisecting; the loop runs at
        0.99 of the first gain that fails, or as set when that is lower. */
    double heldFeedback() const
    {
        if (feedback <= 0.0)
            return feedback;

        double slope[4];
        for (size_t k = 0; k < 4; ++k)
            slope[k] = (0.515 + 0.485 * 0.96) * (1.0 + std::max (stageDrives[k], 0.0));
        const double third = 0.22 * slope[0] * slope[1] * slope[2], fourth = third / 0.22 * 0.78 * slope[3];

        const double t = stageTan, t1 = inputStageTan;
        const double sigma = std::min (5.0 / (2.0 * processRate), 0.5 * std::min (t, t1));
        const double b = t - sigma, e = t1 - sigma, h = 1.0 + sigma;
        const double g = (third + fourth) * t - third * sigma, scale = t1 * t * t;
        const double d[] = { e * b * b * b, 3.0 * e * b * b + b * b * b, 3.0 * (e * b + b * b), e + 3.0 * b };
        const double n[] = { scale * h * g, scale * (h * third - g), -scale * third };
        const auto stable = [&] (double k)
        {
            const double a0 = d[0] + k * n[0], a1 = d[1] + k * n[1], a2 = d[2] + k * n[2], a3 = d[3];
            return a0 > 0.0 && a1 > 0.0 && a2 > 0.0 && a3 * a2 * a1 > a1 * a1 + a3 * a3 * a0;
        };

        const double shape = 2.75 + 0.45 * settings.character;
        const double wanted = shape * feedback / 0.99;
        double lo = 0.0, hi = 0.0;
        for (int i = 1; i <= 200 && hi == 0.0; ++i)
        {
            const double k = wanted * i / 200.0;
            (stable (k) ? lo : hi) = k;
        }
        if (hi == 0.0)
            return feedback;

        for (int i = 0; i < 100; ++i)
            (stable (0.5 * (lo + hi)) ? lo : hi) = 0.5 * (lo + hi);
        return std::min (feedback, 0.99 * lo / shape);
    }

    Settings settings;
    std::array<double, 4> stageDrives{}, stageBiases{}, state{};
    double cutoff = 800.0, resonance = 0.0, feedback = 0.0, loopFeedback = 0.0, processRate = 0.0;
    double stageTan = 0.0, inputStageTan = 0.0, stageCoef = 0.0, inputStageCoef = 0.0;
    double smoothingCoef = 0.0, dcCoef = 0.0;
    double lastCutoffHz = -1.0, lastResonance = -1.0;
    double lastInput = 0.0, smoothed = 0.0, dcInput = 0.0, dcOutput = 0.0;
    int combDelay = 2, combWrite = 0;
    std::vector<double> ring = std::vector<double> (4096, 0.0);
};
} // namespace tarnwell::test
