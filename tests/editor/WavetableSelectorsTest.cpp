/*
 * Tests the editor helpers that tie an oscillator's bank and table combo boxes to a wavetable
 * parameter holding a catalog index. A raw value is turned into an index, one bank's tables are
 * listed with item ID equal to catalog index plus one, and syncing writes the parameter into both
 * boxes without firing their onChange handlers or host gestures. The bank and table handlers write
 * back through setParameterPlainValue as one gesture each. The shared updating flag suppresses
 * them while the boxes are being written. GestureCounter watches the parameter as a host would,
 * and Selectors counts box callbacks.
 */
#include "editor/WavetableSelectors.h"

#include <limits>

#include <gtest/gtest.h>

#include "engine/tables/WavetableCatalog.h"
#include "support/ProcessorHarness.h"

namespace tarnwell
{
namespace
{
    using test::ProcessorHarness;

    /** Counts one parameter's gestures and value changes as the host would see them. */
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        // The listener is registered for exactly this object's lifetime, so it must be destroyed
        // before the parameter; each test declares it after the harness that owns the parameter.
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCounter() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override { ++changes; }
        // A gesture start adds to begins, its end to ends, so each set should add one to both.
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

        juce::AudioProcessorParameter& parameter;
        int changes = 0, begins = 0, ends = 0;
    };

    /** An oscillator's two boxes as the editor builds them: the seven banks with IDs 1..7, and
        change handlers that count their calls. */
    struct Selectors
    {
        Selectors()
        {
            // IDs start at 1 because a ComboBox ID of 0 means nothing is selected; bank b
            // therefore shows as ID b + 1.
            for (int b = 0; b < numWavetableBanks; ++b)
                bankBox.addItem (getWavetableBankName (b), b + 1);
            // These counters let the tests prove that sync and the handlers change the boxes
            // without sending notifications.
            bankBox.onChange = [this] { ++bankCallbacks; };
            tableBox.onChange = [this] { ++tableCallbacks; };
        }

        juce::ComboBox bankBox, tableBox;
        int bankCallbacks = 0, tableCallbacks = 0;
        // This is passed by reference to every helper: sync raises it while writing the boxes and
        // lowers it afterwards.
        bool updating = false;
    };
} // namespace

