/*
 * Fills in the two colours and the label texts of the correlation scale, and leaves the placing of
 * band and level labels to the calls that buildLabelPath makes.
 */
#include "Dialwise/widgets/QSDW_MultiBandCorrelRuller.h"

QSDW_MultiBandCorrelRuller::QSDW_MultiBandCorrelRuller()
{
    labelColour = juce::Colour (0xffd9d9d9);
    gridColour = juce::Colour (0x40d9d9d9);
}

const juce::StringArray& QSDW_MultiBandCorrelRuller::frequencyLabels()
{
    // Built once and shared by all rulers, so the returned reference stays valid.
    static const juce::StringArray texts { "25",  "32",  "40",  "50", "63",  "80",  "100", "125", "160", "200",
                                           "250", "315", "400", "500", "630", "800", "1k",  "1k2", "1k6", "2k",
                                           "2k5", "3k2", "4k",  "5k",  "6k3", "8k",  "10k", "12k", "16k", "20k" };
    return texts;
}

void QSDW_MultiBandCorrelRuller::buildLabelPath (juce::Path& path)
{
    // Without this a rebuild would add to the earlier outlines.
    path.clear();
    addBandLabels (path, frequencyLabels());
    addLevelLabels (path, { "+1.0", "+0.5", " 0.0", "-0.5", "-1.0" });
}
