#include "Dialwise/screens/Dwis_ScreenContext.h"

#include "Dialwise/Dwis_PluginInstance.h"

Dwis_ScreenContext Dwis_ScreenContext::of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator)
{
    return { processor, processor.getDwisParamsManager(), animator };
}
