#include "Dialwise/screens/QSDW_KmtrScr.h"

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** Counts the notifications of one NA id (writes that name no source reach it too). */
struct KmtrScrTestCounter final : juce::QsParamsManager::NonAutomatableParamListener
{
    KmtrScrTestCounter (juce::QsParamsManager& p, int naId) : params (p), id (naId) { params.addNaListener (this, id, true); }
    ~KmtrScrTestCounter() override { params.removeNaListener (this, id); }
    void paramChanged (int, juce::var) override { ++count; }

    juce::QsParamsManager& params;
    const int id;
    int count = 0;
};

/** A click as JUCE delivers it to the component: press and release at a point of its own. */
void kmtrScrClick (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (qs::test::makeMouseEvent (c, at));
    c.mouseUp (qs::test::makeMouseEvent (c, at));
}

void kmtrScrClickCentre (juce::Component& c)
{
    kmtrScrClick (c, c.getLocalBounds().getCentre().toFloat());
}

void kmtrScrClickOption (QSDW_SettingsSwitch& s, int option)
{
    kmtrScrClick (s, s.getOptionRect (option).getCentre());
}

class KmtrScrTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    /** Frames until the screen's own panel animator has ended its slide, then its messages. */
    void finishPanelSlide (QSDW_KmtrScr& screen)
    {
        for (int i = 0; i < 40; ++i)
            frames.frame (16);

        screen.getPanelAnimator().timerCallback();
        qs::test::pumpPendingMessages();
    }

    std::unique_ptr<QSDW_KmtrScr> makeScreen (int side)
    {
        return std::make_unique<QSDW_KmtrScr> (QSDW_MeterContext::of (processor, *animator), side);
    }
};

} // namespace

TEST_F (KmtrScrTest, TheFactoryBuildsItForEitherSideWithItsPanel)
{
    for (const auto side : { 0, 1 })
    {
        auto screen = createScreen (3, side, QSDW_MeterContext::of (processor, *animator));
        auto* kmtr = dynamic_cast<QSDW_KmtrScr*> (screen.get());
        ASSERT_NE (kmtr, nullptr);
        EXPECT_EQ (kmtr->getScreenType(), 3);
        EXPECT_EQ (kmtr->getSide(), side);
        EXPECT_TRUE (kmtr->hasSettingsPanel());
        EXPECT_EQ (kmtr->getSettingsPanel(), &kmtr->getPanel());
        EXPECT_EQ (kmtr->getKMeter().getName(), "METERS");
    }

    // Any side argument but 0 selects the right side's ids.
    EXPECT_EQ (makeScreen (7)->getSide(), 1);
}

TEST_F (KmtrScrTest, LaysOutTheMeterButtonsAndHiddenPanel)
{
    auto screen = makeScreen (0);
    EXPECT_EQ (screen->getKMeter().getBounds(), juce::Rectangle<int> (17, 52, 766, 296));

    for (int mode = 0; mode < 3; ++mode)
    {
        EXPECT_EQ (screen->getScaleButton (mode).getBounds(), juce::Rectangle<int> (92 + 65 * mode, 362, 60, 60));
        EXPECT_TRUE (screen->getScaleButton (mode).isVisible());
        EXPECT_EQ (screen->getScaleButton (mode).getRadioGroupId(), 444);
    }

    EXPECT_EQ (screen->getScaleButton (1).getName(), "K-14");
    EXPECT_EQ (screen->getPanel().getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
    EXPECT_FALSE (screen->getPanel().isVisible());
}

TEST_F (KmtrScrTest, TheScaleButtonsWriteTheModeAndTheTagMovesWithTheScale)
{
    // The tag stands centred on the -20 dBFS tick of each scale (x 67 + its pixel on the 660 px bar).
    struct KmtrScrScaleCase
    {
        int mode;
        const char* text;
        int tagX;
    };

    const std::vector<KmtrScrScaleCase> cases { { 1, "79", 366 }, { 0, "77", 346 }, { 2, "85", 413 } };

    for (const auto side : { 0, 1 })
    {
        SCOPED_TRACE (side);
        const auto modeId = 24 + 6 * side;
        auto screen = makeScreen (side);
        KmtrScrTestCounter writes (params(), modeId);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.mode);
            const auto before = writes.count;
            kmtrScrClickCentre (screen->getScaleButton (c.mode));

            EXPECT_EQ (static_cast<int> (na (modeId)), c.mode);
            EXPECT_EQ (writes.count, before + 1);
            EXPECT_EQ (screen->getKMeter().getTranslator().getMode(), c.mode) << "the widget follows the write";

            for (int m = 0; m < 3; ++m)
                EXPECT_EQ (screen->getScaleButton (m).getToggleState(), m == c.mode);

            EXPECT_EQ (screen->getMark20dB().markText, c.text);
            EXPECT_EQ (screen->getMark20dB().getBounds(), juce::Rectangle<int> (c.tagX, 214, 30, 20));

            // The button that is on writes its mode again; the tag stays where the scale puts it.
            kmtrScrClickCentre (screen->getScaleButton (c.mode));
            EXPECT_EQ (writes.count, before + 2);
            EXPECT_EQ (screen->getMark20dB().getX(), c.tagX);
        }

        // A new layout keeps the tag where the scale put it.
        screen->setBounds (0, 0, 800, 480);
        screen->resized();
        EXPECT_EQ (screen->getMark20dB().getX(), 413);
    }
}

