#include "engine/SynthEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/ParameterChoices.h"
#include "engine/ParameterIds.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/FastTanhLanes.h"
#include "engine/dsp/PeriodicShapes.h"
#include "engine/dsp/Tempo.h"
#include "engine/effects/SoftLimit.h"
#include "engine/modulation/ModulatedValue.h"
#include "engine/modulation/ModulationDestinations.h"
#include "engine/tables/WavetableCatalog.h"

namespace tarnwell
{
namespace
{
    // Settling the idle chain after prepare.
    constexpr double settleSeconds = 0.5;
    constexpr int maxSettleSamples = 96000;
    constexpr int settleBlockSamples = 512;

    bool sameBits (float a, float b) noexcept { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

} // namespace

//==============================================================================
SynthEngine::SynthEngine (const ParameterSource* parameterSource) :
    parameters (parameterSource), modulation (parameterSource), settingsReader (*parameterSource, modulation),
    restSnapshot (std::make_unique<RestSnapshot>())
{
    jassert (parameters != nullptr);
    resetRuntime();
}

SynthEngine::~SynthEngine()
{
    // Layer 2 first, then layer 1, then the racks (their delay lines).
    dadorar2.clearSample();
    dadorar1.clearSample();
}

//==============================================================================
PatternStore& SynthEngine::getPatternStore (int lane) noexcept
{
    return laneClock.patternStore ((size_t) std::clamp (lane, 0, 3));
}

DisplayFifo& SynthEngine::getOscillatorDisplayFifo (int oscillator) noexcept
{
    return sources.display ((size_t) std::clamp (oscillator, 0, 3));
}

//==============================================================================
void SynthEngine::prepare (double newSampleRate, int)
{
    const double rate = std::max (newSampleRate, 1.0);
    sampleRate = rate;
    settingsReader.prepare (rate);
    noteInput.prepare (rate);

    sources.prepare (rate);
    dadorar1.prepare (rate);
    dadorar2.prepare (rate);

    accent.prepare (rate);
    accentSweep.prepare (rate);
    body.prepare (rate);
    filterMotion.prepare (rate);
    cutoffFollowers.prepare (rate);

    filters.prepare (rate);

    output.prepare (rate);

    modulation.prepare (rate);
    reset();
    settleIdleChain();
}

void SynthEngine::settleIdleChain()
{
    // The pre-drive's asymmetry turns silence into a small DC offset, which the
    // filters' and the output's DC blockers would let through as a low thump
    // (about -44 dBFS) right after every prepare. Running the chain on silence
    // for half a second first lets them settle, so an idle instrument is silent
    // and the first note starts from the same state as in a long-running one.
    settlingIdle = true;
    juce::AudioBuffer<float> scratch (2, settleBlockSamples);
    const juce::MidiBuffer noMidi;
    const int total = (int) std::min (sampleRate * settleSeconds, (double) maxSettleSamples);
    for (int done = 0; done < total; done += settleBlockSamples)
    {
        scratch.clear();
        process (scratch, noMidi, 120.0, false);
    }
    settlingIdle = false;

    // Everything that moves with time starts from rest again.
    resetTimeline();
    forgetRest();
    settingsReader.reset();
}

void SynthEngine::resetTimeline() noexcept
{
    laneClock.rewind();
    filterMotion.reset();
    cutoffFollowers.reset();
    gainRamps.reset(); // the first block after a reset starts at its own values
    sources.resetTimeline();
    modulation.reset();
}

void SynthEngine::resetRuntime() noexcept
{
    laneClock.reset();
    noteInput.reset();
    keyNote = midiNote = 36.0f;
    for (auto& glide : glides)
        glide.reset();
    midiLevel = midiLevelTarget = 0.0f;
    lastAccent = 0.0f;
    accentSweep.reset();
    body.reset();
    filterMotion.reset();
    cutoffFollowers.reset();
    gateHeld = false;
    dadorarGain = 0.0f;
}

void SynthEngine::reset()
{
    resetRuntime();
    forgetRest();
    settingsReader.reset();

    dadorar1.reset();
    dadorar2.reset();

    filters.reset();

    accent.reset();
    output.reset();
    sources.resetEffects();

    // Oscillator phases, display FIFOs and the modulation sources.
    resetTimeline();
}

void SynthEngine::recoverFromNonFiniteState() noexcept
{
    // Only reachable through a fault upstream; clearing the recursive states keeps
    // one bad value from silencing the instrument for good.
    filters.reset();
    output.reset();
    sources.resetEffects();
    body.reset();
    accentSweep.reset();
    cutoffFollowers.reset();
    accent.reset();
}

//==============================================================================
namespace
{
    // midiNoteToHz() inlined into the sources stage, where a gliding pitch asks
    // for it every sample.
    forcedinline float noteToHz (float note) noexcept { return 440.0f * approx::exp2 ((note - 69.0f) / 12.0f); }
} // namespace

float SynthEngine::midiNoteToHz (float note) noexcept { return noteToHz (note); }

float SynthEngine::preDriveShape (float d, float cond, float x) noexcept { return PreDrive::shape (d, cond, x); }

void SynthEngine::preDriveShapeRun (float* x, size_t length, float d, float cond) noexcept
{
    PreDrive::processRun (x, length, d, cond);
}

float SynthEngine::postFilterSaturate (float a, float bias, float x) noexcept
{
    return OutputSaturation::saturate (a, bias, fastTanh (bias), x);
}

bool SynthEngine::fxRouteMatches (int route, int oscillator) noexcept
{
    return SourceMix::fxRouteMatches (route, oscillator);
}

//==============================================================================
void SynthEngine::applyUnitSettings (const BlockSettings& s)
{
    dadorar1.setParameters (s.dadorar[0]);
    dadorar2.setParameters (s.dadorar[1]);

    accent.setDecayTimes (s.accentCircuit.decay, s.accentCircuit.accentDecay);
    accent.setStack (s.accentCircuit.stack);
    applyVoiceSettings (s);

    filters.set (s);

    sources.set (s);
    output.set (s);
}

void SynthEngine::applyVoiceSettings (const BlockSettings& s) noexcept
{
    accentSweep.setResonance (s.resonance);
    accentVca.set (s.accentCircuit.vca, s.accentToDrive, s.acid, s.resonance, s.body);
    cutoffTargets.set (s);
    body.setBody (s.body);
    filterMotion.set (s.fxTempo, s.motionRate, s.motionDepth, s.tension, s.motionShape, s.motionTarget);
}

//==============================================================================
void SynthEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, double hostBpm,
                           bool hostPlaying)
{
    auto& s = settings;
    const int numSamples = buffer.getNumSamples();

    modulation.updateSources (numSamples, hostBpm);

    // Most blocks read the very values the last one did: then the settings, the
    // units' copies and the render constants all stand as they are.
    settingsHeld = settingsReader.inputsUnchanged (hostBpm);
    if (settingsHeld)
    {
        // A sample layer still picks up a newly loaded sample at the block start.
        dadorar1.keepParameters();
        dadorar2.keepParameters();
    }
    else
    {
        refreshBlockSettings (s, hostBpm);
    }

    // Each MIDI event takes effect at its own sample: those at the block's start
    // now, the others where the render reaches them, and any the host placed
    // past the block's end once its last sample is out.
    BlockMidi events{ midi.cbegin(), midi.cend(), std::max (numSamples, 0) };
    if (noteInput.beginBlock() == NoteInput::Action::end)
        handleNoteOff();
    applyMidiUntil (events, 0, s);
    laneClock.restartIfChanged (s);

    if (numSamples > 0)
    {
        gainRamps.start (currentGains (s), numSamples);
        if (! renderQuietBlock (buffer, s, hostPlaying, events))
            render (buffer, s, hostPlaying, events);
    }

    applyMidiUntil (events, std::numeric_limits<int>::max(), s);
}

void SynthEngine::refreshBlockSettings (BlockSettings& s, double hostBpm)
{
    settingsReader.read (s, hostBpm);
    applyUnitSettings (s);
    refreshRenderConstants (s);
}

//==============================================================================
void SynthEngine::applyMidiUntil (BlockMidi& midi, int position, const BlockSettings& s)
{
    for (; midi.next != midi.end && midi.nextPosition() <= position; ++midi.next)
    {
        NoteInput::Start start;
        const auto action = noteInput.read (*midi.next, midi.nextPosition(), s, gateHeld, start);
        if (action == NoteInput::Action::start)
            noteOn (start, s);
        else if (action == NoteInput::Action::end)
            handleNoteOff();
    }
}

void SynthEngine::handleNoteOff()
{
    if (laneClock.anyGateOpen())
    {
        gateHeld = true;
    }
    else
    {
        gateHeld = false;
        modulation.releaseAll();
    }

    dadorar1.noteOff();
    dadorar2.noteOff();
    midiLevelTarget = 0.0f;
}

void SynthEngine::noteOn (const NoteInput::Start& start, const BlockSettings& s)
{
    midiNote = (float) start.note;
    const float g = start.accented ? std::clamp (start.amount, 0.0f, 1.0f) : 0.0f;
    lastAccent = g;

    // MIDI plays the oscillators whose lane is off.
    for (size_t k = 0; k < 4; ++k)
        if (! s.lanes[k].on)
            glides[k].start (midiNote, start.glideCoefficients[k], start.legato && start.glides[k]);

    accent.noteOn (start.accented, g, start.legato);

    dadorar1.noteOn (midiNote, start.legato);
    dadorar2.noteOn (midiNote, start.legato);

    gateHeld = true;
    modulation.noteOn (start.legato);
    midiLevelTarget = lastAccent * 0.18f * accentVca.getAmount() + 0.64f;

    // The sample layers keep the note's level until their own release has ended
    // the sound, rather than falling with the oscillators' 26 ms gate.
    dadorarGain = midiLevelTarget;
}

void SynthEngine::playLaneTick (size_t k, const SequencerLane::Tick& tick, const BlockSettings& s) noexcept
{
    if (tick.stepStarted)
    {
        // The step's note on oscillator k: a slide glides there in the lane's
        // slide time, anything else jumps.
        const float glideFactor = PitchGlide::coefficientFor (s.lanes[k].slideTime, sampleRate);
        glides[k].start ((float) tick.note, tick.glide ? glideFactor : 1.0f, tick.legato && tick.glide);

        lastAccent = tick.accentLevel;
        accent.noteOn (tick.accent, tick.accentLevel, tick.legato);
        modulation.noteOn (tick.legato);
    }

    // A ratchet hit restarts the envelopes at the lane's full accent amount.
    if (tick.ratchetHit)
        accent.noteOn (tick.ratchetAccent, s.accentAmount, false);
}

// Called on every sample of the sources stage.
forcedinline void SynthEngine::releaseIfNoGate() noexcept
{
    if (noteInput.isHeld() || laneClock.anyGateOpen())
    {
        gateHeld = true;
    }
    else
    {
        gateHeld = false;
        midiLevelTarget = 0.0f;
        modulation.releaseAll();
    }
}

//==============================================================================
/** One chunk of the block between the stages: what the sources stage leaves for
    the filters and the output stage. */
struct SynthEngine::Chunk
{
    static constexpr int maxSamples = 64;
    int length = 0;
    // Where each sample stands in the block's gain ramps (0 at the block's start,
    // 1 at its last sample), when a gain-type value glides in this block.
    bool ramped = false;
    std::array<float, maxSamples> ramp;
    std::array<float, maxSamples> filterInL, filterInR, cutoff1, cutoff2, bodyL, bodyR, vca, bodyGain, filterOutL,
        filterOutR;

