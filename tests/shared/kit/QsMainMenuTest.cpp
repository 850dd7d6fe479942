/*
 * Exercises the main menu bar without a window: its layout, the snapshot navigator, the buttons
 * handled by a derived bar, and where its colours come from. Clicks are made by calling a button's
 * mouse handlers directly, and their effects are observed through the bar's callbacks or through
 * the overridden operations that a recording subclass logs. Setting the bounds lays out the
 * buttons, so it comes first in each test; the navigator test even finds its arrows by their
 * position.
 */
#include "shared/kit/QsMainMenu.h"

#include "shared/kit/QsLookAndFeel.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using juce::QsMainMenu;
using qs::test::makeMouseEvent;

/** A bar that records which of the base's virtual operations its buttons reached. */
struct RecordingBar final : public QsMainMenu
{
    void showVersionPopup() override { calls.push_back ("version"); }
    void openDeviceSelector() override { calls.push_back ("devices"); }

    std::vector<std::string> calls;
};

// Press and release happen at the same point, so there is no drag. Both are needed, since a JUCE
// button acts on the release by default.
void click (juce::Component& c)
{
    c.mouseDown (makeMouseEvent (c, { 2.0f, 2.0f }));
    c.mouseUp (makeMouseEvent (c, { 2.0f, 2.0f }));
}

// Returns the first child button with exactly this text. It throws when there is none, so the test
// fails with a message instead of going on with a null pointer.
juce::Component& childNamedByText (QsMainMenu& bar, const juce::String& text)
{
    for (auto* child : bar.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return *b;

    throw std::runtime_error ("no such child");
}

} // namespace

TEST (QsMainMenu, LaysTheCentreGroupOutCentredBetweenLogoAndUsbButton)
{
    RecordingBar bar;
    bar.setBounds (0, 0, 1224, 25);

    const auto& logo = bar.getButton (QsMainMenu::logoButton);
    const auto& undo = bar.getButton (QsMainMenu::undoButton);
    const auto& redo = bar.getButton (QsMainMenu::redoButton);
    const auto& copy = bar.getButton (QsMainMenu::copyButton);
    const auto& paste = bar.getButton (QsMainMenu::pasteButton);
    const auto& reset = bar.getButton (QsMainMenu::resetButton);
    const auto& usb = bar.getButton (QsMainMenu::usbButton);
    auto& label = childNamedByText (bar, "Snapshot:");

    EXPECT_EQ (logo.getBounds(), juce::Rectangle<int> (0, 0, 25, 25));
    // The button is as wide as the bar is high and leaves 5 pixels at the right: 1224 - 25 - 5 =
    // 1194.
    EXPECT_EQ (usb.getBounds(), juce::Rectangle<int> (1194, 0, 25, 25));

    // gap 20 and margin 10 at height 25; the group runs undo, redo | label < n > | Copy Paste | Reset.
    EXPECT_EQ (undo.getWidth(), 25);
    EXPECT_EQ (redo.getX(), undo.getRight());
    EXPECT_EQ (label.getX(), redo.getRight() + 20);
    // The label is as wide as its text plus the margin of 10.
    EXPECT_EQ (label.getWidth(), 10 + static_cast<juce::MenuBarButton&> (label).getWidthForHeight (15.0f));
    // Between label and Copy lie the two arrows and the number, each 25 wide, and then one gap: 75
    // + 20 = 95 pixels.
    EXPECT_EQ (copy.getX(), label.getRight() + 3 * 25 + 20);
    EXPECT_EQ (paste.getX(), copy.getRight());
    EXPECT_EQ (reset.getX(), paste.getRight() + 20);
    EXPECT_GT (copy.getWidth(), 10);

    // Centred: what is left on both sides differs by at most the truncated half pixel.
    const int left = undo.getX();
    const int right = 1224 - reset.getRight();
    EXPECT_TRUE (right == left || right == left + 1) << left << " " << right;

    for (auto* b : { &logo, &undo, &copy, &usb })
        EXPECT_EQ (b->getHeight(), 25);
}

