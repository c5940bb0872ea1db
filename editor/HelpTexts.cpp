// The help texts as data, then the window's use of them: each control looks its
// text up in the table by page and caption (and parameter ID where one page
// repeats a caption).

#include "editor/HelpTexts.h"

#include "editor/EditorControlCatalog.h"
#include "editor/TarnwellAudioProcessorEditor.h"
#include "engine/ParameterIds.h"

namespace tarnwell::help
{
namespace
{
    using namespace catalog; // the EditorPage values

    // A help-table row whose caption is unique on its page. buildTable gives it an empty parameter
    // ID, so find matches it for whatever ID the control passes.
    struct Fixed
    {
        // The lookup name: either the visible caption (for example "CUTOFF") or a descriptive name
        // for a control without one (for example "preset box"). find compares it exactly, case
        // included.
        const char* control;
        // Tooltip text, copied into the table entry as is.
        const char* text;
    };

    // clang-format off
    constexpr Fixed topBarTexts[] = {
        { "title label", "KELSTRON is a performance synthesizer designed by ORX-58." },
        { "preset box", "Load a factory sound. User presets keep the complete synth, modulation and sequencer state." },
        { "SAVE", "Save the complete current KELSTRON state as a user preset." },
        { "LOAD", "Load a complete KELSTRON user preset without resetting the editor state." },
        { "clock label", "Shows the active clock source and tempo reported by the host or the internal clock." },
    };

    /** Index = page; nullptr: the page button has no text. */
    constexpr const char* pageButtonTexts[numPages] = {
        "Performance: main sound controls and performance macros.",
        "Oscillators 1-2: independent ON/OFF, sources, wavetables, morphing, tuning, unison and MIDI glide per oscillator.",
        "Oscillators 3-4: independent ON/OFF, sources, wavetables, morphing, tuning, unison and MIDI glide per oscillator.",
        nullptr,
        nullptr,
        "Filters: dual-filter models, routing, resonance, drive and body.",
        "Filter Mod: tempo movement, accent routing and post-filter saturation.",
        "Envelopes: five routable envelopes, including drawable custom curves.",
        "LFOs: five routable modulation sources with host sync, free rate and drawable shapes.",
        "Sequencer: patterns, step timing, Dozo Devu generation, accent, slide, tie and ratchet.",
        "Multi FX: four serial effect slots. A/B/C/D change function with the selected algorithm.",
        "Dist / Master: distortion character, tone, mix, level, limiter and output.",
    };

    // Several of these captions ("CUTOFF", "RESONANCE", "DECAY", "ACCENT", "DRIVE") also appear in
    // filterTexts or distMasterTexts. The page number stored with each entry keeps them apart.
    constexpr Fixed performanceTexts[] = {
        { "MASTER TUNE", "Global master tuning in cents." },
        { "CUTOFF", "Main filter cutoff frequency." },
        { "RESONANCE", "Main filter resonance. Higher values increase the resonant peak and acid character." },
        { "ENV MOD", "Amount of the main filter envelope applied to cutoff." },
        { "DECAY", "Decay time of the main acid filter envelope." },
        { "ACCENT", "Global accent intensity. Accent can affect cutoff, drive and VCA depending on routing." },
        { "CONDITION", "Adds controlled analogue-style variation to the core response." },
        { "VCF TRIM", "Fine calibration trim for the main filter response." },
        { "ACC DECAY", "Controls how long the accent contribution remains active." },
        { "ACC STACK", "Controls how strongly repeated accents accumulate energy." },
        { "SLIDE TIME", "Pitch glide time used for slide and legato transitions." },
        { "OUT ASYM", "Adds controlled output asymmetry for extra harmonic character." },
        { "ACID", "Performance macro that increases squelch, envelope interaction, accent and drive." },
        { "DRIVE", "Performance macro for additional pre-drive, filter drive, body and saturation." },
        { "TENSION", "Performance macro that increases cutoff motion and harmonic tension." },
        { "SPACE", "Performance macro for stereo spread and the wet contribution of active effects." },
    };

