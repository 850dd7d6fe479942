#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidLinkInstallation.h"

// The format wrappers (VST3, standalone) create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installHidLink();
    return new Dwis_PluginInstance();
}