    // An oscillator's pitch mostly holds still for a block: the frequencies are
    // worked out again only when a pitch changes.
    approx::Float4 lastPitch{}, lastFrequency{};
    bool frequenciesKnown = false;

    // Each sample's frequencies and gates of the four oscillators, and its
    // drive gain, from the controls' pass for the oscillators' pass. An
    // oscillator nobody hears takes its phase steps along its frequencies at
    // the end of the chunk, in one tight run.
    std::array<approx::Float4, maxSamples> frequencies, gates;
    std::array<float, maxSamples> driveGain;

    /** approx::exp2() of a cutoff target's exponent, worked out again only when
        the exponent changes: filter 2's mostly holds still, and filter 1's does
        while its envelope rests. */
    struct HeldPower
    {
        float exponent = 0.0f, power = 1.0f;
        bool known = false;

        float operator() (float x) noexcept
        {
            if (! known || ! sameBits (x, exponent))
            {
                known = true;
                exponent = x;
                power = approx::exp2 (x);
            }
            return power;
        }
    };
    HeldPower cutoff1Power, cutoff2Power;
};

SynthEngine::RenderConstants SynthEngine::renderConstants (const BlockSettings& s) const noexcept
{
    RenderConstants constants;
    for (size_t n = 0; n < 4; ++n)
        constants.sources.slotRuns[n] = s.fx[n].on && s.fxRoute[n] != 0 && s.fx[n].mix > 1e-4f;
    for (size_t m = 0; m < 4; ++m)
        constants.sources.oscHeard[m] = s.level[m] != 0.0f;

    // The post chain does nothing at all while none of its slots runs.
    for (const auto& fx : s.postFx)
        constants.postFxRuns = constants.postFxRuns || (fx.on && fx.mix > FxRack::silentMix);
    return constants;
}

void SynthEngine::render (juce::AudioBuffer<float>& buffer, const BlockSettings& s, bool hostPlaying,
                          BlockMidi& midi) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    float* outLeft = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* outRight = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    auto constants = blockConstants;
    if (gainRamps.moves().any())
        gainRamps.widen (constants.sources.oscHeard, constants.sources.slotRuns, constants.postFxRuns, s);

