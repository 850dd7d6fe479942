/*
 * Lays out, paints and closes a settings panel made of labelled rows. Both public constructors end
 * in one private constructor, and whether that creates a slider decides which kind of panel it is.
 * The add methods collect rows, resized() works out the geometry from them, and paint() draws from
 * those stored results. A press outside the content ends in closeByPress(), which hides a gear
 * panel or slides a sliding one out.
 */
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"

#include "Dialwise/screens/Dwis_ScreenHolder.h"
#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/Dwis_SideButton.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace
{
constexpr int screenPanelRowHeight = 40;
constexpr int screenPanelRowGap = 10;
constexpr float screenPanelTextHeight = 18.0f;

const juce::Colour screenPanelTitleFill (0xFF090909);
} // namespace

// The look given here is not consulted, since paint() tests for a sliding panel first, and
// resized() sets the label position to 190 again.
QSDW_ScreenSettingsPanel::QSDW_ScreenSettingsPanel (Dwis_ScreenInterface& screen, juce::QsParamsManager& params,
                                                    const juce::String& title, juce::QsVBlankComponentAnimator& slideAnimator)
    : QSDW_ScreenSettingsPanel (screen, params, title, &slideAnimator, GearLook::gradient, 190)
{
}

QSDW_ScreenSettingsPanel::QSDW_ScreenSettingsPanel (Dwis_ScreenInterface& screen, juce::QsParamsManager& params,
                                                    const juce::String& title, GearLook look, int labelX)
    : QSDW_ScreenSettingsPanel (screen, params, title, nullptr, look, labelX)
{
}

QSDW_ScreenSettingsPanel::QSDW_ScreenSettingsPanel (Dwis_ScreenInterface& screen, juce::QsParamsManager& params,
                                                    const juce::String& title, juce::QsVBlankComponentAnimator* slideAnimator,
                                                    GearLook look, int labelX)
    : owner (screen), paramsManager (params), gearLook (look), panelTitle (title), rowLabelX (labelX),
      shield (screen)
{
    // The background colours are translucent and the gradient's corners are rounded, so the screen
    // beneath has to be painted too.
    setOpaque (false);
    // JUCE keeps always-on-top children above ordinary ones, so rows added later still go beneath
    // the shield.
    shield.setAlwaysOnTop (true);
    addAndMakeVisible (shield);

    if (slideAnimator != nullptr)
        slider = std::make_unique<QSDW_PanelSlide> (*this, *slideAnimator);
}

QSDW_ScreenSettingsPanel::~QSDW_ScreenSettingsPanel()
{
    for (const auto id : listenedIds)
        paramsManager.removeNaListener (this, id);

    // The slider's destructor cancels the animation of this panel, so it goes while the panel is
    // still a whole component.
    slider.reset();
    bindings.clear();
}

//==============================================================================
void QSDW_ScreenSettingsPanel::addRow (const juce::String& label, juce::Component& control, int controlWidth, float labelWidthDivisor)
{
    // A divisor of zero or less becomes 2, because resized() divides by it. On an 800-pixel panel,
    // 2 gives a label 400 wide and 1.5 gives 533.
    rows.push_back ({ label, &control, controlWidth, labelWidthDivisor > 0.0f ? labelWidthDivisor : 2.0f, {} });
    addAndMakeVisible (control);

    // In a derived constructor the panel usually has no size yet; the rows are then laid out when
    // it gets one.
    if (! getLocalBounds().isEmpty())
        resized();
}

QSDW_SettingsSwitch& QSDW_ScreenSettingsPanel::addSwitchRow (const juce::String& label, const juce::StringArray& options, int naId,
                                                             float labelWidthDivisor)
{
    auto& control = addUnboundSwitchRow (label, options, labelWidthDivisor);
    keepBinding (QSDW_NaBinding::bindSwitch (paramsManager, control, naId));
    return control;
}

QSDW_SettingsSwitch& QSDW_ScreenSettingsPanel::addUnboundSwitchRow (const juce::String& label, const juce::StringArray& options,
                                                                    float labelWidthDivisor)
{
    // Held by pointer so that a switch keeps its address when the vector grows: the rows and the
    // callers refer to it directly.
    auto& control = *ownedSwitches.emplace_back (std::make_unique<QSDW_SettingsSwitch> (options.size()));

    for (int i = 0; i < options.size(); ++i)
        control.optionTexts.set (i, options[i]);

    addRow (label, control, 50 * control.getOptionCount(), labelWidthDivisor);
    return control;
}

QSDW_SettingsSwitch& QSDW_ScreenSettingsPanel::addToggleRow (const juce::String& label, int naId, float labelWidthDivisor)
{
    return addSwitchRow (label, { "ok" }, naId, labelWidthDivisor);
}

void QSDW_ScreenSettingsPanel::setContentGapBelowRows (int gap)
{
    contentGapBelowRows = gap;

    if (! getLocalBounds().isEmpty())
        resized();
}

void QSDW_ScreenSettingsPanel::keepBinding (std::unique_ptr<QSDW_NaBinding> binding)
{
    if (binding != nullptr)
        bindings.push_back (std::move (binding));
}

void QSDW_ScreenSettingsPanel::listenTo (int naId)
{
    // A repeated id is ignored, so each id is registered once and the destructor removes it once.
    if (listenedIds.contains (naId))
        return;

    listenedIds.add (naId);
    paramsManager.addNaListener (this, naId, false);
}

void QSDW_ScreenSettingsPanel::writeNa (int naId, const juce::var& value)
{
    paramsManager.setNaParam (this, naId, value);
}

