#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_SettingsPanelFrame.h"
#include "Dialwise/widgets/RemoveButton.h"
#include "framework/params/QsParamsManager.h"

#include <array>
#include <functional>
#include <memory>

class Dwis_ParamsManager;

/** The VU screen shown until its own class with the real needle meters exists: the screen palette's
    background, a caption with the state name, and four cells, one per quad-VU node entry of the
    screen side it shows (NA 428..431 left, 432..435 right). Each cell shows its node's name, the
    description text the screen view gives it and a remove button; variant 4 shows all four in their
    quad slots, variant 0..3 the one cell enlarged to the full-size rectangle. A settings panel slides
    in from the left edge on the animator it is given.

    The screen view moves cells out of the screen while they fly between the two screens and puts
    them back afterwards; a cell stays owned by its screen wherever it is shown.

    Message thread only. */
class Dwis_InterimVuScreen final : public juce::Component,
                                   public Dwis_ScreenInterface
{
public:
    /** One VU meter of the screen. The remove button shows while a source is assigned and the
        pointer is over the cell; it clears the cell's node entry when the removal hook lets it. */
    class Cell final : public juce::Component,
                       private juce::QsParamsManager::NonAutomatableParamListener
    {
    public:
        /** entryId: the cell's node-entry NA id; index: its place 0..3 among the four. */
        Cell (Dwis_ParamsManager& params, int entryId, int index);
        ~Cell() override;

        int getIndex() const noexcept { return index; }
        int getEntryId() const noexcept { return entryId; }

        /** Whether the cell's node entry names a source. */
        bool isAssigned() const noexcept { return assigned; }

        /** The name of the cell's node as its entry gives it; empty while unassigned. */
        const juce::String& getNameText() const noexcept { return nameText; }

        /** The text of the cell's description bubble ("mono", "L", "R") and the side it shows on. */
        void setDescription (const juce::String& text, int side);
        const juce::String& getDescription() const noexcept { return description; }

        /** Consulted by the remove button: true lets the cell clear its own entry, false means the
            owner took care of it. */
        std::function<bool()> removalHook = [] { return true; };

        juce::Button& getRemoveButton() noexcept { return removeButton; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseEnter (const juce::MouseEvent&) override { updateRemoveButton(); }
        void mouseExit (const juce::MouseEvent&) override { updateRemoveButton(); }

    private:
        void paramChanged (int id, juce::var value) override;
        void onRemoveClicked();
        void updateRemoveButton();

        Dwis_ParamsManager& paramsManager;
        const int entryId;
        const int index;
        bool assigned = false;
        juce::String nameText, description;
        RemoveButton removeButton;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cell)
    };

    /** screenSide: the side whose quad-VU entries the cells show; style: NA 346; variant: 0..3 one
        enlarged cell, 4 (or any other value) all four; hostSide: the side of the view that shows it;
        animator: the one that slides the settings panel. */
    Dwis_InterimVuScreen (Dwis_ParamsManager& params, juce::QsVBlankComponentAnimator& animator, int screenSide,
                          int style, int variant, int hostSide);
    ~Dwis_InterimVuScreen() override;

    juce::Component& getScreenComponent() override { return *this; }
    void showSettingsPanel (bool show) override { settingsPanel.slide (show); }
    juce::Component* getSettingsPanel() override { return &settingsPanel; }
    bool hasSettingsPanel() const override { return true; }

    int getStyle() const noexcept { return style; }
    int getVariant() const noexcept { return variant; }
    int getScreenSide() const noexcept { return screenSide; }
    int getHostSide() const noexcept { return hostSide; }

    /** Cell i, clamped to 0..3. */
    Cell& getCell (int i) noexcept;

    /** The rectangle of cell i (clamped to 0..3) among the four, in screen coordinates. */
    static juce::Rectangle<int> getQuadSlotBounds (int i) noexcept;

    /** The rectangle of an enlarged cell, in screen coordinates. */
    static juce::Rectangle<int> getFullCellBounds() noexcept { return { 8, 8, 784, 464 }; }

    /** The two components kept above the cells: the caption and the frame around the cells. */
    juce::Component& getOverlay (int i) noexcept { return i == 0 ? static_cast<juce::Component&> (caption) : outline; }

    /** Shows cell 0..3 enlarged, or all four in their quad slots (any other variant). */
    void selectVisibleMeter (int variant);

    /** Hides and shows again the given cell when it is the shown one or all are shown, and the two
        overlays, so that they draw from their current entries. */
    void refreshMeters (int variant);

    /** Repaints cell `variant` (clamped to 0..3). */
    void repaintMeter (int variant);

    void paint (juce::Graphics&) override;

private:
    class Caption final : public juce::Component
    {
    public:
        explicit Caption (Dwis_InterimVuScreen& owner);
        void paint (juce::Graphics&) override;

    private:
        Dwis_InterimVuScreen& owner;
    };

    class Outline final : public juce::Component
    {
    public:
        Outline();
        void paint (juce::Graphics&) override;
    };

    const int screenSide, style, hostSide;
    int variant;
    std::array<std::unique_ptr<Cell>, 4> cells;
    Caption caption { *this };
    Outline outline;
    QSDW_SettingsPanelFrame settingsPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_InterimVuScreen)
};
