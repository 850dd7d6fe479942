/*
 * Draws a stereo K-meter: a peak and an average bar per channel, held maxima as text, over counts,
 * diodes and a ruler. Parameters arrive in paramChanged and set the mode, the colours, the display
 * switches and the source. onFrame, attached only while the widget is visible, refreshes data from
 * that source and pushes it into the bars and labels; with no source to read, the last data is let
 * fall instead. The bars share one translator, so a new mode or length is set there and the bars
 * are repainted.
 */
#include "Dialwise/widgets/QSDW_KMeterComponent.h"

#include "Dialwise/widgets/KMeterPalette.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/link/NodeEntry.h"

#include <cmath>

namespace
{

constexpr float kMeterComponentFontHeight = 13.5f;

/** The node-side K-meter updater of a side, or null when the nodes manager has none there. */
Shm_Updater_KMTR* kMeterComponentUpdaterOf (Dwis_PluginInstance& processor, int side)
{
    // The cast gives null for a missing pipeline as well as for one of another kind. The
    // constructor keeps the returned address, so the pipeline has to outlive the widget.
    if (auto* pipeline = dynamic_cast<ShmPipeline_KMTR*> (processor.getNodesManager().getPipeline (DwisNa::kMeterEntryLeft + side)))
        return &pipeline->getKindUpdater();

    return nullptr;
}

void kMeterComponentStyleLabel (juce::Label& label, const juce::String& text, juce::Colour colour, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    // Lets clicks through to the widget, whose mouseDown does the reset.
    label.setInterceptsMouseClicks (false, false);
}

// The layout, in the widget's own unscaled pixels: bars 660 wide from x 50 in rows 30 high, the left
// channel's rows from y 25, the right channel's after a 70 px gap (its average row first).
constexpr int kMeterComponentBarX = 50, kMeterComponentBarWidth = 660, kMeterComponentRowHeight = 30;
// The rows mirror each other about the gap: the left ones at 25, 55 and 85 end at 115, and 115 +
// 70 = 185 starts the right ones at 185, 215 and 245.
constexpr std::array<int, 2> kMeterComponentPeakRowY { 25, 245 };
constexpr std::array<int, 2> kMeterComponentAverageRowY { 85, 185 };
constexpr std::array<int, 2> kMeterComponentChannelRowY { 55, 215 };
constexpr int kMeterComponentCaptionX = -3, kMeterComponentCaptionWidth = 50;
constexpr int kMeterComponentDiodeX = 712, kMeterComponentDiodeWidth = 10;
constexpr int kMeterComponentReadoutX = 715, kMeterComponentReadoutWidth = 50;
constexpr int kMeterComponentOverX = 675, kMeterComponentOverWidth = 90;
constexpr int kMeterComponentRulerY = 25, kMeterComponentRulerHeight = 252;

} // namespace

