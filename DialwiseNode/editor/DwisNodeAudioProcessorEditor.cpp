/*
 * Joins the menu bar, the main view and the resize corner into one editor and keeps its pixel size
 * and the stored scale in step. A new editor size reaches paramChanged, which turns the scale into
 * a component size; resized() then works back from the width to the scale, stores it and lays out
 * the children. Hovering takes a similar path: mouseEnter and mouseExit only write the hover flag,
 * and paramChanged shows or hides the corner from it.
 */
#include "DialwiseNode/editor/DwisNodeAudioProcessorEditor.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodePluginInstance.h"

namespace
{
constexpr juce::uint32 editorBackground = 0xff0b0909;
constexpr double aspectRatio = static_cast<double> (DwisNodeAudioProcessorEditor::nominalWidth)
                               / static_cast<double> (DwisNodeAudioProcessorEditor::nominalHeight);
} // namespace

DwisNodeAudioProcessorEditor::DwisNodeAudioProcessorEditor (DwisNodePluginInstance& p, DwisNodeParamsManager& m)
    : juce::QsPluginEditor (p), processor (p), params (m),
      lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme())
{
    menuBar = std::make_unique<DwisNode_MenuBar> (*this, processor, params);
    mainView = std::make_unique<DwisNode_MainView> (processor);
    corner = std::make_unique<QSDW_ResizableCorner> (this, getConstrainer());

    // Indexes follow the order of these calls, so the second one is the scale that setScaleParamId
    // (1) names and that resized() writes.
    addEditorParam (false);
    addEditorParam (1.0);
    addEditorParam (10.0);
    addEditorParam (1.0);
    addEditorParam (juce::var());
    setScaleParamId (1);
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (*menuBar);
    menuBar->toFront (false);
    addAndMakeVisible (*mainView);
    addAndMakeVisible (*corner);
    corner->setAlwaysOnTop (true);
    corner->toFront (false);

    // Registering calls paramChanged at once, which uses the corner and editor parameter 1, so
    // both must exist before this point.
    params.addNaListener (this, DwisNodeNa::isMouseOverEditor, false);
    params.addNaListener (this, DwisNodeNa::editorSize, false);

    // The editor also listens to its children and whatever is nested in them, since they cover it
    // and would otherwise receive the enters and exits alone.
    for (juce::Component* child : { static_cast<juce::Component*> (menuBar.get()), static_cast<juce::Component*> (mainView.get()),
                                    static_cast<juce::Component*> (corner.get()) })
        child->addMouseListener (this, true);

    if (getWidth() == 0 || getHeight() == 0)
        setSize (nominalWidth, nominalHeight);
}

DwisNodeAudioProcessorEditor::~DwisNodeAudioProcessorEditor()
{
    // Listening ends before the corner goes, because paramChanged dereferences it. The look and
    // feel is detached while the member it points to still exists.
    params.removeNaListener (this, DwisNodeNa::isMouseOverEditor);
    params.removeNaListener (this, DwisNodeNa::editorSize);
    setLookAndFeel (nullptr);
    corner.reset();
    mainView.reset();
    menuBar.reset();
}

void DwisNodeAudioProcessorEditor::paramChanged (int id, juce::var value)
{
    if (id == DwisNodeNa::isMouseOverEditor)
    {
        corner->setVisible (static_cast<bool> (value));
        return;
    }

    if (id != DwisNodeNa::editorSize)
        return;

    const auto scale = static_cast<double> (value);
    setEditorParam (nullptr, 1, scale);
    // A host may resize the editor; the standalone program's window only follows the editor, which
    // its corner resizes.
    setResizable (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone, false);
    // These limits are 256 x 183 to 1024 x 732, the scales 0.5 to 2.0.
    getConstrainer()->setSizeLimits (nominalWidth / 2, nominalHeight / 2, nominalWidth * 2, nominalHeight * 2);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    // A scale of 1.5 gives 768 x 549. A changed size leads to resized(), which derives the scale
    // again from the rounded width.
    setSize (juce::roundToInt (nominalWidth * scale), juce::roundToInt (nominalHeight * scale));
}

void DwisNodeAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    // Moving between children brings repeated enters; only the first one writes the flag.
    if (! static_cast<bool> (params.getNaValue (DwisNodeNa::isMouseOverEditor)))
        params.setNaParam (nullptr, DwisNodeNa::isMouseOverEditor, true);
}

void DwisNodeAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    // The pointer itself says where it went (the exit's position cannot): onto one of the editor's
    // parts is no exit from the editor; onto anything else is, even within the editor's bounds (the
    // colour picker's window, a menu), since the editor hears nothing when the pointer later leaves
    // that.
    if (isMouseOver (true))
        return;

    if (static_cast<bool> (params.getNaValue (DwisNodeNa::isMouseOverEditor)))
        params.setNaParam (nullptr, DwisNodeNa::isMouseOverEditor, false);
}

void DwisNodeAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (editorBackground));
}

void DwisNodeAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The factor is 1/512, one over nominalWidth, so a width of 768 gives 1.5. The height is not
    // consulted; a change of nominalWidth must be repeated here.
    const auto scale = static_cast<float> (w) * 0.001953125f;

    setEditorParam (nullptr, 1, scale);
    setEditorParam (nullptr, 2, 10.0f * scale);
    setEditorParam (nullptr, 3, scale);
    params.setNaParam (this, DwisNodeNa::editorSize, scale);

    // The corner is placed in real pixels without a transform, so its side is scaled by hand: 20
    // at scale 1, 30 at 1.5.
    const auto d = juce::roundToInt (20.0f * scale);
    corner->setBounds (w - d, h - d, d, d);

    const auto transform = juce::AffineTransform::scale (scale);
    // Both children keep their nominal bounds and the transform enlarges them, so their own layout
    // code never sees the scale. The heights 25 and 341 add up to 366.
    menuBar->setBounds (0, 0, nominalWidth, menuBarHeight);
    menuBar->setTransform (transform);
    mainView->setBounds (0, menuBarHeight, nominalWidth, DwisNode_MainView::nominalHeight);
    mainView->setTransform (transform);
}
