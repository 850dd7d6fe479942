/*
 * Builds one or four needle meters, each with a feed and a cell, and moves them with the display
 * frames. Parameter changes arrive in `paramChanged()`, which switches needles and texts or has
 * `selectVisibleMeter()` choose the feeds' sources again. `updateFrames()` decides from visibility
 * whether frames run, and each frame hands its elapsed time to the feeds. A click only writes the
 * side's variant parameter; the screen's own variant is fixed at construction. `firstCell` and
 * `endCell` enclose the built cells, and slots outside them stay null, so loops over meters, feeds
 * or cells must keep to that range.
 */
#include "Dialwise/screens/QSDW_VuScr.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/link/Shm_Pipeline.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "Dialwise/screens/QSDW_VuScrSettingsPanel.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/ScreenPalette.h"

namespace
{
constexpr int vuScrShowHoldPeakId = 391;
constexpr int vuScrShowRmsId = 392;
constexpr int vuScrShowTextId = 393;
constexpr int vuScrWidth = 800;
constexpr int vuScrHeight = 480;

/** The first frame after frames start is taken to follow its predecessor by 1/30 s. */
constexpr juce::uint32 vuScrFirstFrameMs = 33;

bool isVuScrSingleVariant (int v) noexcept { return v >= 0 && v <= 3; }

// The aspect is height / width: 0.5 gives 190 pixels for the width of 380.
int vuScrMeterHeight (float aspect) noexcept
{
    return juce::roundToInt (aspect * static_cast<float> (QSDW_VuScr::meterWidth));
}

/** The rectangle scaled by f about (cx, cy), its corners and size taken to the nearest pixel. */
juce::Rectangle<int> vuScrScaledAbout (juce::Rectangle<int> r, double f, double cx, double cy) noexcept
{
    // Sizes are rounded from the exact edges, not from the rounded ones: edges at 10.4 and 20.6
    // give x = 10 and width 10, so the right side lands on 20 although 20.6 alone would round to
    // 21.
    const auto x1 = cx + (r.getX() - cx) * f, x2 = cx + (r.getRight() - cx) * f;
    const auto y1 = cy + (r.getY() - cy) * f, y2 = cy + (r.getBottom() - cy) * f;
    return { juce::roundToInt (x1), juce::roundToInt (y1), juce::roundToInt (x2 - x1), juce::roundToInt (y2 - y1) };
}

// Returns a reference, so `entryId` has to be one of the quad-VU entries.
Shm_Updater_VU_dbfs& vuScrUpdaterOf (Dwis_NodesManager& manager, int entryId)
{
    // The manager keeps a VU reader for each quad-VU entry for as long as it lives.
    auto* pipeline = dynamic_cast<ShmPipeline_VU_dbfs*> (manager.getPipeline (entryId));
    jassert (pipeline != nullptr);
    return pipeline->getKindUpdater();
}
} // namespace

//==============================================================================
juce::Rectangle<int> QSDW_VuScr::quadCellBoundsFor (int cell, int w, int h, float aspect) noexcept
{
    // Cells run 0 top left, 1 top right, 2 bottom left, 3 bottom right; other indices are limited
    // to the nearest of these.
    const auto c = juce::jlimit (0, numCells - 1, cell);
    const auto fw = static_cast<double> (w), fh = static_cast<double> (h);

    // The centres of the four meters, a little apart from the screen's quarters.
    const auto cx = c % 2 == 0 ? fw / 3.15 - 48.0 : fw - fw / 3.15 + 48.0;
    const auto cy = c < 2 ? fh / 3.25 - 24.0 : fh - fh / 3.25 + 25.0;

    const juce::Rectangle<int> meter (juce::roundToInt (cx - meterWidth / 2.0), juce::roundToInt (cy - meterWidth / 2.0 * aspect),
                                      meterWidth, vuScrMeterHeight (aspect));
    // Each meter becomes 48% of the screen's width. At 800 pixels that is 384: the left centre is
    // at about 206 and the right one at about 594, so the cells span 14 to 398 and 402 to 786,
    // with 4 pixels between them.
    return vuScrScaledAbout (meter, 0.48 * fw / meterWidth, cx, cy);
}