    // The block runs in three stages over chunks of it: the sources up to the
    // filter inputs, the filters, and the output stage. Nothing before the
    // filters depends on the audio after them and every unit still sees its
    // samples in order, so the output is the same as that of one pass sample by
    // sample. What changes is the pace: the filters' recursion is one long chain
    // of dependent tanh() calls, and with the stages apart the processor
    // overlaps the independent work of neighbouring samples instead of waiting
    // on that chain sample after sample.
    //
    // The events due at a chunk's start take effect before its first sample, and
    // a chunk ends where the next event is due, so each event acts on its own
    // sample. chunkStart is the chunk's first sample within the block.
    Chunk chunk;
    bool nonFinite = false;
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunk.length)
    {
        applyMidiUntil (midi, chunkStart, s);
        chunk.length = std::min ({ Chunk::maxSamples, numSamples - chunkStart, midi.nextPosition() - chunkStart });
        chunk.ramped = gainRamps.place (chunk.ramp.data(), chunk.length);
        renderSources (chunk, s, constants, hostPlaying);
        renderFilters (chunk);
        nonFinite = renderOutput (chunk, s, constants, outLeft, outRight, chunkStart) || nonFinite;
    }

    if (nonFinite)
        recoverFromNonFiniteState();
}

//==============================================================================
// The per-sample helpers of the sources stage are forced inline: called out of
// line they cost several per cent of the render time.
forcedinline void SynthEngine::advanceGlides() noexcept
{
    const float p0 = glides[0].advance(), p1 = glides[1].advance(), p2 = glides[2].advance(), p3 = glides[3].advance();
    keyNote = (p0 + p1 + p2 + p3) * 0.25f;
}