void QSDW_ScreenSettingsPanel::paramChanged (int, juce::var)
{
}

//==============================================================================
void QSDW_ScreenSettingsPanel::slide (bool show)
{
    // These panels appear with the slide's first frame.
    if (slider != nullptr)
        slider->slide (show, false);
}

void QSDW_ScreenSettingsPanel::openOverScreen()
{
    setVisible (true);
    // JUCE ignores a flag that is set to the value it already has. Switching it off and on again
    // forces the panel to the front of its siblings.
    setAlwaysOnTop (false);
    setAlwaysOnTop (true);

    // The same for the screen among its own siblings, since the panel can rise no higher than the
    // screen that holds it.
    auto& screen = owner.getScreenComponent();
    screen.setAlwaysOnTop (false);
    screen.setAlwaysOnTop (true);
}

void QSDW_ScreenSettingsPanel::close()
{
    // Only the panel gives up its place on top; the screen keeps the flag set when the panel was
    // opened.
    setVisible (false);
    setAlwaysOnTop (false);
}

//==============================================================================
void QSDW_ScreenSettingsPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);
    outlineThickness = 1.0f;
    cornerSize = 5.0f;
    shield.setBounds (getLocalBounds());

    backgroundPath.clear();
    backgroundPath.addRoundedRectangle (1.0f, 1.0f, fw - 2.0f, fh - 2.0f, cornerSize);

    // At 800 x 480 this is 460 x 460 at (170, 10). A sliding panel replaces the height once its
    // rows are placed.
    contentArea = { 170.0f, 10.0f, fw - 340.0f, fh - 20.0f };
    const auto sliding = isSliding();

    if (sliding)
        rowLabelX = 190;

    // The title bar starts at y 60 in a sliding panel and at y 20 in a gear panel.
    titleArea = { 180.0f, sliding ? contentArea.getY() + 50.0f : 20.0f, fw - 360.0f, 40.0f };

    // The rows' right edge: 10 inside the title area (sliding) or the content area (gear).
    const auto rightEdge = sliding ? 180 + (w - 360) - 10 : 170 + (w - 340) - 10;
    // At 800 pixels wide the right edge is 610 for a sliding panel and 620 for a gear panel; the
    // first row starts at y 110 or 70.
    auto y = juce::roundToInt (titleArea.getBottom()) + screenPanelRowGap;

    for (auto& row : rows)
    {
        row.control->setBounds (rightEdge - row.controlWidth, y, row.controlWidth, screenPanelRowHeight);
        row.labelArea = { rowLabelX, y, juce::roundToInt (fw / row.labelWidthDivisor), screenPanelRowHeight };
        // After the loop y lies one gap below the last row. With three rows in a sliding panel it
        // runs from 110 to 260, so the content height becomes 260 - 10 - 10 + 10 = 250. One 10
        // takes back that gap, the other stands for the area's top at y 10. The area ends at 260,
        // 10 below the last row.
        y += screenPanelRowHeight + screenPanelRowGap;
    }

    // A sliding panel's content ends a little below its last row (10 pixels unless the screen says).
    if (sliding)
        contentArea.setHeight (static_cast<float> (y - screenPanelRowGap - screenPanelRowGap + contentGapBelowRows));

    repaint();
}

void QSDW_ScreenSettingsPanel::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    if (isSliding() || gearLook == GearLook::gradient)
    {
        // The gradient runs from the bottom left corner to the top right one.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xDD323030), 0.0f, h, juce::Colour (0xDD111111), w, 0.0f, false));
        g.fillPath (backgroundPath);
    }
    else
    {
        g.fillAll (juce::Colour (0xBF0B0909));
        g.setColour (juce::Colour (0xBF000000));
        g.fillRoundedRectangle (contentArea, cornerSize);
        g.setColour (ScreenPalette::midGrey);
        g.drawRoundedRectangle (contentArea, cornerSize, outlineThickness);
    }

    g.setColour (screenPanelTitleFill);
    g.fillRoundedRectangle (titleArea, cornerSize / 2.0f);

    g.setColour (ScreenPalette::cream);
    g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, screenPanelTextHeight));
    g.drawFittedText (panelTitle, titleArea.toNearestInt(), juce::Justification::centred, 1);

    for (const auto& row : rows)
        g.drawFittedText (row.label, row.labelArea, juce::Justification::centredLeft, 1);
}

//==============================================================================
bool QSDW_ScreenSettingsPanel::InputShield::hitTest (int, int)
{
    // Asked anew at each hit test, so a change in blocking needs no message to the panel. When
    // this is false, JUCE looks for the target among the controls below.
    return owner.isInputBlocked();
}

void QSDW_ScreenSettingsPanel::mouseDown (const juce::MouseEvent& e)
{
    if (owner.isInputBlocked())
        return;

    // The position is converted to panel coordinates first. Presses on the title bar or between
    // the rows count as inside and leave the panel open.
    if (contentArea.contains (e.getEventRelativeTo (this).getPosition().toFloat()))
        return;

    closeByPress();
}

void QSDW_ScreenSettingsPanel::closeByPress()
{
    if (! isSliding())
    {
        close();
        return;
    }

    // The tab is switched off without a notification, and the slide is started directly below. If
    // the screen has no holder above it, the panel still slides out.
    if (auto* view = findParentScreenHolder (&owner.getScreenComponent()))
        view->getSettingsTab().setToggleState (false, juce::dontSendNotification);

    slide (false);
}