juce::Rectangle<int> QSDW_VuScr::singleCellBoundsFor (int w, int h, float aspect) noexcept
{
    const auto height = vuScrMeterHeight (aspect);
    const juce::Rectangle<int> meter (juce::roundToInt ((w - meterWidth) / 2.0), juce::roundToInt ((h - height) / 2.0), meterWidth, height);
    // The factor stretches the meter to the full width, and the height follows. For 800 x 480 and
    // an aspect of 0.5, a meter of 380 x 190 grows to 800 x 400 at (0, 40).
    return vuScrScaledAbout (meter, static_cast<double> (w) / meterWidth, w / 2.0, h / 2.0);
}

//==============================================================================
QSDW_VuScr::QSDW_VuScr (const QSDW_MeterContext& contextToUse, int sideToUse, int styleToUse, int variantToUse,
                        int channelToUse, QSDW_VuScr* spanSource)
    : Dwis_ScreenInterface (14),
      context (contextToUse),
      paramsManager (contextToUse.processor.getDwisParamsManager()),
      nodesManager (contextToUse.processor.getNodesManager()),
      side (juce::jlimit (0, 1, sideToUse)),
      style (vuMeterStyleOf (styleToUse)),
      variant (isVuScrSingleVariant (variantToUse) ? variantToUse : quadVariant),
      channel (channelToUse == 1 ? 1 : 0),
      variantId (485 + side),
      firstCell (variant == quadVariant ? 0 : variant),
      endCell (variant == quadVariant ? numCells : variant + 1),
      spanned (spanSource != nullptr),
      singleShown (variant != quadVariant),
      panelAnimator (contextToUse.frames)
{
    // Starts the click guard, so that a second press right after the one that brought up the
    // screen is not taken as a new click.
    lastClickMs = context.frames.getMillisecondCounter();
    settingsPanel = std::make_unique<VuScreen_SettingsPanel> (*this, style);

    if (style == VuMeterStyle::dbfs)
    {
        resetButton = std::make_unique<QSDW_ConvexButton>();
        // `actionListenerCallback()` recognises the button's animation messages by this ID, so it
        // must not be empty or shared with another component on the same animator.
        resetButton->setComponentID ("ResetTextValues");
        resetButton->setName ("RESET TEXT VALUES");
        resetButton->setClickingTogglesState (false);
        resetButton->setToggleable (false);
        resetButton->setAlpha (0.0f);
        addChildComponent (*resetButton);
        resetButton->setAlwaysOnTop (true);
        // The button covers part of the screen and gets the pointer events there itself; listening
        // to it keeps `mouseMove()` and `mouseExit()` informed. It is also why `mouseDown()` has
        // to leave out presses on the button.
        resetButton->addMouseListener (this, false);
        resetButton->onClick = [this] { resetTextValues(); };
    }

    setAlwaysOnTop (true);
    addChildComponent (*settingsPanel);
    settingsPanel->setAlwaysOnTop (true);
    panelAnimator.addActionListener (this);

    auto& localPipeline = context.processor.getVuPipeline();

    for (int i = firstCell; i < endCell; ++i)
    {
        const auto index = static_cast<size_t> (i);
        // Name and colour ids come in pairs, eight to a side: side 1, cell 2 gives 330 + 8 + 4 =
        // 342 for the name and 343 for the colour.
        const auto nameId = 330 + 8 * side + 2 * i;

        auto& meter = *(meters[index] = makeNeedleMeter (style));
        meter.setSize (meterWidth, vuScrMeterHeight (meter.faceAspect()));

        // The feed gets both the local pipeline and the cell's node reader up front, so a changed
        // entry only needs `selectSource()`, not a new feed.
        auto& feed = *(feeds[index] = std::make_unique<QSDW_NeedleMeterFeed> (meter, style, localPipeline,
                                                                             vuScrUpdaterOf (nodesManager, getEntryId (i))));

        // `getFeed()` returns null when the source screen has not built cell i; the feed is then
        // not tied to another one.
        if (auto* lead = spanSource != nullptr ? spanSource->getFeed (i) : nullptr)
            feed.followRecordOf (*lead);

        auto& cell = *(cells[index] = std::make_unique<VU_CONTAINER> (context, getEntryId (i), nameId, nameId + 1));
        cell.setComponentID ("VU-CELL-" + juce::String (i));
        addAndMakeVisible (cell);
        cell.setMeter (meter);
        // Nested children are included, so presses and moves on anything inside a cell reach the
        // screen too.
        cell.addMouseListener (this, true);
        cell.addComponentListener (this);
    }

    for (int i = firstCell; i < endCell; ++i)
        paramsManager.addNaListener (this, getEntryId (i), false);

    for (const auto id : { vuScrShowHoldPeakId, vuScrShowRmsId, vuScrShowTextId })
        paramsManager.addNaListener (this, id, false);

    // Reads the stored entries once now, so the feeds have their sources before any change is
    // reported.
    selectVisibleMeter (variant);
    setOpaque (true);
    // This has to come last: `setSize()` runs `resized()`, which uses the first built meter, the
    // cells and the settings panel.
    setSize (vuScrWidth, vuScrHeight);
}

