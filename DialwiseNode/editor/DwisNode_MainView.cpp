/*
 * Shows the node's name and colour and lets the user change both. Changes made elsewhere arrive in
 * paramChanged and only update the display. Edits made here travel the other way: labelTextChanged
 * and changeListenerCallback write the parameters, and the display is set without notifications so
 * that an update does not turn into another edit. The colour lives in nodeColour, from which the
 * chip, the two texts and the painted dot are refreshed together by showColour.
 */
#include "DialwiseNode/editor/DwisNode_MainView.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "DialwiseNode/editor/DwisNode_Background.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace
{
constexpr juce::uint32 nameColour = 0xFFFCF5E2;
constexpr juce::uint32 valueTextColour = 0xFFAEA69C;
constexpr juce::uint32 opaque = 0xFF000000;

juce::Colour transparent()
{
    return juce::Colours::transparentBlack;
}
} // namespace

DwisNode_MainView::DwisNode_MainView (DwisNodePluginInstance& p)
    : processor (p), params (p.getNodeParamsManager()), writer (p.getShmWriter())
{
    addAndMakeVisible (swatch);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (hexLabel);
    addAndMakeVisible (rgbLabel);
    addAndMakeVisible (pickerAnchor);

    // These texts show the default colour only until the listener registration below delivers the
    // stored one.
    hexLabel.setText (makeHexText (nodeColour), juce::dontSendNotification);
    rgbLabel.setText (makeRgbText (nodeColour), juce::dontSendNotification);

    // A single click does nothing and a double click edits. The last argument discards the text
    // when the focus is lost, so a name has to be confirmed with Return.
    nameLabel.setEditable (false, true, true);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (nameColour));
    nameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (nameColour));

    for (const auto id : { juce::Label::backgroundColourId, juce::Label::outlineColourId,
                           juce::Label::backgroundWhenEditingColourId, juce::Label::outlineWhenEditingColourId })
        nameLabel.setColour (id, transparent());

    nameLabel.addListener (this);

    for (auto* label : { &hexLabel, &rgbLabel })
    {
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (valueTextColour));
        label->setColour (juce::Label::backgroundColourId, transparent());
        label->setColour (juce::Label::outlineColourId, transparent());
    }

    swatch.colour = nodeColour;
    swatch.onClick = [this] { openColourPicker(); };

    // Each registration calls paramChanged at once, so the labels and the chip are set up first.
    params.addNaListener (this, DwisNodeNa::instanceLabel, false);
    params.addNaListener (this, DwisNodeNa::instanceColour, false);
}

DwisNode_MainView::~DwisNode_MainView()
{
    params.removeNaListener (this, DwisNodeNa::instanceLabel);
    params.removeNaListener (this, DwisNodeNa::instanceColour);
    nameLabel.removeListener (this);

    // An open picker still knows the chip, a member of this view, so it has to let go of it before
    // the window and then the members are destroyed.
    if (pickerWindow != nullptr)
        if (auto* picker = pickerWindow->getPicker())
            picker->clearPickerSwatches();

    pickerWindow.reset();
}

juce::String DwisNode_MainView::makeHexText (juce::uint32 colour)
{
    // The mask drops the alpha and the padding keeps leading zeros: 0xFFE3A018 becomes "# E3A018"
    // and 0xFF000A0F becomes "# 000A0F".
    return "# " + juce::String::toHexString (static_cast<int> (colour & 0x00FFFFFFu)).paddedLeft ('0', 6).toUpperCase();
}

juce::String DwisNode_MainView::makeRgbText (juce::uint32 colour)
{
    const juce::Colour c (colour);
    return "RGB (" + juce::String (c.getRed()) + ", " + juce::String (c.getGreen()) + ", " + juce::String (c.getBlue()) + ")";
}