    /** Oscillator 1's tuning knobs, by caption and parameter ID: the other three
        oscillators show the same captions on the same pages and keep their
        default texts. Each oscillator has its own TUNE and GLIDE, so those two
        texts name oscillator 1 rather than calling the knob shared. */
    struct Tuning
    {
        // Caption of oscillator 1's knob on osc12Page.
        const char* control;
        // The ID narrows the match. find returns this text only to the control that passes exactly
        // this ID. A same-captioned knob of another oscillator gets an empty result, and applyHelp
        // then leaves its tooltip alone.
        const char* parameterId;
        // Tooltip text for oscillator 1's knob only.
        const char* text;
    };
    // All five rows go into osc12Page with their IDs, after the tuning-toggle rows. None of them
    // share a caption with an earlier osc12Page row, so the first-match rule in find does not hide
    // any of them.
    constexpr Tuning oscillator1TuningTexts[] = {
        { "TUNE", ids::tune[0], "OSC 1 pitch offset in semitones, applied while its TUNE ON is enabled. OSC 2-4 have their own TUNE knobs." },
        { "UNISON 0-12", ids::unisonVoices[0], "Adds 0 to 12 extra voices per oscillator. Zero keeps one base voice." },
        { "DETUNE", ids::unisonDetune[0], "Detunes the added unison voices around a centred base voice." },
        { "SPREAD", ids::unisonSpread[0], "Spreads the unison stack across the stereo field." },
        { "GLIDE", ids::glide[0], "OSC 1 MIDI glide response for connected notes. OSC 2-4 have their own GLIDE knobs." },
    };

    // A single list serves both DADORAR pages. buildTable adds it once for dadorar1Page and once
    // for dadorar2Page, so the two layers show identical texts.
    constexpr Fixed dadorarTexts[] = {
        { "LOAD WAV", "Load a WAV or AIFF file into this DADORAR engine." },
        { "DADORAR ON", "Enable this DADORAR sample layer." },
        { "LOOP", "Loop between the selected loop start and loop end points." },
        { "REVERSE", "Play the sample backwards." },
        { "GRANULAR", "Enable the granular cloud engine. Pitch and scan position become independent." },
        { "FREEZE", "Freeze the granular scan position while grains continue to evolve." },
        { "REV GRAINS", "Reverse the playback direction of newly created grains." },
        { "KEY TRACK", "Track MIDI pitch relative to the sample root note." },
        { "POSITION", "Move the source position used by the granular engine. ENV and LFO routes can animate it." },
        { "STRETCH", "Change playback/scan speed. In granular mode this changes motion without forcing the same pitch change." },
        { "GRAIN SIZE", "Length of individual grains." },
        { "DENSITY", "Number of grains generated per second." },
        { "SPRAY", "Randomise grain start positions around the current source position." },
        { "PITCH SPREAD", "Random pitch spread applied independently to each grain." },
        { "STEREO SPREAD", "Spread grains across the stereo field." },
    };

    // Filters-page texts. Captions shared with the performance page ("CUTOFF", "ACCENT") get
    // different wording here, because find keys on the page as well as the caption.
    constexpr Fixed filterTexts[] = {
        { "FILTER MODEL", "Select the Filter 1 model." },
        { "CUTOFF", "Filter 1 cutoff frequency." },
        { "RESONANCE", "Filter 1 resonance amount." },
        { "ENV MOD", "Filter 1 envelope modulation depth." },
        { "DECAY", "Main filter-envelope decay time." },
        { "ACCENT", "Accent intensity used by accented MIDI notes and sequencer steps." },
        { "FILTER DRIVE", "Drive inside Filter 1." },
        { "PRE DRIVE", "Drive applied before the filter section." },
        { "LOW BODY", "Restores low-frequency body as resonance and drive increase." },
        { "KEY TRACK", "Makes Filter 1 cutoff follow played pitch." },
        { "CHARACTER", "Changes the nonlinear character of Filter 1." },
        { "FILTER 2 ON", "Enable or bypass Filter 2." },
        { "FILTER 2 MODEL", "Select the Filter 2 model." },
        { "ROUTING", "Route Filter 1 and Filter 2 in series or in parallel." },
        { "F2 CUTOFF", "Filter 2 cutoff frequency." },
        { "F2 RES", "Filter 2 resonance amount." },
        { "F2 DRIVE", "Drive inside Filter 2." },
        { "F2 MIX", "Mix amount of Filter 2 in the dual-filter path." },
    };