forcedinline void SynthEngine::updateFrequencies (Chunk& chunk, const BlockSettings& s) noexcept
{
    // The four pitches on vector lanes: in a slide all of them move every
    // sample, and one exp2 on four lanes costs about what two scalar ones do.
    using approx::Float4;
    using Bits4 = std::int32_t __attribute__ ((vector_size (16)));
    Float4 tune, offset;
    std::memcpy (&tune, s.tune.data(), sizeof (tune));
    std::memcpy (&offset, s.pitchOffset.data(), sizeof (offset));
    const Float4 glide{ glides[0].getPitch(), glides[1].getPitch(), glides[2].getPitch(), glides[3].getPitch() };
    const Float4 pitch = glide + tune + s.masterTune + offset;

    const Bits4 changed = chunk.frequenciesKnown ? (Bits4) pitch != (Bits4) chunk.lastPitch : Bits4{} - 1;
    if ((changed[0] | changed[1] | changed[2] | changed[3]) == 0)
        return;

    // Mostly the pitches that moved are one: a lane's glide alone, or the four
    // glides of a MIDI note at one tuning. Then one scalar exp2 does.
    const int first = changed[0] != 0 ? 0 : (changed[1] != 0 ? 1 : (changed[2] != 0 ? 2 : 3));
    const Bits4 other = changed & ((Bits4) pitch != (Bits4) (Float4{} + pitch[first]));
    Float4 hz;
    if ((other[0] | other[1] | other[2] | other[3]) == 0)
    {
        const Float4 one = Float4{} + std::clamp (noteToHz (pitch[first]), 5.0f, 22000.0f);
        hz = changed != 0 ? one : chunk.lastFrequency;
    }
    else
    {
        approx::exp2Lanes ((pitch - 69.0f) / 12.0f, hz);
        hz *= 440.0f;
        const Float4 low = Float4{} + 5.0f, high = Float4{} + 22000.0f;
        hz = hz < low ? low : (high < hz ? high : hz); // std::clamp's selections, lane by lane
    }
    chunk.lastPitch = pitch;
    chunk.lastFrequency = hz;
    chunk.frequenciesKnown = true;
}

