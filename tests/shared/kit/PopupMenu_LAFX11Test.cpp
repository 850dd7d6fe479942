/*
 * Opens a real popup menu on the test display and checks that the look and feel attached to it
 * draws its background and sets its width. An owner window gives the menu something to open from;
 * the menu's own window is then found through the desktop and rendered into an image. Messages
 * have to be pumped both for the menu to appear and for it to go away again.
 */
#include "shared/kit/PopupMenu_LAF.h"

#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

/** A top-level window on the test display for the menu to open from. */
struct Owner final : public juce::Component
{
    Owner()
    {
        setBounds (100, 100, 300, 200);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// Takes the first showing desktop window that is not the owner, so it relies on no other top-level
// window being open. A null result means that no menu is showing.
juce::Component* findPopupWindow (const juce::Component& except)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &except && c->isShowing())
            return c;

    return nullptr;
}

TEST (PopupMenu_LAFX11, ARealPopupMenuIsDrawnAndMeasuredByTheKit)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    Owner owner;
    juce::PopupMenu_LAF lookAndFeel;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("Plug-in");
    menu.addItem (1, "Plugin version: 1.0.4 build-11-30", false);
    menu.addItem (2, "Show hints", true, true);

    // JUCE reports 0 for a menu dismissed without a choice, so -1 marks a callback that has not
    // run yet.
    int result = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (owner), [&] (int r) { result = r; });

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return findPopupWindow (owner) != nullptr; }, 20000));
    auto* window = findPopupWindow (owner);
    const auto picture = qs::test::renderComponent (*window);

    // The kit's background: a frame of 0x99000000 over a gradient that starts at 0x373737.
    EXPECT_TRUE (qs::test::coloursClose (picture.getPixelAt (window->getWidth() / 2, 1), juce::Colour (0xFF373737), 3));
    EXPECT_TRUE (qs::test::coloursClose (picture.getPixelAt (window->getWidth() / 2, 0),
                                         juce::Colour (0xFF373737).overlaidWith (juce::Colour (0x99000000)), 3));

    // Items are measured in Lato 17: the widest item decides the window's width.
    const auto textWidth = lookAndFeel.getPopupMenuFont().getStringWidth ("Plugin version: 1.0.4 build-11-30");
    EXPECT_GE (window->getWidth(), textWidth);

    juce::PopupMenu::dismissAllActiveMenus();
    // The callback writes to a local variable, so the test must not return before it has run and
    // the window has gone.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return result == 0 && findPopupWindow (owner) == nullptr; }, 20000));
}

} // namespace