    // Filter Mod page texts. Each caption appears on this page only once, so no parameter ID is
    // needed.
    constexpr Fixed filterModTexts[] = {
        { "MOTION RATE", "Tempo division used by the dedicated filter-motion generator." },
        { "MOTION SHAPE", "Waveform used by the dedicated filter-motion generator." },
        { "MOTION TARGET", "Choose whether filter motion affects Filter 1, Filter 2, both, or opposite directions." },
        { "MOTION DEPTH", "Depth of the dedicated filter-motion modulation." },
        { "F2 ENV MOD", "Filter-envelope amount sent to Filter 2 cutoff." },
        { "F2 KEY TRACK", "Makes Filter 2 cutoff follow played pitch." },
        { "ACC > CUTOFF", "Amount of accent routed to filter cutoff." },
        { "ACC > DRIVE", "Amount of accent routed to filter drive." },
        { "ACC > VCA", "Amount of accent routed to output amplitude." },
        { "POST SAT", "Saturation applied after the filter section." },
    };

    // A single set serves all five envelopes: registerFamilyHelpTexts looks up these same captions
    // for each envelope. "route box" and "route amount" are reused for every one of an envelope's
    // four route slots.
    constexpr Fixed envelopeTexts[] = {
        { "envelope curve editor", "Drag the envelope handles in ADSR mode, or enable DRAW MODE and paint a custom envelope directly in this view." },
        { "ATTACK", "Attack time for this envelope." },
        { "DECAY", "Decay time for this envelope." },
        { "SUSTAIN", "Sustain level for this envelope." },
        { "RELEASE", "Release time for this envelope." },
        { "CURVE", "Changes the curvature of the envelope segments." },
        { "RETRIGGER", "Retrigger this envelope on a new note instead of continuing its current phase." },
        { "DRAW MODE", "Use the hand-drawn envelope curve instead of the standard ADSR shape." },
        { "LOOP DRAW", "Loop the hand-drawn envelope while the note remains active." },
        { "DRAW TIME", "Total time represented by the drawable envelope window." },
        { "CLEAR", "Clear the current custom envelope curve." },
        { "TEMPLATE", "Load a useful starting curve into the custom envelope editor." },
        { "route box", "Choose the synth parameter controlled by this envelope route." },
        { "route amount", "Bipolar modulation depth for this envelope route. Negative values invert the movement." },
    };

    // LFO page texts, shared by all five LFOs in the same way as the envelope texts. Each LFO's
    // own select button text is built separately by lfoSelectButton.
    constexpr Fixed lfoTexts[] = {
        { "LFO wave editor", "Live LFO editor. Select DRAW to paint a custom bipolar shape. RATE Hz or host division updates the displayed cycle density in real time." },
        { "RATE Hz", "Free-running LFO rate in Hz. The waveform view rescales immediately as the rate changes." },
        { "PHASE", "Starting phase offset of this LFO." },
        { "FADE", "Fade-in time before the LFO reaches full modulation depth." },
        { "HOST SYNC", "Synchronise this LFO to the DAW host clock instead of using free Hz rate." },
        { "RETRIGGER", "Restart this LFO from its phase position when a new note is triggered." },
        { "SYNC DIVISION", "Musical division used while HOST SYNC is enabled." },
        { "SHAPE", "Choose a template waveform or DRAW to use the hand-painted modulation matrix." },
        { "CLEAR", "Clear the custom LFO shape." },
        { "SINE TEMPLATE", "Load a sine shape into the drawable LFO matrix as a starting point." },
        { "INVERT", "Invert the custom LFO shape around the zero line." },
        { "route box", "Choose the synth parameter moved by this LFO route." },
        { "route amount", "Bipolar modulation depth. The LFO adds movement around the destination parameter's current value." },
    };

