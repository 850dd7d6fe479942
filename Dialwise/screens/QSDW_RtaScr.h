#pragma once

#include "Dialwise/screens/QSDW_MeterScreen.h"
#include "Dialwise/widgets/QSDW_RtaComponent.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

#include <array>
#include <cstdint>

/** The spectrum screen (screen type 9, "sv_rta") of one side: the 30-band spectrum view under the
    node channel assigned to the side's spectrum meter (NA 420 + side, dropped on the screen), and a
    sliding settings panel with the level scale ("Return rate [dB/s]": 96, 48 or 24 dB of range,
    which also sets how fast an unassigned view falls), standard colours and peak markers.

    A click on the view releases its held peak markers. Message thread only. */
class QSDW_RtaScr final : public QSDW_MeterScreen
{
public:
    /** The settings panel ("RTA"): scale (NA 288 + 6 side), standard colours (291 + 6 side) and peak
        markers (292 + 6 side). */
    class RTA_SettingsPanel final : public QSDW_ScreenSettingsPanel
    {
    public:
        explicit RTA_SettingsPanel (QSDW_RtaScr& screen);

        /** The 9-byte scale block of position 0 ("96"), 1 ("48") or 2 ("24"): signed levels in dB from 0
            down to the floor in eight equal steps. Other positions give position 0's block. */
        static juce::MemoryBlock scaleBlock (int position);

        /** The position a stored scale value selects: 2 for a 9-byte block ending in -24, 1 for one
            ending in -48, 0 for any other 9-byte block; -1 (keep the selection) for a value that is
            no 9-byte block. */
        static int positionOfScale (const juce::var& value);

        QSDW_SettingsSwitch& getScaleSwitch() noexcept { return scaleSwitch; }
        QSDW_SettingsSwitch& getStandardColoursSwitch() noexcept { return *standardColoursSwitch; }
        QSDW_SettingsSwitch& getShowPeaksSwitch() noexcept { return *showPeaksSwitch; }

        void paramChanged (int id, juce::var value) override;

    private:
        const int scaleId;
        QSDW_SettingsSwitch scaleSwitch { 3 };
        QSDW_SettingsSwitch* standardColoursSwitch = nullptr;
        QSDW_SettingsSwitch* showPeaksSwitch = nullptr;
    };

    /** side: 0 left, anything else right. */
    QSDW_RtaScr (const QSDW_MeterContext& context, int side);
    ~QSDW_RtaScr() override;

    QSDW_RtaComponent& getView() noexcept { return view; }
    RTA_SettingsPanel& getPanel() noexcept { return panel; }

private:
    void layOutScreen() override;

    QSDW_RtaComponent view;
    RTA_SettingsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_RtaScr)
};
