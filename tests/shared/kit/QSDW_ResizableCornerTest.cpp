/*
 * Drives the resize corner with synthetic mouse events and checks the editor size that results,
 * the drag start and end it reports, and how it is painted. A press, a drag and a release go
 * straight to the corner's mouse handlers; the corner resizes its editor through the editor's
 * constrainer, and the editor's resized() places the corner again. Drag state arrives through
 * editor parameter 0, which the test editor listens to and records in order. The fixture holds a
 * minimal processor and the editor, so no plug-in host or window is needed.
 */
#include "shared/kit/QSDW_ResizableCorner.h"

#include "framework/plugin/QsPluginEditor.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using qs::test::makeMouseEvent;

/** The least processor an editor needs. */
struct NullProcessor final : public juce::AudioProcessor
{
    const juce::String getName() const override { return "null"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // The fixture builds its editor directly, so the processor never has to create one.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** An editor of the kit's kind with a corner, a fixed aspect ratio and limits of 0.5 to 2 times
    its base size, recording what the corner tells it. */
struct CornerEditor final : public juce::QsPluginEditor,
                            private juce::QsParamsManager::NonAutomatableParamListener
{
    explicit CornerEditor (juce::AudioProcessor& p) : juce::QsPluginEditor (p)
    {
        // The first parameter added has index 0, the id used for listening here, in paramChanged()
        // and in the destructor.
        addEditorParam (false);
        addEditorParamListener (this, 0);
        auto& c = *getConstrainer();
        // The ratio and limits are in place before the first setSize(). That call runs resized(),
        // which can already place the corner because members are constructed before the
        // constructor body.
        c.setFixedAspectRatio (400.0 / 200.0);
        c.setSizeLimits (200, 100, 800, 400);
        setSize (400, 200);
        addAndMakeVisible (corner);
    }

    ~CornerEditor() override { removeEditorParamListener (this, 0); }

    void resized() override
    {
        // The corner measures 20 pixels at the base width of 400 and grows in proportion: 10 at
        // 200, 30 at 600 and 40 at 800.
        const int d = juce::roundToInt (20.0f * static_cast<float> (getWidth()) / 400.0f);
        corner.setBounds (getWidth() - d, getHeight() - d, d, d);
    }

    void paramChanged (int id, juce::var value) override
    {
        if (id == 0)
            dragging.push_back (static_cast<bool> (value));
    }

    // Built after the base class, so getConstrainer() can already be called here.
    QSDW_ResizableCorner corner { this, getConstrainer() };
    std::vector<bool> dragging;
};

class ResizableCornerTest : public ::testing::Test
{
protected:
    // The processor is told before the members are destroyed, because JUCE expects this call to
    // precede the deletion of an editor.
    ~ResizableCornerTest() override { processor.editorBeingDeleted (&editor); }

    void press() { editor.corner.mouseDown (makeMouseEvent (editor.corner, { 10.0f, 10.0f })); }
    void release() { editor.corner.mouseUp (makeMouseEvent (editor.corner, { 10.0f, 10.0f })); }

    void dragBy (float dx, float dy)
    {
        // The last point is where the button went down, so the event's offset from the drag start
        // is exactly (dx, dy). The call goes through Component, where mouseDrag is public.
        static_cast<juce::Component&> (editor.corner).mouseDrag (makeMouseEvent (editor.corner, { 10.0f + dx, 10.0f + dy }, {}, 1, true, { 10.0f, 10.0f }));
    }

    // The editor refers to the processor, so the processor is declared first and destroyed last.
    NullProcessor processor;
    CornerEditor editor { processor };
};

} // namespace

// The press alone adds true and the release adds false, with no drag event between them, and the
// size stays as it was.
TEST_F (ResizableCornerTest, APressWithoutMovementStillReportsStartAndEnd)
{
    press();
    EXPECT_EQ (editor.dragging, std::vector<bool> { true });
    release();
    EXPECT_EQ (editor.dragging, (std::vector<bool> { true, false }));
    EXPECT_EQ (editor.getBounds().getWidth(), 400);
}

TEST_F (ResizableCornerTest, DraggingResizesThroughTheConstrainerWithinItsLimits)
{
    struct Case
    {
        float dx, dy;
        int width, height;
    };

    // Aspect ratio kept; sizes beyond the limits stop at them.
    for (const auto& c : { Case { 200.0f, 100.0f, 600, 300 }, Case { 1000.0f, 0.0f, 800, 400 },
                           Case { -1000.0f, -1000.0f, 200, 100 }, Case { 0.0f, 0.0f, 400, 200 } })
    {
        // Each case starts from the base size, otherwise a drag would add to the result of the one
        // before.
        editor.setSize (400, 200);
        press();
        dragBy (c.dx, c.dy);
        release();
        EXPECT_EQ (editor.getWidth(), c.width) << c.dx << ", " << c.dy;
        EXPECT_EQ (editor.getHeight(), c.height) << c.dx << ", " << c.dy;
        EXPECT_EQ (editor.getPosition(), juce::Point<int> (0, 0)); // the top-left corner stays
    }
}

TEST_F (ResizableCornerTest, FollowsTheScaleAndPaintsARedTriangle)
{
    editor.setSize (600, 300); // scale 1.5
    EXPECT_EQ (editor.corner.getBounds(), juce::Rectangle<int> (570, 270, 30, 30));

    const auto image = qs::test::renderComponent (editor.corner);
    // In a 30-pixel square the lower right half is roughly where x + y exceeds 30: 28 + 28 lies
    // deep inside, 2 + 2 well outside, and 29 + 5 = 34 near the narrow upper tip.
    EXPECT_EQ (image.getPixelAt (28, 28), juce::Colour (0xFFFF0000));     // lower right half
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);                     // upper left stays clear
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (29, 5), juce::Colour (0xFFFF0000), 3)); // along the right edge
}
