/*
 * Lays out a nodes list panel in a vertically scrolling viewport above a fixed-height bar that
 * sorts the nodes and can reset the hub. A click on a sort button goes through sortClicked(),
 * which keeps the two toggles exclusive, has the panel sort, and stores the mode the panel
 * reports; paramChanged() carries a stored mode back to the toggles alone. The mouse and modifier
 * callbacks show and hide the reset label, and mouseDown() on the bar does the reset.
 */
#include "Dialwise/editor/Dwis_NodesListViewPort.h"

#include <cmath>

namespace
{

constexpr float barFontHeight = 12.0f;

const juce::String sortCaption = "Sort by name: ";
const juce::String resetCaption = "Reset HUB";

// Measures the text in the bar's font and scales the result to leave a margin. Rounding up keeps a
// fraction of a pixel from being cut off: 40.5 pixels at factor 1.1 gives 44.55 and so 45.
int widthOf (const juce::String& text, float factor)
{
    return static_cast<int> (std::ceil (factor * juce::Font (barFontHeight).getStringWidthFloat (text)));
}

} // namespace

//==============================================================================
Dwis_NodesListViewPort::ButtonsBar::SortingButton::SortingButton (const juce::String& caption) : juce::TextButton (caption)
{
    // The button flips its own state before onClick runs, so sortClicked() sees the state after
    // the click.
    setClickingTogglesState (true);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF111111));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF444444));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFAAAAAA));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFF));
}

void Dwis_NodesListViewPort::ButtonsBar::SortingButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    g.fillAll (findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId));
    g.setColour (findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont (juce::Font (fontHeight));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 2);
}

//==============================================================================
Dwis_NodesListViewPort::ButtonsBar::ButtonsBar (Dwis_NodesListViewPort& owner)
    : viewPort (owner),
      paramsManager (owner.getContext().params),
      upButton (juce::String ("\t") + juce::String::charToString (0x2191) + "\t"),
      downButton (juce::String ("\t") + juce::String::charToString (0x2193) + "\t")
{
    sortLabel.setText (sortCaption, juce::dontSendNotification);
    sortLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    sortLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF000000));
    sortLabel.setEditable (false);
    addAndMakeVisible (sortLabel);

    upButton.onClick = [this] { sortClicked (upButton, downButton, 1); };
    downButton.onClick = [this] { sortClicked (downButton, upButton, 2); };
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);

    // Clicks on the label fall through to the bar, which decides whether they reset the hub.
    resetLabel.setText (resetCaption, juce::dontSendNotification);
    resetLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    resetLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xFFAAAA00));
    resetLabel.setColour (juce::Label::outlineColourId, juce::Colour (0xFFAAAA00));
    resetLabel.setEditable (false);
    // This also keeps the bar itself under the pointer while it moves over the label, so
    // mouseExit() does not hide the label just as it is reached.
    resetLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (resetLabel);

    paramsManager.addNaListener (this, Dwis_NodesListPanel::sortNodesByNameParam, false);
}

Dwis_NodesListViewPort::ButtonsBar::~ButtonsBar()
{
    paramsManager.removeNaListener (this, Dwis_NodesListPanel::sortNodesByNameParam);
}

void Dwis_NodesListViewPort::ButtonsBar::paramChanged (int id, juce::var value)
{
    if (id != Dwis_NodesListPanel::sortNodesByNameParam)
        return;

    const auto mode = juce::QsParamsManager::naValueAsInt (value);
    // Without dontSendNotification, onClick would run and sortClicked() would sort and store the
    // mode again. Mode 0 clears both buttons.
    upButton.setToggleState (mode == 1, juce::dontSendNotification);
    downButton.setToggleState (mode == 2, juce::dontSendNotification);
}

// Called with the clicked button already flipped, which leaves three cases. Now on: the other is
// cleared and the panel sorts by mode, so pressing down while up is lit gives 2. Now off, with the
// other off too: pressing the lit button again returns to mode 0. Now off while the other is on:
// nothing is sorted or stored.
void Dwis_NodesListViewPort::ButtonsBar::sortClicked (SortingButton& clicked, SortingButton& other, int mode)
{
    auto& panel = viewPort.getPanel();

    if (clicked.getToggleState())
    {
        other.setToggleState (false, juce::dontSendNotification);
        panel.sortNodes (mode, true);
    }
    else if (! other.getToggleState())
    {
        panel.sortNodes (0, true);
    }
    else
    {
        return;
    }

    // The choice is the instance's: it is saved with it, and the buttons already show it.
    paramsManager.setNaParam (this, Dwis_NodesListPanel::sortNodesByNameParam, panel.getSortMode());
}