void SynthEngine::followCutoffs (Chunk& chunk, const BlockSettings& s) noexcept
{
    // The cutoffs' exponents of the chunk become their targets, which the
    // cutoffs follow. Nothing else of the sources stage reads the cutoffs, so
    // this runs after the chunk's bookkeeping, where the exp2 of neighbouring
    // samples overlap.
    auto followers = cutoffFollowers; // a local copy: the chunk's stores cannot alias it
    for (size_t j = 0; j < (size_t) chunk.length; ++j)
    {
        const float target1 = std::clamp (s.cutoff * chunk.cutoff1Power (chunk.cutoff1[j]), 22.0f, 18000.0f);
        chunk.cutoff1[j] = followers.follow1 (target1);

        // Filter 2 follows its own target also while it is off.
        const float target2 = std::clamp (s.filter2Cutoff * chunk.cutoff2Power (chunk.cutoff2[j]), 22.0f, 18000.0f);
        chunk.cutoff2[j] = followers.follow2 (target2);
    }
    cutoffFollowers = followers;
}

void SynthEngine::renderSources (Chunk& chunk, const BlockSettings& s, const RenderConstants& constants,
                                 bool hostPlaying) noexcept
{
    // Two passes over the chunk: the controls (lanes, gates, glides, pitches,
    // the accent circuit and the cutoffs), then the oscillators and their mix.
    // The oscillators see nothing of the controls but their pitches and gates,
    // and each unit still takes its samples in order, so the output is that of
    // one pass; but an oscillator's new frequency no longer waits on the
    // sample's chain of glide, exp2 and division.
    static_assert (Chunk::maxSamples <= SourceMix::maxRunLength, "a chunk fits one run");
    advanceControls (chunk, s, hostPlaying);
    sources.process ({ chunk.frequencies.data(), chunk.gates.data(), chunk.driveGain.data(),
                       chunk.ramped ? chunk.ramp.data() : nullptr, dadorarGain, chunk.filterInL.data(),
                       chunk.filterInR.data(), chunk.length },
                     s, constants.sources, gainRamps);

    followCutoffs (chunk, s);
    renderBody (chunk);
}

