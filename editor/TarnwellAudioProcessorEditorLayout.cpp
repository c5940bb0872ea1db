// Layout of the current page on the 1180 x 820 design canvas, the window
// scale, and painting.

#include "editor/EditorLayout.h"
#include "editor/TarnwellAudioProcessorEditor.h"

using namespace tarnwell::catalog;
using tarnwell::layout::KnobPair;
using tarnwell::layout::layoutKnob;
using tarnwell::layout::layoutKnobRow;

//==============================================================================
void TarnwellAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The context is scaled from the design canvas to the window, so paintPage draws in design
    // coordinates whatever the window size.
    g.addTransform (juce::AffineTransform::scale (tarnwell::layout::scaleForWindow (getWidth(), getHeight())));
    tarnwell::layout::paintPage (g, currentPage);
}

void TarnwellAudioProcessorEditor::resized()
{
    // Only the top bar and the current page are laid out here. Controls on other pages keep the
    // bounds they last had, and an unknown page lays out just the top bar.
    layoutTopBar();
    switch (currentPage)
    {
        case performancePage:
            layoutPerformancePage();
            break;
        // The two oscillator pages share one layout and are told apart by their first oscillator:
        // 0 for oscillators 1 and 2, and 2 for oscillators 3 and 4.
        case osc12Page:
            layoutOscillatorPage (0);
            break;
        case osc34Page:
            layoutOscillatorPage (2);
            break;
        case dadorar1Page:
            layoutDadorarPage (0);
            break;
        case dadorar2Page:
            layoutDadorarPage (1);
            break;
        case filtersPage:
            layoutFiltersPage();
            break;
        case filterModPage:
            layoutFilterModPage();
            break;
        case envelopesPage:
            layoutEnvelopesPage();
            break;
        case lfosPage:
            layoutLfosPage();
            break;
        case sequencerPage:
            layoutSequencerPage();
            break;
        case multiFxPage:
            layoutMultiFxPage();
            break;
        case distMasterPage:
            layoutDistMasterPage();
            break;
        default:
            break;
    }
    // Scaling comes after every setBounds, so bounds are given in design coordinates and the
    // transform maps them to the window.
    applyScale();
}

void TarnwellAudioProcessorEditor::applyScale()
{
    // This is the same scale paint uses, so the children line up with the painted page.
    const auto scale = juce::AffineTransform::scale (tarnwell::layout::scaleForWindow (getWidth(), getHeight()));
    for (auto* child : getChildren())
    {
        // The splash is skipped here and handled after the loop.
        if (child == splash.get())
            continue;
        // The resizer works in window pixels, and the tooltip window places itself
        // in window pixels: a scale on either would put it in the wrong place.
        if (child == resizableCorner.get())
        {
            // The corner takes its bounds from the window size itself, not from the design canvas.
            child->setTransform ({});
            child->setBounds (tarnwell::layout::resizerBounds (getWidth(), getHeight()));
        }
        else if (child == &tooltipWindow)
            child->setTransform ({});
        else
            child->setTransform (scale);
    }

    // The splash covers the unscaled window. It is raised again only while visible, and toFront
    // (false) leaves keyboard focus where it is.
    if (splash != nullptr)
    {
        splash->setTransform ({});
        splash->setBounds (getLocalBounds());
        if (splash->isVisible())
            splash->toFront (false);
    }
}

//==============================================================================
void TarnwellAudioProcessorEditor::layoutTopBar()
{
    // These bounds are design-canvas coordinates, and applyScale maps them to the window.
    titleLabel.setBounds (143, 8, 290, 25);
    subtitleLabel.setBounds (143, 33, 290, 14);
    presetBox.setBounds (449, 9, 200, 28);
    saveButton.setBounds (657, 9, 68, 28);
    loadButton.setBounds (733, 9, 68, 28);
    clockLabel.setBounds (819, 9, 128, 28);
    versionLabel.setBounds (965, 9, 72, 28);
    for (int k = 0; k < numPages; ++k)
        pageButtons[(size_t) k].setBounds (tarnwell::layout::pageButtonBounds (k));
}

