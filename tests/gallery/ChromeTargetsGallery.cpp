// Gallery pictures of the screens' chrome: the close and remove buttons in each state, meter drop
// targets empty, assigned and refusing a chip, and the meters dock of both sides with its chips, the
// VU chip's four faces and the span chip.

#include "tests/gallery/Gallery.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/Dwis_MetersDock.h"
#include "Dialwise/widgets/CloseButton.h"
#include "Dialwise/widgets/RemoveButton.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <memory>
#include <vector>

namespace qs::gallery
{

namespace
{

const juce::Colour chromeGalleryBackground (0xFF0B0909);

/** A row of buttons on the screens' background, each state under a caption. */
struct ChromeButtonsBoard final : public juce::Component
{
    ChromeButtonsBoard()
    {
        const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                     juce::Button::buttonDown };
        int x = 110;

        for (const auto state : states)
        {
            add (std::make_unique<CloseButton> (juce::String(), "CloseButton"), state, { x, 26, 30, 30 });
            add (std::make_unique<CloseButton> ("CLOSE", "CloseButton"), state, { x, 66, 100, 30 });

            auto plain = std::make_unique<RemoveButton>();
            add (std::move (plain), state, { x, 106, 28, 28 });

            auto backed = std::make_unique<RemoveButton>();
            backed->setBackgroundColour (juce::Colour (0x88000000));
            add (std::move (backed), state, { x, 144, 28, 28 });

            auto framed = std::make_unique<RemoveButton>();
            framed->setFrameShown (true);
            add (std::move (framed), state, { x, 182, 27, 27 });
            x += 120;
        }

        setSize (470, 220);
    }

    void add (std::unique_ptr<juce::Button> button, juce::Button::ButtonState state, juce::Rectangle<int> bounds)
    {
        button->setBounds (bounds);
        addAndMakeVisible (*button);
        button->setState (state); // after showing, which sets the state from the mouse
        buttons.push_back (std::move (button));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (chromeGalleryBackground);
        // A lighter strip behind the background variant shows its translucency.
        g.setColour (juce::Colour (0xFF4C7470));
        g.fillRect (100, 140, 370, 36);

        g.setColour (juce::Colour (0xFFB3B6BD));
        g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 12.0f));
        int x = 110;

        for (const auto* state : { "normal", "over", "down" })
        {
            g.drawText (state, x, 4, 100, 16, juce::Justification::centredLeft);
            x += 120;
        }

        const char* rows[] = { "close", "close + caption", "remove", "remove, backing", "remove, frame" };
        const int ys[] = { 26, 66, 106, 144, 182 };

        for (int i = 0; i < 5; ++i)
            g.drawText (rows[i], 6, ys[i], 100, 28, juce::Justification::centredLeft);
    }

    std::vector<std::unique_ptr<juce::Button>> buttons;
};

juce::Image chromeButtons (float scale)
{
    ChromeButtonsBoard board;
    return snapshot (board, scale);
}

const Picture chromeButtonsAt1 ("chrome-close-remove-buttons-scale-1", [] { return chromeButtons (1.0f); });
const Picture chromeButtonsAt2 ("chrome-close-remove-buttons-scale-2", [] { return chromeButtons (2.0f); });

//==============================================================================
/** A screen's black area with a meter drop target over it, as a screen hosts one. */
struct ChromeTargetScreen final : public juce::Component
{
    ChromeTargetScreen (std::unique_ptr<DragAndDropTarget_Meter> t, int w, int h) : target (std::move (t))
    {
        setSize (w, h);
        target->setBounds (getLocalBounds());
        addAndMakeVisible (*target);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (chromeGalleryBackground);
        g.setColour (juce::Colour (0xFF6A6A6A));
        g.drawRect (getLocalBounds(), 1);
    }

    std::unique_ptr<DragAndDropTarget_Meter> target;
};

