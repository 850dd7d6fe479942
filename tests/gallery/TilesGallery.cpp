// Gallery pictures of the main editor's metal frame, the meter-type tiles and the meter types panel.

#include "tests/gallery/Gallery.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/editor/Dwis_MeterTypesPanel.h"
#include "Dialwise/editor/Dwis_MetalFrameImage.h"
#include "Dialwise/screens/MeterTypePictures.h"

namespace qs::gallery
{

namespace
{

using namespace juce;

/** The frame image at half size (one pixel per frame unit), over a light grey that shows through
    its glass, and at full size its top-left corner. */
Image metalFrame()
{
    const auto frame = buildMetalFrameImage();
    Image half (Image::ARGB, frame.getWidth() / 2, frame.getHeight() / 2, true);
    {
        Graphics g (half);
        g.fillAll (Colour (0xFF9AA0A6));
        g.drawImage (frame, half.getBounds().toFloat());
    }

    Image corner (Image::ARGB, 900, 400, true);
    {
        Graphics g (corner);
        g.fillAll (Colour (0xFF9AA0A6));
        g.drawImageAt (frame, 0, -880);
    }

    return stack ({ half, corner }, Colour (0xFF202020));
}

Picture metalFramePicture ("editor-metal-frame", metalFrame);

/** The eight pictures at their design size, two per row. */
Image meterTypePictures()
{
    const int types[] = { 4, 3, 5, 9, 10, 14, 1, 15 };
    Image image (Image::ARGB, 2 * MeterTypePictures::designWidth + 30, 4 * MeterTypePictures::designHeight + 50, true);
    Graphics g (image);
    g.fillAll (Colour (0xFF202020));

    for (int i = 0; i < 8; ++i)
        MeterTypePictures::draw (g, types[i],
                                 Rectangle<int> (10 + (i % 2) * (MeterTypePictures::designWidth + 10),
                                                 10 + (i / 2) * (MeterTypePictures::designHeight + 10),
                                                 MeterTypePictures::designWidth, MeterTypePictures::designHeight)
                                     .toFloat());

    return image;
}

Picture meterTypePicturesPicture ("screens-meter-type-pictures", meterTypePictures);

/** The panel at the editor's size (367 x 250), at scale 2, and narrow enough for picture-only mode. */
Image meterTypesPanel()
{
    Dwis_ParamsManager params (nullptr);
    Dwis_MeterTypesPanel panel (params);
    panel.setBounds (0, 0, 367, 250);
    const auto normal = snapshot (panel);
    const auto doubled = snapshot (panel, 2.0f);
    panel.setBounds (0, 0, 190, 250);
    const auto narrow = snapshot (panel);
    return stack ({ normal, doubled, narrow }, Colour (0xFF202020));
}

Picture meterTypesPanelPicture ("editor-meter-types-panel", meterTypesPanel);

} // namespace

} // namespace qs::gallery