QSDW_VuScr::~QSDW_VuScr()
{
    for (const auto id : { vuScrShowHoldPeakId, vuScrShowRmsId, vuScrShowTextId })
        paramsManager.removeNaListener (this, id);

    for (int i = firstCell; i < endCell; ++i)
    {
        paramsManager.removeNaListener (this, getEntryId (i));
        // Unhooked while all cells still exist; a change reported during their destruction would
        // send `updateFrames()` through cells that are already gone.
        cells[static_cast<size_t> (i)]->removeComponentListener (this);
        cells[static_cast<size_t> (i)]->removeMouseListener (this);
    }

    frameAttachment.reset();
    // The listener goes before the animations are cancelled, so that no message sent by cancelling
    // comes back to a screen being destroyed.
    panelAnimator.removeActionListener (this);
    panelAnimator.cancelAllAnimations();

    if (resetButton != nullptr)
        resetButton->removeMouseListener (this);
}

//==============================================================================
int QSDW_VuScr::getEntryId (int i) const noexcept
{
    // Answers for cells the variant has not built as well, since the id depends only on the side
    // and the limited index.
    return Dwis_NodesManager::quadVuEntryParamId (side, juce::jlimit (0, numCells - 1, i));
}

QSDW_VuScr::VU_CONTAINER* QSDW_VuScr::getCell (int i) const noexcept
{
    return isBuilt (i) ? cells[static_cast<size_t> (i)].get() : nullptr;
}

QSDW_AnalogMeterInterface* QSDW_VuScr::getMeter (int i) const noexcept
{
    return isBuilt (i) ? meters[static_cast<size_t> (i)].get() : nullptr;
}

QSDW_NeedleMeterFeed* QSDW_VuScr::getFeed (int i) const noexcept
{
    return isBuilt (i) ? feeds[static_cast<size_t> (i)].get() : nullptr;
}

juce::Rectangle<int> QSDW_VuScr::getCellBounds (int i) const noexcept
{
    return cellBounds[static_cast<size_t> (juce::jlimit (0, numCells - 1, i))];
}

void QSDW_VuScr::showSettingsPanel (bool show)
{
    settingsPanel->slide (show);
}

juce::Component* QSDW_VuScr::getSettingsPanel()
{
    return settingsPanel.get();
}

//==============================================================================
void QSDW_VuScr::refreshMeters (int i)
{
    const auto raise = [] (juce::Component& c)
    {
        c.setAlwaysOnTop (false);
        c.setAlwaysOnTop (true);
    };

    if (auto* cell = getCell (i))
        raise (*cell);

    // Each raise goes above the earlier ones, so this order leaves the panel over the cell and the
    // reset button over both.
    raise (*settingsPanel);

    if (resetButton != nullptr)
        raise (*resetButton);
}