void TarnwellAudioProcessorEditor::layoutPerformancePage()
{
    std::vector<KnobPair> upper, lower;
    // The first six performance knobs form the upper row, and the rest, up to numPerformanceKnobs,
    // form the lower row.
    for (int i = 0; i < 6; ++i)
        upper.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    for (int i = 6; i < numPerformanceKnobs; ++i)
        lower.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    layoutKnobRow (upper, 20, 1140, 232, 58);
    layoutKnobRow (lower, 20, 1140, 548, 24);
}

void TarnwellAudioProcessorEditor::layoutOscillatorPage (int firstOscillator)
{
    // Displays are indexed by absolute oscillator, so the second oscillator page places displays C
    // and D.
    juce::Component* displays[4] = { &wavetableDisplayA, &wavetableDisplayB, &wavetableDisplayC, &wavetableDisplayD };

    for (int row = 0; row < 2; ++row)
    {
        // For example, the osc34 page's lower row has row 1 and oscillator 2 + 1 = 3, drawn 232
        // lower than the upper row.
        const int osc = firstOscillator + row;
        const int dy = row * 232; // the lower oscillator sits 232 below the upper one
        toggles[(size_t) (oscOnToggleA + osc)].setBounds (41, 148 + dy, 92, 28);
        comboBoxes[(size_t) (sourceBoxA + osc)].setBounds (141, 148 + dy, 94, 28);
        comboBoxes[(size_t) (bankBoxA + osc)].setBounds (243, 148 + dy, 128, 28);
        comboBoxes[(size_t) (tableBoxA + osc)].setBounds (379, 148 + dy, 160, 28);
        displays[osc]->setBounds (576, 142 + dy, 558, 164);

        std::vector<KnobPair> row4;
        for (int k = 0; k < 4; ++k)
        {
            // Each oscillator owns four consecutive knobs. Oscillator 3's third knob is
            // firstOscillatorKnob + 4 * 3 + 2 = firstOscillatorKnob + 14.
            const int i = firstOscillatorKnob + 4 * osc + k;
            row4.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
        }
        layoutKnobRow (row4, 40, 500, 208 + dy, 28);

        // Tuning of this oscillator: left half for the first, right half for the second.
        const int spanX = row == 0 ? 20 : 585;
        const int spanWidth = row == 0 ? 555 : 575;
        std::vector<KnobPair> tuning;
        for (int k = 0; k < 5; ++k)
        {
            // Tuning knobs come five per oscillator, so oscillator 1 starts at firstTuningKnob +
            // 5.
            const int i = firstTuningKnob + 5 * osc + k;
            tuning.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
        }
        // The tuning row takes no dy. Both oscillators' tuning knobs share y 656 and are split
        // into the left and right halves instead.
        layoutKnobRow (tuning, spanX, spanWidth, 656, 12);
        // There are three tuning toggles per oscillator, 98 apart. In the right half they sit at x
        // 731, 829 and 927, all at y 602 for either row.
        const int toggleX = row == 0 ? 156 : 731;
        for (int t = 0; t < 3; ++t)
            toggles[(size_t) (firstTuningToggle + 3 * osc + t)].setBounds (toggleX + 98 * t, 602, 86, 28);
    }
}

