#include "Dialwise/screens/QSDW_LevelsScr.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/widgets/ScreenPalette.h"

#include <cmath>
#include <optional>

namespace
{

using LevelsScrField = QSDW_LevelsComponent::CfgField;

constexpr int levelsScrCaptionLength = QSDW_LevelsComponent::MeterSlot::captionLength;
constexpr double levelsScrFirstFrameSeconds = 1.0 / 30.0;

// Panel grid (unscaled panel pixels): switches right-aligned at w - 90, 40 high, 9 apart from y 109.
constexpr int levelsScrLabelX = 90, levelsScrSwitchRightInset = 90, levelsScrFirstSwitchY = 109, levelsScrSwitchGap = 9;
constexpr int levelsScrRowHeight = 40, levelsScrOptionWidth = 50;

/** An ARGB colour held by an NA value (an int, 64-bit int or whole double), or nothing for a value
    that is none (a text, NaN, a number beyond 32 bits). */
std::optional<std::uint32_t> levelsScrArgbOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<std::uint32_t> (static_cast<juce::int64> (value));

    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);

        if (std::isfinite (d) && d >= -2147483648.0 && d <= 4294967295.0)
            return static_cast<std::uint32_t> (static_cast<juce::int64> (d));
    }

    return std::nullopt;
}

} // namespace

