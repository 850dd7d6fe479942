// Gallery pictures of the screens' chrome and controls: side and gear buttons, widget buttons, the
// settings switch, flat slider and text field in each of their states at scale 1.0 and 2.0, the
// spectrum screen's sliding settings panel and a gear panel open, and the three placeholder screens.

#include "tests/gallery/Gallery.h"
#include "tests/gallery/GalleryMeterScreen.h"

#include "Dialwise/screens/Dwis_SideButton.h"
#include "Dialwise/screens/QSDW_PlaceholderScreens.h"
#include "Dialwise/screens/QSDW_SettingsButton.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/widgets/QSDW_BackButton.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_EyeButton.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/QSDW_RtaEyeButton2.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"
#include "framework/metering/MeterKinds.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{

const juce::Colour chromeGalleryBackground (0xFF202020);

/** Cells of captioned snapshots, laid out left to right in rows. */
class ChromeGallerySheet
{
public:
    void add (const juce::String& caption, juce::Component& component, float scale)
    {
        // The picture is taken at once, so a caller can change the same component and add it again
        // for its next state.
        cells.push_back ({ caption, qs::gallery::snapshot (component, scale) });
    }

    /** As add, drawn through a parent so that the component's own alpha shows (a disabled control). */
    void addThroughParent (const juce::String& caption, juce::Component& component, float scale)
    {
        juce::Component parent;
        const auto bounds = component.getBounds();
        parent.setBounds (bounds.withZeroOrigin());
        auto* oldParent = component.getParentComponent();
        // Adding it here takes the component out of its old parent, which is why that parent and
        // the bounds are noted first and put back below.
        parent.addAndMakeVisible (component);
        component.setTopLeftPosition (0, 0);
        add (caption, parent, scale);
        parent.removeChildComponent (&component);
        component.setBounds (bounds);

        // It returns as the frontmost child, whatever its place among its siblings was before.
        if (oldParent != nullptr)
            oldParent->addAndMakeVisible (component);
    }

    // A moved-from vector has no guaranteed content, so clear makes the next row start empty. A
    // row without cells still takes 26 pixels in the sheet: caption height plus gap.
    void newRow() { rows.push_back (std::move (cells)); cells.clear(); }

    juce::Image render()
    {
        // Takes in a last row that the caller did not close; after a closing newRow there is
        // nothing pending and no empty row is added.
        if (! cells.empty())
            newRow();

        constexpr int gap = 10, captionHeight = 16;
        int width = gap, height = gap;

        // First pass, which only measures, since the image needs its size before anything is
        // drawn. A row of three images 32 wide and 200 high needs 10 + 3 * (90 + 10) = 310 in
        // width, and brings the height from 10 to 10 + 16 + 200 + 10 = 236.
        for (const auto& row : rows)
        {
            int rowWidth = gap, rowHeight = 0;

            for (const auto& cell : row)
            {
                // A cell is at least 90 wide to leave room for its caption. The drawing pass
                // repeats this sum, and the two must agree or cells run off the sheet.
                rowWidth += juce::jmax (cell.image.getWidth(), 90) + gap;
                rowHeight = juce::jmax (rowHeight, cell.image.getHeight());
            }

            width = juce::jmax (width, rowWidth);
            height += captionHeight + rowHeight + gap;
        }

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (chromeGalleryBackground);
        g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 12.0f));
        int y = gap;

        // Second pass, walking the same rows with the same steps. Images hang from the top of
        // their row, and the tallest one decides where the next row starts.
        for (const auto& row : rows)
        {
            int x = gap, rowHeight = 0;

            for (const auto& cell : row)
            {
                g.setColour (juce::Colour (0xFFB3B6BD));
                g.drawText (cell.caption, x, y, juce::jmax (cell.image.getWidth(), 90), captionHeight, juce::Justification::centredLeft);
                g.drawImageAt (cell.image, x, y + captionHeight);
                x += juce::jmax (cell.image.getWidth(), 90) + gap;
                rowHeight = juce::jmax (rowHeight, cell.image.getHeight());
            }

            y += captionHeight + rowHeight + gap;
        }

        return image;
    }

