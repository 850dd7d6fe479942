// The VU screen on its own: where its cells lie for each style and variant, which parameters they
// are bound to, the clicks that change the variant, live needles from the own input (the channel of
// a stereo source by layout, a span's second screen), the dBFS display options and reset button, the
// frames, and the cell's description bubble and "main" label.

#include "Dialwise/screens/QSDW_VuScr.h"

#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/Dialwise/screens/VuScreenTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::vuEntry;

class VuScrTest : public ::testing::Test, protected qs::test::VuScreenRig
{
protected:
    juce::var own (int mode) { return vuEntry (ownId(), mode); }

    /** A press on the component at a point of its own, as the screen hears it from its cells. */
    static void pressOn (QSDW_VuScr& screen, juce::Component& component, juce::Point<int> at)
    {
        screen.mouseDown (qs::test::makeMouseEvent (component, at.toFloat()));
    }

    /** Moves the clock past the screen's guard against quick clicks and ends a busy period. */
    void letTimePass()
    {
        frames.now += QSDW_VuScr::clickGuardMs + 1;
        animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    }
};

} // namespace

TEST_F (VuScrTest, EachStylesCellsLieAroundTheFourCentresAndAnEnlargedOneFillsTheWidth)
{
    struct Row
    {
        int style;
        int y0, y1, height;                // quad: the top and bottom rows' y and the cells' height
        juce::Rectangle<int> single;       // the enlarged cell
    };

    const Row rows[] {
        { 0, 7, 241, 233, { 0, -4, 800, 486 } },  // PPM, a little taller than the screen
        { 1, 9, 242, 230, { 0, 0, 800, 480 } },   // VU 1
        { 2, 18, 251, 212, { 0, 19, 800, 442 } }, // VU 2
        { 3, 9, 242, 230, { 0, 0, 800, 480 } },   // dBFS
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.style);
        setNa (346, row.style);
        auto quad = makeScreen (0, 4);
        auto single = makeScreen (0, 1);

        for (int i = 0; i < 4; ++i)
        {
            const juce::Rectangle<int> expected (i % 2 == 0 ? 14 : 402, i < 2 ? row.y0 : row.y1, 384, row.height);
            EXPECT_EQ (quad->getCellBounds (i), expected) << i;
            ASSERT_NE (quad->getCell (i), nullptr);
            EXPECT_EQ (quad->getCell (i)->getBounds(), expected) << i;

            // Every meter is laid out 380 pixels wide and scaled to its cell.
            auto& meter = *quad->getMeter (i);
            EXPECT_EQ (meter.getWidth(), QSDW_VuScr::meterWidth);
            EXPECT_EQ (meter.getHeight(), juce::roundToInt (meter.faceAspect() * 380.0f));
            EXPECT_FLOAT_EQ (meter.getTransform().mat00, 384.0f / 380.0f);
        }

        // The single variant builds its one cell, at the enlarged place.
        EXPECT_EQ (single->getSingleBounds(), row.single);
        EXPECT_EQ (single->getCell (0), nullptr);
        ASSERT_NE (single->getCell (1), nullptr);
        EXPECT_EQ (single->getCell (1)->getBounds(), row.single);
        EXPECT_EQ (single->getCellBounds (1), quad->getCellBounds (1));
        EXPECT_FLOAT_EQ (single->getMeter (1)->getTransform().mat00, 800.0f / 380.0f);
    }
}

