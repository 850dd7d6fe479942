// Gallery pictures of the control kit: look-and-feel, popup menus, menu-bar buttons, linear slider,
// soft shadows, hint bar, text outlines and the animator's paths.

#include "tests/gallery/Gallery.h"

#include "Dialwise/kit/QsStdLinearSlider.h"
#include "Dialwise/kit/SliderRange.h"
#include "shared/kit/MenuBarButton.h"
#include "shared/kit/PopupMenu_LAF.h"
#include "shared/kit/QsLookAndFeel.h"
#include "shared/kit/QsVBlankComponentAnimator.h"
#include "shared/kit/SoftShadows.h"
#include "shared/kit/TextOutlines.h"
#include "shared/kit/qs_hint_bar.h"
#include "tests/framework/params/TestParamsManager.h"
#include "tests/shared/kit/ManualFrameSource.h"

namespace qs::gallery
{

namespace
{

using namespace juce;

const Colour editorBackground (0xFF323E44);
const Colour menuBarBackground (0xFF252629);

// Builds a resolver for this one call, so callers keep no font state of their own; leaving out the
// face gives the regular one.
Font lato (float height, QsTypefaceResolver::Face face = QsTypefaceResolver::Face::regular)
{
    return QsTypefaceResolver().getFont (face, height);
}

// Leaves its colour and font set on the context, so code that draws after it must choose its own.
// A text too long for the area is cut with an ellipsis instead of running into the next caption.
void caption (Graphics& g, const String& text, Rectangle<int> area, Colour colour = Colour (0xFFB3B6BD))
{
    g.setColour (colour);
    g.setFont (lato (12.0f));
    g.drawText (text, area, Justification::centredLeft, true);
}

//==============================================================================
Image resizerBars()
{
    // The scheme is the main editor's, so the bars are drawn in the colours that editor uses.
    QsLookAndFeel lookAndFeel (QsLookAndFeel::getMainEditorColourScheme());
    Image image (Image::ARGB, 330, 150, true);
    Graphics g (image);
    // An opaque fill of the whole image: the gallery's main function fails a picture that has a
    // pixel with alpha 0.
    g.fillAll (editorBackground);

    const char* states[] = { "normal", "mouse over", "dragging" };

    // The index stands for the state: 0 is neither, 1 is mouse over, and 2 is mouse over and
    // dragging together, since a bar being dragged also has the mouse on it.
    for (int i = 0; i < 3; ++i)
    {
        // Columns start at 20, 125 and 230; with captions 100 wide the last one ends at 330,
        // exactly the image's width.
        const auto x = 20 + i * 105;
        caption (g, states[i], { x, 4, 100, 14 });

        // Restores the origin at the end of each pass. JUCE's setOrigin adds to the current
        // origin, so without this the columns would drift further right and down each time.
        Graphics::ScopedSaveState vertical (g);
        g.setOrigin (x, 22);
        lookAndFeel.drawStretchableLayoutResizerBar (g, 7, 120, true, i >= 1, i == 2);
        // Relative to the vertical bar's origin, not to the image: in the first column the
        // horizontal bar lands at (32, 78) and crosses the vertical one.
        g.setOrigin (12, 56);
        lookAndFeel.drawStretchableLayoutResizerBar (g, 80, 7, false, i >= 1, i == 2);
    }

    // Low quality resampling picks the nearest pixel, so each drawn pixel becomes a sharp 3 x 3
    // block and the thin bars' details can be counted.
    return image.rescaled (image.getWidth() * 3, image.getHeight() * 3, Graphics::lowResamplingQuality);
}

// The constructor stores this object's address in the registry, so the object has to live as long
// as the program. The function is only stored here; it runs later from main, once JUCE is
// initialised.
Picture resizerBarsPicture ("kit-lookandfeel-resizer-bars-x3", resizerBars);

//==============================================================================
/** One popup menu drawn item by item through the menus' look-and-feel, as a popup window lays it out. */
Image popupMenu()
{
    PopupMenu_LAF lookAndFeel;
    // Despite its name this is handed over as an item's icon, not as its tick mark; the ticked
    // state is a separate flag. The loop below passes a raw pointer, so this owner has to outlive
    // it.
    auto tick = std::make_unique<DrawablePath>();
    Path dot;
    dot.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    tick->setPath (dot);
    tick->setFill (Colour (0xFFD63232));

    // The defaults describe an enabled, plain item, so a row lists values only up to the last one
    // that differs. The rows are positional: reordering these fields changes what the rows below
    // mean without a compile error wherever the types still fit.
    struct Item
    {
        enum Kind { header, separator, item } kind;
        const char* text;
        bool active = true, highlighted = false, ticked = false, subMenu = false;
        const char* shortcut = "";
        bool icon = false;
    };

    const Item items[] = {
        { Item::header, "Plug-in" },
        { Item::item, "Plugin version: 1.0.4 build-11-30", false },
        { Item::item, "Show hints", true, false, true },
        { Item::item, "Snapshot bar", true, true, false, false, "Ctrl+B" },
        { Item::separator, "" },
        { Item::header, "Device" },
        { Item::item, "Unit 1234-5678  CONNECT", true, false, false, false, "", true },
        { Item::item, "More units", true, false, false, true },
        { Item::item, "Unit 9999-0000  (in use)", false, true },
    };

    const int width = 300, itemHeight = 22, separatorHeight = 8;
    // Starts with the 4 pixels of margin above and below. The rows here are eight of 22 and one
    // separator of 8, so the height comes to 8 + 176 + 8 = 192.
    int height = 8;

    for (const auto& item : items)
        height += item.kind == Item::separator ? separatorHeight : itemHeight;

    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    // Has to cover the whole image, because the margins around the items get no other paint.
    lookAndFeel.drawPopupMenuBackground (g, width, height);
    int y = 4;

    for (const auto& item : items)
    {
        // Must follow the same rule as the height sum above, or the last items would run past the
        // image or leave a gap under them.
        const auto h = item.kind == Item::separator ? separatorHeight : itemHeight;
        const Rectangle<int> area (0, 0, width - 8, h);
        // Gives each item a local area that starts at (0, 0); restoring the origin keeps y an
        // absolute position instead of a sum of the earlier offsets.
        Graphics::ScopedSaveState state (g);
        g.setOrigin (4, y);

        // Only headers have a drawing method of their own. Separators go through the item method
        // with their flag set, and their text is empty. The closing null pointer passes no text
        // colour of its own.
        if (item.kind == Item::header)
            lookAndFeel.drawPopupMenuSectionHeader (g, area, item.text);
        else
            lookAndFeel.drawPopupMenuItem (g, area, item.kind == Item::separator, item.active, item.highlighted, item.ticked,
                                           item.subMenu, item.text, item.shortcut, item.icon ? tick.get() : nullptr, nullptr);
        y += h;
    }

    // The menu is drawn at scale 1 and then enlarged smoothly, so this shows its normal layout
    // magnified, not how it draws at scale 2.
    return image.rescaled (width * 2, height * 2, Graphics::highResamplingQuality);
}

Picture popupMenuPicture ("kit-popup-menu-x2", popupMenu);

//==============================================================================
Path leftArrow()
{
    // The tip is at the left, halfway down an 8 x 10 box.
    Path p;
    p.addTriangle (0.0f, 5.0f, 8.0f, 0.0f, 8.0f, 10.0f);
    return p;
}

// The curve is turned into the outline of a 2.5 wide stroke before the head is added, because
// buttons take one path as their shape. Filled as it is, the open curve would become the area
// between the arc and its chord.
Path undoArrow()
{
    Path p;
    p.startNewSubPath (4.0f, 4.0f);
    p.quadraticTo (16.0f, 2.0f, 18.0f, 12.0f);
    Path stroked;
    PathStrokeType (2.5f, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (stroked, p);
    stroked.addTriangle (0.0f, 4.0f, 7.0f, 0.0f, 7.0f, 8.0f);
    return stroked;
}

// The trunk and its two branches are separate sub-paths stroked together; the branches leave the
// trunk at heights 14 and 11. The end marks are then added as solid shapes centred over the line
// ends: an arrowhead on top, a circle left, a square right and a circle at the foot.
Path usbSymbol()
{
    Path stem;
    stem.startNewSubPath (10.0f, 20.0f);
    stem.lineTo (10.0f, 2.0f);
    stem.startNewSubPath (10.0f, 14.0f);
    stem.lineTo (4.0f, 9.0f);
    stem.lineTo (4.0f, 6.0f);
    stem.startNewSubPath (10.0f, 11.0f);
    stem.lineTo (16.0f, 7.0f);
    stem.lineTo (16.0f, 5.0f);
    Path p;
    PathStrokeType (1.6f).createStrokedPath (p, stem);
    p.addTriangle (10.0f, 0.0f, 7.5f, 3.5f, 12.5f, 3.5f);
    p.addEllipse (2.5f, 3.5f, 3.0f, 3.0f);
    p.addRectangle (14.5f, 2.5f, 3.0f, 3.0f);
    p.addEllipse (8.0f, 18.5f, 4.0f, 4.0f);
    return p;
}

Image menuBarButtons()
{
    const QsColourScheme scheme;
    Component bar;
    bar.setBounds (0, 0, 560, 150);
    // Owns the buttons and captions, while the bar only refers to them as children.
    OwnedArray<Component> owned;

    // A plain component paints nothing, so this one supplies the opaque ground and the row
    // captions. It is added first and therefore lies behind the buttons.
    struct Background final : public Component
    {
        void paint (Graphics& g) override
        {
            g.fillAll (Colour (0xFF252629));
            g.setColour (Colour (0xFFB3B6BD));
            g.setFont (QsTypefaceResolver().getFont (QsTypefaceResolver::Face::regular, 11.0f));
            const char* rows[] = { "normal", "toggled on", "disabled", "pressed" };

            for (int i = 0; i < 4; ++i)
                g.drawText (rows[i], 4, 8 + i * 34, 70, 25, Justification::centredLeft);
        }
    };

    auto* background = owned.add (new Background());
    bar.addAndMakeVisible (background);
    background->setBounds (bar.getLocalBounds());

    // Pointers to the functions, not finished paths: the loop compares them to find the USB
    // symbol, which needs the button class that blinks, and calls them to get the shape.
    Path (*const shapes[]) () = { leftArrow, undoArrow, usbSymbol };

    for (int row = 0; row < 4; ++row)
    {
        // Starts right of the captions, which end at 74. The three shape buttons take 80, 120 and
        // 160, so the text buttons begin at 200.
        int x = 80;

        for (const auto& shape : shapes)
        {
            auto* button = shape == usbSymbol ? static_cast<MenuBarShapeButton*> (owned.add (new MenuBarUsbButton()))
                                              : static_cast<MenuBarShapeButton*> (owned.add (new MenuBarShapeButton()));
            button->setButtonShape (shape());
            button->setColours (scheme);
            bar.addAndMakeVisible (button);
            button->setBounds (x, 8 + row * 34, 25, 25);
            button->setContentHeight (25.0f * 0.7f);
            button->setToggleState (row == 1, dontSendNotification);
            button->setEnabled (row != 2);
            // Comes last because a JUCE button works out its state again when its visibility or
            // enablement changes, which could undo a pressed state set earlier.
            button->setState (row == 3 ? Button::buttonDown : Button::buttonNormal);
            x += 40;
        }

        for (const auto* text : { "Snapshot:", "Copy", "Paste", "Reset" })
        {
            auto* button = static_cast<MenuBarTextButton*> (owned.add (new MenuBarTextButton()));
            button->setButtonText (text);
            button->setColours (scheme);
            button->setContentHeight (15.0f);
            bar.addAndMakeVisible (button);
            // The width comes from the text at the content height of 15, plus 10 of padding, so x
            // has to advance by the button's real width and not by a fixed step.
            button->setBounds (x, 8 + row * 34, button->getWidthForHeight (15.0f) + 10, 25);
            button->setToggleState (row == 1, dontSendNotification);
            button->setEnabled (row != 2);
            button->setState (row == 3 ? Button::buttonDown : Button::buttonNormal);
            x += button->getWidth() + 8;
        }
    }

    // The USB button's second blink phase, beside the first.
    auto* blinking = static_cast<MenuBarUsbButton*> (owned.add (new MenuBarUsbButton()));
    blinking->setButtonShape (usbSymbol());
    blinking->setColours (scheme);
    bar.addAndMakeVisible (blinking);
    blinking->setBounds (525, 8, 25, 25);
    blinking->setContentHeight (25.0f * 0.7f);
    // Called by hand because the gallery runs no message loop that would fire the timer.
    blinking->timerCallback();

    struct BlinkCaption final : public Component
    {
        void paint (Graphics& g) override
        {
            g.setColour (Colour (0xFFB3B6BD));
            g.setFont (QsTypefaceResolver().getFont (QsTypefaceResolver::Face::regular, 11.0f));
            g.drawText ("USB, other blink phase", getLocalBounds(), Justification::centredRight);
        }
    };

    auto* blinkCaption = owned.add (new BlinkCaption());
    bar.addAndMakeVisible (blinkCaption);
    // Its right edge is 380 + 170 = 550, the same as that of the button above it (525 + 25), and
    // its text is aligned right to match.
    blinkCaption->setBounds (380, 36, 170, 14);

    const auto image = snapshot (bar, 2.0f);
    // Detaches the children while they are all still alive, before the array deletes them.
    bar.removeAllChildren();
    return image;
}

Picture menuBarButtonsPicture ("kit-menu-bar-buttons-x2", menuBarButtons);

//==============================================================================
/** The menu bar's "BRIGHT" slider shows the value as a whole number and " %". */
void setUpLikeBright (QsStdLinearSlider& slider, double value)
{
    // The rounding touches the text alone: a value of 49.6 would read "50 %". The text function is
    // set before the value, so that setting the value can already use it.
    setupSliderRange (slider, { 0.0, 100.0, 0.1, 1.0 }, 50.0);
    slider.textFromValueFunction = [] (double v) { return String (roundToInt (v)) + " %"; };
    slider.setValue (value, dontSendNotification);
}

/** Sliders at 0, 25, 50, 75 and 100 %, one at the size the main menu bar gives it (160 x 10 at
    editor scale 1) and a vertical one, drawn at the editor scale. */
Image linearSliders (float scale)
{
    // Scales the layout itself, rounded to whole pixels, so the sliders are really laid out larger
    // instead of being magnified after drawing.
    const auto s = [scale] (int v) { return roundToInt (static_cast<float> (v) * scale); };
    Component panel;
    panel.setBounds (0, 0, s (320), s (260));
    OwnedArray<QsStdLinearSlider> sliders;

    // The opaque ground behind the sliders; it is added to the panel before them so that it stays
    // at the back.
    struct Fill final : public Component
    {
        void paint (Graphics& g) override { g.fillAll (Colour (0xFF252629)); }
    } fill;
    panel.addAndMakeVisible (fill);
    fill.setBounds (panel.getLocalBounds());

    for (int i = 0; i < 5; ++i)
    {
        auto* slider = sliders.add (new QsStdLinearSlider ("BRIGHT", true));
        setUpLikeBright (*slider, i * 25.0);
        panel.addAndMakeVisible (slider);
        // At scale 1 the five rows start at 10, 40, 70, 100 and 130, and the last ends at 150,
        // clear of the menu-bar sized slider at 170.
        slider->setBounds (s (10), s (10 + i * 30), s (210), s (20));
    }

    auto* menuBarSize = sliders.add (new QsStdLinearSlider ("BRIGHT", true));
    setUpLikeBright (*menuBarSize, 40.0);
    panel.addAndMakeVisible (menuBarSize);
    menuBarSize->setBounds (s (10), s (170), s (160), s (10));

    auto* vertical = sliders.add (new QsStdLinearSlider ("V", false));
    setUpLikeBright (*vertical, 70.0);
    panel.addAndMakeVisible (vertical);
    vertical->setBounds (s (250), s (10), s (30), s (240));

    // Taken at scale 1 because the bounds already hold the scale; passing it again would make the
    // 640 wide panel of scale 2 come out 1280 wide.
    const auto image = snapshot (panel);
    panel.removeAllChildren();
    return image;
}

Picture linearSliderScale1 ("kit-std-linear-slider-scale1", [] { return linearSliders (1.0f); });
Picture linearSliderScale2 ("kit-std-linear-slider-scale2", [] { return linearSliders (2.0f); });

//==============================================================================
/** Drop and inset shadows of a rounded rectangle and of a square with a hole, and the snapshot
    buttons' look, with geometry and shadow sizes at the editor scale (as the editor lays them out). */
Image softShadows (float scale)
{
    // Paths keep fractions, while shadow offsets and radii are whole pixels, hence a second helper
    // that rounds.
    const auto s = [scale] (float v) { return v * scale; };
    const auto si = [scale] (int v) { return roundToInt (static_cast<float> (v) * scale); };
    // One cell of a grid of four looks by two shapes; the image is 720 x 260 at scale 1.
    const int w = si (180), h = si (130);
    Image image (Image::ARGB, w * 4, h * 2, true);
    Graphics g (image);
    g.fillAll (Colour (0xFFE6DAC6));

    Path rounded;
    rounded.addRoundedRectangle (s (40.0f), s (30.0f), s (100.0f), s (60.0f), s (12.0f));
    Path ring;
    ring.addRoundedRectangle (s (55.0f), s (22.0f), s (70.0f), s (70.0f), s (10.0f));
    ring.addEllipse (s (72.0f), s (39.0f), s (36.0f), s (36.0f));
    // With the even-odd rule the circle inside the square counts as outside, which makes it a
    // hole. The shadows then have an inner edge to follow as well.
    ring.setUsingNonZeroWinding (false);

    QsShadowStyle drop, inset, snapshotButton;
    setShadowParams (drop, Colour (0xCC000000), { si (6), si (8) }, si (10), si (2));
    setShadowParams (inset, Colour (0xCC000000), { si (-5), si (6) }, si (8), si (3));

    const char* labels[] = { "drop, under the shape", "drop, outside the shape", "inset", "snapshot button look" };

    for (int row = 0; row < 2; ++row)
    {
        const auto& shape = row == 0 ? rounded : ring;

        for (int column = 0; column < 4; ++column)
        {
            // Restores both the origin and the clip region for the next cell. The clip keeps a
            // soft shadow from spreading into its neighbours.
            Graphics::ScopedSaveState state (g);
            g.setOrigin (column * w, row * h);
            g.reduceClipRegion (0, 0, w, h);
            g.setFont (lato (s (12.0f)));
            g.setColour (Colour (0xFF0B0909));
            g.drawText (labels[column], si (6), si (2), w - si (12), si (14), Justification::centredLeft);

            if (column == 0)
            {
                // The shape itself is not filled here, so the part of the shadow that lies beneath
                // it stays visible.
                drawShadowForShapeWithMode (drop, g, shape, true);
            }
            else if (column == 1)
            {
                // The fill is 40 % opaque (0x66 of 0xFF) and drawn before the shadow, so any
                // shadow falling inside the shape would show.
                g.setColour (Colour (0x664C7470));
                g.fillPath (shape);
                drawShadowForShapeWithMode (drop, g, shape, false);
            }
            else if (column == 2)
            {
                g.setColour (Colour (0xFFD9D9D9));
                // The face has to be filled before its inset shadow, which lies on top of it; the
                // other way round the fill would cover the shadow.
                g.fillPath (shape);
                drawShadowForShape (inset, g, shape);
            }
            else
            {
                // As the snapshot bar draws its number buttons: a dark face (55 x 33 at scale 1)
                // with an inset shadow whose offset and radius follow the face's size.
                const Rectangle<float> face (s (62.0f), s (45.0f), s (55.0f), s (33.0f));
                Path outline;
                outline.addRoundedRectangle (face, face.getWidth() / 10.0f);
                g.setColour (Colour (0xFF111111));
                g.fillPath (outline);
                // The casts cut off fractions, so the sizes do not grow evenly: at scale 1 the
                // offset is 33 / 15 = 2 and the radius 55 / 10 = 5, while at scale 2 they are 66 /
                // 15 = 4 and 110 / 10 = 11.
                setShadowParams (snapshotButton, Colour (0xFF000000), { 0, static_cast<int> (face.getHeight() / 15.0f) },
                                 static_cast<int> (face.getWidth() / 10.0f), 0);
                drawShadowForShape (snapshotButton, g, outline);
            }
        }
    }

    return image;
}

Picture softShadowsScale1 ("kit-soft-shadows-scale1", [] { return softShadows (1.0f); });
Picture softShadowsScale2 ("kit-soft-shadows-scale2", [] { return softShadows (2.0f); });

//==============================================================================
Image hintBar()
{
    // The main editor's hint bar is 40 high at scale 1.
    qs::test::TestParamsManager manager (14);
    QsLookAndFeel lookAndFeel (QsLookAndFeel::getMainEditorColourScheme());
    Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setBounds (0, 0, 640, 80);
    // Each bar is tied to a parameter id, and its hint is set through the manager under that same
    // id, once the bar exists.
    qs_hint_bar marked (manager, 11), plain (manager, 12);
    manager.setNaParam (nullptr, 11, "<b>BRIGHT</b>: the brightness of the unit's screens. Hold <i>Ctrl</i> "
                                     "while dragging to <u>reset</u> it to 50 %.");
    manager.setNaParam (nullptr, 12, "The same bar without markup: the brightness of the unit's screens.");
    editor.addAndMakeVisible (marked);
    editor.addAndMakeVisible (plain);
    // The two bars of 40 fill the editor's height of 80 between them.
    marked.setBounds (0, 0, 640, 40);
    plain.setBounds (0, 40, 640, 40);

    const auto image = snapshot (editor, 2.0f);
    editor.removeAllChildren();
    // Takes the look-and-feel off while both objects are alive; JUCE asserts when one is deleted
    // that is still in use.
    editor.setLookAndFeel (nullptr);
    return image;
}

Picture hintBarPicture ("kit-hint-bar-x2", hintBar);

//==============================================================================
Image textOutlines()
{
    Image image (Image::ARGB, 420, 200, true);
    Graphics g (image);
    g.fillAll (Colour (0xFF0B0909));

    // The boxes cover a normal fit, a text that cannot fit, a box much taller than the font limit,
    // and both side alignments.
    const std::tuple<Rectangle<float>, const char*, Justification> boxes[] = {
        { { 10.0f, 10.0f, 120.0f, 20.0f }, "50.0 %", Justification::centred },
        { { 10.0f, 40.0f, 200.0f, 50.0f }, "-23.0 LUFS", Justification::centred },
        { { 10.0f, 100.0f, 90.0f, 30.0f }, "a text far too long for its box", Justification::centred },
        { { 230.0f, 10.0f, 180.0f, 120.0f }, "12:34", Justification::centred },
        { { 230.0f, 140.0f, 180.0f, 50.0f }, "BRIGHT", Justification::centredRight },
        { { 10.0f, 140.0f, 200.0f, 50.0f }, "Left", Justification::centredLeft },
    };

    for (const auto& [box, text, justification] : boxes)
    {
        g.setColour (Colour (0xFF4C7470));
        // The frame shows the box handed to the fitting, so a text that leaves it or sits off its
        // alignment stands out.
        g.drawRect (box, 1.0f);

        // A new path for each box, so that earlier texts are not filled again. The font is 95 % of
        // the box height but at most 60: the box 20 high gets 19, and the one 120 high gets 60
        // instead of 114.
        Path path;
        // A font as high as the box; a text too wide even when squeezed to 70 % ends with an ellipsis.
        addFittedTextToPath (path, lato (juce::jmin (box.getHeight() * 0.95f, 60.0f), QsTypefaceResolver::Face::bold), text, box.getX(), box.getY(),
                             box.getWidth(), box.getHeight(), justification, 1, 0.0f, true);
        g.setColour (Colour (0xFFE3A018));
        g.fillPath (path);
    }

    return image;
}

Picture textOutlinesPicture ("kit-text-outlines", textOutlines);

//==============================================================================
/** Where each frame of a 480 ms animation put the component, for the three paths. */
Image animatorPaths()
{
    Image image (Image::ARGB, 520, 440, true);
    Graphics g (image);
    g.fillAll (Colour (0xFF252629));

    struct Path3
    {
        const char* name;
        float curve;
        bool bezier;
        Colour colour;
    };

    const Path3 paths[] = {
        { "straight", 0.0f, true, Colour (0xFFB3B6BD) },
        { "bezier, curve 80", 80.0f, true, Colour (0xFF42A2C8) },
        { "arc, curve 0 (half circle)", 0.0f, false, Colour (0xFFE3A018) },
        { "arc, curve -300 (flatter)", -300.0f, false, Colour (0xFFD63232) },
    };

    int row = 0;

    for (const auto& p : paths)
    {
        // Each path gets its own frames, component and animator, so all four start from the same
        // place and none carries over time from the one before.
        qs::test::ManualFrameSource frames;
        Component parent, moving;
        parent.setBounds (0, 0, 520, 440);
        parent.addAndMakeVisible (moving);
        moving.setBounds (30, 190, 12, 12);

        QsVBlankComponentAnimator animator (frames);
        // The target lies at the same height and is twice as large, so any rise or fall between
        // the ends comes from the path, and the growing squares show the size changing along with
        // the position.
        animator.animateComponent (&moving, { 470, 190, 24, 24 }, 1.0f, 480, false, 0.0, 0.0, p.curve, p.bezier);
        g.setColour (p.colour);

        // Draws before it advances: the first square is the starting position, and the 31st
        // follows 30 frames of 16 ms, which is the full 480 ms. Wide gaps between squares mean
        // fast movement.
        for (int i = 0; i <= 30; ++i)
        {
            g.drawRect (moving.getBounds().toFloat(), 1.0f);
            frames.frame (16);
        }

        // The captions share their path's colour and serve as the legend, one line every 16 pixels
        // from the top.
        caption (g, p.name, { 10, 8 + row++ * 16, 300, 14 }, p.colour);
        // Ends whatever is still running while the component it moves exists.
        animator.cancelAllAnimations();
    }

    return image;
}

Picture animatorPathsPicture ("kit-animator-paths", animatorPaths);

} // namespace

} // namespace qs::gallery
