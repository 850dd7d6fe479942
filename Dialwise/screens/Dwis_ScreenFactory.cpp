/*
 * Turns a screen type number into a new screen object that the caller owns. Nothing is kept
 * between calls, so asking twice for one type gives two independent screens. Where types share a
 * class, a constructor argument (5 to 8) or a template argument (10 to 12) tells them apart.
 */
#include "Dialwise/screens/Dwis_ScreenFactory.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/QSDW_ClockScr.h"
#include "Dialwise/screens/QSDW_CorrScrMB.h"
#include "Dialwise/screens/QSDW_DorrScr.h"
#include "Dialwise/screens/QSDW_KmtrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/screens/QSDW_MetroScr.h"
#include "Dialwise/screens/QSDW_PlaceholderScreens.h"
#include "Dialwise/screens/QSDW_RtaScr.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"

namespace
{
constexpr int vuStyleId = 346; // "VU CFG STYLE SCR LEFT": the one style both sides show
}

std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, const QSDW_MeterContext& context)
{
    switch (type)
    {
        case 0: return std::make_unique<QSDW_IntroScr> (context.params, side);
        case 1: return std::make_unique<QSDW_ClockScr> (context, side);
        case 2: return std::make_unique<QSDW_MetroScr> (context, side);
        case 3: return std::make_unique<QSDW_KmtrScr> (context, side);
        case 4: return std::make_unique<QSDW_LevelsScr> (context, side);
        // The four types share one class, so the type is passed on with the side to tell them
        // apart.
        case 5: case 6: case 7: case 8: return std::make_unique<QSDW_LufsScr> (context.processor, context.animator, type, side);
        case 9: return std::make_unique<QSDW_RtaScr> (context, side);
        case 10: return std::make_unique<QSDW_CorrScrMB<0>> (context, side);
        case 11: return std::make_unique<QSDW_CorrScrMB<1>> (context, side);
        case 12: return std::make_unique<QSDW_CorrScrMB<2>> (context, side);
        // The style is read at the moment of the call and handed over as a plain number.
        case 14: return std::make_unique<QSDW_VuScr> (context, 0, juce::QsParamsManager::naValueAsInt (context.params.getNaValue (vuStyleId)), 4, 0);
        case 15: return std::make_unique<QSDW_DorrScr> (context, side);
        case 16: return std::make_unique<QSDW_MsgScr> (context.params);
        case 17: return std::make_unique<QSDW_ServiceScr> (context.params);
        // Not an error: the caller gets a null pointer and must test it before use.
        default: return {};
    }
}