    // Sequencer page texts. These entries live on sequencerPage, so they do not clash with the LFO
    // page's "HOST SYNC".
    constexpr Fixed sequencerTexts[] = {
        { "SEQ ON", "Enable the internal sequencer. Turn it off to play KELSTRON directly from DAW/MIDI notes." },
        { "HOST SYNC", "When enabled, sequencer timing follows the host BPM. When disabled, TEMPO uses the internal clock." },
        { "TEMPO", "Internal sequencer tempo used when HOST SYNC is disabled." },
        { "STEP DIVISION", "Sequencer step division. Includes straight and triplet timing such as 1/4T, 1/8T, 1/16T and 1/32T." },
        { "PATTERN 1-8", "Select one of eight sequencer patterns." },
        { "VARIATION 1-8", "Select one of eight variations for the current pattern." },
        { "PATTERN LENGTH", "Set the active pattern length from 4 to 64 steps." },
        { "PLAY MODE", "Choose sequencer playback direction and order." },
        { "SWING", "Delays alternating steps to add groove." },
        { "ACCENT AMOUNT", "Global sequencer accent intensity." },
    };

    // A single set of knob texts for all four FX slots. The per-slot ON toggle and type box
    // entries carry the slot number and are added in buildTable.
    constexpr Fixed fxSlotTexts[] = {
        { "A", "Effect parameter A. Its function depends on the selected FX algorithm." },
        { "B", "Effect parameter B. Its function depends on the selected FX algorithm." },
        { "C", "Effect parameter C. Its function depends on the selected FX algorithm." },
        { "D", "Effect parameter D. Its function depends on the selected FX algorithm." },
        { "MIX", "Dry/wet mix for this FX slot." },
    };

    // Dist / Master page texts. "distortion type box" is the name uncaptionedBoxName falls back to
    // for a captionless box outside the oscillator groups.
    constexpr Fixed distMasterTexts[] = {
        { "DIST ON", "Enable or bypass the distortion section." },
        { "distortion type box", "Select the distortion algorithm." },
        { "DRIVE", "Distortion drive amount." },
        { "TONE", "Tone control for the distortion section." },
        { "MIX", "Dry/wet mix for distortion." },
        { "DIST LEVEL", "Output trim after distortion." },
        { "LIMIT", "Safety limiter that catches output peaks near the final stage." },
        { "OUTPUT", "Final output level." },
    };
    // clang-format on

    template <size_t n>
    void addAll (std::vector<Entry>& entries, int page, const Fixed (&texts)[n])
    {
        // Each entry gets an empty parameter ID ({}), which find treats as matching any ID on that
        // page.
        for (const auto& t : texts)
            entries.push_back ({ page, t.control, {}, t.text });
    }