forcedinline void SynthEngine::advanceControls (Chunk& chunk, const BlockSettings& s, bool hostPlaying) noexcept
{
    const auto lanes = laneClock.toVisit (s, hostPlaying, ! settlingIdle);
    const float vcaAmount = accentVca.getAmount();
    const auto playTick = [this, &s] (size_t k, const SequencerLane::Tick& tick) { playLaneTick (k, tick, s); };
    for (size_t j = 0; j < (size_t) chunk.length; ++j)
    {
        laneClock.advance (s, lanes, vcaAmount, playTick);

        // Gate bookkeeping and the MIDI level.
        releaseIfNoGate();
        {
            const float c =
                midiLevelTarget > midiLevel ? s.levelUp : (lastAccent > 0.001f ? s.levelAccentDown : s.levelDown);
            midiLevel += (midiLevelTarget - midiLevel) * c;
        }

        advanceGlides();
        updateFrequencies (chunk, s);
        chunk.frequencies[j] = chunk.lastFrequency;
        for (size_t m = 0; m < 4; ++m)
            chunk.gates[j][m] = s.lanes[m].on ? laneClock.lane (m).getLevel() : midiLevel;

        accent.step();
        const float sweep = accentSweep.advance (accent.getAccentFollower());
        const auto [m1, m2] = filterMotion.advance();
        chunk.cutoff1[j] = cutoffTargets.exponent1 (sweep, accent.getMainEnvelope(), keyNote, m1);
        chunk.cutoff2[j] = cutoffTargets.exponent2 (accent.getMainEnvelope(), keyNote, m2);

        // The accent circuit's values as they stand at this sample: the mix's
        // drive, and those of the VCA for the later stages.
        const auto gains =
            accentVca.at (lastAccent, accent.getAccentEnvelope(), sweep, accent.getDriveCharge(), s.accentAmount);
        chunk.driveGain[j] = gains.drive;
        chunk.vca[j] = gains.vca;
        chunk.bodyGain[j] = gains.body;
    }
}

void SynthEngine::renderBody (Chunk& chunk) noexcept
{
    body.process (chunk.filterInL.data(), chunk.filterInR.data(), chunk.bodyL.data(), chunk.bodyR.data(),
                  (size_t) chunk.length);
}

void SynthEngine::renderFilters (Chunk& chunk) noexcept
{
    static_assert (Chunk::maxSamples <= FilterPair::maxRunLength, "a chunk's cutoffs fit one run");
    filters.process ({ chunk.filterInL.data(), chunk.filterInR.data(), chunk.cutoff1.data(), chunk.cutoff2.data(),
                       chunk.filterOutL.data(), chunk.filterOutR.data(), chunk.length });
}

bool SynthEngine::renderOutput (const Chunk& chunk, const BlockSettings& s, const RenderConstants& constants,
                                float* outLeft, float* outRight, int offset) noexcept
{
    static_assert (Chunk::maxSamples <= OutputStage::maxRunLength, "a chunk fits one run");
    const OutputStage::Run run{ chunk.filterOutL.data(),
                                chunk.filterOutR.data(),
                                chunk.bodyL.data(),
                                chunk.bodyR.data(),
                                chunk.bodyGain.data(),
                                chunk.vca.data(),
                                chunk.ramped ? chunk.ramp.data() : nullptr,
                                chunk.length };
    const auto at = [offset] (float* out) { return out != nullptr ? out + offset : nullptr; };
    return output.process (run, s, gainRamps, constants.postFxRuns, at (outLeft), at (outRight));
}

void SynthEngine::refreshRenderConstants (const BlockSettings& s) noexcept { blockConstants = renderConstants (s); }

//==============================================================================
GainRamps::Values SynthEngine::currentGains (const BlockSettings& s) const noexcept
{
    GainRamps::Values g;
    g.level = s.level;
    g.norm = s.norm;
    g.finalGain = output.getGain();
    g.distortionMix = output.getDistortionMix();
    g.distortionLevel = output.getDistortionLevel();
    g.dadorarLevel = { dadorar1.getLevel(), dadorar2.getLevel() };
    for (size_t n = 0; n < 4; ++n)
        g.fxMix[n] = s.fx[n].mix;
    return g;
}

} // namespace tarnwell
