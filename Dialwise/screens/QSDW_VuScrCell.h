#pragma once

#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"

/** One cell of the VU screen: a meter drop target bound to one quad-VU node entry (428..435) that
    hosts the needle meter its screen made for it, laid out 380 pixels wide and scaled to the cell.
    Left of the target's description label it draws the description the screen view gives it (the
    channel an enlarged meter shows) as a bubble, and a "main" label while the entry names this
    plug-in's own input. The cell reads no meter data. Message thread only. */
class QSDW_VuScr::VU_CONTAINER final : public DragAndDropTarget_Meter
{
public:
    /** nodeEntryId: 428..435; nameId, colourId: the entry's name and colour ids. */
    VU_CONTAINER (const QSDW_MeterContext& context, int nodeEntryId, int nameId, int colourId);
    ~VU_CONTAINER() override;

    /** Shows the meter (owned by the screen, which must keep it while the cell shows it) in place of
        the one shown, and decides the "main" label. */
    void setMeter (QSDW_AnalogMeterInterface& meter);
    QSDW_AnalogMeterInterface* getMeter() const noexcept { return meter; }

    /** The bubble's text and the side (0, 1) it is shown on; an empty text shows no bubble. The
        remove button moves 5 pixels left of the bubble, or of the label without one. */
    void setDescription (const juce::String& text, int side);
    const juce::String& getDescription() const noexcept { return descriptionText; }
    int getDescriptionSide() const noexcept { return descriptionSide; }
    bool isDescriptionShown() const noexcept { return descriptionShown; }

    /** Shows or hides the "main" label (bottom left, top left for dBFS). */
    void setMainLabelShown (bool shown);
    bool isMainLabelShown() const noexcept { return mainShown; }

    /** 501 on the left screen, 502 on the right: the side's meter-source slot. */
    int getSideSlotId() const noexcept { return sideSlotId; }

    const juce::Path& getBubblePath() const noexcept { return bubblePath; }
    const juce::Path& getMainBubblePath() const noexcept { return mainBubblePath; }

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void onMeterParamChanged (int id, const juce::var& value) override;

private:
    void updateMainLabel();

    const int sideSlotId;
    QSDW_AnalogMeterInterface* meter = nullptr;

    juce::String descriptionText;
    int descriptionSide = -1;
    bool descriptionShown = false;
    juce::Path bubblePath, bubbleTextPath, bubbleOutlinePath;

    bool mainShown = false;
    juce::Path mainBubblePath, mainOutlinePath, mainTextPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VU_CONTAINER)
};
