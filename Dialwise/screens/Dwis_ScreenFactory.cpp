#include "Dialwise/screens/Dwis_ScreenFactory.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/Dwis_InterimScreen.h"
#include "Dialwise/screens/Dwis_InterimVuScreen.h"
#include "Dialwise/screens/Dwis_ScreenAnimator.h"
#include "Dialwise/screens/Dwis_ScreenContext.h"
#include "Dialwise/screens/QSDW_KmtrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_PlaceholderScreens.h"

namespace
{
constexpr int vuStyleId = 346; // "VU CFG STYLE SCR LEFT": the one style both sides show
}

std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator)
{
    if (type < 0 || type > 17 || type == 13)
        return {};

    switch (type)
    {
        case 0: return std::make_unique<QSDW_IntroScr> (processor.getDwisParamsManager(), side);
        case 16: return std::make_unique<QSDW_MsgScr> (processor.getDwisParamsManager());
        case 17: return std::make_unique<QSDW_ServiceScr> (processor.getDwisParamsManager());
        case 3: return std::make_unique<QSDW_KmtrScr> (Dwis_ScreenContext::of (processor, animator), side);
        case 4: return std::make_unique<QSDW_LevelsScr> (Dwis_ScreenContext::of (processor, animator), side);
        default: break;
    }

    if (type == 14)
    {
        auto& params = processor.getDwisParamsManager();
        return std::make_unique<Dwis_InterimVuScreen> (params, animator, 0, static_cast<int> (params.getNaValue (vuStyleId)), 4, 0);
    }

    return std::make_unique<Dwis_InterimScreen> (type);
}