void TarnwellAudioProcessorEditor::layoutDadorarPage (int layer)
{
    auto& d = dadorar[(size_t) layer];
    (layer == 0 ? dadorarDisplay1 : dadorarDisplay2).setBounds (48, 142, 1084, 220);

    // The button row ends a pixel above the upper panel's outline (its bottom edge is y 394).
    constexpr int buttonRowY = 365;
    d.loadButton.setBounds (162, buttonRowY, 104, 28);
    // The seven toggles have hand-set positions and widths, and both arrays are indexed in step
    // with d.toggles.
    static constexpr int toggleXs[7] = { 278, 398, 490, 594, 706, 798, 918 };
    static constexpr int toggleWidths[7] = { 108, 80, 92, 100, 80, 108, 100 };
    for (size_t t = 0; t < 7; ++t)
        d.toggles[t].setBounds (toggleXs[t], buttonRowY, toggleWidths[t], 28);

    for (size_t k = 0; k < 14; ++k)
    {
        // The fourteen knobs sit at a pitch of 78. The last one, k = 13, starts at 48 + 1014 =
        // 1062 and ends at 1132, the display's right edge (48 + 1084).
        const int x = 48 + 78 * (int) k;
        d.captions[k].setBounds (x, 430, 70, 18);
        d.knobs[k].setBounds (x, 448, 70, 82);
    }
    for (size_t k = 0; k < 5; ++k)
    {
        // The five larger knobs use captions and knobs 14 to 18, 118 apart. The last one starts at
        // 308 + 472 = 780 and ends at 872.
        const int x = 308 + 118 * (int) k;
        d.captions[14 + k].setBounds (x, 626, 92, 18);
        d.knobs[14 + k].setBounds (x, 644, 92, 92);
    }
}

void TarnwellAudioProcessorEditor::layoutFiltersPage()
{
    // Maps a filter knob number to its fixed-knob index and caption.
    auto pair = [this] (int filterKnob) -> KnobPair {
        return { &fixedKnob (firstFilterKnob + filterKnob), &fixedKnobCaption (firstFilterKnob + filterKnob) };
    };

    boxCaption (filterModelBox).setBounds (480, 150, 220, 18);
    comboBoxes[filterModelBox].setBounds (480, 172, 220, 30);
    // CUTOFF, RESONANCE, ENV MOD, DECAY, ACCENT, FILTER DRIVE, PRE DRIVE, LOW BODY, KEY TRACK, CHARACTER
    layoutKnobRow (
        { pair (0), pair (1), pair (2), pair (3), pair (4), pair (5), pair (8), pair (9), pair (6), pair (7) }, 20,
        1140, 252, 24);

    // The second filter row sits at y 480 with its box captions 22 above at 458, matching the
    // first row (150 and 172).
    toggles[filter2OnToggle].setBounds (331, 480, 122, 30);
    boxCaption (filter2ModelBox).setBounds (471, 458, 220, 18);
    comboBoxes[filter2ModelBox].setBounds (471, 480, 220, 30);
    boxCaption (routingBox).setBounds (709, 458, 140, 18);
    comboBoxes[routingBox].setBounds (709, 480, 140, 30);
    // Filter knobs 10 to 13 form the second row.
    layoutKnobRow ({ pair (10), pair (11), pair (12), pair (13) }, 20, 1140, 606, 72);
}

void TarnwellAudioProcessorEditor::layoutFilterModPage()
{
    // The three motion boxes are 198 apart, at x 307, 505 and 703.
    static constexpr int boxes[3] = { motionRateBox, motionShapeBox, motionTargetBox };
    for (int b = 0; b < 3; ++b)
    {
        const int x = 307 + 198 * b;
        boxCaption (boxes[b]).setBounds (x, 158, 170, 18);
        comboBoxes[(size_t) boxes[b]].setBounds (x, 180, 170, 30);
    }
    // The first filter-mod knob stands alone. The rest run up to firstSequencerKnob, so the
    // filter-mod knobs must directly precede the sequencer knobs in index order.
    layoutKnob (fixedKnob (firstFilterModKnob), fixedKnobCaption (firstFilterModKnob), 549, 244);

    std::vector<KnobPair> row;
    for (int i = firstFilterModKnob + 1; i < firstSequencerKnob; ++i)
        row.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    layoutKnobRow (row, 20, 1140, 544, 62);
}