TEST_F (VuScrTest, TheVariantBuildsItsCellsBoundToTheSidesEntriesAndStoredValuesAreLimited)
{
    struct Row
    {
        int side, variant;
        int first, end;        // the cells built
        int shownSide, variantId;
    };

    // Variants and sides come from states and the unit: values outside them build the quad screen
    // of the nearest side rather than indexing past the cells.
    const Row rows[] {
        { 0, 4, 0, 4, 0, 485 }, { 1, 2, 2, 3, 1, 486 }, { 0, 0, 0, 1, 0, 485 }, { 1, 3, 3, 4, 1, 486 },
        { 0, 9, 0, 4, 0, 485 }, { 1, -1, 0, 4, 1, 486 }, { 7, 1, 1, 2, 1, 486 }, { -3, 4, 0, 4, 0, 485 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.side) + " " + juce::String (row.variant));
        auto screen = makeScreen (row.side, row.variant);
        EXPECT_EQ (screen->getSide(), row.shownSide);
        EXPECT_EQ (screen->getVariantId(), row.variantId);
        EXPECT_EQ (screen->isSingleShown(), row.end - row.first == 1);

        for (int i = -1; i <= 4; ++i)
        {
            auto* cell = screen->getCell (i);
            ASSERT_EQ (cell != nullptr, i >= row.first && i < row.end) << i;

            if (cell == nullptr)
                continue;

            // Node entry 428 + 4 s + i, name 330 + 8 s + 2 i, colour one above, no stereo id.
            EXPECT_EQ (cell->getNodeEntryId(), 428 + 4 * row.shownSide + i);
            EXPECT_EQ (cell->getNameId(), 330 + 8 * row.shownSide + 2 * i);
            EXPECT_EQ (cell->getColourId(), 331 + 8 * row.shownSide + 2 * i);
            EXPECT_EQ (cell->getStereoId(), -1);
            EXPECT_EQ (cell->getSideSlotId(), 501 + row.shownSide);
            EXPECT_EQ (cell->getMeter(), screen->getMeter (i));
        }
    }

    // A style outside the four shows as the nearest one.
    setNa (346, 9);
    EXPECT_EQ (makeScreen (0, 4)->getMeterStyle(), VuMeterStyle::dbfs);
    setNa (346, -2);
    EXPECT_EQ (makeScreen (0, 4)->getMeterStyle(), VuMeterStyle::ppm);
}

TEST_F (VuScrTest, AClickEnlargesACellOfTheQuadAndTheEnlargedCellReturnsToFour)
{
    auto quad = makeScreen (0, 4);
    auto& cell1 = *quad->getCell (1);
    const auto centre = cell1.getLocalBounds().getCentre();

    // Within 0.6 s of the screen's construction nothing is taken.
    pressOn (*quad, cell1, centre);
    EXPECT_EQ (static_cast<int> (na (485)), 4);

    letTimePass();
    pressOn (*quad, cell1, centre);
    EXPECT_EQ (static_cast<int> (na (485)), 1);
    EXPECT_TRUE (animator->isBusy());

    // Nothing is taken while the busy period runs.
    setNa (485, 4);
    frames.now += QSDW_VuScr::clickGuardMs + 1;
    pressOn (*quad, cell1, centre);
    EXPECT_EQ (static_cast<int> (na (485)), 4);

    // Once it is over a press is taken, but not a second one within 0.6 s of it.
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    pressOn (*quad, cell1, centre);
    EXPECT_EQ (static_cast<int> (na (485)), 1);
    setNa (485, 4);
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    frames.now += QSDW_VuScr::clickGuardMs;
    pressOn (*quad, cell1, centre);
    EXPECT_EQ (static_cast<int> (na (485)), 4);

    // Nor while the screen view blocks input, nor between the cells.
    quad->setInputBlocked (true);
    letTimePass();
    pressOn (*quad, cell1, centre);
    quad->setInputBlocked (false);
    letTimePass();
    pressOn (*quad, *quad, { 400, 236 });
    EXPECT_EQ (static_cast<int> (na (485)), 4);
    EXPECT_FALSE (animator->isBusy());

    // A stored variant that no screen knows leads nowhere.
    setNa (485, 9);
    letTimePass();
    pressOn (*quad, cell1, centre);
    EXPECT_EQ (static_cast<int> (na (485)), 9);

    // Variant 2 on the right screen: a click on its one cell returns the right side to four.
    setNa (486, 2);
    auto single = makeScreen (1, 2, 1);
    auto& cell2 = *single->getCell (2);
    letTimePass();
    pressOn (*single, cell2, cell2.getLocalBounds().getCentre());
    EXPECT_EQ (static_cast<int> (na (486)), 4);
}