void DwisNode_MainView::openColourPicker()
{
    // pickerWindow doubles as the open flag: it is set here and emptied by onClosed, after which a
    // click on the chip opens a new window.
    if (pickerWindow != nullptr)
        return;

    pickerWindow = std::make_unique<DwisColourPickerWindow> (processor, placePickerOnDesktop);

    if (auto* picker = pickerWindow->getPicker())
    {
        picker->clearPickerSwatches();
        // The picker starts on the node's own colour; if that comes back as a change,
        // changeListenerCallback drops it as equal to nodeColour.
        picker->setPickerColour (nodeColour, false);
        picker->registerSwatch (swatch, *this);
    }

    // The window is not a child of this view and does not inherit the editor's transform, so its
    // size is worked out from the stored scale. The anchor's screen bounds already include the
    // transform.
    const auto scale = static_cast<float> (static_cast<double> (params.getNaValue (DwisNodeNa::editorSize)));
    const auto size = DwisColourPickerWindow::getSizeForScale (scale);
    const auto anchor = pickerAnchor.getScreenBounds().getCentre();

    if (placePickerOnDesktop)
        pickerWindow->placeOnDisplay (size.withCentre (anchor));
    else
        pickerWindow->setBounds (size.withCentre (anchor));
    pickerWindow->setVisible (placePickerOnDesktop);
    pickerWindow->toFront (placePickerOnDesktop);

    // Runs from the window's guarded posted close, after the window's own functions have returned.
    const SafePointer<DwisNode_MainView> self (this);
    pickerWindow->onClosed = [self]
    {
        if (self != nullptr)
            self->pickerWindow.reset();
    };
}

void DwisNode_MainView::showColour (juce::uint32 colour)
{
    // paint() reads nodeColour for the dot, so it is stored before the repaint is requested.
    nodeColour = colour;
    swatch.colour = colour | opaque;
    swatch.updateGradient();
    swatch.repaint();
    hexLabel.setText (makeHexText (colour), juce::dontSendNotification);
    rgbLabel.setText (makeRgbText (colour), juce::dontSendNotification);
    repaint();
}

void DwisNode_MainView::paramChanged (int id, juce::var value)
{
    // Without dontSendNotification, setting the text would call labelTextChanged and write the
    // same parameter again.
    if (id == DwisNodeNa::instanceLabel)
        nameLabel.setText (value.toString(), juce::dontSendNotification);
    else if (id == DwisNodeNa::instanceColour)
        showColour (static_cast<juce::uint32> (juce::QsParamsManager::naValueAsInt (value)) | opaque);
}

void DwisNode_MainView::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;

    const auto typed = nameLabel.getText();
    params.setNaParam (this, DwisNodeNa::instanceLabel, typed);

    // The writer makes the display name at once (an empty or taken name becomes another one).
    const auto& shown = writer.getDisplayName();

    // The label then shows the name the writer settled on, while the parameter was given the text
    // as typed. No notification is sent, so the correction is not taken for a second edit.
    if (shown != typed)
        nameLabel.setText (shown, juce::dontSendNotification);
}

void DwisNode_MainView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* picker = dynamic_cast<DwisColourPicker*> (source);

    if (picker == nullptr)
        return;

    const auto picked = picker->getCurrentColour() | opaque;

    // The alpha is filled in before comparing, since nodeColour is held opaque; a colour that
    // differs only in alpha writes nothing.
    if (picked == nodeColour)
        return;

    showColour (picked);
    params.setNaParam (this, DwisNodeNa::instanceColour, static_cast<int> (picked));
}

void DwisNode_MainView::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat());
    g.setColour (juce::Colour (nodeColour));
    g.fillPath (colourDot);
}

void DwisNode_MainView::resized()
{
    const juce::QsTypefaceResolver typefaces;

    // All positions are in the nominal 512 x 341 layout; the editor's transform scales them, so
    // nothing here depends on the current editor size.
    nameLabel.setBounds (58, 124, 226, 84);
    nameLabel.setFont (juce::Font (typefaces.getTypefaceForStyleFlags (juce::Font::plain)).withHeight (33.6f));
    nameLabel.setJustificationType (juce::Justification::centredLeft);

    swatch.setBounds (300, 124, 150, 68);

    hexLabel.setBounds (300, 198, 52, 16);
    hexLabel.setFont (juce::Font (typefaces.getTypefaceForStyleFlags (juce::Font::plain)).withHeight (10.24f));
    hexLabel.setJustificationType (juce::Justification::centred);

    rgbLabel.setBounds (366, 198, 100, 16);
    rgbLabel.setFont (juce::Font (typefaces.getTypefaceForStyleFlags (juce::Font::plain)).withHeight (10.24f));
    rgbLabel.setJustificationType (juce::Justification::centredLeft);

    colourDot.clear();
    // The dot spans x 361 to 367, between the hexadecimal text, which ends at 352, and the decimal
    // one.
    colourDot.addEllipse (361.0f, 202.8f, 6.0f, 6.0f);

    // At the nominal height this strip runs from y 271 to 341, so the picker is centred on (256,
    // 306) in this view.
    pickerAnchor.setBounds (0, getHeight() - 70, getWidth(), 70);

    // Fetched at the first layout and then kept; holding the image also stops JUCE's cache from
    // releasing it while this view exists.
    if (background.isNull())
        background = DwisNode_Background::get();
}