TEST (WavetableSelectors, RawValueToIndex)
{
    // Fractions are truncated (410.9 gives 410), negatives and NaN give 0, and anything above 1024
    // gives 1024.
    const std::pair<float, int> rows[] = { { 0.0f, 0 },       { 410.0f, 410 },
                                           { 410.9f, 410 },   { -3.0f, 0 },
                                           { 5000.0f, 1024 }, { 1024.0f, 1024 },
                                           { 1.0e30f, 1024 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& [value, index] : rows)
        EXPECT_EQ (wavetables::indexForRawValue (value), index) << value;
}

TEST (WavetableSelectors, FillListsOneBankByCatalogIndex)
{
    juce::ComboBox box;
    int callbacks = 0;
    box.onChange = [&] { ++callbacks; };

    struct Row
    {
        int bank, firstIndex, count;
    };
    // Bank starts 0, 200, 400, 406, 606, 806, 1006 with 200, 200, 6, 200, 200, 200, 19 tables.
    const Row rows[] = {
        { 0, 0, 200 }, { 2, 400, 6 }, { 3, 406, 200 }, { 6, 1006, 19 }, { -5, 0, 200 }, { 9, 1006, 19 }
    };
    for (const auto& row : rows)
    {
        // Out-of-range banks are clamped: -5 lists bank 0 and 9 lists bank 6. For bank 2 the IDs
        // run 401..406.
        wavetables::fillWavetableBox (box, row.bank);
        ASSERT_EQ (box.getNumItems(), row.count) << "bank " << row.bank;
        EXPECT_EQ (box.getItemId (0), row.firstIndex + 1);
        EXPECT_EQ (box.getItemId (row.count - 1), row.firstIndex + row.count);
        EXPECT_EQ (box.getItemText (0), juce::String (getWavetableName (row.firstIndex)));
    }
    // Filling the box never triggers its onChange.
    EXPECT_EQ (callbacks, 0);
}

TEST (WavetableSelectors, SyncShowsTheParametersTableWithoutCallbacksOrGestures)
{
    ProcessorHarness h;
    auto& parameters = h.processor->parameters;
    Selectors s;

    // Index 12 lies in bank 0 (indices 0..199), so the expected IDs are bank 1 and table 13.
    h.set ("wavetableB", 12.0f); // bank 0
    wavetables::syncWavetableSelectors (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (s.bankBox.getSelectedId(), 1);
    EXPECT_EQ (s.tableBox.getSelectedId(), 13);

    h.set ("wavetableB", 410.0f); // bank 3, "Saw", entries 406..605
    // The counter is attached after h.set, so only what sync does is counted.
    GestureCounter counter (*parameters.getParameter ("wavetableB"));

    wavetables::syncWavetableSelectors (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (s.bankBox.getSelectedId(), 4);
    EXPECT_EQ (s.bankBox.getText(), "Saw");
    ASSERT_EQ (s.tableBox.getNumItems(), 200);
    EXPECT_EQ (s.tableBox.getItemId (0), 407);
    EXPECT_EQ (s.tableBox.getItemId (199), 606);
    // Index 410 is in bank 3, which starts at 406, so the box holds IDs 407..606 and selects 411.
    EXPECT_EQ (s.tableBox.getSelectedId(), 411);
    EXPECT_EQ (s.bankCallbacks, 0);
    EXPECT_EQ (s.tableCallbacks, 0);
    EXPECT_FALSE (s.updating) << "the flag is cleared afterwards";
    EXPECT_EQ (counter.begins + counter.changes, 0);

    // The same bank again: the table box keeps its items and only moves the selection.
    h.set ("wavetableB", 500.0f);
    // The extra item shows whether sync refills the box: a refill would drop it and bring the
    // count back to 200.
    s.tableBox.addItem ("marker", 5000);
    wavetables::syncWavetableSelectors (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (s.tableBox.getNumItems(), 201) << "no refill within the same bank";
    EXPECT_EQ (s.tableBox.getSelectedId(), 501);
}

TEST (WavetableSelectors, SetPlainValueIsOneGestureAndSnaps)
{
    ProcessorHarness h;
    auto& parameters = h.processor->parameters;
    GestureCounter counter (*parameters.getParameter ("wavetableC"));

    // 606 is the first table of bank 5; one set must be exactly one begin, one end and one value
    // change.
    wavetables::setParameterPlainValue (parameters, "wavetableC", 606);
    EXPECT_EQ (h.get ("wavetableC"), 606.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.changes, 1);

    wavetables::setParameterPlainValue (parameters, "wavetableC", 99999);
    EXPECT_EQ (h.get ("wavetableC"), 1024.0f);

    wavetables::setParameterPlainValue (parameters, "noSuchParameter", 3); // nothing happens
    // The unknown ID adds no gesture, so begins stays at the 2 from the two earlier calls.
    EXPECT_EQ (counter.begins, 2);
}

TEST (WavetableSelectors, BankAndTableHandlers)
{
    ProcessorHarness h;
    auto& parameters = h.processor->parameters;
    Selectors s;
    h.set ("wavetableB", 12.0f);
    wavetables::syncWavetableSelectors (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    GestureCounter counter (*parameters.getParameter ("wavetableB"));

    // Bank 3 of the box is bank index 2: its six tables start at 400.
    s.bankBox.setSelectedId (3, juce::dontSendNotification);
    // Choosing a bank selects that bank's first table (index 400, ID 401) without a table callback
    // and writes 400 as one gesture.
    wavetables::bankChosen (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (s.tableBox.getNumItems(), 6);
    EXPECT_EQ (s.tableBox.getSelectedId(), 401);
    EXPECT_EQ (s.tableCallbacks, 0);
    EXPECT_EQ (h.get ("wavetableB"), 400.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_FALSE (s.updating);

    s.tableBox.setSelectedId (404, juce::dontSendNotification);
    // ID 404 is written back as index 403.
    wavetables::tableChosen (s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (h.get ("wavetableB"), 403.0f);
    EXPECT_EQ (counter.begins, 2);

    // While the boxes are being written, neither handler touches the parameter.
    s.updating = true;
    s.bankBox.setSelectedId (6, juce::dontSendNotification);
    wavetables::bankChosen (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    s.tableBox.setSelectedId (402, juce::dontSendNotification);
    wavetables::tableChosen (s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (h.get ("wavetableB"), 403.0f);
    EXPECT_EQ (s.tableBox.getNumItems(), 6);
    // The handlers leave the flag as they found it; only sync clears it.
    EXPECT_TRUE (s.updating);
    s.updating = false;

    // No bank selected counts as bank 0; no table selected changes nothing.
    s.bankBox.setSelectedId (0, juce::dontSendNotification);
    // With no bank selected the handler falls back to bank 0 and writes index 0, the third
    // gesture; the following empty table selection adds none.
    wavetables::bankChosen (s.bankBox, s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (h.get ("wavetableB"), 0.0f);
    s.tableBox.setSelectedId (0, juce::dontSendNotification);
    wavetables::tableChosen (s.tableBox, parameters, "wavetableB", s.updating);
    EXPECT_EQ (h.get ("wavetableB"), 0.0f);
    EXPECT_EQ (counter.begins, 3);
}

} // namespace tarnwell
