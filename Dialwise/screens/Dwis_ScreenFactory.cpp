#include "Dialwise/screens/Dwis_ScreenFactory.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/Dwis_InterimScreen.h"

namespace
{
constexpr int vuStyleId = 346; // "VU CFG STYLE SCR LEFT": the one style both sides show
}

std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, Dwis_PluginInstance& processor)
{
    juce::ignoreUnused (side);

    if (type < 0 || type > 17 || type == 13)
        return {};

    if (type == 14)
        return createVuScreenOfStyle (static_cast<int> (processor.getDwisParamsManager().getNaValue (vuStyleId)), 4);

    return std::make_unique<Dwis_InterimScreen> (type);
}

std::unique_ptr<Dwis_ScreenInterface> createVuScreenOfStyle (int style, int variant)
{
    return std::make_unique<Dwis_InterimScreen> (14, style, variant);
}