juce::Image chromeMeterTargets (float scale)
{
    qs::test::MeterTargetRig rig ("gallery-chrome-targets");
    rig.nodes.addNode (0xA1, "Overheads", true, 0xFF0BAFEC);
    rig.nodes.addNode (0xB2, "Kick", false, 0xFFEF4206);
    rig.tick();

    std::vector<juce::Image> rows;
    const auto show = [&rows, scale] (ChromeTargetScreen& screen, int descriptionMode, int buttonMode) {
        screen.target->descriptionVisibilityMode = descriptionMode;
        screen.target->removeButtonVisibilityMode = buttonMode;
        screen.target->applyDescriptionVisibility (true);
        screen.target->applyRemoveButtonVisibility (true);
        rows.push_back (snapshot (screen, scale));
    };

    // The K-meter's target: its label always shows, the placeholder while nothing is assigned.
    ChromeTargetScreen emptyKmeter (rig.makeTarget (398), 400, 240);
    show (emptyKmeter, 3, 1);

    ChromeTargetScreen kmeter (rig.makeTarget (399), 400, 240);
    rig.params().setNaParam (nullptr, 399, rig.chip (0xA1, 1));
    show (kmeter, 3, 1);

    // A VU cell in its quad slot and a correlation meter, assigned, the pointer over them.
    ChromeTargetScreen vuCell (rig.makeTarget (428), 388, 228);
    rig.params().setNaParam (nullptr, 428, rig.chip (0xB2, 3));
    show (vuCell, 1, 1);

    ChromeTargetScreen correlation (rig.makeTarget (424), 400, 240);
    rig.params().setNaParam (nullptr, 424, rig.chip (0xA1, 2));
    show (correlation, 1, 1);

    // A mono chip over a correlation meter: the overlay and why the meter will not take it.
    ChromeTargetScreen refusing (rig.makeTarget (425), 400, 240);
    refusing.target->itemDragEnter ({ rig.chip (0xB2, 3), nullptr, {} });
    show (refusing, 0, 0);

    return stack (rows, juce::Colour (0xFF202020));
}

const Picture chromeTargetsAt1 ("chrome-meter-targets-scale-1", [] { return chromeMeterTargets (1.0f); });
const Picture chromeTargetsAt2 ("chrome-meter-targets-scale-2", [] { return chromeMeterTargets (2.0f); });

//==============================================================================
juce::Image chromeDocks (float scale)
{
    qs::test::MeterTargetRig rig ("gallery-chrome-docks");
    auto& params = rig.params();

    for (const auto type : { 1, 3, 4, 5, 9, 10, 14, 15 })
        params.selectScreenMeterType (0, type);

    for (const auto type : { 3, 9, 14 })
        params.selectScreenMeterType (1, type);

    params.selectScreenMeterType (0, 4);

    Dwis_MetersDock left (params, *rig.animator, 0), right (params, *rig.animator, 1);
    left.setSize (800, 100);
    right.setSize (800, 100);
    right.setDockDescription (DockDescription { "L", "VU span", "unlink", 0 });

    // The pointer over the left's RTA chip shows its close button.
    left.mouseMove (qs::test::makeMouseEvent (left, left.getHitArea (9).getCentre()));

    return stack ({ snapshot (left, scale), snapshot (right, scale) }, juce::Colour (0xFF202020));
}

juce::Image chromeVuChips (float scale)
{
    qs::test::MeterTargetRig rig ("gallery-chrome-vu-chips");
    std::vector<juce::Image> rows;

    for (const auto style : { 0, 1, 2, 3 })
    {
        rig.params().setNaParam (nullptr, 346, style);
        rig.params().selectScreenMeterType (0, 14);
        Dwis_MetersDock dock (rig.params(), *rig.animator, 0);
        dock.setSize (150, 100);
        rows.push_back (snapshot (dock, scale));
    }

    return stack (rows, juce::Colour (0xFF202020));
}

const Picture chromeDocksAt1 ("chrome-meters-docks-scale-1", [] { return chromeDocks (1.0f); });
const Picture chromeDocksAt2 ("chrome-meters-docks-scale-2", [] { return chromeDocks (2.0f); });
const Picture chromeVuChipsAt1 ("chrome-dock-vu-chip-styles-scale-1", [] { return chromeVuChips (1.0f); });
const Picture chromeVuChipsAt2 ("chrome-dock-vu-chip-styles-scale-2", [] { return chromeVuChips (2.0f); });

} // namespace

} // namespace qs::gallery
