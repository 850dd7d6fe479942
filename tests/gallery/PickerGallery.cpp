// Gallery pictures of the colour picker window and the node plug-in's editor.

#include "tests/gallery/Gallery.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "DialwiseNode/editor/DwisNodeAudioProcessorEditor.h"
#include "shared/kit/DwisColourPickerWindow.h"
#include "tests/shared/kit/ScaledEditorProcessor.h"

namespace qs::gallery
{

namespace
{

using EditorProcessor = qs::test::ScaledEditorProcessor;

// The scale reaches the window only through the processor it is built on, so the picture takes its
// size from the finished window instead of a fixed one.
juce::Image pickerWindow (double scale, juce::uint32 colour)
{
    EditorProcessor processor (scale);
    DwisColourPickerWindow window (processor, false);
    window.getPicker()->setPickerColour (colour, false);

    // The window's corners are see-through: shown over a grey desk so that the rounding shows.
    juce::Image image (juce::Image::ARGB, window.getWidth() + 40, window.getHeight() + 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF5A5E66));
    // The offset of 20 is half the 40 added to the width and the height, which leaves an even
    // margin of desk.
    g.drawImageAt (snapshot (window), 20, 20);
    return image;
}

const Picture colourPicker ("colour-picker-window", [] {
    return stack ({ pickerWindow (1.0, 0xFFE3A018), pickerWindow (2.0, 0xFF116DC4) }, juce::Colour (0xFF202124));
});

// The parameters are set before the editor is created, so it is built with its label, colour, size
// and mouse-over state already in place.
juce::Image nodeEditor (double scale, const char* name, juce::uint32 colour, bool mouseOver)
{
    DwisNodePluginInstance node;
    auto& params = node.getNodeParamsManager();
    params.setNaParam (nullptr, DwisNodeNa::instanceLabel, name);
    // The cast keeps the 32 bits, but an opaque colour has the top bit set and turns negative:
    // 0xFFE3A018 is stored as -1859560.
    params.setNaParam (nullptr, DwisNodeNa::instanceColour, static_cast<int> (colour));
    params.setNaParam (nullptr, DwisNodeNa::editorSize, scale);
    params.setNaParam (nullptr, DwisNodeNa::isMouseOverEditor, mouseOver);
    std::unique_ptr<juce::AudioProcessorEditor> editor (node.createEditorIfNeeded());
    const auto image = snapshot (*editor);
    // The processor must hear of this while the editor still exists; the unique_ptr then deletes
    // the editor on return, before the node it belongs to.
    node.editorBeingDeleted (editor.get());
    return image;
}

const Picture nodeEditorPicture ("node-editor", [] {
    return stack ({ nodeEditor (1.0, "Lead Vocal", 0xFFE3A018, false), nodeEditor (1.0, "Overheads", 0xFF0BAFEC, true),
                    nodeEditor (2.0, "Bass DI", 0xFF26E853, true) },
                  juce::Colour (0xFF202124));
});

} // namespace

} // namespace qs::gallery
