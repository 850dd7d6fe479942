#include "Dialwise/screens/Dwis_ScreenContext.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "Dialwise/screens/Dwis_ScreenAnimator.h"

Dwis_ScreenContext Dwis_ScreenContext::of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator)
{
    Dwis_ScreenContext context { processor, processor.getDwisParamsManager(), processor.getNodesManager(), animator,
                                 animator.getFrameSource() };

    // The editor is looked up when a swatch is clicked: screens live inside it, but never hold it.
    context.openColourPicker = [&processor] (DwisColourPicker::ColourSwatchButton& swatch, DwisColourPicker::Listener& listener,
                                             std::uint32_t startColour)
    {
        if (auto* editor = dynamic_cast<Dwis_PluginEditor*> (processor.getActiveEditor()))
            editor->openColourPicker (&swatch, &listener, startColour);
    };

    return context;
}
