// The VU screen's settings panel: the rows of each style, the reference level's slider, the dBFS
// options, and the style switch that rebuilds the screen in a screen view.

#include "Dialwise/screens/QSDW_VuScrSettingsPanel.h"

#include "Dialwise/screens/Dwis_ScreenView.h"
#include "tests/Dialwise/screens/VuScreenTestRig.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::vuEntry;

class VuPanelTest : public ::testing::Test, protected qs::test::VuScreenRig
{
protected:
    QSDW_VuScr::VuScreen_SettingsPanel& panelOf (QSDW_VuScr& screen) { return screen.getPanel(); }
};

} // namespace

TEST_F (VuPanelTest, AnAnalogueStylesPanelSetsItsReferenceLevelInWholeDecibels)
{
    const std::pair<int, int> styles[] { { 0, 390 }, { 1, 388 }, { 2, 389 } };

    for (const auto& [style, referenceId] : styles)
    {
        SCOPED_TRACE (style);
        setNa (346, style);
        auto screen = makeScreen (0, 4);
        auto& panel = panelOf (*screen);
        EXPECT_EQ (panel.getPanelTitle(), "VU METER SETTINGS");
        EXPECT_EQ (panel.getReferenceId(), referenceId);
        EXPECT_EQ (panel.getStyleSwitch().getSelectedIndex(), style);
        EXPECT_EQ (panel.getStyleSwitch().getBounds(), juce::Rectangle<int> (410, 110, 200, 40));
        EXPECT_EQ (panel.getPeakHoldToggle().getParentComponent(), nullptr);

        auto* slider = panel.getReferenceSlider();
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (510, 160, 100, 40));
        EXPECT_EQ (panel.getContentArea().getBottom(), 210.0f); // 10 below the last row

        // Dragged to 7: the int 7 is stored and the box shows +7; the slider stops at -20 and +30.
        slider->setValue (7.0, juce::sendNotificationSync);
        EXPECT_TRUE (na (referenceId).isInt());
        EXPECT_EQ (static_cast<int> (na (referenceId)), 7);
        EXPECT_EQ (slider->getValueBox().getText(), "+7");

        for (const auto& [dragged, stored] : { std::pair { 50.0, 30 }, std::pair { -25.0, -20 }, std::pair { 2.4, 2 } })
        {
            slider->setValue (dragged, juce::sendNotificationSync);
            EXPECT_EQ (static_cast<int> (na (referenceId)), stored);
        }

        // A value from elsewhere (a preset, the unit) is shown; one outside the range at its end.
        setNa (referenceId, -12);
        EXPECT_EQ (slider->getValueBox().getText(), "-12");
        setNa (referenceId, 99);
        EXPECT_EQ (slider->getValueBox().getText(), "+30");
        setNa (referenceId, 0);
    }
}

TEST_F (VuPanelTest, TheDbfsPanelShowsFourOptionsAndKeepMaximumOnlyWithTextValues)
{
    setNa (346, 3);
    auto screen = makeScreen (1, 4);
    auto& panel = panelOf (*screen);
    EXPECT_EQ (panel.getReferenceId(), -1);
    EXPECT_EQ (panel.getReferenceSlider(), nullptr);
    EXPECT_EQ (panel.getContentArea().getBottom(), 360.0f); // 10 below the last row

    const std::pair<QSDW_SettingsSwitch*, int> rows[] { { &panel.getPeakHoldToggle(), 391 },
                                                        { &panel.getRmsToggle(), 392 },
                                                        { &panel.getTextValuesToggle(), 393 },
                                                        { &panel.getKeepMaxToggle(), 493 } };
    int y = 160;

    for (const auto& [toggle, id] : rows)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (560, y, 50, 40));
        EXPECT_TRUE (toggle->isVisible());
        EXPECT_EQ (toggle->getValue(), 1);

        // A click turns the option off in its parameter, and a value from elsewhere shows.
        toggle->setSelectedIndex (0, true);
        EXPECT_FALSE (static_cast<bool> (na (id)));
        setNa (id, true);
        EXPECT_EQ (toggle->getValue(), 1);
        y += 50;
    }

    // Text values off: keep maximum is disabled and its label dimmed; on again, both come back.
    auto& keepMax = panel.getKeepMaxToggle();
    setNa (393, false);
    EXPECT_FALSE (keepMax.isEnabled());
    EXPECT_EQ (panel.getLabelColour (4).getAlpha(), 0x4c);
    EXPECT_EQ (panel.getLabelColour (3).getAlpha(), 0xff);
    panel.getTextValuesToggle().setSelectedIndex (1, true);
    EXPECT_TRUE (static_cast<bool> (na (393)));
    EXPECT_TRUE (keepMax.isEnabled());
    EXPECT_EQ (panel.getLabelColour (4).getAlpha(), 0xff);

    // Once NA 346 names another style the options go (the screen is about to be rebuilt).
    setNa (346, 1);
    EXPECT_FALSE (keepMax.isVisible());
    EXPECT_EQ (panel.getStyleSwitch().getSelectedIndex(), 1);
}

TEST_F (VuPanelTest, ANewStyleRebuildsTheScreenOnceTheSwitchHasReturnedAndKeepsTheAssignments)
{
    setNa (346, 2);
    setNa (428 + 1, vuEntry (ownId(), juce::NodeEntry::stereo));
    Dwis_ScreenView view (processor, 0, *animator, std::make_unique<qs::test::ManualDelayedCalls>());
    view.setBounds (0, 0, 800, 480);
    view.setScreenType (14);

    const auto vuScreen = [&view] { return dynamic_cast<QSDW_VuScr*> (view.getScreen (Dwis_ScreenView::mainSlot)); };
    auto* before = vuScreen();
    ASSERT_NE (before, nullptr);
    auto& tab = view.getSettingsTab();
    tab.setToggleState (true, juce::sendNotificationSync);
    auto& styleSwitch = panelOf (*before).getStyleSwitch();

    // The style already shown changes nothing; the panel stays open.
    styleSwitch.setSelectedIndex (2, true);
    qs::test::pumpPendingMessages();
    EXPECT_EQ (vuScreen(), before);
    EXPECT_TRUE (tab.getToggleState());

    // Another style: the tab goes at once; the screen is rebuilt only after the callback returned.
    styleSwitch.setSelectedIndex (0, true);
    EXPECT_FALSE (tab.getToggleState());
    EXPECT_FALSE (tab.isVisible());
    EXPECT_EQ (static_cast<int> (na (346)), 2);
    EXPECT_EQ (vuScreen(), before);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return static_cast<int> (na (346)) == 0; }));
    auto* after = vuScreen();
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getMeterStyle(), VuMeterStyle::ppm);
    EXPECT_EQ (panelOf (*after).getReferenceId(), 390);
    ASSERT_NE (after->getCell (1), nullptr);
    EXPECT_TRUE (after->getCell (1)->isAssigned());
    EXPECT_TRUE (after->getMeter (1)->isLit());
    EXPECT_EQ (after->getFeed (1)->getSource(), QSDW_NeedleMeterFeed::Source::local);
}