// Any sideIndex but 0 becomes 1. The parameter ids are built from the member side, which must
// therefore be declared before them, since members are initialised in declaration order. Side 0
// uses ids 24 to 27, side 1 ids 30 to 33.
QSDW_KMeterComponent::QSDW_KMeterComponent (Dwis_PluginInstance& owner, int sideIndex, juce::QsAnimationFrameSource& frameSource)
    : processor (owner),
      paramsManager (owner.getDwisParamsManager()),
      frames (frameSource),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (DwisNa::kMeterEntryLeft + side),
      modeId (24 + 6 * side),
      standardColoursId (25 + 6 * side),
      showOversId (26 + 6 * side),
      showPeaksId (27 + 6 * side),
      sideUpdater (kMeterComponentUpdaterOf (owner, side)),
      localPipeline (owner.getKmtrPipeline())
{
    // Starting values only: resized() sets the length to the bar width, and the modeId parameter
    // brings the mode.
    translator.setMode (1);
    translator.setLength (400.0f);

    for (auto* row : { &peakRow, &averageRow })
        for (std::size_t c = 0; c < 2; ++c)
            row->bars[c] = makeKMeterBar (translator, &row->diodes[c]);

    const juce::StringArray channelNames { "LEFT", "RIGHT" };

    for (std::size_t c = 0; c < 2; ++c)
    {
        kMeterComponentStyleLabel (channelLabels[c], channelNames[static_cast<int> (c)], KMeterPalette::readouts, juce::Justification::centredRight);
        kMeterComponentStyleLabel (overLabels[c], "0", KMeterPalette::overCounts, juce::Justification::centred);
        kMeterComponentStyleLabel (peakRow.captions[c], "PEAK", KMeterPalette::captions, juce::Justification::centredRight);
        kMeterComponentStyleLabel (averageRow.captions[c], "AVG", KMeterPalette::captions, juce::Justification::centredRight);

        for (auto* row : { &peakRow, &averageRow })
            kMeterComponentStyleLabel (row->readouts[c], "-inf", KMeterPalette::readouts, juce::Justification::centred);
    }

    // Clicks on the bars, diodes and ruler reach the widget (the reset).
    forEachBar ([] (KMeter_MonitorHorizontal& bar) { bar.setInterceptsMouseClicks (false, false); });
    ruler.setInterceptsMouseClicks (false, false);

    // Lowest first; each diode brings its glow behind it and the ruler its labels above it, so that
    // the ticks and the labels lie over the bars.
    for (auto& l : peakRow.captions) addAndMakeVisible (l);
    for (auto& l : averageRow.captions) addAndMakeVisible (l);
    for (auto& l : channelLabels) addAndMakeVisible (l);

    const auto addRow = [this] (Row& row, bool withOverLabels)
    {
        for (auto& bar : row.bars) addAndMakeVisible (*bar);

        for (auto& diode : row.diodes)
        {
            diode.setInterceptsMouseClicks (false, false);
            addAndMakeVisible (diode);
        }

        for (auto& l : row.readouts) addAndMakeVisible (l);

        if (withOverLabels)
            for (auto& l : overLabels) addAndMakeVisible (l);
    };

    addRow (peakRow, true);
    addRow (averageRow, false);
    addAndMakeVisible (ruler);

    // Until a node entry is reported there is nothing to read, so the widget starts in fallOnly.
    selectSource (false, false);

    // Registered last, because paramChanged reaches into the bars, the ruler and the labels.
    for (const auto id : { nodeEntryId, peakHoldTimeId, modeId, showPeaksId, standardColoursId, showOversId })
        paramsManager.addNaListener (this, id, false);
}

QSDW_KMeterComponent::~QSDW_KMeterComponent()
{
    // Frames stop first, so that onFrame cannot run while the rest is being taken down.
    frameAttachment.reset();

    for (const auto id : { showOversId, standardColoursId, showPeaksId, modeId, peakHoldTimeId, nodeEntryId })
        paramsManager.removeNaListener (this, id);
}

//==================================================================================================
juce::String QSDW_KMeterComponent::overCountText (std::uint64_t count)
{
    if (count <= 9999)
        return juce::String (count);

    // 12340 has exponent 4 and 1234 thousandths, shown as 1.234*10^4. 99996 first rounds to 10000
    // thousandths, so the exponent goes up to 5 and the text is 1.000*10^5.
    auto exponent = static_cast<int> (std::floor (std::log10 (static_cast<double> (count))));
    const auto thousandthsAt = [count] (int e)
    {
        const auto mantissa = static_cast<float> (count) / std::pow (10.0f, static_cast<float> (e));
        return static_cast<std::int64_t> (std::llround (mantissa * 1000.0f));
    };

    auto thousandths = thousandthsAt (exponent);

    // The exponent follows the rounded mantissa: 9.9999 shows as 1.000 of the next power.
    if (thousandths >= 10000)
        thousandths = thousandthsAt (++exponent);
    else if (thousandths < 1000)
        thousandths = thousandthsAt (--exponent);

    // The padding keeps the zeros after the point: 10050 gives 1005 thousandths, whose remainder 5
    // is written as 005.
    return juce::String (thousandths / 1000) + "." + juce::String (thousandths % 1000).paddedLeft ('0', 3)
         + "*10^" + juce::String (exponent);
}