TEST_F (VuScrTest, APressOnACellsRemoveButtonOrLabelIsTheirs)
{
    setNa (428 + 3, vuEntry (77, juce::NodeEntry::mono));
    auto quad = makeScreen (0, 4);
    auto& cell = *quad->getCell (3);
    cell.mouseEnter (qs::test::makeMouseEvent (cell, cell.getLocalBounds().getCentre().toFloat()));
    ASSERT_TRUE (cell.getRemoveButton().isVisible());
    ASSERT_TRUE (cell.getDescriptionLabel().isVisible());

    for (auto* overlay : { static_cast<juce::Component*> (&cell.getRemoveButton()), static_cast<juce::Component*> (&cell.getDescriptionLabel()) })
    {
        letTimePass();
        pressOn (*quad, *overlay, overlay->getLocalBounds().getCentre());
        EXPECT_EQ (static_cast<int> (na (485)), 4);
    }

    letTimePass();
    pressOn (*quad, cell, { 40, 40 });
    EXPECT_EQ (static_cast<int> (na (485)), 3);
}

TEST_F (VuScrTest, TheOwnInputDrivesItsCellsAndAStereoSourceShowsTheChannelOfTheLayout)
{
    // The left channel plays -20 dBFS, the right -10, into the own pipeline; NA 346 chooses dBFS,
    // whose needle shows the sample peak unshifted.
    setNa (346, 3);
    ASSERT_NE (ownId(), 0u);

    struct Row
    {
        int mode, variant, channel;
        float shown;
    };

    const Row rows[] {
        { juce::NodeEntry::stereo, 4, 0, -10.0f },       // four meters: the louder channel
        { juce::NodeEntry::stereo, 1, 0, -20.0f },       // enlarged: the screen's own channel
        { juce::NodeEntry::stereo, 1, 1, -10.0f },
        { juce::NodeEntry::rightChannel, 1, 0, -10.0f }, // a right channel always shows R
        { juce::NodeEntry::leftChannel, 4, 1, -20.0f },
        { juce::NodeEntry::mono, 1, 1, -20.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.mode) + " " + juce::String (row.variant) + " " + juce::String (row.channel));
        setNa (428 + 1, own (row.mode));
        auto screen = makeScreen (0, row.variant, row.channel);
        auto& meter = *screen->getMeter (1);
        EXPECT_TRUE (meter.isLit());
        playSine (-20.0f, -10.0f, 90);
        EXPECT_NEAR (meter.getNeedleValue(), row.shown, 0.05f);
        EXPECT_LT (std::abs (meter.getNeedleAngle() - meter.angleFor (row.shown)), 1.0e-3f);

        // An unlit cell beside it rests.
        if (auto* other = screen->getMeter (0))
        {
            EXPECT_FALSE (other->isLit());
            EXPECT_FLOAT_EQ (other->getNeedleAngle(), other->getScale().angleMin);
        }
    }

    // Cleared, the cell goes dark and its needle falls on its own to the scale's end.
    auto screen = makeScreen (0, 4);
    playSine (-6.0f, -6.0f, 60);
    setNa (428 + 1, vuEntry (0, 0));
    EXPECT_FALSE (screen->getMeter (1)->isLit());
    EXPECT_EQ (screen->getFeed (1)->getSource(), QSDW_NeedleMeterFeed::Source::fall);
    playSine (-6.0f, -6.0f, 300);
    EXPECT_NEAR (screen->getMeter (1)->getNeedleAngle(), screen->getMeter (1)->getScale().angleMin, 1.0e-3f);
}

