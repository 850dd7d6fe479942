#include "Dialwise/screens/DragAndDropSource_Meter.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/MeterTypePictures.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using juce::Rectangle;

TEST (DragAndDropSource_Meter, PlacesThePictureBesideTheCaptionOrAloneByItsSize)
{
    Dwis_ParamsManager params (nullptr);

    struct Case
    {
        int width, height;
        bool pictureOnly;
        Rectangle<int> picture, caption; // caption only when shown
    };

    const Case cases[] = {
        { 181, 61, false, { 92, 6, 83, 50 }, { 6, 15, 86, 30 } }, // the panel's tile at the editor's size
        { 181, 49, false, { 111, 4, 66, 40 }, { 4, 12, 107, 24 } }, // a margin of round(4.5) = 4
        { 362, 122, false, { 186, 12, 164, 99 }, { 12, 30, 174, 61 } }, // margin round(11.5) = 12, y round(30.5) = 30
        { 90, 61, true, { 4, 5, 83, 50 }, {} },                     // no room for any caption: centred
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        DragAndDropSource_Meter tile (params, 0x0004, 4, "LEVELS");
        tile.setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (tile.captionFits(), ! c.pictureOnly);
        EXPECT_EQ (tile.getPictureBounds(), c.picture);
        EXPECT_EQ (tile.getCaption().isVisible(), ! c.pictureOnly);
        EXPECT_EQ (tile.getCaption().getParentComponent() == &tile, ! c.pictureOnly);

        if (! c.pictureOnly)
        {
            EXPECT_EQ (tile.getCaption().getBounds(), c.caption);
            EXPECT_EQ (tile.getCaption().getJustificationType(), juce::Justification::centredLeft);
        }

        // Forced the other way, as the panel does when another tile's caption does not fit.
        tile.layoutTile (! c.pictureOnly);
        EXPECT_EQ (tile.getCaption().isVisible(), c.pictureOnly);
        tile.layoutTile (c.pictureOnly);
        EXPECT_EQ (tile.getPictureBounds(), c.picture);
    }
}

TEST (DragAndDropSource_Meter, ACaptionFitsWhileHalfItsWidthFitsBesideThePicture)
{
    Dwis_ParamsManager params (nullptr);
    DragAndDropSource_Meter tile (params, 0x0040, 10, "CORRELATION");
    const auto textWidth = (int) std::ceil (tile.getCaption().getFont().getStringWidthFloat ("CORRELATION"));

    // Room beside the picture at height 61: width - 12 - 83.
    tile.setBounds (0, 0, 95 + textWidth / 2 + 1, 61);
    EXPECT_TRUE (tile.captionFits());
    tile.setBounds (0, 0, 95 + textWidth / 2, 61);
    EXPECT_FALSE (tile.captionFits());
    EXPECT_FALSE (tile.getCaption().isVisible());
}

TEST (DragAndDropSource_Meter, CaptionRecordAndPictureFollowTheTilesType)
{
    Dwis_ParamsManager params (nullptr);

    DragAndDropSource_Meter vu (params, 0x0200, 14, "VU METER");
    EXPECT_EQ (vu.getCaption().getText(), "VU METER");
    EXPECT_EQ (vu.getCaption().findColour (juce::Label::textColourId), juce::Colour (0xFFFFFFEE));
    EXPECT_FALSE (vu.getCaption().isEditable());
    EXPECT_EQ (vu.getDragRecord(), (DragDropEntry_Meter { 14, 0x0200 }));

    DragAndDropSource_Meter unnamed (params, 0x0004, 4, {});
    EXPECT_EQ (unnamed.getCaption().getText(), "---");

    // Tiles of one picture share it through the image cache, whatever size the later one has.
    vu.setBounds (0, 0, 181, 61);
    ASSERT_TRUE (vu.getPicture().isValid());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (MeterTypePictures::getCacheKey (14)), vu.getPicture());
    DragAndDropSource_Meter vuSingle (params, 0x0200, 13, "VU");
    vuSingle.setBounds (0, 0, 362, 122);
    EXPECT_EQ (vuSingle.getPicture(), vu.getPicture());

    // Types without a picture keep none.
    for (const int type : { 0, 2, 16, 17, -1 })
    {
        DragAndDropSource_Meter tile (params, 0x0004, type, "X");
        tile.setBounds (0, 0, 181, 61);
        EXPECT_FALSE (tile.getPicture().isValid()) << type;
    }
}

