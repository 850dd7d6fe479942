#include "DialwiseNode/DwisNodePluginInstance.h"

// The format wrappers (VST3, standalone) create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DwisNodePluginInstance();
}