TEST_F (KmtrScrTest, AScaleSetElsewhereSwitchesTheButtonsAndTagWithoutWritingBack)
{
    auto screen = makeScreen (0);
    KmtrScrTestCounter writes (params(), 24);

    struct KmtrScrOutsideCase
    {
        int value;
        int buttonOn;
        const char* text;
    };

    // A mode beyond the table shows K-20 and keeps the last text.
    for (const auto& c : { KmtrScrOutsideCase { 0, 0, "77" }, KmtrScrOutsideCase { 2, 2, "85" }, KmtrScrOutsideCase { 1, 1, "79" },
                           KmtrScrOutsideCase { 5, 2, "79" } })
    {
        SCOPED_TRACE (c.value);
        const auto before = writes.count;
        setNa (24, c.value);
        EXPECT_EQ (writes.count, before + 1) << "only the outside write";

        for (int m = 0; m < 3; ++m)
            EXPECT_EQ (screen->getScaleButton (m).getToggleState(), m == c.buttonOn);

        EXPECT_EQ (screen->getMark20dB().markText, c.text);
    }

    // The right side's mode leaves the left screen alone.
    setNa (30, 0);
    EXPECT_TRUE (screen->getScaleButton (2).getToggleState());
}

TEST_F (KmtrScrTest, TheMarkSwitchHidesTheTagWhichStillFollowsTheScale)
{
    setNa (28, 0);
    auto screen = makeScreen (0);
    EXPECT_FALSE (screen->getMark20dB().isVisible()) << "the stored value applies at construction";

    kmtrScrClickCentre (screen->getScaleButton (0));
    EXPECT_EQ (screen->getMark20dB().markText, "77");
    EXPECT_EQ (screen->getMark20dB().getX(), 346);

    setNa (28, 1);
    EXPECT_TRUE (screen->getMark20dB().isVisible());
    setNa (34, 0);
    EXPECT_TRUE (screen->getMark20dB().isVisible()) << "the right side's switch";
}

TEST_F (KmtrScrTest, ThePanelWritesEachIdOfItsRowsAndShowsTheirValues)
{
    struct KmtrScrRowCase
    {
        int row;
        int leftId;
        bool sharedId;
        int option;
        int written;
    };

    // Toggles write 1 and 0; the other rows the index of the option.
    const std::vector<KmtrScrRowCase> rows {
        { 0, 27, false, 0, 0 }, { 0, 27, false, 0, 1 },
        { 1, 387, true, 1, 1 }, { 1, 387, true, 2, 2 }, { 1, 387, true, 0, 0 },
        { 2, 29, false, 1, 1 }, { 2, 29, false, 0, 0 },
        { 3, 26, false, 0, 0 }, { 3, 26, false, 0, 1 },
        { 4, 28, false, 0, 0 }, { 4, 28, false, 0, 1 },
        { 5, 25, false, 0, 0 }, { 5, 25, false, 0, 1 },
    };

    auto left = makeScreen (0);
    auto right = makeScreen (1);

    for (const auto& c : rows)
    {
        for (auto* screen : { left.get(), right.get() })
        {
            SCOPED_TRACE (testing::Message() << "row " << c.row << ", side " << screen->getSide() << ", option " << c.option);
            const auto id = c.sharedId ? c.leftId : c.leftId + 6 * screen->getSide();
            auto& row = screen->getPanel().getRow (c.row);
            kmtrScrClickOption (row, c.option);

            EXPECT_EQ (juce::QsParamsManager::naValueAsInt (na (id)), c.written);
            EXPECT_EQ (row.getValue(), c.written);

            // The peak hold time is one id for both screens: the other panel shows the choice too.
            if (c.sharedId)
            {
                for (auto* other : { left.get(), right.get() })
                    EXPECT_EQ (other->getPanel().getRow (c.row).getSelectedIndex(), c.written);
            }
        }
    }

    // What the panel writes, the widget follows: the over counters and the peaks.
    auto& panel = left->getPanel();
    auto& widget = left->getKMeter();
    kmtrScrClickOption (panel.getRow (3), 0);
    EXPECT_FALSE (widget.getOverLabel (0).isVisible());
    EXPECT_FALSE (widget.isShowingOvers());
    kmtrScrClickOption (panel.getRow (0), 0);
    EXPECT_FALSE (widget.isShowingPeaks());
    EXPECT_FALSE (widget.getPeakBar (1).isShowingPeak());
    kmtrScrClickOption (panel.getRow (3), 0);
    kmtrScrClickOption (panel.getRow (0), 0);
    EXPECT_TRUE (widget.getOverLabel (1).isVisible());
    EXPECT_TRUE (widget.getAverageBar (0).isShowingPeak());

    // A value set elsewhere shows at once, without writing.
    setNa (29, 1);
    EXPECT_EQ (panel.getRow (2).getSelectedIndex(), 1);
    setNa (387, 2);
    EXPECT_EQ (right->getPanel().getRow (1).getSelectedIndex(), 2);
}

