#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidLinkInstallation.h"
#include "platform/StaticWindowGravity.h"

// The format wrappers (VST3, standalone) create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The standalone program's window draws its own title bar: a window manager that frames it all
    // the same must keep it where it is asked to be, through every size the editor takes and from
    // one start to the next.
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        qs::platform::useStaticWindowGravity();

    installHidLink();
    return new Dwis_PluginInstance();
}