private:
    struct Cell
    {
        juce::String caption;
        juce::Image image;
    };

    // The row being filled; newRow moves it to the finished rows below.
    std::vector<Cell> cells;
    std::vector<std::vector<Cell>> rows;
};

/** A button in its normal, hovered and pressed look, and toggled on when it toggles. */
void chromeAddButtonStates (ChromeGallerySheet& sheet, juce::Button& button, float scale, bool toggles)
{
    const auto label = " x" + juce::String (scale, 1);

    // Gives six cells for a toggling button, the three looks off and then on, and three cells
    // otherwise.
    for (const auto on : toggles ? std::vector<bool> { false, true } : std::vector<bool> { false })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const juce::String prefix (toggles ? (on ? "on " : "off ") : "");

        for (const auto& [state, name] : { std::pair { juce::Button::buttonNormal, "normal" },
                                           std::pair { juce::Button::buttonOver, "hover" },
                                           std::pair { juce::Button::buttonDown, "pressed" } })
        {
            // Sets the look directly, with no pointer involved. It is set again for each cell, as
            // the loop reuses one button.
            button.setState (state);
            sheet.add (prefix + name + label, button, scale);
        }
    }

    // The loop ends pressed and, for a toggling button, on. Callers go on using the button, for a
    // disabled picture or the next scale, and rely on getting it back normal and off.
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (false, juce::dontSendNotification);
}

const qs::gallery::Picture chromeSideButtonsPicture ("chrome-side-and-gear-buttons", []
{
    ChromeGallerySheet sheet;
    Dwis_SideButton settings ("settings", Dwis_SideButton::leftEdge);
    settings.setBounds (0, 0, 32, 200);
    Dwis_SideButton dock ("dock", Dwis_SideButton::bottomEdge);
    dock.setBounds (0, 0, 160, 32);
    QSDW_SettingsButton gear;
    gear.setBounds (0, 0, 64, 64);

    // The three buttons serve both scales, which works because chromeAddButtonStates resets them.
    // Each scale adds three rows of six, six and three cells.
    for (const auto scale : { 1.0f, 2.0f })
    {
        chromeAddButtonStates (sheet, settings, scale, true);
        sheet.newRow();
        chromeAddButtonStates (sheet, dock, scale, true);
        sheet.newRow();
        chromeAddButtonStates (sheet, gear, scale, false);
        sheet.newRow();
    }

    return sheet.render();
});

const qs::gallery::Picture chromeWidgetButtonsPicture ("chrome-widget-buttons", []
{
    ChromeGallerySheet sheet;

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto label = " x" + juce::String (scale, 1);
        // Built anew for each scale, since the button is disabled further down and would otherwise
        // start the second scale that way.
        QSDW_ConvexButton scaleButton;
        scaleButton.setName ("K-12");
        scaleButton.setBounds (0, 0, 80, 40);
        scaleButton.setToggleable (true);
        chromeAddButtonStates (sheet, scaleButton, scale, true);
        scaleButton.setEnabled (false);
        // Goes through a parent because a snapshot of the component itself leaves out its own
        // alpha.
        sheet.addThroughParent ("disabled" + label, scaleButton, scale);
        sheet.newRow();

        QSDW_ConvexButton wide;
        wide.fontHeight = 15.0f;
        wide.setName ("RESET TEXT VALUES");
        wide.setBounds (0, 0, 110, 30);
        sheet.add ("push, 15 px" + label, wide, scale);
        // Only the name changes; the bounds stay 110 by 30, so the longer caption has to make do
        // with the same width.
        wide.setName ("A CAPTION FAR TOO WIDE FOR IT");
        sheet.add ("squeezed" + label, wide, scale);

        QSDW_BackButton back;
        back.setBounds (0, 0, 40, 40);
        sheet.add ("back" + label, back, scale);

        QSDW_EyeButton eye;
        eye.setBounds (0, 0, 40, 40);
        sheet.add ("eye" + label, eye, scale);

        QSDW_RtaEyeButton2 tab;
        tab.setBounds (0, 0, 200, 40);
        sheet.add ("eye tab" + label, tab, scale);
        // The state is set on the eye button inside, while the picture is of the whole tab around
        // it.
        tab.getEyeButton().setState (juce::Button::buttonOver);
        sheet.add ("eye tab, hover" + label, tab, scale);
        tab.getEyeButton().setState (juce::Button::buttonDown);
        sheet.add ("eye tab, pressed" + label, tab, scale);
        sheet.newRow();
    }

    return sheet.render();
});