void TarnwellAudioProcessorEditor::layoutRoutes (std::array<juce::ComboBox, 4>& boxes,
                                                 std::array<juce::Slider, 4>& amounts,
                                                 std::array<juce::Label, 4>& captions)
{
    for (size_t j = 0; j < 4; ++j)
    {
        // The routes form two columns by two rows. j = 3 gives c = 1 and r = 1, so its caption
        // lands at x 143 + 464 = 607 and y 552 + 76 = 628.
        const int c = (int) j % 2, r = (int) j / 2;
        captions[j].setBounds (143 + 464 * c, 552 + 76 * r, 430, 16);
        boxes[j].setBounds (198 + 464 * c, 570 + 76 * r, 320, 26);
        amounts[j].setBounds (193 + 464 * c, 596 + 76 * r, 330, 22);
    }
}

void TarnwellAudioProcessorEditor::layoutEnvelopesPage()
{
    for (int k = 0; k < 5; ++k)
        envelopes[(size_t) k].selectButton.setBounds (tarnwell::layout::selectorButtonBounds (k));
    envelopeCurveEditor.setBounds (116, 190, 948, 210);

    // Only the selected envelope's controls are placed, and they share the same caption labels.
    // After selectedEnvelope changes, this layout must run again for the new envelope's controls
    // to get bounds.
    auto& env = envelopes[(size_t) selectedEnvelope];
    juce::Slider* columns[5] = { &env.attack, &env.decay, &env.sustain, &env.release, &env.curve };
    for (int k = 0; k < 5; ++k)
    {
        // The five columns are 92 apart, from x 324 to x 692. DRAW TIME below continues the same
        // pitch at 324 + 92 * 5 = 784.
        const int x = 324 + 92 * k;
        envelopeCaptions[(size_t) k].setBounds (x, 414, 72, 16);
        columns[k]->setBounds (x, 432, 72, 76);
    }
    envelopeCaptions[5].setBounds (784, 414, 72, 16);
    env.drawTime.setBounds (784, 432, 72, 76);

    juce::Component* buttons[5] = { &env.retrigger, &env.drawMode, &env.drawLoop, &env.templateButton,
                                    &env.clearButton };
    // The buttons are 122 apart, at x 290, 412, 534, 656 and 778.
    for (int b = 0; b < 5; ++b)
        buttons[b]->setBounds (290 + 122 * b, 516, 112, 26);
    layoutRoutes (env.routeBoxes, env.routeAmounts, envelopeRouteCaptions);
}

void TarnwellAudioProcessorEditor::layoutLfosPage()
{
    for (int k = 0; k < 5; ++k)
        lfos[(size_t) k].selectButton.setBounds (tarnwell::layout::selectorButtonBounds (k));
    lfoWaveEditor.setBounds (116, 190, 948, 210);

    // As on the envelopes page, only the selected LFO is placed and the captions are shared.
    auto& lfo = lfos[(size_t) selectedLfo];
    juce::Slider* columns[3] = { &lfo.rate, &lfo.phase, &lfo.fade };
    for (int k = 0; k < 3; ++k)
    {
        // The three columns are 90 apart, at x 300, 390 and 480; the two boxes follow at x 570 and
        // 734.
        const int x = 300 + 90 * k;
        lfoCaptions[(size_t) k].setBounds (x, 414, 72, 16);
        columns[k]->setBounds (x, 432, 72, 76);
    }
    lfoCaptions[3].setBounds (570, 414, 146, 16);
    lfo.divisionBox.setBounds (570, 442, 146, 28);
    lfoCaptions[4].setBounds (734, 414, 146, 16);
    lfo.shapeBox.setBounds (734, 442, 146, 28);

    juce::Component* buttons[5] = { &lfo.hostSync, &lfo.retrigger, &lfo.sineTemplateButton, &lfo.invertButton,
                                    &lfo.clearButton };
    for (int b = 0; b < 5; ++b)
        buttons[b]->setBounds (290 + 122 * b, 516, 112, 26);
    layoutRoutes (lfo.routeBoxes, lfo.routeAmounts, lfoRouteCaptions);
}

