#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "Dialwise/widgets/QSDW_NeedleMeters.h"
#include "Dialwise/widgets/QSDW_PpmMeterComponent.h"
#include "Dialwise/widgets/QSDW_Vu2MeterComponent.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr VuMeterStyle analogMeterStyles[] { VuMeterStyle::ppm, VuMeterStyle::vu1, VuMeterStyle::vu2, VuMeterStyle::dbfs };

const char* analogMeterStyleName (VuMeterStyle style)
{
    switch (style)
    {
        case VuMeterStyle::ppm:  return "PPM";
        case VuMeterStyle::vu1:  return "VU 1";
        case VuMeterStyle::vu2:  return "VU 2";
        case VuMeterStyle::dbfs: return "dBFS";
    }

    return "?";
}

/** A meter of the style at the size the VU screen gives it, with its faces. */
std::unique_ptr<QSDW_AnalogMeterInterface> analogMeterLaidOut (VuMeterStyle style, int width = 380)
{
    auto meter = makeNeedleMeter (style);
    meter->setSize (width, juce::roundToInt (static_cast<float> (width) * meter->faceAspect()));
    meter->renderFaces();
    return meter;
}

/** Feeds the main needle the same value until its smoothing has settled. */
void analogMeterSettle (QSDW_AnalogMeterInterface& meter, float decibels)
{
    for (int i = 0; i < 80; ++i)
        meter.setValue1 (decibels);
}

/** The main needle's colour when lit. */
juce::Colour analogMeterLitNeedle (VuMeterStyle style)
{
    switch (style)
    {
        case VuMeterStyle::ppm: return juce::Colour (0xffffffff);
        case VuMeterStyle::vu2: return juce::Colour (0xffff0000);
        default:                return juce::Colour (0xff000000);
    }
}

/** Pixels that differ by more than `tolerance` in any channel between two images of one size. */
int analogMeterDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;

    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += qs::test::coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;

    return count;
}

int analogMeterChannelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

} // namespace

