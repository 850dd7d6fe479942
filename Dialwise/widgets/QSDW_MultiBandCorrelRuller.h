#pragma once

#include "Dialwise/widgets/QSDW_RtaRuller.h"

/** The scale of the multi-band correlation view: the 30 third-octave labels "25" .. "20k" under the
    slots of the 30-band layout (the 10- and 3-band views show the same frequency axis), the
    correlation levels "+1.0", "+0.5", " 0.0", "-0.5", "-1.0" on both sides, and the RTA ruler's five
    lines. Label colour 0xffd9d9d9, grid colour the same at alpha 0x40. Message thread. */
class QSDW_MultiBandCorrelRuller final : public QSDW_RtaRuller
{
public:
    QSDW_MultiBandCorrelRuller();

    /** The 30 frequency labels, lowest band first. */
    static const juce::StringArray& frequencyLabels();

protected:
    void buildLabelPath (juce::Path& path) override;
};