    /** The eight controls of oscillator X (A..D): the same words with its letter. */
    void addOscillator (std::vector<Entry>& entries, int index)
    {
        // Letter of oscillator index: 0 gives "A", 3 gives "D". Only indexes 0..3 are passed, from
        // buildTable's loop.
        const juce::String x = juce::String::charToString ((juce::juce_wchar) ('A' + index));
        // Indexes 0 and 1 (A, B) go on osc12Page; indexes 2 and 3 (C, D) go on osc34Page.
        const int page = index < 2 ? osc12Page : osc34Page;
        const juce::String osc = "Oscillator " + x;
        // The "source box X", "bank box X" and "table box X" names have the same form
        // uncaptionedBoxName builds for captionless combo boxes. That shared form is how the
        // window finds these texts.
        entries.push_back ({ page, "source box " + x, {}, "Select " + osc + " source: Saw, Square or Wavetable." });
        entries.push_back ({ page, "bank box " + x, {}, "Choose the wavetable category for " + osc + "." });
        entries.push_back ({ page, "table box " + x, {}, "Choose the active wavetable for " + osc + "." });
        // The caption carries the letter, "OSC A ON", so the two oscillators on one page cannot
        // collide and no parameter ID is needed.
        entries.push_back (
            { page, "OSC " + x + " ON", {}, "Enable or mute " + osc + " without changing its stored settings." });
        // Captions end in the letter, as in "LEVEL A", so each of the four oscillators has its own
        // entry.
        entries.push_back ({ page, "LEVEL " + x, {}, osc + " level." });
        entries.push_back ({ page, "SEMI " + x, {}, osc + " coarse tuning in semitones." });
        entries.push_back ({ page, "FINE " + x, {}, osc + " fine tuning in cents." });
        // One MORPH entry per oscillator, worded with that oscillator's name.
        entries.push_back (
            { page,
              "MORPH " + x,
              {},
              "Morphs " + osc
                  + " through adjacent wavetables. The waveform view shows the actual interpolated shape." });
    }

    /** The TUNE ON, UNISON ON and GLIDE ON toggles of oscillator n (1..4), which
        share their captions with the other oscillator on the same page. */
    void addTuningToggles (std::vector<Entry>& entries, int n)
    {
        // Oscillators 1 and 2 go on osc12Page; 3 and 4 go on osc34Page.
        const int page = n <= 2 ? osc12Page : osc34Page;
        // Wording uses the 1-based number, "OSC 3", whereas addOscillator uses a letter.
        const juce::String osc = "OSC " + juce::String (n);
        // The caption "TUNE ON" repeats for both oscillators on a page, so the entry carries
        // ids::tuneOn[n - 1]. For example, n = 2 stores ids::tuneOn[1] with "Enable OSC 2 tuning
        // offset.", which find returns only for that toggle's ID.
        entries.push_back ({ page, "TUNE ON", ids::tuneOn[n - 1], "Enable " + osc + " tuning offset." });
        entries.push_back ({ page, "UNISON ON", ids::unisonOn[n - 1], "Enable " + osc + " unison." });
        entries.push_back (
            { page, "GLIDE ON", ids::glideOn[n - 1], "Enable " + osc + " MIDI glide for connected notes." });
    }