void QSDW_VuScr::repaintMeter (int i)
{
    if (auto* cell = getCell (juce::jlimit (0, numCells - 1, i)))
        cell->repaint();
}

void QSDW_VuScr::selectVisibleMeter (int v)
{
    // `v` changes only how a stereo source is shown; which cells exist was settled at
    // construction.
    singleShown = isVuScrSingleVariant (v);
    const auto ownId = nodesManager.getOwnInstanceId();

    for (int i = firstCell; i < endCell; ++i)
    {
        // A value that is no node entry counts as the unassigned one.
        const auto entry = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (getEntryId (i)));
        auto& feed = *feeds[static_cast<size_t> (i)];
        feed.selectSource (QSDW_NeedleMeterFeed::sourceFor (entry, ownId), entry.channelMode);
        feed.setLayout (singleShown, channel);
    }
}

//==============================================================================
void QSDW_VuScr::updateFrames()
{
    // A cell that flies on the main view (the screen view moves it there) stays live on its way.
    auto wanted = isVisible();

    for (int i = firstCell; i < endCell; ++i)
    {
        const auto& cell = *cells[static_cast<size_t> (i)];
        // A cell without a parent does not count, nor does a hidden one.
        wanted = wanted || (cell.getParentComponent() != nullptr && cell.getParentComponent() != this && cell.isVisible());
    }

    if (! wanted)
    {
        frameAttachment.reset();
        return;
    }

    // Leaving a running attachment alone also keeps `lastFrameMs`, so repeated notices do not
    // disturb the time between frames.
    if (frameAttachment != nullptr)
        return;

    // Set anew at each start; otherwise the first frame after ten hidden seconds would advance the
    // needles by ten seconds at once.
    lastFrameMs = context.frames.getMillisecondCounter() - vuScrFirstFrameMs;
    frameAttachment = context.frames.attach (*this, [this] { onFrame(); });
}

void QSDW_VuScr::onFrame()
{
    const auto now = context.frames.getMillisecondCounter();
    // Unsigned subtraction stays right across the wrap: from 4294967290 to 10 gives 16 ms.
    const auto elapsedMs = now - lastFrameMs; // wraps with the counter
    lastFrameMs = now;
    advanceFrame (static_cast<double> (elapsedMs) / 1000.0);
}

void QSDW_VuScr::advanceFrame (double dt)
{
    for (int i = firstCell; i < endCell; ++i)
        feeds[static_cast<size_t> (i)]->advance (dt);
}

void QSDW_VuScr::visibilityChanged()
{
    updateFrames();
}

void QSDW_VuScr::componentVisibilityChanged (juce::Component&)
{
    updateFrames();
}

// A cell that is moved to another parent may keep its visibility flag, so the visibility notices
// alone would miss the move.
void QSDW_VuScr::componentParentHierarchyChanged (juce::Component&)
{
    updateFrames();
}

//==============================================================================
void QSDW_VuScr::resetTextValues()
{
    // The sources are reset along with the meters, since the next frame could otherwise bring the
    // old values back. The engine belongs to the processor, so other users of it lose their values
    // too.
    context.processor.getVuPipeline().engine().reset();

    for (int i = firstCell; i < endCell; ++i)
    {
        feeds[static_cast<size_t> (i)]->resetDisplay();
        vuScrUpdaterOf (nodesManager, getEntryId (i)).resetDisplay();
    }
}

