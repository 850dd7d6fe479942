/*
 * Wraps the toolkit's corner resizer so that the enclosing editor learns when a drag starts and
 * ends, and can tell sizes that come from the drag from others. The base class does the resizing
 * itself.
 */
#include "shared/kit/QSDW_ResizableCorner.h"

#include "framework/plugin/QsPluginEditor.h"

QSDW_ResizableCorner::QSDW_ResizableCorner (juce::Component* componentToResize,
                                            juce::ComponentBoundsConstrainer* constrainer)
    : juce::ResizableCornerComponent (componentToResize, constrainer)
{
}

QSDW_ResizableCorner::~QSDW_ResizableCorner() = default;

void QSDW_ResizableCorner::mouseDown (const juce::MouseEvent& e)
{
    // The base call may end up deleting this component, so the pointer is checked before any
    // member is used again.
    const SafePointer<QSDW_ResizableCorner> self (this);
    juce::ResizableCornerComponent::mouseDown (e);

    if (self != nullptr)
        tellEditor (true);
}

void QSDW_ResizableCorner::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* editor = findParentComponentOfClass<juce::QsPluginEditor>())
    {
        // Has to stay in scope across the base call, because the resize happens inside it.
        const juce::QsPluginEditor::OwnResize own (*editor);
        juce::ResizableCornerComponent::mouseDrag (e);
        return;
    }

    juce::ResizableCornerComponent::mouseDrag (e);
}

void QSDW_ResizableCorner::mouseUp (const juce::MouseEvent& e)
{
    const SafePointer<QSDW_ResizableCorner> self (this);
    juce::ResizableCornerComponent::mouseUp (e); // tells the constrainer that the resize ends

    if (self != nullptr)
        tellEditor (false);
}

void QSDW_ResizableCorner::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (fillColour));
    g.fillPath (triangle);
}

void QSDW_ResizableCorner::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    triangle.clear();
    // Covers the half of the square below the diagonal from bottom left to top right.
    triangle.addTriangle (0.0f, h, w, h, w, 0.0f);
}

void QSDW_ResizableCorner::tellEditor (bool dragging)
{
    // The editor is looked up on each call; outside an editor nothing is sent.
    if (auto* editor = findParentComponentOfClass<juce::QsPluginEditor>())
        editor->setEditorParam (nullptr, dragParamId, dragging);
}