    // Builds the entries in order. Order matters because find returns the first entry that
    // matches. An earlier entry with an empty ID would shadow any later, ID-specific entry that
    // has the same page and caption.
    std::vector<Entry> buildTable()
    {
        std::vector<Entry> entries;
        addAll (entries, topBar, topBarTexts);
        // Pages whose pageButtonTexts slot is nullptr get no entry, so pageButton returns an empty
        // string for them.
        for (int page = 0; page < numPages; ++page)
            if (pageButtonTexts[page] != nullptr)
                entries.push_back ({ page, "page button", {}, pageButtonTexts[page] });

        addAll (entries, performancePage, performanceTexts);
        // Oscillators A..D, each with its eight entries.
        for (int k = 0; k < 4; ++k)
            addOscillator (entries, k);
        // Toggles for oscillators 1..4, each entry keyed by its own parameter ID.
        for (int n = 1; n <= 4; ++n)
            addTuningToggles (entries, n);
        // Oscillator 1's tuning knobs keep their parameter IDs, unlike the Fixed tables.
        for (const auto& t : oscillator1TuningTexts)
            entries.push_back ({ osc12Page, t.control, t.parameterId, t.text });

        // DADORAR layer 1.
        addAll (entries, dadorar1Page, dadorarTexts);
        // Same texts again for DADORAR layer 2.
        addAll (entries, dadorar2Page, dadorarTexts);
        addAll (entries, filtersPage, filterTexts);
        addAll (entries, filterModPage, filterModTexts);

        addAll (entries, envelopesPage, envelopeTexts);
        // Table entries "ENV 1".."ENV 5", using the same text that registerFamilyHelpTexts sets
        // directly with envelopeSelectButton.
        for (int n = 1; n <= 5; ++n)
            entries.push_back ({ envelopesPage, "ENV " + juce::String (n), {}, envelopeSelectButton (n) });
        addAll (entries, lfosPage, lfoTexts);
        // Likewise "LFO 1".."LFO 5", using lfoSelectButton's wording.
        for (int n = 1; n <= 5; ++n)
            entries.push_back ({ lfosPage, "LFO " + juce::String (n), {}, lfoSelectButton (n) });

        addAll (entries, sequencerPage, sequencerTexts);
        addAll (entries, multiFxPage, fxSlotTexts);
        for (int n = 1; n <= 4; ++n)
        {
            // Slot numbers 1..4 appear in both the caption ("FX 2 ON") and the text.
            entries.push_back ({ multiFxPage, "FX " + juce::String (n) + " ON", {}, fxSlotOnToggle (n) });
            // Type box entries, named like "FX 3 type box".
            entries.push_back ({ multiFxPage, "FX " + juce::String (n) + " type box", {}, fxSlotTypeBox (n) });
        }
        addAll (entries, distMasterPage, distMasterTexts);
        // Returned by value. table() keeps the only copy.
        return entries;
    }
} // namespace

// The function-local static is built by buildTable on the first call only, with initialization
// that C++ makes thread-safe. Every later call returns the same vector, and the reference stays
// valid for the life of the program.
const std::vector<Entry>& table()
{
    static const std::vector<Entry> entries = buildTable();
    return entries;
}

// Linear scan for the first entry whose page and caption are equal and whose parameter ID is empty
// or equal to the one passed. For example, (osc12Page, "TUNE ON", ids::tuneOn[1]) passes over OSC
// 1's entry when its ID differs and returns OSC 2's text. With no match the result is an empty
// string.
juce::String find (int page, const juce::String& control, const juce::String& parameterId)
{
    for (const auto& e : table())
        if (e.page == page && e.control == control && (e.parameterId.isEmpty() || e.parameterId == parameterId))
            return e.text;
    return {};
}

// Empty for pages with no text in pageButtonTexts.
juce::String pageButton (int page) { return find (page, "page button"); }

// n is used exactly as given, 1-based: n = 3 gives "Select ENV 3 for editing."
juce::String envelopeSelectButton (int n) { return "Select ENV " + juce::String (n) + " for editing."; }

juce::String lfoSelectButton (int n) { return "Select LFO " + juce::String (n) + " for editing."; }

// n is 1-based as given: n = 2 gives "Enable or bypass FX slot 2."
juce::String fxSlotOnToggle (int n) { return "Enable or bypass FX slot " + juce::String (n) + "."; }

juce::String fxSlotTypeBox (int n)
{
    // Same 1-based numbering as fxSlotOnToggle.
    return "Select the algorithm for FX slot " + juce::String (n)
           + ". A/B/C/D labels update for the selected algorithm.";
}

} // namespace tarnwell::help

//==============================================================================
// The window

using namespace tarnwell::catalog;
namespace help = tarnwell::help;

namespace
{
/** Sets text as the control's tooltip; an empty text keeps the tooltip it has
    (a knob's default text, or none). */
void applyHelp (juce::SettableTooltipClient& control, const juce::String& text)
{
    // Skipping an empty text lets a failed lookup leave the tooltip the control already has.
    if (text.isNotEmpty())
        control.setTooltip (text);
}

/** Help-table name of a fixed box without a caption. */
juce::String uncaptionedBoxName (int box)
{
    // The letter comes from box modulo 4. For example, box 6 gives "C".
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + (box % 4)));
    // Source boxes map to "source box X", matching the names addOscillator stores.
    if (box >= sourceBoxA && box <= sourceBoxD)
        return "source box " + letter;
    // Bank boxes map to "bank box X".
    if (box >= bankBoxA && box <= bankBoxD)
        return "bank box " + letter;
    // Table boxes map to "table box X".
    if (box >= tableBoxA && box <= tableBoxD)
        return "table box " + letter;
    // Every other captionless box gets this one name. The caller only reaches here for boxes whose
    // caption is nullptr.
    return "distortion type box";
}
} // namespace

