/*
 * Tests the tooltip lookup in help. help::find picks a text by page index, control caption and
 * parameter ID. help::pageButton and the envelope, LFO and FX select helpers give the texts for
 * buttons, and help::table lists every stored entry. Only these free functions are called, so no
 * editor is built. The tests compare exact texts row by row, check that whole families of captions
 * are covered, keep two oscillator texts free of certain words, and require every table entry to
 * be a trimmed sentence under a unique key.
 */
#include "editor/HelpTexts.h"

#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    // EditorPage values used below.
    constexpr int performance = 0, osc12 = 1, osc34 = 2, dadorar1 = 3, dadorar2 = 4, filters = 5, envelopes = 7,
                  lfos = 8, sequencer = 9, multiFx = 10, distMaster = 11;
} // namespace

// Each row states what find must return for one page, caption and ID. The same caption recurs on
// several pages and with different IDs, so all three values together select the text.
TEST (HelpTexts, ControlsReadTheirTextOrNone)
{
    // A row with an empty parameterId looks the control up by page and caption alone.
    struct Row
    {
        int page;
        const char* control;
        const char* parameterId;
        const char* text; // empty: no tooltip
    };
    // The "TUNE ON" rows show that the ID takes part in the match. On osc12 it gives a text with
    // "globalTuneOn" and none with an empty ID, so a caption alone does not reach an entry keyed
    // by a parameter.
    const Row rows[] = {
        { help::topBar, "title label", "", "KELSTRON is a performance synthesizer designed by ORX-58." },
        { help::topBar, "clock label", "",
          "Shows the active clock source and tempo reported by the host or the internal clock." },
        { filters, "page button", "", "Filters: dual-filter models, routing, resonance, drive and body." },
        { envelopes, "ENV 3", "", "Select ENV 3 for editing." },
        { lfos, "LFO 5", "", "Select LFO 5 for editing." },
        { multiFx, "FX 2 ON", "", "Enable or bypass FX slot 2." },
        { multiFx, "FX 4 type box", "",
          "Select the algorithm for FX slot 4. A/B/C/D labels update for the selected algorithm." },
        { multiFx, "A", "fx3A", "Effect parameter A. Its function depends on the selected FX algorithm." },
        { multiFx, "MIX", "fx1Mix", "Dry/wet mix for this FX slot." },
        { envelopes, "ATTACK", "env4Attack", "Attack time for this envelope." },
        { osc12, "source box A", "wave", "Select Oscillator A source: Saw, Square or Wavetable." },
        { osc12, "bank box A", "", "Choose the wavetable category for Oscillator A." },
        { osc12, "table box B", "", "Choose the active wavetable for Oscillator B." },
        { osc12, "OSC A ON", "oscAOn", "Enable or mute Oscillator A without changing its stored settings." },
        { osc12, "LEVEL A", "oscALevel", "Oscillator A level." },
        { osc34, "SEMI C", "oscCSemitone", "Oscillator C coarse tuning in semitones." },
        { osc34, "FINE D", "oscDFine", "Oscillator D fine tuning in cents." },
        { osc34, "UNISON ON", "osc3UnisonOn", "Enable OSC 3 unison." },
        { osc34, "source box D", "waveD", "Select Oscillator D source: Saw, Square or Wavetable." },
        { osc34, "MORPH C", "wavetablePositionC",
          "Morphs Oscillator C through adjacent wavetables. The waveform view shows the actual interpolated shape." },
        { osc12, "TUNE ON", "globalTuneOn", "Enable OSC 1 tuning offset." },
        { osc34, "TUNE ON", "osc4TuneOn", "Enable OSC 4 tuning offset." },
        { osc12, "GLIDE ON", "osc2GlideOn", "Enable OSC 2 MIDI glide for connected notes." },
        { osc12, "UNISON 0-12", "unisonVoices",
          "Adds 0 to 12 extra voices per oscillator. Zero keeps one base voice." },
        // One caption, different pages, different texts.
        { performance, "CUTOFF", "cutoff", "Main filter cutoff frequency." },
        { filters, "CUTOFF", "cutoff", "Filter 1 cutoff frequency." },
        { performance, "DRIVE", "macroDrive",
          "Performance macro for additional pre-drive, filter drive, body and saturation." },
        { distMaster, "DRIVE", "drive", "Distortion drive amount." },
        { distMaster, "MIX", "driveMix", "Dry/wet mix for distortion." },
        { sequencer, "HOST SYNC", "hostSync3",
          "When enabled, sequencer timing follows the host BPM. When disabled, TEMPO uses the internal clock." },
        { lfos, "HOST SYNC", "lfo2Sync", "Synchronise this LFO to the DAW host clock instead of using free Hz rate." },
        { dadorar2, "KEY TRACK", "dadorar2KeyTrack", "Track MIDI pitch relative to the sample root note." },
        { filters, "KEY TRACK", "filterKeyTrack", "Makes Filter 1 cutoff follow played pitch." },
        { dadorar1, "LOAD WAV", "", "Load a WAV or AIFF file into this DADORAR engine." },
        { distMaster, "distortion type box", "driveMode", "Select the distortion algorithm." },
        // Default texts stay on these knobs; the others have no tooltip at all.
        { osc34, "OSC 3 TUNE", "osc3Tune", "" },
        { osc12, "UNISON 0-12", "osc2UnisonVoices", "" },
        { osc34, "GLIDE", "osc4Glide", "" },
        { osc12, "DETUNE", "osc2UnisonDetune", "" },
        { sequencer, "TRANSPOSE", "transpose", "" },
        { dadorar1, "START", "dadorar1Start", "" },
        { dadorar2, "ROOT", "dadorar2Root", "" },
        { help::topBar, "subtitle label", "", "" },
        { help::topBar, "version label", "", "" },
        { multiFx, "route box", "fx1Route", "" },
        { sequencer, "SEQ OSC 1", "", "" },
        { osc12, "TUNE ON", "", "" },
    };
    // The row array has no index, so the page and caption are streamed into the failure message to
    // tell which row failed.
    for (const auto& row : rows)
        EXPECT_EQ (help::find (row.page, row.control, row.parameterId), juce::String (row.text))
            << row.page << " " << row.control;

    // Both dadorar pages have no page-button text. Indexes outside 0..11, here 12 and -1, also
    // give an empty string and not a failure.
    EXPECT_TRUE (help::pageButton (dadorar1).isEmpty());
    EXPECT_TRUE (help::pageButton (dadorar2).isEmpty());
    EXPECT_TRUE (help::pageButton (12).isEmpty());
    EXPECT_TRUE (help::pageButton (-1).isEmpty());
}