TEST (QSDW_AnalogMeterInterface, EachStyleHasItsScaleRecordFaceAspectAndLayoutSize)
{
    struct Row
    {
        VuMeterStyle style;
        float dbMin, dbMax, angleMin, angleMax, slope, offset, aspect;
        int height; // at the 380 pixels the VU screen lays every meter out at
    };

    const Row rows[] {
        { VuMeterStyle::ppm, -22.5f, 6.0f, -0.7853982f, 0.81382966f, 0.056113258f, 0.47715014f, 0.6075f, 231 },
        { VuMeterStyle::vu1, -22.0f, 3.2f, 5.5447698f, 7.0710449f, 0.060566474f, 6.877232f, 0.6f, 228 },
        { VuMeterStyle::vu2, -22.0f, 3.2f, 5.4994001f, 7.1050148f, 0.06371487f, 6.9011273f, 0.5525f, 210 },
        { VuMeterStyle::dbfs, -40.0f, 6.0f, -0.8545132f, 0.8733628f, 0.03756252f, 0.64798754f, 0.6f, 228 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (analogMeterStyleName (row.style));
        const auto meter = analogMeterLaidOut (row.style);
        const auto& s = meter->getScale();
        EXPECT_FLOAT_EQ (s.dbMin, row.dbMin);
        EXPECT_FLOAT_EQ (s.dbMax, row.dbMax);
        EXPECT_NEAR (s.angleMin, row.angleMin, 1.0e-6);
        EXPECT_NEAR (s.angleMax, row.angleMax, 1.0e-6);
        EXPECT_NEAR (s.slope, row.slope, 1.0e-6);
        EXPECT_NEAR (s.offset, row.offset, 1.0e-5);
        EXPECT_FLOAT_EQ (meter->faceAspect(), row.aspect);
        EXPECT_EQ (meter->getHeight(), row.height);

        // A new meter: needle on the scale's low end, its input far below, the unlit face, no clicks.
        EXPECT_FLOAT_EQ (meter->getNeedleAngle(), s.angleMin);
        EXPECT_FLOAT_EQ (meter->getNeedleValue(), -181.0f);
        EXPECT_FALSE (meter->isLit());
        EXPECT_TRUE (meter->getCurrentFace() == meter->getUnlitFace());

        bool clicksSelf = true, clicksChildren = true;
        meter->getInterceptsMouseClicks (clicksSelf, clicksChildren);
        EXPECT_FALSE (clicksSelf);
        EXPECT_FALSE (clicksChildren);
    }
}

TEST (QSDW_AnalogMeterInterface, NeedleAnglesFollowEachStylesLawToATenThousandthOfARadian)
{
    struct Row
    {
        VuMeterStyle style;
        std::vector<std::pair<float, double>> angles; // dB, radians
    };

    // Values from the laws worked out apart: the ends clamp, the VU laws are pieces of 10^(dB/20),
    // PPM and dBFS straight lines. The VU laws jump where their pieces meet (-22, -10, -5, 0 and
    // +3.2 dB): a needle that settles on such a value from below stays a hair under it, on the lower
    // piece, so those rows are checked on the law alone.
    const Row rows[] {
        { VuMeterStyle::vu1, { { -181.0f, 5.544770 }, { -22.0f, 5.544770 }, { -20.0f, 5.544770 }, { -10.0f, 5.737217 },
                               { -7.0f, 5.895721 }, { -5.0f, 6.036245 }, { -3.0f, 6.213154 }, { -1.0f, 6.435870 },
                               { 0.0f, 6.576000 }, { 1.0f, 6.722422 }, { 3.0f, 7.071045 }, { 3.2f, 7.071045 }, { 10.0f, 7.071045 } } },
        { VuMeterStyle::vu2, { { -181.0f, 5.499400 }, { -22.0f, 5.499400 }, { -20.0f, 5.499400 }, { -15.0f, 5.555747 },
                               { -10.0f, 5.656432 }, { -7.0f, 5.800585 }, { -5.0f, 5.930405 }, { -2.0f, 6.251939 },
                               { 0.0f, 6.532000 }, { 2.0f, 6.891647 }, { 3.0f, 7.105015 }, { 3.2f, 7.105015 }, { 10.0f, 7.105015 } } },
        { VuMeterStyle::ppm, { { -181.0f, -0.785398 }, { -22.5f, -0.785398 }, { -20.0f, -0.645115 }, { -16.5f, -0.448719 },
                               { -12.6f, -0.229877 }, { -8.0f, 0.028244 }, { -3.3f, 0.291976 }, { 0.0f, 0.477150 },
                               { 0.3f, 0.493984 }, { 3.9f, 0.695992 }, { 6.0f, 0.813830 }, { 12.0f, 0.813830 } } },
        { VuMeterStyle::dbfs, { { -181.0f, -0.854513 }, { -40.0f, -0.854513 }, { -30.0f, -0.478888 }, { -20.0f, -0.103263 },
                                { -10.0f, 0.272362 }, { -6.0f, 0.422613 }, { 0.0f, 0.647988 }, { 5.0f, 0.835800 },
                                { 6.0f, 0.873363 }, { 20.0f, 0.873363 } } },
    };

    for (const auto& row : rows)
    {
        for (const auto& [decibels, angle] : row.angles)
        {
            SCOPED_TRACE (juce::String (analogMeterStyleName (row.style)) + " at " + juce::String (decibels) + " dB");
            const auto meter = analogMeterLaidOut (row.style);
            EXPECT_NEAR (meter->angleFor (decibels), angle, 1.0e-4);

            const auto isVu = row.style == VuMeterStyle::vu1 || row.style == VuMeterStyle::vu2;
            const auto isJoint = decibels == -22.0f || decibels == -10.0f || decibels == -5.0f || decibels == 0.0f || decibels == 3.2f;

            if (! (isVu && isJoint))
            {
                analogMeterSettle (*meter, decibels);
                EXPECT_NEAR (meter->getNeedleAngle(), angle, 1.0e-4);
            }
        }
    }
}

TEST (QSDW_AnalogMeterInterface, EachInputMovesTheNeedleHalfWayAndAResetForgetsIt)
{
    for (const auto style : analogMeterStyles)
    {
        SCOPED_TRACE (analogMeterStyleName (style));
        const auto meter = analogMeterLaidOut (style);

        // After n inputs of x the stored input is x + (-181 - x) / 2^n.
        for (int n = 1; n <= 4; ++n)
        {
            meter->setValue1 (-10.0f);
            EXPECT_FLOAT_EQ (meter->getNeedleValue(), -10.0f + (-181.0f + 10.0f) / static_cast<float> (1 << n));
            EXPECT_FLOAT_EQ (meter->getNeedleAngle(), meter->angleFor (meter->getNeedleValue()));
        }

        // The dBFS meter's reset clears its readouts and leaves the needles.
        const auto stored = meter->getNeedleValue();
        meter->resetValues();
        EXPECT_FLOAT_EQ (meter->getNeedleValue(), style == VuMeterStyle::dbfs ? stored : -181.0f);
    }
}

TEST (QSDW_AnalogMeterInterface, LightingSwitchesTheFaceAndOnPpmAndVu2TheNeedle)
{
    struct Row
    {
        VuMeterStyle style;
        juce::uint32 litNeedle, unlitNeedle; // 0: the style keeps one needle colour
    };

    const Row rows[] { { VuMeterStyle::ppm, 0xffffffff, 0xffaaaaaa }, { VuMeterStyle::vu2, 0xffff0000, 0xff990000 },
                       { VuMeterStyle::vu1, 0, 0 }, { VuMeterStyle::dbfs, 0, 0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (analogMeterStyleName (row.style));
        const auto meter = analogMeterLaidOut (row.style);
        const auto needleColour = [&]
        {
            if (auto* ppm = dynamic_cast<QSDW_PpmMeterComponent*> (meter.get()))
                return ppm->getNeedleColour().getARGB();

            if (auto* vu2 = dynamic_cast<QSDW_Vu2MeterComponent*> (meter.get()))
                return vu2->getNeedleColour().getARGB();

            return juce::uint32 { 0 };
        };

        meter->setLit (true);
        EXPECT_TRUE (meter->isLit());
        EXPECT_TRUE (meter->getCurrentFace() == meter->getLitFace());
        EXPECT_EQ (needleColour(), row.litNeedle);

        meter->setLit (false);
        EXPECT_TRUE (meter->getCurrentFace() == meter->getUnlitFace());
        EXPECT_EQ (needleColour(), row.unlitNeedle);
    }
}

TEST (QSDW_AnalogMeterInterface, TheDbfsOnlyOperationsChangeNothingOnTheOtherStyles)
{
    for (const auto style : { VuMeterStyle::ppm, VuMeterStyle::vu1, VuMeterStyle::vu2 })
    {
        SCOPED_TRACE (analogMeterStyleName (style));
        const auto meter = analogMeterLaidOut (style);
        meter->setLit (true);
        analogMeterSettle (*meter, -6.0f);
        meter->repaintChanges();
        const auto before = qs::test::renderComponent (*meter);

        meter->setShowRmsNeedle (false);
        meter->setShowHoldPeakNeedle (false);
        meter->setShowTextValues (false);

        for (const auto v : { -181.0f, 0.0f, 50.0f })
        {
            meter->setValue2 (v);
            meter->setValue3 (v);
            meter->setPeakValue1 (v);
            meter->setPeakValue2 (v);
        }

        EXPECT_FLOAT_EQ (meter->getNeedleValue(), -6.0f);
        EXPECT_TRUE (meter->getChanges().isEmpty());
        EXPECT_EQ (analogMeterDifferingPixels (qs::test::renderComponent (*meter), before), 0);
    }
}

TEST (QSDW_AnalogMeterInterface, MetersOfOneStyleAndSizeShareTheirFacesAndOtherSizesGetTheirOwn)
{
    for (const auto style : analogMeterStyles)
    {
        SCOPED_TRACE (analogMeterStyleName (style));
        const auto first = analogMeterLaidOut (style);
        const auto second = analogMeterLaidOut (style);
        const auto larger = analogMeterLaidOut (style, 500);

        // Faces are drawn at twice the meter's size; the unlit one is the lit one under a 60 % veil.
        const auto& lit = first->getLitFace();
        ASSERT_EQ (lit.getWidth(), 2 * first->getWidth());
        ASSERT_EQ (lit.getHeight(), 2 * first->getHeight());
        EXPECT_TRUE (second->getLitFace() == lit);
        EXPECT_TRUE (second->getUnlitFace() == first->getUnlitFace());

        EXPECT_FALSE (larger->getLitFace() == lit);
        EXPECT_EQ (larger->getLitFace().getWidth(), 1000);

        if (style != VuMeterStyle::vu2) // VU 2 draws its unlit face in colours of its own
        {
            const auto centre = lit.getBounds().getCentre();
            const auto l = lit.getPixelAt (centre.x, centre.y);
            const auto u = first->getUnlitFace().getPixelAt (centre.x, centre.y);
            ASSERT_EQ (l.getAlpha(), 255);
            EXPECT_NEAR (u.getRed(), l.getRed() * (255 - 0x99) / 255.0, 2.0);
            EXPECT_NEAR (u.getGreen(), l.getGreen() * (255 - 0x99) / 255.0, 2.0);
        }
    }
}

TEST (QSDW_AnalogMeterInterface, APaintAtAnotherResolutionHasTheFacesDrawnForIt)
{
    for (const auto style : analogMeterStyles)
    {
        SCOPED_TRACE (analogMeterStyleName (style));
        const auto meter = analogMeterLaidOut (style);
        meter->setLit (true);
        ASSERT_FLOAT_EQ (meter->getFaceResolution(), 2.0f);

        // Scale 2.0 is what the faces have.
        const auto atTwo = qs::test::renderComponent (*meter, 2.0f);
        qs::test::pumpPendingMessages();
        EXPECT_FLOAT_EQ (meter->getFaceResolution(), 2.0f);

        // Scale 1.0 and a cell that shows the meter larger at the editor's scale 2.0: after the paint
        // the faces (and the overlay) are drawn again for it, and a paint then copies their pixels.
        for (const auto scale : { 1.0f, 2.65f })
        {
            const auto resampled = qs::test::renderComponent (*meter, scale);
            qs::test::pumpPendingMessages();
            EXPECT_NEAR (meter->getFaceResolution(), scale, 0.01f); // the snapshot rounds its size
            EXPECT_EQ (meter->getLitFace().getWidth(), juce::roundToInt (scale * static_cast<float> (meter->getWidth())));
            EXPECT_EQ (meter->getUnlitFace().getHeight(), juce::roundToInt (scale * static_cast<float> (meter->getHeight())));
            EXPECT_EQ (meter->getOverlayImage().getWidth(), meter->getLitFace().getWidth());

            // The face drawn for the resolution shows the same picture as the one resampled to it.
            const auto copied = qs::test::renderComponent (*meter, scale);
            const auto centre = copied.getBounds().getCentre().translated (0, -copied.getHeight() / 4);
            EXPECT_TRUE (qs::test::coloursClose (copied.getPixelAt (centre.x, centre.y), resampled.getPixelAt (centre.x, centre.y), 24));
        }

        static_cast<void> (atTwo);
    }
}

TEST (QSDW_AnalogMeterInterface, PaintShowsTheNeedleWhereItsAngleSaysAtScaleOneAndTwo)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto style : analogMeterStyles)
        {
            SCOPED_TRACE (juce::String (analogMeterStyleName (style)) + " at scale " + juce::String (scale));
            const auto meter = analogMeterLaidOut (style);
            meter->setLit (true);
            analogMeterSettle (*meter, style == VuMeterStyle::dbfs ? -10.0f : -3.0f);

            const auto image = qs::test::renderComponent (*meter, scale);
            ASSERT_EQ (image.getWidth(), juce::roundToInt (scale * static_cast<float> (meter->getWidth())));

            // Along the needle, 60 % of the way from the pivot to the tip (inside the window of every
            // style), and 8 pixels to its side.
            const auto pivot = meter->getPivot();
            const auto tip = meter->getNeedleTip();
            const auto along = pivot + (tip - pivot) * 0.6f;
            const auto direction = (tip - pivot) / pivot.getDistanceFrom (tip);
            const auto aside = along + juce::Point<float> (-direction.y, direction.x) * 8.0f;
            const auto at = [&] (juce::Point<float> p) { return image.getPixelAt (juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale)); };

            // The glass over the VU 2 needle lightens it a little.
            EXPECT_LE (analogMeterChannelDistance (at (along), analogMeterLitNeedle (style)), 40);
            EXPECT_GT (analogMeterChannelDistance (at (aside), analogMeterLitNeedle (style)), 60);
        }
    }
}