TEST_F (VuScrTest, ASpansSecondScreenShowsTheOtherChannelOfTheFirstOnesDataAndOutlivesIt)
{
    setNa (346, 3);
    setNa (432 + 1, own (juce::NodeEntry::stereo));

    // The right side owns the span: its screen shows R; the left one shows L of the same record.
    auto owner = std::make_unique<QSDW_VuScr> (context(), 1, 3, 1, 1);
    owner->setVisible (true);
    auto spanned = makeScreen (1, 1, 0, owner.get());
    ASSERT_TRUE (spanned->sharesData());
    ASSERT_TRUE (spanned->getFeed (1)->isFollowing());

    playSine (-20.0f, -10.0f, 90);
    EXPECT_NEAR (owner->getMeter (1)->getNeedleValue(), -10.0f, 0.05f);
    EXPECT_NEAR (spanned->getMeter (1)->getNeedleValue(), -20.0f, 0.05f);
    EXPECT_EQ (spanned->getFeed (1)->getRecord(), owner->getFeed (1)->getRecord());

    // A right-channel entry shows R on both screens, as their bubbles say.
    setNa (432 + 1, own (juce::NodeEntry::rightChannel));
    playSine (-20.0f, -10.0f, 60);
    EXPECT_NEAR (spanned->getMeter (1)->getNeedleValue(), -10.0f, 0.05f);

    // The first screen goes (a style rebuild): the second reads the source itself, still live.
    setNa (432 + 1, own (juce::NodeEntry::stereo));
    owner.reset();
    EXPECT_FALSE (spanned->getFeed (1)->isFollowing());
    playSine (-14.0f, -30.0f, 90);
    EXPECT_NEAR (spanned->getMeter (1)->getNeedleValue(), -14.0f, 0.05f);
}

TEST_F (VuScrTest, FramesRunWhileTheScreenIsVisibleOrOneOfItsCellsIsShownElsewhere)
{
    setNa (428, own (juce::NodeEntry::mono));
    auto screen = makeScreen (0, 4);
    EXPECT_TRUE (screen->isTakingFrames());

    screen->setVisible (false);
    EXPECT_FALSE (screen->isTakingFrames());
    EXPECT_EQ (frames.getNumAttachments(), 0);
    const auto resting = screen->getMeter (0)->getNeedleAngle();
    playSine (-6.0f, -6.0f, 30);
    EXPECT_EQ (screen->getMeter (0)->getNeedleAngle(), resting);

    // A cell flying on another component (the main view) keeps its screen's frames going.
    juce::Component elsewhere;
    auto& cell = *screen->getCell (0);
    cell.setVisible (false);
    elsewhere.addChildComponent (cell);
    EXPECT_FALSE (screen->isTakingFrames());
    cell.setVisible (true);
    EXPECT_TRUE (screen->isTakingFrames());
    playSine (-6.0f, -6.0f, 30);
    EXPECT_GT (screen->getMeter (0)->getNeedleAngle(), resting + 0.2f);

    // Back in its hidden screen it rests again; the first frame after the screen shows counts
    // 1/30 s.
    screen->addAndMakeVisible (cell);
    EXPECT_FALSE (screen->isTakingFrames());
    screen->setVisible (true);
    EXPECT_TRUE (screen->isTakingFrames());
}

