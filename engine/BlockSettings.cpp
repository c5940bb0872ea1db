/*
 * Builds one BlockSettings snapshot from the parameter table and the modulation matrix's
 * destination offsets. inputsUnchanged lets the caller skip a read when the host tempo, every
 * watched parameter and every modulation offset are bitwise the same as at the last check, and
 * prepare has not marked the reader stale. read fills the lanes, voice, sources, both dadorar
 * layers and output, then derives sample-rate factors and clears stale. The voice step must run
 * before the output step, because the output step reuses the macro values the voice step stores.
 * Macros add fixed multiples to several targets before each result is clamped.
 */
#include "engine/BlockSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/ParameterIds.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/Tempo.h"
#include "engine/effects/Distortion.h"
#include "engine/modulation/ModulatedValue.h"
#include "engine/modulation/ModulationDestinations.h"
#include "engine/tables/WavetableCatalog.h"

namespace tarnwell
{
namespace
{
    // Step length in beats of the eight step divisions: 1/4, 1/8, 1/16, 1/16T,
    // 1/32, 1/4T, 1/8T, 1/32T.
    constexpr double sequencerDivisionBeats[] = { 1.0, 0.5, 0.25, 1.0 / 6.0, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 12.0 };
    // Steps per pattern, indexed by the pattern-length choice.
    constexpr int patternLengthSteps[] = { 4, 8, 16, 32, 64 };
    // These asserts tie each table to its choice list, so a choice added without a table entry
    // fails to compile instead of indexing past the end.
    static_assert (std::size (sequencerDivisionBeats) == std::size (choices::stepDivisionNames));
    static_assert (std::size (patternLengthSteps) == std::size (choices::patternLengthNames));

} // namespace

//==============================================================================
BlockSettingsReader::BlockSettingsReader (const ParameterSource& parameterSource,
                                          const ModulationMatrix& modulationMatrix) :
    modulation (modulationMatrix),
    table (parameterSource), changeCount (parameterSource.getChangeCount())
{
    // Parameters that are modulation sources are left out of the change check. The rest are packed
    // into the first numWatched slots.
    for (size_t i = 0; i < table.size(); ++i)
        if (! isModulationSourceParameter (i))
            watchedValues[numWatched++] = table.at (i).value;
}

void BlockSettingsReader::prepare (double newSampleRate) noexcept
{
    // Setting stale forces the next inputsUnchanged to report a change, so stepBase and the
    // one-pole factors are recomputed for the new rate.
    sampleRate = newSampleRate;
    stale = true;
}

float BlockSettingsReader::getModulatedValue (const ParameterTable::Entry& p) const noexcept
{
    // An entry with no destination or no range is returned as read, with no offset applied.
    const float raw = p.value->load (std::memory_order_relaxed);

    if (p.destination < 0 || p.range == nullptr)
        return raw;

    return applyModulationOffset (*p.range, raw, modulation.getDestinationOffset (p.destination));
}

//==============================================================================
bool BlockSettingsReader::inputsUnchanged (double hostBpm) noexcept
{
    // Tempos are compared bit for bit, so an unchanged NaN tempo counts as the same, while -0.0
    // and 0.0 count as different.
    bool same = std::bit_cast<uint64_t> (hostBpm) == std::bit_cast<uint64_t> (lastBpm);
    lastBpm = hostBpm;
    // The checks are chained with &= rather than &&, so each one still refreshes its stored values
    // when an earlier check already found a change.
    same &= parameterValuesUnchanged();
    same &= offsetsUnchanged();
    return same && ! stale;
}

bool BlockSettingsReader::parameterValuesUnchanged() noexcept
{
    // A source that counts its changes tells at once that no value has moved
    // since the last gathering. Otherwise the values are gathered and compared
    // bit for bit in one sweep: a load and a store each, where a compare per
    // value cost twice the work.
    const auto count = changeCount != nullptr ? changeCount->load (std::memory_order_acquire) : 0u;
    // The shortcut applies only after a count has been recorded, so the first call always gathers
    // and compares.
    if (changeCount != nullptr && changeCountRead && count == lastChangeCount)
        return true;

    bool same = true;
    // The array is sized for every parameter, but only the first numWatched slots are filled and
    // compared.
    std::array<float, (size_t) numParameters> now;
    for (size_t i = 0; i < numWatched; ++i)
        now[i] = watchedValues[i]->load (std::memory_order_relaxed);
    if (std::memcmp (now.data(), lastValues.data(), numWatched * sizeof (float)) != 0)
    {
        same = false;
        std::memcpy (lastValues.data(), now.data(), numWatched * sizeof (float));
    }
    // The count is recorded after a full sweep too, so the next call can take the shortcut.
    // Without a counter the count stays 0 and changeCountRead stays false.
    lastChangeCount = count;
    changeCountRead = changeCount != nullptr;
    return same;
}

bool BlockSettingsReader::offsetsUnchanged() noexcept
{
    // With every route off, and off in the block before, every offset is 0 as it was.
    bool same = true;
    const bool offsetsZero = modulation.areAllOffsetsZero();
    // On the first block with all offsets zero, the sweep still runs and stores zeros in
    // lastOffsets. Later all-zero blocks can then skip it and leave those zeros in place.
    if (! (offsetsZero && lastOffsetsZero))
        for (size_t d = 0; d < (size_t) numModulationDestinations; ++d)
        {
            const float v = modulation.getDestinationOffset ((int) d);
            same &= std::bit_cast<uint32_t> (v) == std::bit_cast<uint32_t> (lastOffsets[d]);
            lastOffsets[d] = v;
        }
    lastOffsetsZero = offsetsZero;
    return same;
}

//==============================================================================
void BlockSettingsReader::read (BlockSettings& s, double hostBpm) noexcept
{
    // readOutputSettings reads s.driveMacro and s.space set by readVoiceSettings, and
    // deriveBlockFactors reads s.level set by readSourceSettings, so this order must hold.
    readLaneSettings (s, hostBpm);
    readVoiceSettings (s);
    readSourceSettings (s);
    for (size_t n = 0; n < 2; ++n)
        readDadorarSettings (n, s.dadorar[n]);
    readOutputSettings (s);
    deriveBlockFactors (s, hostBpm);
    stale = false;
}

void BlockSettingsReader::readLaneSettings (BlockSettings& s, double hostBpm) const noexcept
{
    for (size_t k = 0; k < 4; ++k)
    {
        auto& lane = s.lanes[k];
        lane.on = isOn (keysOf (ids::sequencerOn)[k]);
        lane.hostSync = isOn (keysOf (ids::hostSync)[k]);
        // The division is clamped because it indexes sequencerDivisionBeats below.
        lane.division =
            std::clamp (index (keysOf (ids::division)[k]), 0, choices::lastIndex (choices::stepDivisionNames));
        lane.transpose = index (keysOf (ids::transpose)[k]);
        const int pattern = std::clamp ((int) std::lround (value (keysOf (ids::pattern)[k])), 1, 8);
        const int variation = std::clamp ((int) std::lround (value (keysOf (ids::variation)[k])), 1, 8);
        // Pattern and variation (each 1..8) pick one of 64 memories. For example, pattern 3 and
        // variation 2 give (3 - 1) * 8 + 2 - 1 = 17.
        lane.memory = (pattern - 1) * 8 + variation - 1;
        lane.playMode = (PlayMode) std::clamp (index (keysOf (ids::playMode)[k]), 0, (int) PlayMode::count - 1);
        lane.length = patternLengthSteps[std::clamp (index (keysOf (ids::patternLength)[k]), 0,
                                                     choices::lastIndex (choices::patternLengthNames))];
        // Swing is capped to 0..0.6.
        lane.swing = std::clamp (value (keysOf (ids::swing)[k]), 0.0f, 0.6f);
        lane.slideTime = value (keysOf (ids::slideTime)[k]);
        lane.tempo =
            sanitiseTempo (lane.hostSync ? hostBpm : (double) value (keysOf (ids::manualTempo)[k]), 40.0, 300.0);
        // Samples per step: seconds per beat times beats per step times the rate. At 120 BPM, 1/16
        // (0.25 beat) and 48000 Hz this is 0.5 * 0.25 * 48000 = 6000 samples.
        lane.stepBase = 60.0 / lane.tempo * sequencerDivisionBeats[lane.division] * sampleRate;
    }
}

void BlockSettingsReader::readVoiceSettings (BlockSettings& s) const noexcept
{
    // Master tune is scaled by 0.01, the same factor oscFine gets in pitchOffset.
    s.masterTune = value (ids::masterTune) * 0.01f;
    s.condition = std::clamp (value (ids::condition), 0.0f, 1.0f);
    s.filterUnits.trim = std::clamp (value (ids::vcfTrim), -1.0f, 1.0f);
    s.cutoff = value (ids::cutoff);
    s.acid = value (ids::macroAcid);
    s.driveMacro = value (ids::macroDrive);
    s.tension = value (ids::macroTension);
    s.space = value (ids::macroSpace);
    const float acid = s.acid, drive = s.driveMacro, tension = s.tension;

    // Filter and accent, with the macros' fixed multiples.
    s.resonance = std::clamp (value (ids::resonance) + 0.28f * acid + 0.16f * tension, 0.0f, 0.985f);
    s.envMod = std::clamp (value (ids::envMod) + 0.34f * acid + 0.08f * tension, 0.0f, 1.0f);
    s.accentAmount = std::clamp (value (ids::accent) + 0.3f * acid, 0.0f, 1.0f);
    s.filterDrive = std::clamp (value (ids::filterDrive) + 0.34f * drive + 0.16f * acid, 0.0f, 1.0f);
    s.keyTrack = value (ids::filterKeyTrack);
    s.character = std::clamp (value (ids::filterCharacter) + 0.16f * acid, 0.0f, 1.0f);
    s.preDrive = std::clamp (value (ids::preDrive) + 0.52f * drive + 0.18f * acid, 0.0f, 1.0f);
    s.body = std::clamp (value (ids::bodyComp) + 0.26f * drive, 0.0f, 1.0f);
    s.filter2On = isOn (ids::filter2On);
    s.filterUnits.model2 = std::clamp (index (ids::filter2Mode), 0, choices::lastIndex (choices::filterModelNames));
    s.filter2Cutoff = value (ids::filter2Cutoff);
    s.filter2Resonance = std::clamp (value (ids::filter2Resonance) + 0.2f * tension, 0.0f, 1.0f);
    s.filter2Drive = std::clamp (value (ids::filter2Drive) + 0.18f * drive, 0.0f, 1.0f);
    s.filter2Mix = value (ids::filter2Mix);
    s.routing = (FilterRouting) index (ids::filterRouting);
    s.motionRate = index (ids::filterLfoRate);
    s.motionDepth = std::clamp (value (ids::filterLfoDepth) + 0.62f * tension, 0.0f, 1.0f);
    s.motionShape = (MotionShape) index (ids::filterLfoShape);
    s.motionTarget = (MotionTarget) index (ids::filterLfoTarget);
    s.filter2EnvAmount = std::clamp (value (ids::filter2EnvMod), -1.0f, 1.0f);
    s.filter2KeyTrack = std::clamp (value (ids::filter2KeyTrack), 0.0f, 1.0f);
    s.accentToCutoff = std::clamp (value (ids::accentCutoff), 0.0f, 1.0f);
    s.accentToDrive = std::clamp (value (ids::accentDrive), 0.0f, 1.0f);
    s.accentCircuit.vca = std::clamp (value (ids::accentVca), 0.0f, 1.0f);
    s.postFilterSat = std::clamp (value (ids::postFilterSat) + 0.36f * drive + 0.1f * acid, 0.0f, 1.0f);
    s.asymmetry = value (ids::outputAsymmetry);
    const auto quality = (Quality) index (ids::quality);
    // Eco gives 1, normal gives 2, and any other quality gives 4.
    s.filterUnits.oversampling = quality == Quality::eco ? 1 : (quality == Quality::normal ? 2 : 4);
    s.filterUnits.model1 = std::clamp (index (ids::filterMode), 0, choices::lastIndex (choices::filterModelNames));

    s.accentCircuit.decay = std::clamp (value (ids::decay), 0.04f, 1.5f);
    s.accentCircuit.accentDecay = std::clamp (value (ids::accentDecay), 0.08f, 0.4f);
    s.accentCircuit.stack = std::clamp (value (ids::accentStack), 0.0f, 1.0f);
}

void BlockSettingsReader::readSourceSettings (BlockSettings& s) const noexcept
{
    for (size_t k = 0; k < 4; ++k)
    {
        s.tune[k] = isOn (keysOf (ids::tuneOn)[k]) ? value (keysOf (ids::tune)[k]) : 0.0f;
        s.glide[k] = isOn (keysOf (ids::glideOn)[k]) ? value (keysOf (ids::glide)[k]) : 0.0f;

        auto& source = s.sources[k];
        // With unison off there are 0 extra voices, whatever the voice count.
        source.extraVoices = isOn (keysOf (ids::unisonOn)[k]) ? index (keysOf (ids::unisonVoices)[k]) : 0;
        source.detune = value (keysOf (ids::unisonDetune)[k]);
        source.spread = value (keysOf (ids::unisonSpread)[k]);
        source.waveform =
            std::clamp (index (keysOf (ids::oscSource)[k]), 0, choices::lastIndex (choices::oscSourceNames));
        source.wavetable = std::clamp (index (keysOf (ids::oscWavetable)[k]), 0, numWavetables - 1);
        source.morph = std::clamp (value (keysOf (ids::oscMorph)[k]), 0.0f, 1.0f);

        s.oscOn[k] = isOn (keysOf (ids::oscOn)[k]);
        // A switched-off oscillator has level 0, which also removes it from the sum behind norm.
        s.level[k] = s.oscOn[k] ? value (keysOf (ids::oscLevel)[k]) : 0.0f;
        // Semitones plus fine times 0.01. For example, 7 semitones and 50 fine give 7.5.
        s.pitchOffset[k] = value (keysOf (ids::oscSemitone)[k]) + value (keysOf (ids::oscFine)[k]) * 0.01f;
    }
}

void BlockSettingsReader::readDadorarSettings (size_t n, DadorarSettings& d) const noexcept
{
    d.on = isOn (keysOf (ids::dadorarOn)[n]);
    d.loop = isOn (keysOf (ids::dadorarLoop)[n]);
    d.reverse = isOn (keysOf (ids::dadorarReverse)[n]);
    d.granular = isOn (keysOf (ids::dadorarGranular)[n]);
    d.freeze = isOn (keysOf (ids::dadorarFreeze)[n]);
    d.reverseGrains = isOn (keysOf (ids::dadorarReverseGrains)[n]);
    d.keyTrack = isOn (keysOf (ids::dadorarKeyTrack)[n]);
    // Start is capped at 0.999 so an end of at least start + 0.001 can still fit in 1. Start 0.5
    // with end 0.4 gives end 0.501, and any larger end is capped at 1.
    d.start = std::clamp (value (keysOf (ids::dadorarStart)[n]), 0.0f, 0.999f);
    const float end = value (keysOf (ids::dadorarEnd)[n]);
    d.end = end < d.start + 0.001f ? d.start + 0.001f : std::min (end, 1.0f);
    // The loop points follow the same rule, so loopEnd always ends up above loopStart.
    d.loopStart = std::clamp (value (keysOf (ids::dadorarLoopStart)[n]), 0.0f, 0.999f);
    const float loopEnd = value (keysOf (ids::dadorarLoopEnd)[n]);
    d.loopEnd = loopEnd < d.loopStart + 0.001f ? d.loopStart + 0.001f : std::min (loopEnd, 1.0f);
    d.position = std::clamp (value (keysOf (ids::dadorarPosition)[n]), 0.0f, 1.0f);
    d.stretch = std::clamp (value (keysOf (ids::dadorarStretch)[n]), 0.05f, 2.0f);
    d.coarse = std::clamp (value (keysOf (ids::dadorarCoarse)[n]), -24.0f, 24.0f);
    d.fine = std::clamp (value (keysOf (ids::dadorarFine)[n]), -100.0f, 100.0f);
    d.root = std::clamp (value (keysOf (ids::dadorarRoot)[n]), 0.0f, 127.0f);
    d.level = std::clamp (value (keysOf (ids::dadorarLevel)[n]), 0.0f, 1.25f);
    d.pan = std::clamp (value (keysOf (ids::dadorarPan)[n]), -1.0f, 1.0f);
    d.width = std::clamp (value (keysOf (ids::dadorarWidth)[n]), 0.0f, 2.0f);
    d.attack = std::clamp (value (keysOf (ids::dadorarAttack)[n]), 0.001f, 5.0f);
    d.release = std::clamp (value (keysOf (ids::dadorarRelease)[n]), 0.003f, 12.0f);
    d.grainSize = std::clamp (value (keysOf (ids::dadorarGrainSize)[n]), 10.0f, 1000.0f);
    d.grainDensity = std::clamp (value (keysOf (ids::dadorarGrainDensity)[n]), 0.5f, 60.0f);
    d.grainSpray = std::clamp (value (keysOf (ids::dadorarGrainSpray)[n]), 0.0f, 1.0f);
    d.grainPitch = std::clamp (value (keysOf (ids::dadorarGrainPitch)[n]), 0.0f, 24.0f);
    d.grainStereo = std::clamp (value (keysOf (ids::dadorarGrainStereo)[n]), 0.0f, 1.0f);
}

void BlockSettingsReader::readOutputSettings (BlockSettings& s) const noexcept
{
    // These are the macro values stored by readVoiceSettings, not fresh parameter reads.
    const float drive = s.driveMacro, space = s.space;

    auto& d = s.distortion;
    d.type = index (ids::driveMode);
    d.drive = std::clamp (value (ids::drive) + 0.42f * drive, 0.0f, 1.0f);
    d.mix = std::clamp (value (ids::driveMix) + 0.18f * drive, 0.0f, 1.0f);
    d.on = isOn (ids::driveOn);
    d.levelDecibels = value (ids::driveLevel);
    d.tone = std::clamp (value (ids::driveTone), 0.0f, 1.0f);

    s.outputGain = Distortion::levelFromDecibels (value (ids::output));
    s.limiterOn = isOn (ids::limiter);

    // Effect slots; routed slots run on the oscillator racks, so the post chain
    // sees them switched off.
    for (size_t n = 0; n < 4; ++n)
    {
        auto& fx = s.fx[n];
        fx.on = isOn (keysOf (ids::fxOn)[n]);
        fx.program = index (keysOf (ids::fxType)[n]);
        fx.paramA = value (keysOf (ids::fxA)[n]);
        fx.paramB = value (keysOf (ids::fxB)[n]);
        fx.paramC = value (keysOf (ids::fxC)[n]);
        fx.paramD = value (keysOf (ids::fxD)[n]);
        // Space scales the mix by up to 1.8. For example, mix 0.5 with space 0.5 gives 0.5 * 1.4 =
        // 0.7.
        fx.mix = std::clamp (value (keysOf (ids::fxMix)[n]) * (1.0f + 0.8f * space), 0.0f, 1.0f);
        s.fxRoute[n] = std::clamp (index (keysOf (ids::fxRoute)[n]), 0, choices::lastIndex (choices::fxRouteNames));
        // s.fx keeps the slot's own on switch. Only the postFx copy is switched off for routed
        // slots.
        s.postFx[n] = fx;
        if (s.fxRoute[n] != 0)
            s.postFx[n].on = false;
    }
}

void BlockSettingsReader::deriveBlockFactors (BlockSettings& s, double hostBpm) const noexcept
{
    s.fxTempo = fxTempoFromHost (hostBpm);
    // These factors depend on sampleRate alone, which is why prepare marks the reader stale.
    s.levelUp = onePoleFactor (sampleRate, 0.0018);
    s.levelDown = onePoleFactor (sampleRate, 0.026);
    s.levelAccentDown = onePoleFactor (sampleRate, 0.041);

    float sumSquares = 0.0f;
    for (float l : s.level)
        sumSquares += l * l;
    // The norm is 0.8 divided by the square root of the summed squared levels, floored at 1 so a
    // quiet mix is never boosted. Four levels of 1 give 0.8 / 2 = 0.4, and a single level of 0.5
    // gives 0.8.
    s.norm = 0.8f / std::max (std::sqrt (sumSquares), 1.0f);
}

} // namespace tarnwell