juce::String QSDW_KMeterComponent::holdReadoutText (float db)
{
    // Written so that NaN reads "---" too.
    if (! (db > readoutFloorDb))
        return "---";

    // One decimal turns -0.04 into -0.0, so the sign is dropped afterwards.
    const auto text = juce::String (static_cast<double> (db), 1);
    return text == "-0.0" ? juce::String ("0.0") : text;
}

//==================================================================================================
void QSDW_KMeterComponent::paramChanged (int id, juce::var value)
{
    if (id == nodeEntryId)
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);
        const auto assigned = entry.isAssigned();
        // An unassigned entry never counts as own, whatever instance id it carries.
        selectSource (assigned, assigned && entry.instanceId == processor.getOwnInstanceId());
    }
    else if (id == modeId)
    {
        // The translator and the ruler are each told the mode and must change together, or the
        // ticks would no longer fit the bars.
        const auto mode = juce::QsParamsManager::naValueAsInt (value);
        overCount = {};
        translator.setMode (mode);
        ruler.setMode (mode);

        // The bars repaint only what their values move; the new scale moves everything.
        forEachBar ([] (KMeter_MonitorHorizontal& bar) { bar.repaint(); });
    }
    else if (id == standardColoursId)
    {
        const auto standard = static_cast<bool> (value);
        forEachBar ([standard] (KMeter_MonitorHorizontal& bar) { bar.setStandardColours (standard); });
    }
    else if (id == showOversId)
    {
        // Reads the other switch from the manager as well, so both flags are up to date whichever
        // parameter reports first; the showPeaksId branch does the same.
        showPeaks = static_cast<bool> (paramsManager.getNaValue (showPeaksId));
        showOvers = static_cast<bool> (value);

        if (showOvers)
        {
            showOverCount (overCount[0], 0);
            showOverCount (overCount[1], 1);
        }

        for (auto& l : overLabels)
            l.setVisible (showOvers);
    }
    else if (id == showPeaksId)
    {
        showPeaks = static_cast<bool> (value);
        showOvers = static_cast<bool> (paramsManager.getNaValue (showOversId));
        const auto show = showPeaks;
        forEachBar ([show] (KMeter_MonitorHorizontal& bar) { bar.setShowPeak (show); });
    }
}

// The own flag matters only when assigned is true. Source::node is chosen only with a non-null
// sideUpdater, and onFrame relies on that when it dereferences the pointer.
void QSDW_KMeterComponent::selectSource (bool assigned, bool own)
{
    if (! assigned)
        source = Source::fallOnly;
    else if (own)
        source = Source::local;
    else
        source = sideUpdater != nullptr ? Source::node : Source::fallOnly;
}

//==================================================================================================
void QSDW_KMeterComponent::visibilityChanged()
{
    if (! isVisible())
    {
        frameAttachment.reset();
        return;
    }

    // Makes the next frame use firstFrameSeconds, so the time spent hidden is not counted as
    // elapsed.
    firstFrame = true;

    if (frameAttachment == nullptr)
        frameAttachment = frames.attach (*this, [this] { onFrame(); });
}

void QSDW_KMeterComponent::onFrame()
{
    const auto now = frames.getMillisecondCounter();
    // The counter wraps around at 2^32 ms; unsigned subtraction spans the wrap.
    const auto dt = firstFrame ? firstFrameSeconds : static_cast<double> (static_cast<juce::uint32> (now - lastFrameMs)) / 1000.0;
    lastFrameMs = now;
    firstFrame = false;

    // data is kept between frames, so fallOnly goes on from the levels the last source left. It is
    // also the only case that uses dt.
    switch (source)
    {
        case Source::local:    localPipeline.readForCallingThread (data); break;
        case Source::node:     sideUpdater->readForCallingThread (data); break;
        case Source::fallOnly: fallResponse.advance (data, dt); break;
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto i = index (c);
        auto& peakBar = *peakRow.bars[i];
        auto& averageBar = *averageRow.bars[i];

        // With peaks switched off the bar gets its own peak value back, so its held peak stays
        // put, while the readouts below still follow the maxima.
        peakBar.setLevels (data.peak[i], showPeaks ? data.peakMax[i] : peakBar.getPeakValue());
        averageBar.setLevels (data.rms[i], showPeaks ? data.rmsMax[i] : averageBar.getPeakValue());

        peakRow.readouts[i].setText (holdReadoutText (data.peakMax[i]), juce::dontSendNotification);
        averageRow.readouts[i].setText (holdReadoutText (data.rmsMax[i]), juce::dontSendNotification);

        if (showOvers)
            showOverCount (data.overCount[i], c);
    }
}