TEST (DragAndDropSource_Meter, ATileElevenPixelsHighShowsNoPictureAndLeavesNoTinyOneBehind)
{
    Dwis_ParamsManager params (nullptr);
    juce::ImageCache::releaseUnusedImages(); // as in a process whose first clock tile is tiny

    // The tiny tile comes first: the picture it leaves in the cache serves every later tile too.

    for (const auto& [height, expectPicture] : { std::pair { 11, false }, std::pair { 30, true } })
    {
        SCOPED_TRACE (height);
        DragAndDropSource_Meter tile (params, 0x0001, 1, "CLOCK");
        tile.setBounds (0, 0, 200, height);
        const auto image = qs::test::renderComponent (tile);

        // The clock's amber digits are far from the tile's dark background colours.
        int amberPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                amberPixels += qs::test::coloursClose (image.getPixelAt (x, y), juce::Colour (0xFFE3A018), 60) ? 1 : 0;

        EXPECT_EQ (amberPixels > 0, expectPicture);
        EXPECT_GE (tile.getPicture().getWidth(), MeterTypePictures::minimumWidth);
        EXPECT_GE (tile.getPicture().getHeight(), MeterTypePictures::minimumHeight);
    }
}

TEST (DragAndDropSource_Meter, EveryPictureIsItsOwnAndShowsItsScreensColours)
{
    // Pictures drawn at their design size differ from one another, and each shows something beyond
    // the screen's background: a picture that drew nothing, or the same for two types, fails here.
    std::vector<juce::Image> pictures;
    const int types[] = { 1, 3, 4, 5, 9, 10, 14, 15 };

    for (const int type : types)
    {
        juce::Image image (juce::Image::ARGB, MeterTypePictures::designWidth, MeterTypePictures::designHeight, true);
        {
            juce::Graphics g (image);
            MeterTypePictures::draw (g, type, image.getBounds().toFloat());
        }

        EXPECT_GT (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFF0B0909), 24), 1500) << type;
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF6A6A6A)) << "the screen's border, type " << type;

        for (const auto& other : pictures)
        {
            int differing = 0;
            for (int y = 0; y < image.getHeight(); y += 2)
                for (int x = 0; x < image.getWidth(); x += 2)
                    differing += image.getPixelAt (x, y) != other.getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (differing, 1000) << type;
        }

        pictures.push_back (image);
    }

    // Variants of one family share their picture's key.
    for (const auto& [a, b] : { std::pair { 5, 8 }, std::pair { 10, 12 }, std::pair { 13, 14 } })
        EXPECT_EQ (MeterTypePictures::getCacheKey (a), MeterTypePictures::getCacheKey (b));
}

TEST (DragAndDropSource_Meter, WithoutADragContainerAPressStartsNoDrag)
{
    Dwis_ParamsManager params (nullptr);
    juce::Component parent;
    DragAndDropSource_Meter tile (params, 0x0200, 14, "VU METER");
    parent.setBounds (0, 0, 200, 100);
    tile.setBounds (0, 0, 181, 61);
    parent.addAndMakeVisible (tile);

    tile.mouseDown (qs::test::makeMouseEvent (tile, { 10.0f, 10.0f }));
    EXPECT_EQ (tile.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    tile.mouseUp (qs::test::makeMouseEvent (tile, { 10.0f, 10.0f }));
    EXPECT_EQ (tile.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    tile.mouseExit (qs::test::makeMouseEvent (tile, { 300.0f, 10.0f }));
    EXPECT_EQ (tile.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

} // namespace