TEST (QSDW_AnalogMeterInterface, RepaintingOnlyTheSweepGivesThePixelsOfAWholePaint)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto style : analogMeterStyles)
        {
            SCOPED_TRACE (juce::String (analogMeterStyleName (style)) + " at scale " + juce::String (scale));
            const auto meter = analogMeterLaidOut (style);
            meter->setLit (true);

            const auto feedAll = [&meter] (float main, float held, float rms)
            {
                meter->setValue1 (main);
                meter->setValue2 (held);
                meter->setPeakValue1 (held);
                meter->setValue3 (rms);
                meter->setPeakValue2 (rms);
            };

            for (int i = 0; i < 30; ++i)
                feedAll (-12.0f, -8.0f, -15.0f);

            meter->repaintChanges();
            auto partial = qs::test::renderComponent (*meter, scale);

            // A frame's step: every needle moves a little, the readouts change.
            feedAll (-9.0f, -6.0f, -13.0f);
            const auto changes = meter->getChanges();
            ASSERT_FALSE (changes.isEmpty());

            // A small step repaints a small part of the meter, even with three needles and two readouts.
            EXPECT_LT (static_cast<double> (changes.getArea()), 0.25 * meter->getWidth() * meter->getHeight());

            {
                juce::Graphics g (partial);
                juce::RectangleList<int> clip;

                for (int i = 0; i < changes.size(); ++i)
                    clip.add (changes[i].toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());

                g.reduceClipRegion (clip);
                g.addTransform (juce::AffineTransform::scale (scale));
                meter->paintEntireComponent (g, true);
            }

            // The renderer steps through a scaled image from where each clipped span starts, which
            // may shift a pixel's shade by a level or two at a clip edge.
            EXPECT_EQ (analogMeterDifferingPixels (partial, qs::test::renderComponent (*meter, scale), 3), 0);

            meter->repaintChanges();
            EXPECT_TRUE (meter->getChanges().isEmpty());
        }
    }
}