TEST (QsMainMenu, NavigatorClampsAtBothEndsAndAlwaysReports)
{
    RecordingBar bar;
    bar.setBounds (0, 0, 1224, 25);
    std::vector<int> reported;
    bar.onSnapshotChanged = [&] (int index) { reported.push_back (index); };

    // The last two text buttons after the label are the number (empty) and "Copy"...; find the
    // arrows as the shape buttons beside the number.
    juce::Button* previous = nullptr;
    juce::Button* next = nullptr;
    juce::Button* number = nullptr;
    auto& label = childNamedByText (bar, "Snapshot:");

    for (auto* child : bar.getChildren())
    {
        // At height 25 the previous arrow, the number and the next arrow are 25 wide each and
        // follow the label without a gap, so their x offsets are 0, 25 and 50.
        if (child->getX() == label.getRight())
            previous = dynamic_cast<juce::Button*> (child);
        else if (child->getX() == label.getRight() + 25)
            number = dynamic_cast<juce::Button*> (child);
        else if (child->getX() == label.getRight() + 50)
            next = dynamic_cast<juce::Button*> (child);
    }

    // The three pointers are dereferenced below, so the test has to stop here if one was not
    // found.
    ASSERT_TRUE (previous != nullptr && next != nullptr && number != nullptr);
    EXPECT_EQ (number->getButtonText(), "");

    // Going back at the lower end stays at index 0 but still reports it. The number, blank until
    // now, shows the index plus one.
    click (*previous);
    EXPECT_EQ (reported, std::vector<int> { 0 });
    EXPECT_EQ (number->getButtonText(), "1");

    // Starting from 0, 31 clicks reach the last index, 31, and the remaining two stay there.
    for (int i = 0; i < 33; ++i)
        click (*next);

    EXPECT_EQ (bar.getSnapshotIndex(), 31);
    EXPECT_EQ (number->getButtonText(), "32");
    EXPECT_EQ (reported.back(), 31);
    EXPECT_EQ (reported[reported.size() - 2], 31); // the click past the end still reports
    // One report for the backward click and 33 for the forward ones, including those that changed
    // nothing.
    EXPECT_EQ (reported.size(), 34u);

    bool labelClicked = false;
    bar.onSnapshotLabelClicked = [&] { labelClicked = true; };
    click (label);
    EXPECT_TRUE (labelClicked);
}

TEST (QsMainMenu, LogoAndUsbButtonsReachTheDerivedBar)
{
    RecordingBar bar;
    bar.setBounds (0, 0, 1224, 25);

    click (bar.getButton (QsMainMenu::logoButton));
    click (bar.getButton (QsMainMenu::usbButton));
    // Undo must leave the recorded calls alone, so only the version and device entries are
    // expected, in click order.
    click (bar.getButton (QsMainMenu::undoButton)); // no action of the base's own

    EXPECT_EQ (bar.calls, (std::vector<std::string> { "version", "devices" }));
}

TEST (QsMainMenu, TakesTheKitColoursOrTheDefaultsAndPaintsItsGradient)
{
    RecordingBar bar;
    bar.setBounds (0, 0, 400, 25);

    // No kit look-and-feel: the defaults.
    EXPECT_EQ (bar.getBackgroundTop(), juce::Colour (0xFF252629));
    EXPECT_EQ (bar.getButton (QsMainMenu::copyButton).getNormalColour(), juce::Colour (0xFFB3B6BD));

    juce::QsLookAndFeel kit (juce::QsLookAndFeel::getMainEditorColourScheme());
    // The colours are changed before the look and feel is attached, so attaching it is what has to
    // bring them into the bar and its buttons.
    kit.getKitColours().colours[juce::QsColourScheme::menuBarBackgroundTop] = 0xFF405060;
    kit.getKitColours().colours[juce::QsColourScheme::menuBarBackgroundBottom] = 0xFF102030;
    kit.getKitColours().colours[juce::QsColourScheme::buttonNormal] = 0xFF00FF00;
    bar.setLookAndFeel (&kit);

    EXPECT_EQ (bar.getBackgroundTop(), juce::Colour (0xFF405060));
    EXPECT_EQ (bar.getBackgroundBottom(), juce::Colour (0xFF102030));
    EXPECT_EQ (bar.getButton (QsMainMenu::resetButton).getNormalColour(), juce::Colour (0xFF00FF00));
    EXPECT_EQ (bar.getUsbButton().getNormalColour(), juce::Colour (0xFF00FF00));

    juce::Image image (juce::Image::ARGB, 400, 25, true);
    {
        juce::Graphics g (image);
        // Calling paint() directly draws only the bar itself and not its child buttons.
        bar.paint (g);
    }
    // Sampled between the buttons: the gradient runs from the top colour down to the bottom one.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (200, 0), juce::Colour (0xFF405060), 3));
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (200, 23), juce::Colour (0xFF102030), 6));
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (200, 24), juce::Colour (0xFF000000), 40)); // the bottom line

    // The look and feel is declared after the bar and so destroyed first; it must be detached
    // before that. Detaching also has to bring the default colours back.
    bar.setLookAndFeel (nullptr);
    EXPECT_EQ (bar.getBackgroundTop(), juce::Colour (0xFF252629));
}