// "TUNE" and "GLIDE" on osc12 must read as OSC 1's own controls.
TEST (HelpTexts, TuneAndGlideTextsDoNotCallTheKnobsShared)
{
    for (const char* id : { "tune", "glide" })
    {
        // Each ID is mapped to its caption, so "tune" becomes "TUNE". Wrapping the pointer in
        // juce::String makes the comparison compare text, not addresses.
        const auto text = help::find (osc12, id == juce::String ("tune") ? "TUNE" : "GLIDE", id);
        EXPECT_TRUE (text.contains ("OSC 1")) << text;
        // The check ignores case, so "Shared" or "ALL FOUR" fails as well.
        EXPECT_FALSE (text.containsIgnoreCase ("shared")) << text;
        EXPECT_FALSE (text.containsIgnoreCase ("all four")) << text;
    }
}

TEST (HelpTexts, FamiliesAreComplete)
{
    // There are twelve pages, 0..11. Every page except the two dadorar pages needs a page-button
    // text, which is the complement of the empties checked above.
    for (int page = 0; page < 12; ++page)
    {
        if (page != dadorar1 && page != dadorar2)
        {
            EXPECT_TRUE (help::pageButton (page).isNotEmpty()) << page;
        }
    }

    // Both dadorar pages must answer every one of these captions. find is called without a
    // parameter ID here.
    for (int page : { dadorar1, dadorar2 })
        for (const char* caption :
             { "LOAD WAV", "DADORAR ON", "LOOP", "REVERSE", "GRANULAR", "FREEZE", "REV GRAINS", "KEY TRACK", "POSITION",
               "STRETCH", "GRAIN SIZE", "DENSITY", "SPRAY", "PITCH SPREAD", "STEREO SPREAD" })
            EXPECT_TRUE (help::find (page, caption).isNotEmpty()) << page << " " << caption;

    for (char x : { 'A', 'B', 'C', 'D' })
    {
        // The split is by letter: A and B are on osc12, C and D on osc34.
        const int page = x < 'C' ? osc12 : osc34;
        for (const char* form :
             { "source box %", "bank box %", "table box %", "OSC % ON", "LEVEL %", "SEMI %", "FINE %", "MORPH %" })
        {
            // For example, "LEVEL %" with 'C' becomes "LEVEL C". It is looked up on osc34, and its
            // text must name "Oscillator C".
            const auto control = juce::String (form).replaceCharacter ('%', (juce::juce_wchar) x);
            const auto text = help::find (page, control);
            EXPECT_TRUE (text.contains (juce::String ("Oscillator ") + x)) << control;
        }
    }

    for (int n = 1; n <= 5; ++n)
    {
        // Looking a select button up by its caption and calling its dedicated helper must give the
        // same text, for envelopes and LFOs 1..5 and FX slots 1..4.
        EXPECT_EQ (help::find (envelopes, "ENV " + juce::String (n)), help::envelopeSelectButton (n));
        EXPECT_EQ (help::find (lfos, "LFO " + juce::String (n)), help::lfoSelectButton (n));
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ (help::find (multiFx, "FX " + juce::String (n) + " ON"), help::fxSlotOnToggle (n));
}

TEST (HelpTexts, EveryEntryIsASentenceAndKeyedOnce)
{
    // The key is page, caption and parameter ID together. insert returns false in second when the
    // key is already in the set, which flags a duplicate entry.
    std::set<std::tuple<int, juce::String, juce::String>> keys;
    for (const auto& e : help::table())
    {
        EXPECT_TRUE (e.control.isNotEmpty());
        EXPECT_TRUE (e.text.isNotEmpty()) << e.control;
        // Every text must end with a full stop, and trim must leave it unchanged, so no text has
        // leading or trailing whitespace.
        EXPECT_TRUE (e.text.endsWithChar ('.')) << e.control;
        EXPECT_EQ (e.text, e.text.trim()) << e.control;
        EXPECT_TRUE (keys.insert ({ e.page, e.control, e.parameterId }).second)
            << "twice: " << e.page << " " << e.control;
    }
}

} // namespace tarnwell