const qs::gallery::Picture chromeSettingsControlsPicture ("chrome-settings-controls", []
{
    ChromeGallerySheet sheet;

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto label = " x" + juce::String (scale, 1);
        QSDW_SettingsSwitch rates (3);
        rates.optionTexts = { "96", "48", "24" };
        rates.setBounds (0, 0, 150, 40);
        sheet.add ("none selected" + label, rates, scale);
        // Indexes count from zero, so 1 is the middle text, "48". The picture before this call
        // shows the switch as constructed, with nothing chosen.
        rates.setSelectedIndex (1, false);
        sheet.add ("48 selected" + label, rates, scale);
        // Calls through the base class use Component's public mouse handlers, whatever access the
        // switch gives its own overrides.
        juce::Component& pressable = rates;
        // Three options share 150 pixels, so x = 130 falls in the last third, from 100 to 150,
        // which is "24".
        pressable.mouseDown (qs::test::makeMouseEvent (rates, { 130.0f, 20.0f }));
        sheet.add ("24 held" + label, rates, scale);
        // The matching release ends the press before the disabled picture is taken.
        pressable.mouseUp (qs::test::makeMouseEvent (rates, { 130.0f, 20.0f }));
        rates.setEnabled (false);
        sheet.addThroughParent ("disabled" + label, rates, scale);

        QSDW_SettingsSwitch toggle (1);
        toggle.optionTexts = { "ok" };
        toggle.setBounds (0, 0, 50, 40);
        sheet.add ("toggle off" + label, toggle, scale);
        // With a single option, index 1 means on, not a second text as in the switch above.
        toggle.setSelectedIndex (1, false);
        sheet.add ("toggle on" + label, toggle, scale);
        sheet.newRow();

        QSDW_FlatSlider slider ("");
        slider.setRange (-20.0, 20.0, 1.0);
        slider.setBounds (0, 0, 100, 40);

        // 2.5 lies between the steps of 1.0 set above, so the row also covers a value off the
        // slider's grid.
        for (const auto value : { -12.0, 0.0, 2.5 })
        {
            slider.setValueAndText (value, juce::dontSendNotification);
            sheet.add ("slider " + juce::String (value) + label, slider, scale);
        }

        slider.setEnabled (false);
        sheet.add ("slider disabled" + label, slider, scale);

        QSDW_SettingsTextEditor name;
        name.setBounds (0, 0, 120, 40);
        name.setText ("Overheads", juce::dontSendNotification);
        sheet.add ("text field" + label, name, scale);
        name.setText ("---", juce::dontSendNotification);
        sheet.add ("text field empty" + label, name, scale);
        sheet.newRow();
    }

    return sheet.render();
});

/** The spectrum screen of the left side built by the factory as the screen view builds it, measuring
    pink noise from the instance's own input, with its own settings panel ("RTA") slid in over it, as
    the screen view holds them: the panel in front of the screen in a holder of the screen's size. */
