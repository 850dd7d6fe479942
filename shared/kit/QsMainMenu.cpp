/*
 * Builds the main menu bar and keeps its buttons' colours and positions up to date. The
 * constructor creates the buttons, wires their clicks and takes the first colours; a change of
 * look-and-feel hands the new colours to every button. Layout puts the logo at the left, the USB
 * button at the right and the remaining buttons as one centred group. Some buttons live in an
 * indexed array and the snapshot controls are separate members, so work on all of them needs two
 * loops.
 */
#include "shared/kit/QsMainMenu.h"

#include "shared/kit/QsLookAndFeel.h"

namespace juce
{

namespace
{

// The bar's vector artwork, drawn in a unit box; the buttons fit each shape to their content height.

Path makeLogoShape()
{
    // A dial: a ring with a needle from its centre to the upper right.
    Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    p.addEllipse (1.4f, 1.4f, 7.2f, 7.2f);
    p.setUsingNonZeroWinding (false);
    Path needle;
    needle.startNewSubPath (4.4f, 5.6f);
    needle.lineTo (7.6f, 2.0f);
    needle.lineTo (8.0f, 2.4f);
    needle.lineTo (5.6f, 6.0f);
    needle.closeSubPath();
    p.addPath (needle);
    return p;
}

Path makeArrowShape (bool pointsLeft)
{
    Path p;
    p.addTriangle (0.0f, 4.0f, 6.0f, 0.0f, 6.0f, 8.0f);

    // Mirrors about x = 3, the middle of the triangle: the tip moves from 0 to 6 and the shape
    // stays within 0 to 6.
    if (! pointsLeft)
        p.applyTransform (AffineTransform::scale (-1.0f, 1.0f, 3.0f, 4.0f));

    return p;
}

Path makeTurnArrowShape (bool isRedo)
{
    // A bent stroke with an arrow head: undo points left, redo right.
    Path stroke;
    stroke.startNewSubPath (9.0f, 9.0f);
    stroke.cubicTo (9.0f, 4.0f, 6.0f, 3.0f, 3.0f, 3.0f);
    Path p;
    // The button fills its path and does not stroke it, so the line has to become an outline
    // first. The curve ends at (3, 3), inside the arrow head added next, which joins the two.
    PathStrokeType (1.6f, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (p, stroke);
    p.addTriangle (0.0f, 3.0f, 3.6f, 0.0f, 3.6f, 6.0f);

    // Mirrors about x = 5, so the arrow tip moves from 0 to 10.
    if (isRedo)
        p.applyTransform (AffineTransform::scale (-1.0f, 1.0f, 5.0f, 5.0f));

    return p;
}

Path makeUsbShape()
{
    // The USB trident: a stem with a round foot, a triangle on top and two side branches.
    Path lines;
    lines.startNewSubPath (5.0f, 2.0f);
    lines.lineTo (5.0f, 12.0f);
    lines.startNewSubPath (5.0f, 9.0f);
    lines.lineTo (2.0f, 7.0f);
    lines.lineTo (2.0f, 5.0f);
    lines.startNewSubPath (5.0f, 8.0f);
    lines.lineTo (8.0f, 6.0f);
    lines.lineTo (8.0f, 4.5f);
    Path p;
    PathStrokeType (0.8f, PathStrokeType::mitered, PathStrokeType::butt).createStrokedPath (p, lines);
    p.addTriangle (5.0f, 0.0f, 3.6f, 2.4f, 6.4f, 2.4f);
    p.addEllipse (4.0f, 11.4f, 2.0f, 2.0f);
    p.addEllipse (1.2f, 3.8f, 1.6f, 1.6f);
    p.addRectangle (7.3f, 3.3f, 1.4f, 1.4f);
    return p;
}

} // namespace

QsColourScheme QsMainMenu::getDefaultColours()
{
    return {};
}

QsMainMenu::QsMainMenu()
{
    const auto addShapeButton = [this] (const Path& shape) {
        auto button = std::make_unique<MenuBarShapeButton>();
        button->setButtonShape (shape);
        buttons.add (button.release());
    };
    const auto addTextButton = [this] (const String& text) {
        buttons.add (new MenuBarTextButton())->setButtonText (text);
    };

    // The order of these additions must match the index constants, such as logoButton and
    // usbButton, by which the constructor and resized() find the buttons.
    addShapeButton (makeLogoShape());
    addShapeButton (makeTurnArrowShape (false));
    addShapeButton (makeTurnArrowShape (true));
    addTextButton ("Copy");
    addTextButton ("Paste");
    addTextButton ("Reset");
    auto usbButtonOwned = std::make_unique<MenuBarUsbButton>();
    // Keeps a typed pointer to the USB button, since the array hands its entries out as plain
    // menu-bar buttons without the blinking interface. The array takes over ownership below.
    usb = usbButtonOwned.get();
    usb->setButtonShape (makeUsbShape());
    buttons.add (usbButtonOwned.release());

    for (auto* button : buttons)
        addAndMakeVisible (button);

    snapshotLabel.setButtonText ("Snapshot:");
    previousSnapshotButton.setButtonShape (makeArrowShape (true));
    nextSnapshotButton.setButtonShape (makeArrowShape (false));

    for (auto* control : std::initializer_list<Component*> { &snapshotLabel, &previousSnapshotButton,
                                                            &snapshotNumberButton, &nextSnapshotButton })
        addAndMakeVisible (control);

    buttons[logoButton]->onClick = [this] { showVersionPopup(); };
    buttons[usbButton]->onClick = [this] { openDeviceSelector(); };
    // The hook is tested at click time, so the owner may set it after construction or leave it
    // empty.
    snapshotLabel.onClick = [this] {
        if (onSnapshotLabelClicked)
            onSnapshotLabelClicked();
    };
    previousSnapshotButton.onClick = [this] { stepSnapshot (-1); };
    nextSnapshotButton.onClick = [this] { stepSnapshot (1); };

    // Gives the buttons and the background their first colours; it has to follow the creation of
    // all the buttons it loops over.
    lookAndFeelChanged();
}

QsMainMenu::~QsMainMenu() = default;

QsColourScheme QsMainMenu::findColours() const
{
    // Returns a copy, so later edits to the kit's record reach the bar only when
    // lookAndFeelChanged() runs again.
    if (auto* kit = dynamic_cast<QsLookAndFeel*> (&getLookAndFeel()))
        return kit->getKitColours();

    return getDefaultColours();
}

void QsMainMenu::lookAndFeelChanged()
{
    colours = findColours();
    backgroundTop = colours[QsColourScheme::menuBarBackgroundTop];
    backgroundBottom = colours[QsColourScheme::menuBarBackgroundBottom];

    for (auto* button : buttons)
        button->setColours (colours);

    for (auto* control : std::initializer_list<MenuBarButton*> { &snapshotLabel, &previousSnapshotButton,
                                                                &snapshotNumberButton, &nextSnapshotButton })
        control->setColours (colours);

    repaint();
}

void QsMainMenu::paint (Graphics& g)
{
    const auto height = static_cast<float> (getHeight());
    g.setGradientFill (ColourGradient (backgroundTop, 0.0f, 0.0f, backgroundBottom, 0.0f, height, false));
    g.fillAll();
    g.setColour (Colour (0xFF000000));
    g.drawLine (0.0f, height, static_cast<float> (getWidth()), height);
}

void QsMainMenu::resized()
{
    const int h = getHeight();
    const int width = getWidth();
    const auto hf = static_cast<float> (h);
    const int gap = roundToInt (0.8f * hf);
    // A text button is its text width plus this margin. Text is 0.6 of the height, so the free
    // space sideways equals the free space above and below: at a height of 40 the margin is 16, or
    // 8 per side.
    const int margin = h - roundToInt (0.6f * hf);
    const int rowHeight = static_cast<int> (hf);

    // Measures at the same 0.6 of the height that the text buttons are given below; change both
    // together, or the texts no longer match their widths.
    const auto preferred = [hf] (MenuBarButton& b) { return b.getWidthForHeight (0.6f * hf); };
    const int labelWidth = preferred (snapshotLabel);
    const int copyWidth = preferred (*buttons[copyButton]);
    const int pasteWidth = preferred (*buttons[pasteButton]);
    const int resetWidth = preferred (*buttons[resetButton]);

    // Half of what the centre group leaves of the width, in the same integer steps as the layout.
    int rest = static_cast<int> (static_cast<float> (static_cast<int> (static_cast<float> (width) - 2.0f * hf) - gap - margin - labelWidth)
                                 - 3.0f * hf);
    rest -= gap;
    rest -= copyWidth + margin;
    rest -= pasteWidth + gap + margin;
    rest -= margin;
    rest -= resetWidth;
    // With a 1000 x 40 bar and text widths of 60 (label), 30, 35 and 35, the gap is 32, the margin
    // 16 and the rest 480. The group then runs from 240 to 760, with 240 free on each side. An odd
    // rest leaves its spare pixel on the right.
    const int x0 = rest / 2;

    const auto place = [rowHeight] (MenuBarButton& b, int x, int w, float contentHeight) {
        // Bounds come first because a shape is fitted into a band across the button's current
        // size. The returned right edge is where the next button starts.
        b.setBounds (x, 0, w, rowHeight);
        b.setContentHeight (contentHeight);
        return x + w;
    };

    place (*buttons[logoButton], 0, h, 0.7f * hf);
    int x = place (*buttons[undoButton], x0, h, 0.75f * hf);
    x = place (*buttons[redoButton], x, h, 0.75f * hf);
    x = place (snapshotLabel, x + gap, margin + labelWidth, 0.6f * hf);
    x = place (previousSnapshotButton, x, h, 0.4f * hf);
    x = place (snapshotNumberButton, x, h, 0.6f * hf);
    x = place (nextSnapshotButton, x, h, 0.4f * hf);
    x = place (*buttons[copyButton], x + gap, margin + copyWidth, 0.6f * hf);
    x = place (*buttons[pasteButton], x, margin + pasteWidth, 0.6f * hf);
    place (*buttons[resetButton], x + gap, margin + resetWidth, 0.6f * hf);
    // Leaves about a fifth of the height free at the right edge: in a 1000 x 40 bar the button
    // covers 952 to 992.
    place (*buttons[usbButton], static_cast<int> (static_cast<float> (width) - 1.2f * hf), h, hf);

    repaint();
}

void QsMainMenu::stepSnapshot (int delta)
{
    // The index counts from 0 and is shown from 1. Stepping back at index 0 leaves it at 0, shown
    // as 1, and the hook still runs with the unchanged index.
    snapshotIndex = jlimit (0, lastSnapshotIndex, snapshotIndex + delta);
    snapshotNumberButton.setButtonText (String (snapshotIndex + 1));

    if (onSnapshotChanged)
        onSnapshotChanged (snapshotIndex);
}

} // namespace juce