void QSDW_KMeterComponent::showOverCount (std::uint64_t count, int channel)
{
    overLabels[index (channel)].setText (overCountText (count), juce::dontSendNotification);
}

//==================================================================================================
void QSDW_KMeterComponent::mouseDown (const juce::MouseEvent& e)
{
    // resetArea is set by resized() in the widget's own coordinates, the same ones getPosition()
    // uses here.
    if (resetArea.contains (e.getPosition()))
        resetPeaks();
}

// Puts the readouts and over counts back to the texts the constructor gave them and clears the
// diodes' clip state.
void QSDW_KMeterComponent::resetPeaks()
{
    for (auto* row : { &peakRow, &averageRow })
    {
        for (auto& l : row->readouts)
            l.setText ("-inf", juce::dontSendNotification);

        for (auto& diode : row->diodes)
        {
            diode.setClipped (false);
            diode.repaint();
        }
    }

    overCount = {};

    for (auto& l : overLabels)
        l.setText ("0", juce::dontSendNotification);
}

//==================================================================================================
void QSDW_KMeterComponent::resized()
{
    const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, kMeterComponentFontHeight);

    const auto placeRow = [&font] (Row& row, std::size_t c, int y)
    {
        row.bars[c]->setBounds (kMeterComponentBarX, y, kMeterComponentBarWidth, kMeterComponentRowHeight);
        row.captions[c].setBounds (kMeterComponentCaptionX, y, kMeterComponentCaptionWidth, kMeterComponentRowHeight);
        row.diodes[c].setBounds (kMeterComponentDiodeX, y, kMeterComponentDiodeWidth, kMeterComponentRowHeight);
        row.readouts[c].setBounds (kMeterComponentReadoutX, y, kMeterComponentReadoutWidth, kMeterComponentRowHeight);

        for (auto* l : { &row.captions[c], &row.readouts[c] })
            l->setFont (font);
    };

    for (std::size_t c = 0; c < 2; ++c)
    {
        placeRow (peakRow, c, kMeterComponentPeakRowY[c]);
        placeRow (averageRow, c, kMeterComponentAverageRowY[c]);
        channelLabels[c].setBounds (kMeterComponentCaptionX, kMeterComponentChannelRowY[c], kMeterComponentCaptionWidth, kMeterComponentRowHeight);
        // Shares the channel label's row, which holds no bar, so it may start at 675 although the
        // bars reach to 710.
        overLabels[c].setBounds (kMeterComponentOverX, kMeterComponentChannelRowY[c], kMeterComponentOverWidth, kMeterComponentRowHeight);
        channelLabels[c].setFont (font);
        overLabels[c].setFont (font);
    }

    // One ruler spans both channels, from y 25 to 277, just past the last row's end at 275.
    ruler.setBounds (kMeterComponentBarX, kMeterComponentRulerY, kMeterComponentBarWidth, kMeterComponentRulerHeight);
    // Reaches from the captions' left edge at -3 to the readouts' right edge at 765: 715 + 50 + 3
    // = 768 wide.
    resetArea = { kMeterComponentCaptionX, kMeterComponentRulerY, kMeterComponentReadoutX + kMeterComponentReadoutWidth - kMeterComponentCaptionX, kMeterComponentRulerHeight };

    // Levels are mapped onto this length, so it must equal the bar width. The explicit repaints
    // are needed because setBounds with unchanged bounds repaints nothing.
    translator.setLength (static_cast<float> (kMeterComponentBarWidth));
    forEachBar ([] (KMeter_MonitorHorizontal& bar) { bar.repaint(); });
    ruler.repaint();
}

void QSDW_KMeterComponent::forEachBar (const std::function<void (KMeter_MonitorHorizontal&)>& fn)
{
    for (auto* row : { &peakRow, &averageRow })
        for (auto& bar : row->bars)
            fn (*bar);
}