const qs::gallery::Picture chromeSlidingPanelPicture ("chrome-sliding-settings-panel-open", []
{
    qs::test::WidgetRig rig ("GalleryChromeSlidingPanel");
    auto screen = qs::gallery::shownMeterScreen (juce::qs::dsp_meter::ScreenType::spectrum, 0, rig.context());
    rig.show (0, juce::qs::dsp_meter::ScreenType::spectrum);
    // The source is set before the noise is run, so that the measurement is in place when the
    // pictures are taken.
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());
    // The cast gives the null a definite pipeline pointer type, which a bare nullptr lacks. Only
    // the spectrum pipeline is fed.
    rig.run (&rig.own.spectrum, static_cast<qs::test::WidgetRig::FftPipeline*> (nullptr), 2.0, rig.pinkNoise());

    juce::Component holder;
    holder.setSize (800, 480);
    holder.addAndMakeVisible (*screen);
    // Added after the screen, and so in front of it; the order of these two calls matters.
    holder.addAndMakeVisible (*screen->getSettingsPanel());
    screen->showSettingsPanel (true);

    // Steps the slide by hand, since no message loop runs here to drive the animator's timer. It
    // stops once the panel rests, and after 40 frames of 16, 640 in all, at the latest, so a stuck
    // animation cannot hang the gallery.
    for (int i = 0; i < 40 && screen->getPanelAnimator().isAnimating (screen->getSettingsPanel()); ++i)
    {
        rig.frames.frame (16);
        screen->getPanelAnimator().timerCallback();
    }

    // Delivers what the frames have posted, so that both pictures show the settled state.
    qs::test::pumpPendingMessages();
    auto image = qs::gallery::stack ({ qs::gallery::snapshot (holder, 1.0f), qs::gallery::snapshot (holder, 2.0f) }, chromeGalleryBackground);
    // Detaches screen and panel without deleting them; the holder only borrowed them for the
    // pictures.
    holder.removeAllChildren();
    return image;
});

/** The three placeholder screens, closed and with their gear panel open (the message panel with
    "B" chosen), at the scale. */
juce::Image chromePlaceholderScreens (float scale)
{
    // Declared before the screens that are built on it, so it is destroyed after them.
    Dwis_ParamsManager params (nullptr);
    QSDW_IntroScr intro (params, 0);
    QSDW_MsgScr message (params);
    QSDW_ServiceScr service (params);
    std::vector<juce::Image> images;
    // Puts two pictures next to each other with 8 pixels between: two of 800 by 480 give 1608 by
    // 480. If the heights differ, the background fills the space below the lower one.
    const auto sideBySide = [] (const juce::Image& left, const juce::Image& right) {
        juce::Image both (juce::Image::ARGB, left.getWidth() + right.getWidth() + 8, juce::jmax (left.getHeight(), right.getHeight()), true);
        juce::Graphics g (both);
        g.fillAll (chromeGalleryBackground);
        g.drawImageAt (left, 0, 0);
        g.drawImageAt (right, left.getWidth() + 8, 0);
        return both;
    };

    // The casts give the list a single element type; pointers to three different classes would not
    // form one.
    for (auto* screen : { static_cast<QSDW_PlaceholderScreen*> (&intro), static_cast<QSDW_PlaceholderScreen*> (&message),
                          static_cast<QSDW_PlaceholderScreen*> (&service) })
    {
        // Must come before the panel opens, as both pictures are of the same screen object.
        const auto closed = qs::gallery::snapshot (*screen, scale);
        screen->getPanel().openOverScreen();

        // Index 1 is the second choice, "B". It is set after opening and before the second
        // picture, and on the message screen alone.
        if (screen == &message)
            screen->getPanel().getTestSwitch().setSelectedIndex (1, false);

        images.push_back (sideBySide (closed, qs::gallery::snapshot (*screen, scale)));
    }

    return qs::gallery::stack (images, chromeGalleryBackground);
}

const qs::gallery::Picture chromePlaceholderScreensPicture ("chrome-placeholder-screens-and-gear-panels", [] { return chromePlaceholderScreens (1.0f); });
const qs::gallery::Picture chromePlaceholderScreensPicture2 ("chrome-placeholder-screens-and-gear-panels-x2", [] { return chromePlaceholderScreens (2.0f); });

} // namespace
