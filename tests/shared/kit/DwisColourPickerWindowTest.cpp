/*
 * Checks a colour picker window from creation to closing: its size at several editor scales, the
 * ways it closes, and how a chosen colour reaches the chip's owner. Closing is posted to the
 * message loop, where the window calls onClosed and an owner may delete it, so the tests pump
 * messages before they look at the result. Pointers into the window are good only until that pump.
 */
#include "shared/kit/DwisColourPickerWindow.h"

#include "tests/shared/kit/ScaledEditorProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using Window = DwisColourPickerWindow;

using EditorProcessor = qs::test::ScaledEditorProcessor;

struct WindowChipOwner final : public DwisColourPicker::Listener
{
    // Reads the colour back from the picker, because a change callback carries only its source and
    // no value.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (auto* picker = dynamic_cast<DwisColourPicker*> (source))
            colours.push_back (picker->getCurrentColour());
    }

    std::vector<juce::uint32> colours;
};

/** An editor's way of holding the window: onClosed deletes it. */
struct WindowOwner
{
    // The callback captures this, so an owner must stay at one address while its window lives; a
    // moved owner would leave the callback pointing at the old one.
    explicit WindowOwner (juce::AudioProcessor& processor) : window (std::make_unique<Window> (processor, false))
    {
        window->onClosed = [this]
        {
            ++closes;
            // Comes last because deleting the window also destroys its onClosed member, possibly
            // the very function that is running.
            window.reset();
        };
    }

    std::unique_ptr<Window> window;
    int closes = 0;
};

TEST (DwisColourPickerWindow, IsSizedByTheEditorsScaleWithOnlyThePickerInside)
{
    struct Case
    {
        double scale;
        int width, height;
    };

    // At half scale the width 769 * 0.5 = 384.5 comes to 384, not 385.
    for (const auto& c : { Case { 1.0, 769, 150 }, Case { 2.0, 1538, 300 }, Case { 0.5, 384, 75 } })
    {
        EditorProcessor processor (c.scale);
        Window window (processor, false);

        EXPECT_EQ (Window::getSizeForScale (static_cast<float> (c.scale)), juce::Rectangle<int> (c.width, c.height));
        EXPECT_EQ (window.getName(), "Dialwise Colour Picker");
        EXPECT_EQ (window.getWidth(), c.width) << c.scale;
        EXPECT_EQ (window.getHeight(), c.height) << c.scale;
        ASSERT_NE (window.getPicker(), nullptr);
        EXPECT_EQ (window.getPicker()->getBounds(), window.getLocalBounds());
        EXPECT_FLOAT_EQ (window.getPicker()->getScale(), static_cast<float> (c.scale));
        EXPECT_FALSE (window.isOpaque());
        EXPECT_EQ (window.getTitleBarHeight(), 0);
        EXPECT_FALSE (window.isResizable());
    }

    // Without a plug-in editor there is nothing to pick from: an opaque black window.
    EditorProcessor noEditor (0.0);
    // With no editor to give a scale, the window falls back to the width it has at scale 1.
    Window window (noEditor, false);
    EXPECT_EQ (window.getPicker(), nullptr);
    EXPECT_TRUE (window.isOpaque());
    EXPECT_EQ (window.getWidth(), 769);
}

TEST (DwisColourPickerWindow, ItsCloseButtonReleasesTheChipsThenLetsTheOwnerDeleteTheWindow)
{
    EditorProcessor processor (1.0);
    WindowOwner owner (processor);
    WindowChipOwner chipOwner;
    DwisColourPicker::ColourSwatchButton chip;

    auto* picker = owner.window->getPicker();
    picker->clearPickerSwatches();
    picker->setPickerColour (0xFFE3A018, false);
    picker->registerSwatch (chip, chipOwner);
    EXPECT_TRUE (chip.isSelected());

    picker->getCloseButton()->triggerClick();
    // The picker pointer dangles from here on; the chip and its owner outlive the window and can
    // still be checked.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return owner.window == nullptr; }));
    EXPECT_EQ (owner.closes, 1);
    EXPECT_FALSE (chip.isSelected());
    // Letting go of a chip is not reported as a colour change.
    EXPECT_TRUE (chipOwner.colours.empty());
}

TEST (DwisColourPickerWindow, EscapeClosesButNotWithAModifier)
{
    EditorProcessor processor (1.0);
    WindowOwner owner (processor);

    for (const auto modifier : { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier, juce::ModifierKeys::shiftModifier })
        EXPECT_FALSE (owner.window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));

    EXPECT_FALSE (owner.window->keyPressed (juce::KeyPress ('a')));
    // Runs whatever the refused keys might have posted; without it the window would still be open
    // simply because no message had been handled.
    qs::test::pumpPendingMessages();
    ASSERT_NE (owner.window, nullptr);
    EXPECT_FALSE (owner.window->hasClosed());

    EXPECT_TRUE (owner.window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return owner.window == nullptr; }));
    EXPECT_EQ (owner.closes, 1);
}

TEST (DwisColourPickerWindow, AClosePostedForAWindowThatIsGoneDoesNothing)
{
    EditorProcessor processor (1.0);

    // The window goes before its posted close runs (the editor closed meanwhile).
    {
        int closes = 0;
        auto window = std::make_unique<Window> (processor, false);
        window->onClosed = [&closes] { ++closes; };
        window->closeAsync();
        // Destroys the window while its close is still queued, so the message must notice that its
        // target is gone.
        window.reset();
        qs::test::pumpPendingMessages();
        EXPECT_EQ (closes, 0);
    }

    // Several closes in a row (Escape, then the focus timer) close once; an owner that keeps the
    // window finds it closed, without its picker.
    int closes = 0;
    Window window (processor, false);
    window.onClosed = [&closes] { ++closes; };
    window.closeAsync();
    window.closeButtonPressed();
    window.closeAsync();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return closes > 0; }));
    // The first pump stops at the first close, so a second one gives the remaining requests their
    // chance to raise the count.
    qs::test::pumpPendingMessages();
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (window.hasClosed());
    EXPECT_EQ (window.getPicker(), nullptr);
}

TEST (DwisColourPickerWindow, ChoosingASwatchTellsTheChipOwnerAndLeavesTheWindowOpen)
{
    EditorProcessor processor (1.0);
    WindowOwner owner (processor);
    WindowChipOwner chipOwner;
    DwisColourPicker::ColourSwatchButton chip;
    auto* picker = owner.window->getPicker();
    picker->registerSwatch (chip, chipOwner);

    // Index 57, clicked at its centre so that rounding at the edges cannot hit a neighbour.
    const auto swatch = picker->getSwatchHitBounds (2 * 24 + 9).getCentre().toFloat();
    // The press alone chooses the swatch; no release is sent.
    picker->mouseDown (qs::test::makeMouseEvent (*picker, swatch));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! chipOwner.colours.empty(); }));
    // Exactly one entry also shows that registering the chip reported nothing itself.
    EXPECT_EQ (chipOwner.colours, std::vector<juce::uint32> { 0xFF5B9216u });
    ASSERT_NE (owner.window, nullptr);
    EXPECT_FALSE (owner.window->hasClosed());
    EXPECT_TRUE (chip.isSelected());
}

} // namespace