void QSDW_VuScr::paramChanged (int id, juce::var value)
{
    if (id == vuScrShowHoldPeakId || id == vuScrShowRmsId || id == vuScrShowTextId)
    {
        const auto show = static_cast<bool> (value);

        for (int i = firstCell; i < endCell; ++i)
        {
            auto& meter = *meters[static_cast<size_t> (i)];

            if (id == vuScrShowHoldPeakId)
                meter.setShowHoldPeakNeedle (show);
            else if (id == vuScrShowRmsId)
                meter.setShowRmsNeedle (show);
            else
                meter.setShowTextValues (show);
        }

        if (id == vuScrShowTextId)
        {
            // Remembered because `mouseMove()` fades the button in only while the texts are shown.
            showTextValues = show;

            if (! show && resetButton != nullptr)
            {
                // Without cancelling, a running fade would go on changing the alpha of the button
                // that is being hidden.
                panelAnimator.cancelAnimation (resetButton.get());
                resetButton->setAlpha (0.0f);
                resetButton->setVisible (false);
            }
        }

        return;
    }

    for (int i = firstCell; i < endCell; ++i)
    {
        if (id != getEntryId (i))
            continue;

        const auto entry = juce::NodeEntry::fromNaValue (value);
        meters[static_cast<size_t> (i)]->setLit (entry.isAssigned());
        // Reads every entry back from the manager instead of using `value`, so it relies on the
        // manager having stored the new value before it tells its listeners.
        selectVisibleMeter (variant);
        return;
    }
}

//==============================================================================
void QSDW_VuScr::mouseDown (const juce::MouseEvent& e)
{
    // The reset button lies over the top cells; a press on it is the button's alone.
    if (resetButton != nullptr && e.eventComponent == resetButton.get())
        return;

    if (context.animator.isBusy())
        return;

    const auto now = context.frames.getMillisecondCounter();

    if (now - lastClickMs <= clickGuardMs)
        return;

    // Taken before the remaining checks, so a click that leads nowhere below still starts the
    // guard, while one ignored above does not extend it. After a click at 1000 ms, one at 1500 is
    // dropped and one at 1601 passes.
    lastClickMs = now;

    if (isInputBlocked())
        return;

    // The stored variant is outside input: only the values a screen knows lead anywhere.
    const auto stored = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (variantId));
    // The event may come from a cell or one of its children, so its position is first brought into
    // the screen's coordinates.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto overOverlay = [this, position] (VU_CONTAINER& cell)
    {
        const auto local = cell.getLocalPoint (this, position);
        return cell.hitTestOverlay (local.x, local.y);
    };

    int next = -1;

    if (stored == quadVariant)
    {
        for (int i = firstCell; i < endCell && next < 0; ++i)
        {
            auto& cell = *cells[static_cast<size_t> (i)];

            // A cell that is currently on another parent has bounds in that parent's coordinates,
            // so they cannot be compared with this position.
            if (cell.getParentComponent() != this || ! cell.getBounds().contains (position))
                continue;

            // A press on the remove button or the label is theirs.
            if (overOverlay (cell))
                return;

            next = i;
        }
    }
    else if (isVuScrSingleVariant (stored))
    {
        // The stored variant may name a cell this screen has not built; the click then does
        // nothing.
        auto* cell = getCell (stored);

        if (cell == nullptr || overOverlay (*cell))
            return;

        // No bounds are checked here, so a click on the background beside the enlarged cell also
        // returns to four.
        next = quadVariant;
    }

    if (next < 0)
        return;

    // The busy period starts before the write, so whatever the parameter change sets off already
    // finds the editor busy and further clicks are refused.
    context.animator.startBusyPeriod ([] {});
    paramsManager.setNaParam (nullptr, variantId, juce::var (next));
}

// Callers make sure that the button exists, since it is dereferenced without a check.
void QSDW_VuScr::fadeResetButton (bool in)
{
    auto& button = *resetButton;
    auto duration = resetFadeMs;

    // A fade that turns midway takes as long as it had run.
    if (panelAnimator.isAnimating (&button))
    {
        // A fade in that turns after 80 ms fades out in 80 ms instead of 250.
        duration = panelAnimator.getElapsedMs (&button);
        panelAnimator.cancelAnimation (&button);
    }

    // The button must be visible before its alpha rises; after a fade out,
    // `actionListenerCallback()` hides it.
    if (in)
        button.setVisible (true);

    // A fade that turns before any time has passed leaves a duration of 0, so the end state is set
    // directly.
    if (duration > 0)
    {
        panelAnimator.animateComponent (&button, button.getBounds(), in ? 1.0f : 0.0f, duration, false, 0.0, 0.0, 0.0f, true);
        return;
    }

    button.setAlpha (in ? 1.0f : 0.0f);
    button.setVisible (in);
}