// Order: the top bar by descriptive name, then the page buttons, then the catalog's fixed knobs,
// boxes and toggles (each looked up by page, caption and parameter ID), and last the repeated
// control families.
void TarnwellAudioProcessorEditor::registerHelpTexts()
{
    applyHelp (titleLabel, help::find (help::topBar, "title label"));
    applyHelp (presetBox, help::find (help::topBar, "preset box"));
    applyHelp (saveButton, help::find (help::topBar, "SAVE"));
    applyHelp (loadButton, help::find (help::topBar, "LOAD"));
    applyHelp (clockLabel, help::find (help::topBar, "clock label"));
    // pageButtons is indexed by page number. Buttons of pages without a text keep their tooltip.
    for (int page = 0; page < numPages; ++page)
        applyHelp (pageButtons[(size_t) page], help::pageButton (page));

    // Passing the parameter ID is what lets oscillator 1's TUNE, UNISON, DETUNE, SPREAD and GLIDE
    // knobs get their own texts while same-captioned knobs keep their defaults.
    for (int i = 0; i < numFixedKnobs; ++i)
        applyHelp (fixedKnob (i), help::find (fixedKnobs[i].page, fixedKnobs[i].caption, fixedKnobs[i].parameterId));
    for (int b = 0; b < numFixedBoxes; ++b)
    {
        const auto& spec = fixedBoxes[b];
        // A box without a caption is looked up by a derived name, such as "bank box B", instead.
        const auto name = spec.caption != nullptr ? juce::String (spec.caption) : uncaptionedBoxName (b);
        // comboBoxes is indexed by the same b as fixedBoxes, so spec and box must line up.
        applyHelp (comboBoxes[(size_t) b], help::find (spec.page, name, spec.parameterId));
    }
    // The ID-keyed TUNE ON / UNISON ON / GLIDE ON entries are matched here.
    for (int t = 0; t < numFixedToggles; ++t)
        applyHelp (toggles[(size_t) t],
                   help::find (fixedToggles[t].page, fixedToggles[t].caption, fixedToggles[t].parameterId));

    // The family controls are not in the fixed catalog, so they are registered separately
    // afterwards.
    registerFamilyHelpTexts();
}