void TarnwellAudioProcessorEditor::layoutSequencerPage()
{
    // Lanes 1-2 sit in the clock panel (x 20..580), lanes 3-4 in the memories panel (x 600..1160);
    // the inner two are nudged off the outlines between the panels.
    static constexpr int seqOscNudge[4] = { 0, -5, 5, 0 };
    // With the nudges, the buttons start at x 272, 429, 601 and 758.
    for (int n = 0; n < 4; ++n)
        seqOscButtons[(size_t) n].setBounds (272 + 162 * n + seqOscNudge[n], 136, 150, 28);

    // Three sequencer knobs sit at the left, 92 apart, and the fourth stands alone at x 1024.
    for (int k = 0; k < 3; ++k)
        layoutKnob (fixedKnob (firstSequencerKnob + k), fixedKnobCaption (firstSequencerKnob + k), 40 + 92 * k, 192);
    layoutKnob (fixedKnob (firstSequencerKnob + 3), fixedKnobCaption (firstSequencerKnob + 3), 1024, 192);

    toggles[hostSyncToggle].setBounds (326, 206, 96, 28);
    // SEQ ON and PLAY MODE end a pixel above the bottom outline (y 286) of the upper panels.
    toggles[seqOnToggle].setBounds (834, 257, 92, 28);

    boxCaption (stepDivisionBox).setBounds (440, 176, 86, 18);
    comboBoxes[stepDivisionBox].setBounds (440, 198, 86, 28);
    boxCaption (playModeBox).setBounds (344, 235, 86, 18);
    comboBoxes[playModeBox].setBounds (344, 257, 86, 28);
    boxCaption (patternBox).setBounds (654, 176, 112, 18);
    comboBoxes[patternBox].setBounds (654, 198, 112, 28);
    boxCaption (variationBox).setBounds (776, 176, 112, 18);
    comboBoxes[variationBox].setBounds (776, 198, 112, 28);
    boxCaption (patternLengthBox).setBounds (898, 176, 112, 18);
    comboBoxes[patternLengthBox].setBounds (898, 198, 112, 28);

    sequencerPanel.setBounds (42, 350, 1096, 408);
}

void TarnwellAudioProcessorEditor::layoutMultiFxPage()
{
    for (int k = 0; k < 4; ++k)
    {
        auto& fx = fxSlots[(size_t) k];
        // The slots form a two-by-two grid. Slot 3 has cx 550 and cy 150 + 292 = 442.
        const int cx = 550 * (k % 2), cy = 150 + 292 * (k / 2);
        fx.title.setBounds (cx + 55, cy, 82, 24);
        fx.onToggle.setBounds (cx + 141, cy, 52, 26);
        fx.routeBox.setBounds (cx + 201, cy, 104, 28);
        fx.typeBox.setBounds (cx + 313, cy, 242, 28);
        for (size_t n = 0; n < 5; ++n)
        {
            // The knobs are 100 apart, starting from cx + 74. Slot 1's last knob starts at 550 +
            // 74 + 400 = 1024.
            const int x = cx + 74 + 100 * (int) n;
            fx.captions[n].setBounds (x, cy + 58, 82, 18);
            fx.knobs[n].setBounds (x, cy + 76, 82, 92);
        }
    }
}

void TarnwellAudioProcessorEditor::layoutDistMasterPage()
{
    comboBoxes[distortionTypeBox].setBounds (243, 158, 190, 30);
    toggles[distOnToggle].setBounds (447, 159, 90, 28);

    std::vector<KnobPair> row;
    // The first four distortion knobs form a row, and the fifth stands alone at x 929 with the
    // limit toggle below it.
    for (int i = firstDistortionKnob; i < firstDistortionKnob + 4; ++i)
        row.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    layoutKnobRow (row, 20, 740, 238, 52);
    layoutKnob (fixedKnob (firstDistortionKnob + 4), fixedKnobCaption (firstDistortionKnob + 4), 929, 210);
    toggles[limitToggle].setBounds (920, 322, 100, 28);
}