TEST_F (VuScrTest, TheDbfsOptionsReachEveryMeterAndTheResetButtonFadesInNearThePointer)
{
    setNa (346, 3);
    auto screen = makeScreen (0, 4);
    auto* button = screen->getResetButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "RESET TEXT VALUES");
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (300, 24, 200, 50));
    EXPECT_FALSE (button->isVisible());

    const auto dbfsMeter = [&screen] (int i) -> QSDW_DbfsMeterComponent& { return dynamic_cast<QSDW_DbfsMeterComponent&> (*screen->getMeter (i)); };

    for (const auto id : { 391, 392, 393 })
    {
        setNa (id, false);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (dbfsMeter (i).isShowingHoldPeakNeedle(), id != 391);
            EXPECT_EQ (dbfsMeter (i).isShowingRmsNeedle(), id != 392);
            EXPECT_EQ (dbfsMeter (i).isShowingTextValues(), id != 393);
        }

        setNa (id, true);
    }

    const auto moveTo = [&screen] (juce::Point<int> p) { screen->mouseMove (qs::test::makeMouseEvent (*screen, p.toFloat())); };
    const auto fade = [this, &screen]
    {
        frames.frame (0);
        frames.frame (QSDW_VuScr::resetFadeMs);
        screen->getPanelAnimator().timerCallback();
        qs::test::pumpPendingMessages();
    };

    // Within 70 pixels it fades in over 250 ms; further away it fades out and then hides.
    moveTo ({ 400, 140 });
    EXPECT_TRUE (screen->isResetButtonWanted());
    EXPECT_TRUE (button->isVisible());
    fade();
    EXPECT_FLOAT_EQ (button->getAlpha(), 1.0f);

    moveTo ({ 400, 150 });
    EXPECT_FALSE (screen->isResetButtonWanted());
    fade();
    EXPECT_FLOAT_EQ (button->getAlpha(), 0.0f);
    EXPECT_FALSE (button->isVisible());

    // With the text values off it never shows.
    setNa (393, false);
    moveTo ({ 400, 100 });
    fade();
    EXPECT_FALSE (button->isVisible());

    // Other styles have no reset button.
    setNa (346, 1);
    EXPECT_EQ (makeScreen (0, 4)->getResetButton(), nullptr);
}

TEST_F (VuScrTest, ResetTextValuesDropsEveryCellsRecordAndReadouts)
{
    setNa (346, 3);
    setNa (428 + 2, own (juce::NodeEntry::stereo));
    auto screen = makeScreen (0, 4);
    playSine (-6.0f, -3.0f, 60);
    auto& meter = dynamic_cast<QSDW_DbfsMeterComponent&> (*screen->getMeter (2));
    ASSERT_NEAR (meter.getPeakReadoutValue(), -3.0f, 0.05f);

    // The button lies over the top cells: a press on it enlarges none of them.
    auto& button = *screen->getResetButton();
    letTimePass();
    ASSERT_TRUE (screen->getCell (0)->getBounds().contains (button.getPosition() + juce::Point<int> (20, 25)));
    pressOn (*screen, button, { 20, 25 });
    EXPECT_EQ (static_cast<int> (na (485)), 4);

    button.onClick();

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (screen->getFeed (i)->getRecord(), QSDW_NeedleMeterFeed::Record {}) << i;

    EXPECT_FLOAT_EQ (meter.getPeakReadoutValue(), -181.0f);
    EXPECT_FLOAT_EQ (meter.getRmsReadoutValue(), -181.0f);
}

