#include "engine/oscillators/Oscillator.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tarnwell
{
Oscillator::Oscillator() noexcept { updateUnisonSpread(); }

void Oscillator::prepare (double newSampleRate) noexcept
{
    setSampleRate (newSampleRate);
    reset();
    updateUnisonSpread();
}

void Oscillator::reset() noexcept
{
    // Spread start phases (0.173 is close to no simple fraction, so no two of the
    // 13 voices start together) keep a unison chord from starting as one loud spike.
    for (int i = 0; i < maxUnisonVoices; ++i)
    {
        const double start = i * 0.173;
        voices.phase[(size_t) i] = start - std::floor (start);
    }

    voices.squareSlew.fill (0.0f);
    voices.shapeSlew.fill (0.0f);
    voices.dcInput.fill (0.0f);
    voices.dcOutput.fill (0.0f);
}

void Oscillator::setUnison (int voicesParameter, float detune, float newSpread) noexcept
{
    unisonVoices = std::clamp (voicesParameter + 1, 1, maxUnisonVoices);
    detuneCents = std::clamp (detune, 0.0f, 80.0f);
    spread = std::clamp (newSpread, 0.0f, 1.0f);

    // Called every block, mostly with the same values: the tables (52 calls of
    // pow, exp2, cos and sin) are worked out again only when an input changed.
    if (unisonVoices == tablesVoices && std::bit_cast<std::uint32_t> (detuneCents) == tablesDetuneBits
        && std::bit_cast<std::uint32_t> (spread) == tablesSpreadBits)
        return;

    updateUnisonSpread();
}

void Oscillator::updateUnisonSpread() noexcept
{
    const int n = unisonVoices;
    loneVoice = analog && n == 1;
    loneCurrent = false;
    tablesVoices = unisonVoices;
    tablesDetuneBits = std::bit_cast<std::uint32_t> (detuneCents);
    tablesSpreadBits = std::bit_cast<std::uint32_t> (spread);
    ++tablesVersion;

    for (int i = 0; i < maxUnisonVoices; ++i)
    {
        // Position c from -1 (first voice) to +1 (last); the exponent 0.78 pushes
        // the inner voices outwards. Voices beyond the count run past +1 and are
        // never rendered.
        float c = 0.0f;
        if (n >= 2)
        {
            const float b = 2.0f * (float) i / (float) (n - 1) - 1.0f;
            if (b != 0.0f)
                c = std::copysign (std::pow (std::abs (b), 0.78f), b);
        }

        voices.ratio[(size_t) i] = std::exp2 (c * detuneCents / 1200.0f);

        if (n == 1)
        {
            // a single voice is not panned, and keeps its full level on both sides
            voices.panLeft[(size_t) i] = 1.0f;
            voices.panRight[(size_t) i] = 1.0f;
        }
        else
        {
            // equal-power pan: a = -1 hard left, +1 hard right; 1.08 lets the outer
            // voices reach the sides before spread 1
            const float a = std::clamp (c * spread * 1.08f, -1.0f, 1.0f);
            const float angle = (a + 1.0f) * 0.5f * 1.5707964f;
            voices.panLeft[(size_t) i] = std::cos (angle);
            voices.panRight[(size_t) i] = std::sin (angle);
        }
    }
}

void Oscillator::lookUpTables() noexcept
{
    const int e = std::clamp (wavetableIndex, 0, numWavetables - 1);
    const int e1 = nextWavetableInBank (e);
    const int e2 = nextWavetableInBank (e1);

    tableStart[0] = wavetableSamples + wavetableCatalog[e].firstSample;
    tableStart[1] = wavetableSamples + wavetableCatalog[e1].firstSample;
    tableStart[2] = wavetableSamples + wavetableCatalog[e2].firstSample;
    tableLength = (int) wavetableCatalog[e].length;
    cachedTableIndex = wavetableIndex;
}

} // namespace tarnwell