void TarnwellAudioProcessorEditor::registerFamilyHelpTexts()
{
    // Two DADORAR layers. Layer 1's page is computed as dadorar1Page + 1.
    for (int layer = 0; layer < 2; ++layer)
    {
        auto& d = dadorar[(size_t) layer];
        const int page = dadorar1Page + layer;
        // The load button's lookup name is "LOAD WAV".
        applyHelp (d.loadButton, help::find (page, "LOAD WAV"));
        // Captions come from dadorarToggleCaptions and are looked up without an ID, so they must
        // match dadorarTexts exactly.
        for (int t = 0; t < numDadorarToggles; ++t)
            applyHelp (d.toggles[(size_t) t], help::find (page, dadorarToggleCaptions[t]));
        for (int k = 0; k < numDadorarKnobs; ++k)
            applyHelp (d.knobs[(size_t) k], help::find (page, dadorarKnobCaptions[k]));
    }

    // One curve editor serves all envelopes and gets a single text.
    applyHelp (envelopeCurveEditor, help::find (envelopesPage, "envelope curve editor"));
    for (int k = 0; k < 5; ++k)
    {
        auto& env = envelopes[(size_t) k];
        // The lambda captures nothing and looks up on envelopesPage with no parameter ID. The same
        // captions give the same text for all five envelopes.
        const auto text = [] (const char* control) { return help::find (envelopesPage, control); };
        // The select button text is built directly with the 1-based envelope number rather than
        // found in the table.
        applyHelp (env.selectButton, help::envelopeSelectButton (k + 1));
        // Each control is paired with its lookup caption. A caption that is missing from
        // envelopeTexts yields an empty text and leaves that control's tooltip unchanged.
        const std::pair<juce::SettableTooltipClient*, const char*> controls[] = { { &env.attack, "ATTACK" },
                                                                                  { &env.decay, "DECAY" },
                                                                                  { &env.sustain, "SUSTAIN" },
                                                                                  { &env.release, "RELEASE" },
                                                                                  { &env.curve, "CURVE" },
                                                                                  { &env.retrigger, "RETRIGGER" },
                                                                                  { &env.drawMode, "DRAW MODE" },
                                                                                  { &env.drawLoop, "LOOP DRAW" },
                                                                                  { &env.drawTime, "DRAW TIME" },
                                                                                  { &env.clearButton, "CLEAR" },
                                                                                  { &env.templateButton, "TEMPLATE" } };
        for (const auto& [control, caption] : controls)
            applyHelp (*control, text (caption));
        // All four route slots of an envelope share one box text and one amount text.
        for (size_t r = 0; r < 4; ++r)
        {
            applyHelp (env.routeBoxes[r], text ("route box"));
            applyHelp (env.routeAmounts[r], text ("route amount"));
        }
    }

    // One wave editor serves all five LFOs.
    applyHelp (lfoWaveEditor, help::find (lfosPage, "LFO wave editor"));
    for (int k = 0; k < 5; ++k)
    {
        auto& lfo = lfos[(size_t) k];
        // Same lookup helper as for envelopes, on lfosPage.
        const auto text = [] (const char* control) { return help::find (lfosPage, control); };
        // Direct 1-based text, as for the envelope select buttons.
        applyHelp (lfo.selectButton, help::lfoSelectButton (k + 1));
        // Captions must match lfoTexts exactly. Note "RATE Hz", not "RATE".
        const std::pair<juce::SettableTooltipClient*, const char*> controls[] = {
            { &lfo.rate, "RATE Hz" },
            { &lfo.phase, "PHASE" },
            { &lfo.fade, "FADE" },
            { &lfo.hostSync, "HOST SYNC" },
            { &lfo.retrigger, "RETRIGGER" },
            { &lfo.divisionBox, "SYNC DIVISION" },
            { &lfo.shapeBox, "SHAPE" },
            { &lfo.clearButton, "CLEAR" },
            { &lfo.sineTemplateButton, "SINE TEMPLATE" },
            { &lfo.invertButton, "INVERT" }
        };
        for (const auto& [control, caption] : controls)
            applyHelp (*control, text (caption));
        // Four route slots per LFO, sharing texts.
        for (size_t r = 0; r < 4; ++r)
        {
            applyHelp (lfo.routeBoxes[r], text ("route box"));
            applyHelp (lfo.routeAmounts[r], text ("route amount"));
        }
    }

    // Index k of this list names FX knob k. The strings must match fxSlotTexts captions.
    static constexpr const char* fxKnobNames[5] = { "A", "B", "C", "D", "MIX" };
    for (int n = 0; n < 4; ++n)
    {
        auto& fx = fxSlots[(size_t) n];
        // Slot number is passed 1-based.
        applyHelp (fx.onToggle, help::fxSlotOnToggle (n + 1));
        applyHelp (fx.typeBox, help::fxSlotTypeBox (n + 1));
        // The same five texts are used for every slot.
        for (size_t k = 0; k < 5; ++k)
            applyHelp (fx.knobs[k], help::find (multiFxPage, fxKnobNames[k]));
    }
}