//==================================================================================================
QSDW_LevelsScr::LEVEL_SettingsPanel::ColourSwatchButton::ColourSwatchButton (LEVEL_SettingsPanel& owner, int meterIndex)
    : panel (owner), meter (meterIndex)
{
    setWantsKeyboardFocus (false);
    swatch.useGradient = true;
    swatch.onClick = [this] { openPicker(); };
    addAndMakeVisible (swatch);
    showColour (lastColour);
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::ColourSwatchButton::showColour (std::uint32_t argb)
{
    lastColour = argb | 0xFF000000u;
    swatch.colour = lastColour;
    swatch.updateGradient();
    swatch.repaint();
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::ColourSwatchButton::resized()
{
    swatch.setBounds (getLocalBounds());
    swatch.updateGradient();
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::ColourSwatchButton::openPicker()
{
    panel.context.openColourPicker (swatch, *this, lastColour);
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::ColourSwatchButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* picker = dynamic_cast<DwisColourPicker*> (source);

    if (picker == nullptr)
        return;

    const auto picked = picker->getCurrentColour() | 0xFF000000u;

    if ((picked & 0x00FFFFFFu) == (lastColour & 0x00FFFFFFu))
        return;

    showColour (picked);

    // A node (or this instance) takes the colour and the nodes manager writes it to every meter that
    // shows it; a meter without a node keeps the colour itself.
    if (const auto instanceId = panel.entries[static_cast<size_t> (meter)].instanceId; instanceId != 0)
    {
        if (panel.context.nodes != nullptr)
            panel.context.nodes->setInstanceColour (instanceId, picked);
    }
    else
        panel.context.params.setNaParam (nullptr, QSDW_LevelsComponent::levelCfgId (panel.side, meter, LevelsScrField::colour),
                                         static_cast<int> (picked));
}

//==================================================================================================
QSDW_LevelsScr::LEVEL_SettingsPanel::LEVEL_SettingsPanel (QSDW_LevelsScr& owner, const QSDW_MeterContext& screenContext, int sideIndex,
                                                         juce::QsVBlankComponentAnimator& slideAnimator)
    : QSDW_SettingsPanelFrame ("LEVELS", owner, slideAnimator),
      screen (owner),
      context (screenContext),
      side (sideIndex),
      lastScaleLabelId (QSDW_LevelsComponent::levelCfgId (sideIndex, numMeters - 1, LevelsScrField::scaleLabel)),
      firstRmsId (QSDW_LevelsComponent::levelCfgId (sideIndex, 0, LevelsScrField::rms))
{
    setOpaque (false);

    scaleSwitch.optionTexts = { "21", "42", "84" };
    scaleSwitch.onChange = [this] { writeScale(); };
    meterTypeSwitch.optionTexts = { "peak", "RMS" };
    meterTypeSwitch.onChange = [this] { writeMeterType(); };

    autoResetSwitch.optionTexts = { "3s", "10s", "INF" };
    autoResetSwitch.setSelectedIndex (2, false);
    autoResetSwitch.onChange = [this]
    {
        const auto choice = autoResetSwitch.getSelectedIndex();
        screen.setAutoClipResetSeconds (choice == 0 ? 3.0 : (choice == 1 ? 10.0 : 0.0));
    };

    for (auto* s : { &scaleSwitch, &meterTypeSwitch, &autoResetSwitch })
        addAndMakeVisible (*s);

    for (int k = 0; k < numMeters; ++k)
    {
        auto& editor = *(nameEditors[static_cast<size_t> (k)] = std::make_unique<QSDW_SettingsTextEditor> (1));
        editor.setText ("---", juce::dontSendNotification);
        editor.setEnabled (false);
        editor.onTextChange = [this, k] { nameEdited (k); };
        addAndMakeVisible (editor);

        addAndMakeVisible (*(swatches[static_cast<size_t> (k)] = std::make_unique<ColourSwatchButton> (*this, k)));
    }

    listenedIds.addArray ({ lastScaleLabelId, firstRmsId });

    for (const auto field : { LevelsScrField::name, LevelsScrField::colour })
        for (int k = 0; k < numMeters; ++k)
            listenedIds.add (QSDW_LevelsComponent::levelCfgId (side, k, field));

    for (int k = 0; k < numMeters; ++k)
        listenedIds.add (DwisNa::levelsEntryLeft + 8 * side + k);

    for (const auto id : listenedIds)
        context.params.addNaListener (this, id, false);
}

QSDW_LevelsScr::LEVEL_SettingsPanel::~LEVEL_SettingsPanel()
{
    for (int i = listenedIds.size(); --i >= 0;)
        context.params.removeNaListener (this, listenedIds[i]);
}

int QSDW_LevelsScr::LEVEL_SettingsPanel::meterOfId (int id, QSDW_LevelsComponent::CfgField field) const noexcept
{
    for (int k = 0; k < numMeters; ++k)
        if (QSDW_LevelsComponent::levelCfgId (side, k, field) == id)
            return k;

    return -1;
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::writeScale()
{
    const auto position = scaleSwitch.getSelectedIndex();

    if (position < 0)
        return;

    // 0 dB, then seven steps of 3, 6 or 12 dB: the last label is the scale's floor. Labels that
    // already read so are left alone: another panel of the side, which hears these writes and
    // answers with its own canonical labels, then has nothing to write back.
    const auto step = position == 0 ? 3 : (position == 1 ? 6 : 12);

    for (int n = 0; n < numMeters; ++n)
    {
        const auto id = QSDW_LevelsComponent::levelCfgId (side, n, LevelsScrField::scaleLabel);
        const juce::var label (-n * step);

        if (! context.params.getNaValue (id).equalsWithSameType (label))
            context.params.setNaParam (this, id, label);
    }
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::writeMeterType()
{
    const auto rms = meterTypeSwitch.getSelectedIndex() == 1;

    // One type for every meter of both screens, stored in the type of each id's default.
    for (int s = 0; s < 2; ++s)
    {
        for (int k = 0; k < numMeters; ++k)
        {
            const auto id = QSDW_LevelsComponent::levelCfgId (s, k, LevelsScrField::rms);
            context.params.setNaParam (this, id, Dwis_ParamsManager::getNaDefault (id).isBool() ? juce::var (rms) : juce::var (rms ? 1 : 0));
        }
    }
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::nameEdited (int meter)
{
    const auto k = index (meter);
    const auto text = nameEditors[k]->getText();

    // The field and the meter show the first characters. The write goes last: the meter renames its
    // node from inside it, and the name that comes back then is the one to keep.
    entries[k].setName (text);
    nameEditors[k]->setText (text.substring (0, levelsScrCaptionLength), juce::dontSendNotification);
    context.params.setNaParam (this, QSDW_LevelsComponent::levelCfgId (side, meter, LevelsScrField::name), text);
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::paramChanged (int id, juce::var value)
{
    if (id == lastScaleLabelId)
    {
        // The switch writes all eight labels again in their canonical form.
        const auto range = std::abs (juce::QsParamsManager::naValueAsInt (value));
        scaleSwitch.setSelectedIndex (range == 21 ? 0 : (range == 42 ? 1 : 2), true);
        return;
    }

    if (id == firstRmsId)
    {
        meterTypeSwitch.setSelectedIndex (static_cast<bool> (value) ? 1 : 0, false);
        return;
    }

    if (const auto k = meterOfId (id, LevelsScrField::name); k >= 0)
    {
        // As a node entry holds a name: at most 31 bytes of whole UTF-8 characters.
        const auto name = value.toString();
        entries[static_cast<size_t> (k)].setName (name);
        nameEditors[static_cast<size_t> (k)]->setText (name.substring (0, levelsScrCaptionLength), juce::dontSendNotification);
        return;
    }

    if (const auto k = meterOfId (id, LevelsScrField::colour); k >= 0)
    {
        if (const auto argb = levelsScrArgbOf (value))
        {
            const auto opaque = *argb | 0xFF000000u;
            entries[static_cast<size_t> (k)].colour = opaque;
            swatches[static_cast<size_t> (k)]->showColour (opaque);
            screen.levels.getSlot (k).setSlotColour (juce::Colour (opaque));
        }

        return;
    }

    if (const auto k = id - (DwisNa::levelsEntryLeft + 8 * side); juce::isPositiveAndBelow (k, numMeters))
    {
        entries[static_cast<size_t> (k)] = juce::NodeEntry::fromNaValue (value);
        nameEditors[static_cast<size_t> (k)]->setEnabled (entries[static_cast<size_t> (k)].isAssigned());
    }
}

void QSDW_LevelsScr::LEVEL_SettingsPanel::resized()
{
    QSDW_SettingsPanelFrame::resized();

    const auto w = getWidth();
    const auto fw = static_cast<float> (w);
    const auto switchRight = w - levelsScrSwitchRightInset;
    auto y = levelsScrFirstSwitchY;

    clearRowLabels();

    const auto placeRow = [&] (QSDW_SettingsSwitch& row, const juce::String& label, float labelWidthDivisor)
    {
        const auto width = levelsScrOptionWidth * row.getOptionCount();
        row.setBounds (switchRight - width, y, width, levelsScrRowHeight);
        addRowLabel (label, levelsScrLabelX, y, juce::roundToInt (fw / labelWidthDivisor));
        y += levelsScrRowHeight + levelsScrSwitchGap;
    };

    placeRow (scaleSwitch, "Meter scale on dB", 2.0f);
    placeRow (meterTypeSwitch, "Vertical meter type", 1.5f);
    placeRow (autoResetSwitch, "Auto. reset clip", 1.5f);

    const auto lastSwitchBottom = autoResetSwitch.getBottom();
    trackNamesArea = { levelsScrLabelX, lastSwitchBottom + 30, juce::roundToInt (fw / 1.5f), levelsScrRowHeight };
    addRowLabel ("Track Names & colours:", trackNamesArea.getX(), trackNamesArea.getY(), trackNamesArea.getWidth());

    const auto cell = (w - 215) / numMeters;
    const auto editorY = lastSwitchBottom + 70;
    const auto swatchY = editorY + levelsScrRowHeight + 4;

    for (int k = 0; k < numMeters; ++k)
    {
        const auto x = levelsScrLabelX + k * (cell + 5);
        nameEditors[static_cast<size_t> (k)]->setBounds (x, editorY, cell, levelsScrRowHeight);
        swatches[static_cast<size_t> (k)]->setBounds (x, swatchY, cell, levelsScrRowHeight);
    }

    // Presses within the frame keep the panel open; it ends 10 below the swatches.
    const auto frameTop = 10.0f;
    setFrameArea ({ 70.0f, frameTop, fw - 140.0f, static_cast<float> (swatchY + levelsScrRowHeight + 10) - frameTop });
    setTitleArea ({ 80.0f, 60.0f, fw - 160.0f, 40.0f });
}

//==================================================================================================
QSDW_LevelsScr::QSDW_LevelsScr (const QSDW_MeterContext& screenContext, int sideArgument)
    : Dwis_ScreenInterface (4),
      context (screenContext),
      side (sideArgument == 0 ? 0 : 1),
      firstEntryId (DwisNa::levelsEntryLeft + 8 * side),
      lastScaleLabelId (QSDW_LevelsComponent::levelCfgId (side, numMeters - 1, LevelsScrField::scaleLabel)),
      levels (context.processor, context.animator, side),
      animator (context.frames),
      panel (*this, context, side, animator)
{
    setName ("Levels window");
    setOpaque (true);
    clipShownSince.fill (-1.0);

    levels.setName ("METERS");
    addAndMakeVisible (levels);
    levels.addMouseListener (this, true);

    resetClipsButton.setName ("RESET ALL CLIPS");
    resetClipsButton.setComponentID ("ResetClip");
    resetClipsButton.setClickingTogglesState (false);
    resetClipsButton.setAlpha (0.0f);
    resetClipsButton.setAlwaysOnTop (true);
    resetClipsButton.onClick = [this] { resetAllClips(); };
    addAndMakeVisible (resetClipsButton);

    addChildComponent (panel);
    panel.setAlwaysOnTop (true);
    setAlwaysOnTop (true);

    for (int k = 0; k < numMeters; ++k)
        context.params.addNaListener (this, firstEntryId + k, false);

    context.params.addNaListener (this, lastScaleLabelId, false);

    setSize (800, 480);
}

QSDW_LevelsScr::~QSDW_LevelsScr()
{
    context.params.removeNaListener (this, lastScaleLabelId);

    for (int k = numMeters; --k >= 0;)
        context.params.removeNaListener (this, firstEntryId + k);

    frameAttachment.reset();
    animator.cancelAnimation (&resetClipsButton);
    levels.removeMouseListener (this);
}

float QSDW_LevelsScr::floorOfScaleLabel (const juce::var& value)
{
    const auto db = static_cast<double> (value);

    if (! std::isfinite (db))
        return QSDW_LevelsComponent::defaultFloorDb;

    // The label is stored as a negative dB value; its size is the range. A state holding 0 (or
    // anything beyond the table) must not give a floor of 0 dB, which the meters divide by.
    return -juce::jlimit (-QSDW_LevelsComponent::highestFloorDb, -QSDW_LevelsComponent::lowestFloorDb, static_cast<float> (std::abs (db)));
}

void QSDW_LevelsScr::paramChanged (int id, juce::var value)
{
    if (id == lastScaleLabelId)
    {
        // The panel hears this id first and may write the canonical labels from inside this very
        // notification: what the id holds now is what counts, not the value being delivered.
        levels.setFloorDb (floorOfScaleLabel (context.params.getNaValue (id)));
        return;
    }

    if (const auto k = id - firstEntryId; juce::isPositiveAndBelow (k, numMeters))
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);
        const auto assigned = entry.isAssigned();
        levels.selectSource (k, side != 0, assigned && entry.instanceId == context.processor.getOwnInstanceId(), assigned);
    }
}

//==================================================================================================
void QSDW_LevelsScr::visibilityChanged()
{
    if (! isVisible())
    {
        frameAttachment.reset();
        return;
    }

    firstFrame = true;

    if (frameAttachment == nullptr)
        frameAttachment = context.frames.attach (*this, [this] { onFrame(); });
}

void QSDW_LevelsScr::onFrame()
{
    const auto now = context.frames.getMillisecondCounter();
    // The counter wraps around at 2^32 ms; unsigned subtraction spans the wrap.
    const auto dt = firstFrame ? levelsScrFirstFrameSeconds : static_cast<double> (static_cast<juce::uint32> (now - lastFrameMs)) / 1000.0;
    lastFrameMs = now;
    firstFrame = false;

    levels.updateMeters (dt);
    frameSeconds += dt;
    resetClipsShownTooLong (frameSeconds);
}

void QSDW_LevelsScr::resetClipsShownTooLong (double now)
{
    for (int k = 0; k < numMeters; ++k)
    {
        const auto& data = levels.getSlotData (k);
        auto& since = clipShownSince[static_cast<size_t> (k)];

        if (data.clip[0] == 0 && data.clip[1] == 0)
        {
            since = -1.0;
            continue;
        }

        if (since < 0.0)
            since = now;

        if (autoClipResetSeconds > 0.0 && now - since >= autoClipResetSeconds)
        {
            toggleResetTrigger (k);
            since = now; // the source takes the reset in its own time
        }
    }
}

void QSDW_LevelsScr::toggleResetTrigger (int meter)
{
    // A trigger: any change is a reset request.
    const auto id = levels.getResetParamId (meter);
    context.params.setNaParam (nullptr, id, ! static_cast<bool> (context.params.getNaValue (id)));
}

void QSDW_LevelsScr::resetAllClips()
{
    for (int k = 0; k < numMeters; ++k)
        toggleResetTrigger (k);
}

//==================================================================================================
void QSDW_LevelsScr::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto nearButton = resetClipsButton.getBounds().expanded (resetButtonReach).contains (position);

    if (nearButton != resetButtonShown)
    {
        resetButtonShown = nearButton;
        fadeResetButton (nearButton);
    }
}

void QSDW_LevelsScr::mouseExit (const juce::MouseEvent&)
{
    // The pointer itself says where it went (the exit's position cannot): onto the meters or the
    // button is no exit from the screen; onto anything else is, even within the screen's bounds (the
    // view's settings tab, the settings panel, the dock), since the screen hears nothing when the
    // pointer later leaves that.
    if (resetButtonShown && ! isMouseOver (true))
    {
        resetButtonShown = false;
        fadeResetButton (false);
    }
}

void QSDW_LevelsScr::fadeResetButton (bool show)
{
    auto duration = fadeMs;

    // A reversal takes as long as the fade it reverses had run.
    if (animator.isAnimating (&resetClipsButton))
    {
        duration = animator.getElapsedMs (&resetClipsButton);
        animator.cancelAnimation (&resetClipsButton);
    }

    const auto alpha = show ? 1.0f : 0.0f;

    if (duration > 0)
        animator.animateComponent (&resetClipsButton, resetClipsButton.getBounds(), alpha, duration, false, 0.0, 0.0, 0.0f, true);
    else
        resetClipsButton.setAlpha (alpha);
}

//==================================================================================================
void QSDW_LevelsScr::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}

void QSDW_LevelsScr::resized()
{
    const auto w = getWidth(), h = getHeight();
    panel.setBounds (-(w + 1), 0, w, h);
    resetClipsButton.setBounds ((w - 190) / 2, h - 140, 190, 40);
    levels.setBounds (15, 15, 770, 450);
}
