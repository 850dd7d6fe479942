#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drag handle in the bottom-right corner of both editors: resizes its editor through the
    editor's bounds constrainer exactly as the toolkit's corner does, draws itself as a solid red
    triangle, and tells the nearest enclosing `juce::QsPluginEditor` through its editor-local
    parameter 0 when a drag starts (true) and ends (false), with no source; the sizes its drag asks
    the constrainer for are the editor's own. Message thread. */
class QSDW_ResizableCorner : public juce::ResizableCornerComponent
{
public:
    /** Editor-local parameter that carries "a corner drag is in progress". */
    static constexpr int dragParamId = 0;

    static constexpr juce::uint32 fillColour = 0xFFFF0000;

    QSDW_ResizableCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* constrainer);
    ~QSDW_ResizableCorner() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Path& getTriangle() const noexcept { return triangle; }

private:
    void tellEditor (bool dragging);

    juce::Path triangle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_ResizableCorner)
};
