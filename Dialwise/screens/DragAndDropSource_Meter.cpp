/*
 * Draws a draggable meter-type tile and starts its drag. A resize derives the picture size from
 * the tile's height, fetches the picture, tests whether the caption fits and passes the answer to
 * layoutTile, which sets the bounds that paint uses. The background depends on the tile's place in
 * its parent, so a move recomputes it too. A press renders the tile into an image and hands it,
 * with the encoded record, to the nearest drag container.
 */
#include "Dialwise/screens/DragAndDropSource_Meter.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/MeterTypePictures.h"
#include "shared/kit/QsTypefaceResolver.h"

using namespace juce;

namespace
{
constexpr int editorSizeId = 7;
} // namespace

DragAndDropSource_Meter::DragAndDropSource_Meter (Dwis_ParamsManager& paramsManager, std::uint16_t kind, int type,
                                                  const String& text)
    : meterKind (kind),
      screenType (type),
      params (paramsManager)
{
    setRepaintsOnMouseActivity (true);

    caption.setText (text.isEmpty() ? String ("---") : text, dontSendNotification);
    caption.setColour (Label::textColourId, Colour (0xFFFFFFEE));
    caption.setColour (Label::backgroundColourId, Colours::transparentBlack);
    caption.setEditable (false);
    // Presses on the caption must reach the tile itself, or no drag could start there.
    caption.setInterceptsMouseClicks (false, false);
    caption.setFont (typefaces.getFont (QsTypefaceResolver::Face::regular, 12.0f));
    addAndMakeVisible (caption);
}

DragAndDropSource_Meter::~DragAndDropSource_Meter() = default;

DragDropEntry_Meter DragAndDropSource_Meter::getDragRecord() const noexcept
{
    return { screenType, meterKind };
}

DragAndDropSource_Meter::Geometry DragAndDropSource_Meter::getGeometry() const noexcept
{
    // The picture keeps the screens' 116 : 70 shape and takes 70/86 of the tile's height.
    const auto h = getHeight();
    // A tile 86 high gets a picture 70 high and 116 wide with a margin of 8.
    const auto pictureHeight = roundToInt ((double) h * 70.0 / 86.0);
    const auto pictureWidth = roundToInt ((double) pictureHeight * 116.0 / 70.0);
    return { pictureHeight, pictureWidth, roundToInt ((double) (h - pictureHeight) * 0.5) };
}

void DragAndDropSource_Meter::resized()
{
    const auto [ph, pw, m] = getGeometry();
    const auto w = getWidth();

    if (getHeight() > 10)
    {
        // For a type with cache key 0 the resize ends here, before the layout and the caption
        // test.
        if (MeterTypePictures::getCacheKey (screenType) == 0)
            return;

        // Twice the shown size, so that the picture stays sharp in an editor scaled up.
        picture = MeterTypePictures::getPicture (screenType, 2 * pw, 2 * ph);
    }

    const auto font = typefaces.getFont (QsTypefaceResolver::Face::regular, 12.0f);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (caption.getText()));
    // Half the text's width is enough room, since a label can squeeze or shorten its text. A 240 x
    // 86 tile leaves 240 - 16 - 116 = 108, so texts up to 215 wide count as fitting.
    fits = (w - 2 * m - pw) > textWidth / 2;

    if (caption.getFont() != font)
        caption.setFont (font);

    layoutTile (! fits);
    updateBackground();
    repaint();
}

void DragAndDropSource_Meter::moved()
{
    updateBackground();
}

void DragAndDropSource_Meter::layoutTile (bool pictureOnly)
{
    const auto [ph, pw, m] = getGeometry();
    const auto w = getWidth(), h = getHeight();

    if (pictureOnly)
    {
        if (caption.isVisible())
        {
            // The caption is detached and hidden together, because the other branch takes its
            // visibility as the sign of whether it must be added again.
            removeChildComponent (&caption);
            caption.setVisible (false);
        }

        pictureBounds = { w / 2 - pw / 2, h / 2 - ph / 2, pw, ph };
    }
    else
    {
        if (! caption.isVisible())
            addAndMakeVisible (caption);

        const auto captionHeight = (float) h / 2.0f;
        const auto y = roundToInt (((float) h - captionHeight) * 0.5f);

        if (caption.getJustificationType() != Justification::centredLeft)
        {
            caption.setJustificationType (Justification::centredLeft);
            caption.repaint();
        }

        caption.setBounds (m, y, w - 2 * m - pw, roundToInt (captionHeight));
        pictureBounds = { w - m - pw, m, pw, ph };
    }

    repaint();
}

void DragAndDropSource_Meter::updateBackground()
{
    const auto* parent = getParentComponent();
    const auto parentSize = parent != nullptr ? parent->getLocalBounds() : getBounds();
    const auto x = (float) getX(), y = (float) getY();

    // The gradient is set in the tile's own coordinates, so the tile's position is subtracted from
    // the parent's corners: for a tile at x = 100 the parent's left edge lies at -100. The final
    // true makes it radial, centred on the bottom-left corner.
    background = ColourGradient (Colour (0xFF292423), -x, (float) parentSize.getHeight() - y,
                                 Colour (0xFF3D3A39), (float) parentSize.getWidth() - x, -y, true);
    repaint();
}

void DragAndDropSource_Meter::paint (Graphics& g)
{
    g.setGradientFill (background);
    g.fillAll();

    // Until a picture has been fetched the image is invalid and the tile shows its background
    // alone.
    if (pictureBounds.getHeight() >= 10 && picture.isValid())
        g.drawImage (picture, pictureBounds.toFloat());
}

void DragAndDropSource_Meter::showPointingHandWhenInside (Point<int> position)
{
    setMouseCursor (getLocalBounds().contains (position) ? MouseCursor::PointingHandCursor : MouseCursor::NormalCursor);
}

void DragAndDropSource_Meter::mouseMove (const MouseEvent& e)
{
    showPointingHandWhenInside (e.getPosition());
}

void DragAndDropSource_Meter::mouseUp (const MouseEvent& e)
{
    // Replaces the dragging hand set by mouseDown, according to where the button was released.
    showPointingHandWhenInside (e.getPosition());
}

void DragAndDropSource_Meter::mouseEnter (const MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()))
        setMouseCursor (MouseCursor::PointingHandCursor);
}

void DragAndDropSource_Meter::mouseExit (const MouseEvent&)
{
    setMouseCursor (MouseCursor::NormalCursor);
}

void DragAndDropSource_Meter::mouseDown (const MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    setMouseCursor (MouseCursor::DraggingHandCursor);
    auto* container = DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // The drag image is the tile as the user sees it in the scaled editor, without its caption.
    const auto scale = jlimit (0.25f, 4.0f, (float) params.getNaValue (editorSizeId));
    // The clamp above bounds the pixel size of this snapshot when the stored editor size lies
    // outside 0.25 to 4.
    const auto image = createComponentSnapshot (getLocalBounds(), false, scale);

    // The grabbed point stays under the mouse: the offset is in the image's pixels, so it scales too.
    const Point<int> offset (roundToInt ((float) (1 - e.x) * scale), roundToInt ((float) (1 - e.y) * scale));
    // A press at x = 41 with scale 2 gives an offset of (1 - 41) * 2 = -80. The image is passed at
    // scale 1.0, so one of its pixels counts as one unit of that offset. The true lets the drag
    // leave the window.
    container->startDragging (getDragRecord().toDescription(), this, ScaledImage (image, 1.0), true, &offset, nullptr);
    repaint();
}