bool Dwis_NodesListViewPort::ButtonsBar::isPointerOver() const
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        // A touch source can still name the component it last touched after the finger lifts, so
        // touch counts only while dragging; a mouse counts whenever it hovers. The bar's children
        // count as the bar.
        if ((under == this || isParentOf (under)) && (source.isDragging() || ! source.isTouch()))
            return true;
    }

    return false;
}

void Dwis_NodesListViewPort::ButtonsBar::showResetLabel (bool shouldShow)
{
    resetLabel.setVisible (shouldShow);
    repaint();
}

void Dwis_NodesListViewPort::ButtonsBar::mouseEnter (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown() && e.mods.isAltDown())
        showResetLabel (true);
}

void Dwis_NodesListViewPort::ButtonsBar::mouseExit (const juce::MouseEvent&)
{
    showResetLabel (false);
}

void Dwis_NodesListViewPort::ButtonsBar::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Runs on key changes without any mouse movement, so the pointer has to be looked up;
    // releasing either key hides the label.
    showResetLabel (modifiers.isCtrlDown() && modifiers.isAltDown() && isPointerOver());
}

void Dwis_NodesListViewPort::ButtonsBar::mouseDown (const juce::MouseEvent& e)
{
    // The label acts exactly while it shows: shown by holding ctrl and alt over the bar.
    if (resetLabel.isVisible() && resetLabel.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        viewPort.getContext().nodesManager.resetHub();
}

void Dwis_NodesListViewPort::ButtonsBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF111100));
}

void Dwis_NodesListViewPort::ButtonsBar::resized()
{
    const auto h = getHeight();
    const juce::Font font (barFontHeight);

    if (sortLabel.getFont() != font)
        sortLabel.setFont (font);

    sortLabel.setJustificationType (juce::Justification::centredLeft);
    sortLabel.setBounds (0, 0, widthOf (sortCaption, 1.1f), h);

    // At the bar's height of 30 the buttons are 20 high and start at y = 5.
    const auto buttonHeight = 2 * h / 3;
    const auto y = juce::roundToInt (static_cast<float> (h - buttonHeight) / 2.0f);

    for (auto* button : { &upButton, &downButton })
    {
        button->fontHeight = barFontHeight;
        button->repaint();
    }

    upButton.setBounds (sortLabel.getRight(), y, widthOf (upButton.getButtonText(), 3.0f), buttonHeight);
    downButton.setBounds (upButton.getRight(), y, widthOf (downButton.getButtonText(), 3.0f), buttonHeight);

    const auto u = widthOf (resetCaption, 1.1f);
    resetLabel.setFont (font);
    resetLabel.setBounds (getWidth() - u - 40, 3, u, h - 6);
}

//==============================================================================
Dwis_NodesListViewPort::Dwis_NodesListViewPort (Dwis_NodesListContext& c)
    : context (c), panel (c), bar (*this)
{
    // The false flag leaves ownership here: the panel is a member and must not be deleted by the
    // viewport.
    viewport.setViewedComponent (&panel, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    bar.setAlwaysOnTop (true);
    addAndMakeVisible (bar);
}

Dwis_NodesListViewPort::~Dwis_NodesListViewPort()
{
    // Members are destroyed in reverse order, the panel before the viewport, so the view is
    // detached first.
    viewport.setViewedComponent (nullptr, false);
}

void Dwis_NodesListViewPort::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    viewport.setBounds (0, 0, w, juce::jmax (0, h - barHeight));

    // The scroll bar takes its room only when the panel, laid out at the full width, is taller than
    // the view. The viewport's visible width follows the panel's height before this layout: after a
    // panel that scrolled, it would leave a strip of the bar's width empty on the right.
    const auto full = viewport.getWidth();
    const auto width = panel.getHeightForWidth (full) > viewport.getHeight() ? juce::jmax (0, full - viewport.getScrollBarThickness()) : full;
    // The height is asked for again because narrowing may change it: with a full width of 300 and
    // a scroll bar of 8, an overflowing panel is laid out at 292.
    panel.setSize (width, panel.getHeightForWidth (width));
    bar.setBounds (6, h - barHeight, w - 12, barHeight);
}