TEST_F (VuScrTest, TheCellsBubbleStandsLeftOfItsLabelAndMainNamesTheOwnInput)
{
    setNa (346, 2);
    setNa (428, vuEntry (77, juce::NodeEntry::stereo));
    auto screen = makeScreen (0, 0);
    auto& cell = *screen->getCell (0);
    const auto label = cell.getDescriptionLabel().getBounds();
    const auto buttonWidth = cell.getRemoveButton().getWidth();

    // Empty: no bubble, the remove button 5 pixels left of the label.
    cell.setDescription ({}, 0);
    EXPECT_FALSE (cell.isDescriptionShown());
    EXPECT_EQ (cell.getRemoveButton().getRight(), label.getX() - 5);

    // One character: a square of the label's height; a longer text: its width and 10 more.
    cell.setDescription ("L", 0);
    ASSERT_TRUE (cell.isDescriptionShown());
    auto bubble = cell.getBubblePath().getBounds();
    EXPECT_NEAR (bubble.getWidth(), label.getHeight() - 2.0f, 0.01f); // inside a 1-pixel edge
    EXPECT_NEAR (bubble.getRight(), label.getX() - 5.0f - 1.0f, 0.01f);
    EXPECT_EQ (cell.getRemoveButton().getX(), label.getX() - label.getHeight() - 5 - buttonWidth - 5);

    cell.setDescription ("mono", 0);
    const auto textWidth = cell.getDescriptionLabel().getFont().getStringWidthFloat ("mono");
    bubble = cell.getBubblePath().getBounds();
    EXPECT_NEAR (bubble.getWidth(), textWidth + 10.0f - 2.0f, 0.01f);

    // The own input: "main" at the bottom left (VU 2); another node hides it.
    EXPECT_FALSE (cell.isMainLabelShown());
    setNa (428, own (juce::NodeEntry::stereo));
    ASSERT_TRUE (cell.isMainLabelShown());
    EXPECT_NEAR (cell.getMainBubblePath().getBounds().getBottom(), static_cast<float> (cell.getHeight() - 16), 0.01f);
    EXPECT_NEAR (cell.getMainBubblePath().getBounds().getX(), 16.0f, 0.01f);
    setNa (428, vuEntry (77, juce::NodeEntry::stereo));
    EXPECT_FALSE (cell.isMainLabelShown());

    // dBFS: at the top left, inside the bezel.
    setNa (346, 3);
    setNa (428, own (juce::NodeEntry::stereo));
    auto dbfs = makeScreen (0, 0);
    auto& dbfsCell = *dbfs->getCell (0);
    ASSERT_TRUE (dbfsCell.isMainLabelShown());
    EXPECT_NEAR (dbfsCell.getMainBubblePath().getBounds().getY(), 800.0f * 14.0f / 380.0f, 0.01f);
    EXPECT_NEAR (dbfsCell.getMainBubblePath().getBounds().getX(), 800.0f * 18.0f / 380.0f, 0.01f);
}

TEST (VuScrNode, ANodeOnATestSegmentDrivesItsCellAsTheOwnInputDoes)
{
    // A node measures a -20 dBFS sine with the real VU engine and publishes each result into its
    // slot, as a node's writer does; the main plug-in's reader thread is stepped by hand. VU 1 with
    // -18 dBFS aligned to 0 VU: the cell's needle shows -2 VU, from the manager's shifted reader.
    qs::test::NodesManagerRig rig ("VuScrNode");
    rig.manager().cancelDefaultRouting();
    rig.params().setNaParam (nullptr, 346, 1);
    rig.params().setNaParam (nullptr, 388, 18);
    rig.show (1, 14);
    const auto slot = rig.addNode (0x2002, "Bass");
    rig.route (432 + 3, 0x2002);

    using Pipeline = Dwis_PluginInstance::VuPipeline;
    Pipeline node { rig.engineClock };
    node.engine().setScaleType (1);
    node.prepare (48000.0, qs::test::PipelineDriver<Pipeline>::maxBlockSize, 2);
    node.engine().setDataCallback ([&] (const auto& record, double timeStamp)
    {
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (record, timeStamp, payload);
        rig.nodeSide.access().publishRecord (slot, 0x0200, payload);
    });
    qs::test::PipelineDriver<Pipeline> driver { node, rig.engineClock, 48000.0 };

    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator (frames, std::make_unique<qs::test::ManualDelayedCalls>());
    QSDW_VuScr screen ({ *rig.main, rig.main->getDwisParamsManager(), animator, frames }, 1, 1, 4, 1);
    screen.setVisible (true);
    auto& meter = *screen.getMeter (3);
    ASSERT_EQ (screen.getFeed (3)->getSource(), QSDW_NeedleMeterFeed::Source::node);
    EXPECT_TRUE (meter.isLit());

    for (int frame = 0; frame < 90; ++frame)
    {
        driver.feed (2, 800, [] (int, int n)
        {
            return static_cast<float> (0.1 * std::sin (qs::test::signals::twoPi * 1000.0 * n / 48000.0));
        });
        rig.manager().getWorker().runPass (1.0 / 60.0);
        frames.frame (17);
    }

    EXPECT_NEAR (meter.getNeedleValue(), -2.0f, 0.05f);
    EXPECT_LT (std::abs (meter.getNeedleAngle() - meter.angleFor (-2.0f)), 1.0e-3f);
    node.engine().setDataCallback ({});
}