void QSDW_VuScr::mouseMove (const juce::MouseEvent& e)
{
    if (resetButton == nullptr)
        return;

    // On a screen of 800 x 480 the button lies at (300, 24) with a size of 200 x 50, so the reach
    // covers x from 230 to 570 and y up to 144.
    const auto near = resetButton->getBounds().expanded (resetReach).contains (e.getEventRelativeTo (this).getPosition());

    if (near && ! resetButtonWanted)
    {
        // Recorded even while the texts are hidden, so that a fade starts only when the pointer
        // crosses the edge of the reach, not with each move.
        resetButtonWanted = true;

        if (showTextValues)
            fadeResetButton (true);
    }
    else if (! near && resetButtonWanted)
    {
        resetButtonWanted = false;
        fadeResetButton (false);
    }
}

void QSDW_VuScr::mouseExit (const juce::MouseEvent&)
{
    // The pointer itself says where it went (the exit's position cannot): onto a cell or the button
    // is no exit from the screen; onto anything else is, even within the screen's bounds (the view's
    // settings tab, the settings panel, the dock), since the screen hears nothing when the pointer
    // later leaves that.
    if (resetButton == nullptr || ! resetButtonWanted || isMouseOver (true))
        return;

    resetButtonWanted = false;
    fadeResetButton (false);
}

void QSDW_VuScr::actionListenerCallback (const juce::String& message)
{
    // The panel's own slides are the panel's; here only the reset button's fades end.
    if (resetButton == nullptr || ! message.endsWith (": " + resetButton->getComponentID()))
        return;

    // The end of a cancelled fade out may be reported after the pointer has come back; the wanted
    // flag then keeps the button visible.
    if (juce::QsVBlankComponentAnimator::getAnimatorMessageKind (message) == juce::QsVBlankComponentAnimator::animEnd
        && ! resetButtonWanted)
        resetButton->setVisible (false);
}

//==============================================================================
void QSDW_VuScr::paint (juce::Graphics& g)
{
    // The screen is declared opaque, so it has to cover its whole area itself.
    g.fillAll (ScreenPalette::background);
}

void QSDW_VuScr::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    // All meters share one style and so one aspect. The first built one is asked because slot 0
    // can be null in a single variant.
    const auto aspect = meters[static_cast<size_t> (firstCell)]->faceAspect();

    // All four places are worked out even when only one cell is built, because `getCellBounds()`
    // answers for each of them.
    for (int i = 0; i < numCells; ++i)
        cellBounds[static_cast<size_t> (i)] = quadCellBoundsFor (i, w, h, aspect);

    singleBounds = singleCellBoundsFor (w, h, aspect);
    layOutCells();

    if (resetButton != nullptr)
        resetButton->setBounds ((w - w / 4) / 2, 24, w / 4, 50);

    // A panel that has been given another parent is not placed here, as these bounds refer to this
    // screen.
    if (settingsPanel->getParentComponent() == this)
        settingsPanel->setBounds (QSDW_ScreenSettingsPanel::hiddenBounds (w, h));
}

void QSDW_VuScr::layOutCells()
{
    for (int i = firstCell; i < endCell; ++i)
    {
        auto& cell = *cells[static_cast<size_t> (i)];

        // A cell shown elsewhere (flying on the main view) is placed by whoever moved it.
        if (cell.getParentComponent() == this)
            cell.setBounds (variant != quadVariant ? singleBounds : cellBounds[static_cast<size_t> (i)]);

        // Done after the cell has its new bounds, and also for cells that are placed elsewhere.
        meters[static_cast<size_t> (i)]->renderFaces();
    }
}
