#include "Dialwise/widgets/Dwis_ClippDiode.h"

#include "Dialwise/widgets/KMeterPalette.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/ManualDelayedCalls.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

/** A diode of 10 x 30 at (40, 20) in a parent, as beside a K-meter bar; bursts end when the test
    moves the calls on. */
struct ClippDiodeRig
{
    ClippDiodeRig()
    {
        parent.setBounds (0, 0, 100, 80);
        diode->getNeuItself().setDelayedCalls (&calls);
        parent.addAndMakeVisible (*diode);
        diode->setBounds (40, 20, 10, 30);
    }

    ~ClippDiodeRig() { diode.reset(); }

    /** The parent painted at `scale`, sampled at (x, y) in the parent's units. */
    juce::Colour pixel (float x, float y, float scale = 1.0f)
    {
        return qs::test::renderComponent (parent, scale).getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
    }

    /** Whether a red glow shows just left of the diode. */
    bool glows (float scale = 1.0f)
    {
        const auto p = pixel (38.0f, 35.0f, scale);
        return p.getAlpha() > 20 && p.getRed() > 150 && p.getGreen() < 40;
    }

    qs::test::ManualDelayedCalls calls;
    juce::Component parent;
    std::unique_ptr<Dwis_ClippDiode> diode = std::make_unique<Dwis_ClippDiode>();
};

} // namespace

TEST (Dwis_ClippDiode, ADimSlotOffASolidLampWithAGlowOn)
{
    ClippDiodeRig rig;
    auto& glow = rig.diode->getNeuItself();

    // Off: the red slot at 20 %: the lamp's red at alpha 51 across the middle, 0x820000 at alpha 26
    // at the edges (the first row is a little into the blend); no glow.
    EXPECT_EQ (rig.diode->getAlpha(), 0.2f);
    EXPECT_FALSE (glow.isVisible());
    EXPECT_TRUE (qs::test::coloursClose (rig.pixel (45.0f, 35.0f), KMeterPalette::diodeLamp.withAlpha (static_cast<juce::uint8> (51)), 2));
    EXPECT_TRUE (qs::test::coloursClose (rig.pixel (45.0f, 20.0f), juce::Colour (0x1A820000), 12));
    EXPECT_FALSE (rig.glows());

    // On: the solid lamp, and the glow 5 px around it (and only outside it).
    rig.diode->setClipped (true);
    EXPECT_EQ (rig.diode->getAlpha(), 1.0f);
    EXPECT_TRUE (glow.isVisible());
    EXPECT_EQ (glow.getBounds(), juce::Rectangle<int> (35, 15, 20, 40));
    EXPECT_EQ (rig.pixel (45.0f, 35.0f), KMeterPalette::diodeLamp);
    EXPECT_TRUE (rig.glows());
    EXPECT_EQ (rig.pixel (33.0f, 35.0f).getAlpha(), 0);

    // Quick changes leave the last state.
    rig.diode->setClipped (false);
    rig.diode->setClipped (true);
    rig.diode->setClipped (false);
    EXPECT_FALSE (rig.diode->isClipped());
    EXPECT_EQ (rig.diode->getAlpha(), 0.2f);
    EXPECT_FALSE (rig.glows());
}

TEST (Dwis_ClippDiode, TheGlowFollowsTheDiodesVisibilityAndPlace)
{
    ClippDiodeRig rig;
    auto& glow = rig.diode->getNeuItself();

    // Directly behind the diode, in its parent.
    EXPECT_EQ (glow.getParentComponent(), &rig.parent);
    EXPECT_EQ (rig.parent.getIndexOfChildComponent (&glow) + 1, rig.parent.getIndexOfChildComponent (rig.diode.get()));
    bool clicks = true, childClicks = true;
    glow.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    // Lit while hidden: no glow; shown again, the glow is back without another setClipped.
    rig.diode->setVisible (false);
    rig.diode->setClipped (true);
    EXPECT_FALSE (glow.isVisible());
    rig.diode->setVisible (true);
    EXPECT_TRUE (glow.isVisible());
    EXPECT_TRUE (rig.glows());

    // Moved, the glow moves with it; taken out of the parent, it leaves too; deleted, it is gone.
    rig.diode->setTopLeftPosition (60, 20);
    EXPECT_EQ (glow.getBounds(), juce::Rectangle<int> (55, 15, 20, 40));

    rig.parent.removeChildComponent (rig.diode.get());
    EXPECT_EQ (glow.getParentComponent(), nullptr);

    rig.parent.addAndMakeVisible (*rig.diode);
    EXPECT_EQ (rig.parent.getNumChildComponents(), 2);
    rig.diode.reset();
    EXPECT_EQ (rig.parent.getNumChildComponents(), 0);
}

TEST (Dwis_ClippDiode, AResizeBurstRendersTheGlowOnceAfterItsLastChange)
{
    ClippDiodeRig rig;
    auto& glow = rig.diode->getNeuItself();
    rig.diode->setClipped (true);

    // The first size rendered at once.
    EXPECT_EQ (glow.getNumRenders(), 1);
    EXPECT_FALSE (glow.isInBurst());

    // Three resizes 40 ms apart: the previous glow shows stretched meanwhile.
    for (const auto height : { 32, 34, 36 })
    {
        rig.diode->setSize (10, height);
        EXPECT_TRUE (glow.isInBurst());
        rig.calls.advance (40);
    }

    EXPECT_EQ (glow.getNumRenders(), 1);
    EXPECT_TRUE (rig.glows());

    rig.calls.advance (60);
    EXPECT_FALSE (glow.isInBurst());
    EXPECT_EQ (glow.getNumRenders(), 2);
    EXPECT_EQ (glow.getShadowImage().getHeight(), 36 + 10);

    // A move alone keeps the picture.
    rig.diode->setTopLeftPosition (30, 20);
    EXPECT_FALSE (glow.isInBurst());
    EXPECT_EQ (glow.getNumRenders(), 2);
}

TEST (Dwis_ClippDiode, TheGlowIsRenderedAgainForTheScaleItIsPaintedAt)
{
    ClippDiodeRig rig;
    auto& glow = rig.diode->getNeuItself();
    rig.diode->setClipped (true);

    for (const auto scale : { 1.0f, 2.0f })
    {
        EXPECT_TRUE (rig.glows (scale)) << scale;
        EXPECT_EQ (glow.getRenderedScale(), scale);
        EXPECT_EQ (glow.getShadowImage().getWidth(), juce::roundToInt (20 * scale));
        EXPECT_EQ (rig.pixel (33.0f, 35.0f, scale).getAlpha(), 0) << scale;
    }
}