TEST_F (KmtrScrTest, ThePanelHasItsTitleAndRowGrid)
{
    auto screen = makeScreen (0);
    auto& panel = screen->getPanel();
    EXPECT_EQ (panel.getPanelTitle(), "K-meter");

    const std::vector<int> widths { 50, 150, 100, 50, 50, 50 };

    for (int r = 0; r < QSDW_KmtrScr::KMeter_SettingsPanel::numRows; ++r)
    {
        const auto w = widths[static_cast<size_t> (r)];
        EXPECT_EQ (panel.getRow (r).getBounds(), juce::Rectangle<int> (800 - 190 - w, 110 + 50 * r, w, 40)) << r;
    }

    EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 400.0f));
}

TEST_F (KmtrScrTest, TheTagPaintsItsTextBoxAtBothScales)
{
    auto screen = makeScreen (0);
    auto& mark = screen->getMark20dB();

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = qs::test::renderComponent (mark, scale);
        const auto s = [scale] (float v) { return juce::roundToInt (v * scale); };

        // Yellow inside the box (left of the text), background in the corners the rounding cuts off.
        EXPECT_EQ (image.getPixelAt (s (3.0f), s (10.0f)), juce::Colour (0xFFFFFF00));
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF0B0909));
        EXPECT_GT (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFFFFFF00), 40, { s (8.0f), s (2.0f), s (14.0f), s (16.0f) }), 0)
            << "the text";
    }
}

TEST_F (KmtrScrTest, TheViewsSettingsTabSlidesThePanelInAndAPressOutsideClosesIt)
{
    Dwis_ScreenView view (processor, 1, *animator, std::make_unique<qs::test::ManualDelayedCalls>());
    view.setBounds (0, 0, 800, 480);
    animator->addActionListener (&view);
    view.setScreenType (3);

    auto* screen = dynamic_cast<QSDW_KmtrScr*> (view.getScreen (Dwis_ScreenView::mainSlot));
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (view.isSettingsTabAvailable());
    EXPECT_EQ (screen->getSide(), 1);

    auto& panel = screen->getPanel();
    view.getSettingsTab().setToggleState (true, juce::sendNotificationSync);
    finishPanelSlide (*screen);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));

    // A row writes the right side's id; a press outside the content closes the panel and the tab.
    kmtrScrClickOption (panel.getRow (2), 1);
    EXPECT_EQ (juce::QsParamsManager::naValueAsInt (na (35)), 1);

    kmtrScrClick (panel, { 100.0f, 240.0f });
    EXPECT_FALSE (view.getSettingsTab().getToggleState());
    finishPanelSlide (*screen);
    EXPECT_EQ (panel.getX(), -801);
    EXPECT_FALSE (panel.isVisible());

    animator->removeActionListener (&view);
}

TEST_F (KmtrScrTest, TheScreenIsTheDropTargetOfItsSidesKMeter)
{
    auto screen = makeScreen (1);
    EXPECT_EQ (screen->getNodeEntryId(), 399);
    EXPECT_EQ (screen->getNameId(), 470);
    EXPECT_EQ (screen->getColourId(), 478);
    EXPECT_EQ (screen->getStereoId(), -1);

    // The label stands bottom right whatever is assigned; on an 480-pixel screen at y 378.
    auto& label = screen->getDescriptionLabel();
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "---");
    EXPECT_EQ (label.getY(), 378);
    EXPECT_EQ (label.getRight(), 800 - 38);

    // A node channel dropped on the screen feeds its K-meter.
    juce::NodeEntry entry;
    entry.instanceId = processor.getOwnInstanceId();
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName ("Mix bus");
    screen->itemDropped ({ juce::NodeEntry::toNaValue (entry), nullptr, { 400, 200 } });
    EXPECT_EQ (juce::NodeEntry::fromNaValue (na (399)).instanceId, processor.getOwnInstanceId());
    EXPECT_EQ (screen->getKMeter().getSource(), QSDW_KMeterComponent::Source::local);
    EXPECT_TRUE (screen->isAssigned());
}
