#include "Dialwise/hid/HidLinkParts.h"

HidLinkParts makeHidLinkParts (Dwis_PluginInstance&)
{
    // No report block or meter bridge class exists yet: the link runs its state exchange and an empty
    // refresh pass until the screens' blocks and bridges are added here.
    return {};
}
