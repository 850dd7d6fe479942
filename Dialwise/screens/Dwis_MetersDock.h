#pragma once

#include "Dialwise/widgets/CloseButton.h"
#include "framework/params/QsParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

class Dwis_ParamsManager;
class Dwis_ScreenAnimator;

/** What the meters dock shows while a VU meter of one side is shown enlarged on the other: the
    owner's letter ("L" or "R") as the title, a subtitle ("VU span"), the text of the box that ends
    the span ("unlink") and the owner side. */
struct DockDescription
{
    juce::String sideLetter;
    juce::String title;
    juce::String actionText;
    int ownerSide = 0;
};

/** The strip under a screen view that lists the screen types the user has put on that side of the
    unit: one chip per type of the side's list (NA 496 left, 497 right), a small picture of the screen
    with its caption, in the order of the types. A click on a chip makes its type the one shown (NA 510
    or 511 through the params manager's list operations); a close button that follows the pointer
    over the chips removes a type from the list. While a VU meter is spread over both screens the dock
    shows the span chip, whose unlink box ends the span, and dims the chips; a chip click during a span
    ends the span first (the chip's own action waits for the meter's return to the owner side).

    While the editor's screen animator is busy the dock takes no click.

    The chip pictures are drawn in code at 132 × 79 pixels, twice the size they are shown at, and kept
    in the image cache; the VU chip follows the VU style (NA 346).

    Message thread only. */
class Dwis_MetersDock final : public juce::Component,
                              public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** The panel that stands for a VU span: the owner's letter, "VU span" and the unlink box. */
    class VuSpanChip final : public juce::Component
    {
    public:
        explicit VuSpanChip (Dwis_MetersDock& owner);

        void setTexts (const juce::String& title, const juce::String& subtitle, const juce::String& boxText, int ownerSide);

        const juce::String& getTitle() const noexcept { return title; }
        const juce::String& getSubtitle() const noexcept { return subtitle; }
        const juce::String& getBoxText() const noexcept { return boxText; }
        juce::Rectangle<int> getBoxArea() const noexcept { return boxArea; }

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        Dwis_MetersDock& dock;
        juce::String title, subtitle, boxText;
        int ownerSide = 0;
        juce::Path bodyPath, dashedOutlinePath, separatorPath, boxPath, boxOutlinePath;
        juce::Rectangle<int> titleArea, subtitleArea, boxArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuSpanChip)
    };

    /** Size of a chip picture, in pixels (shown at half of it). */
    static constexpr int chipImageWidth = 132;
    static constexpr int chipImageHeight = 79;

    Dwis_MetersDock (Dwis_ParamsManager& params, Dwis_ScreenAnimator& animator, int side);
    ~Dwis_MetersDock() override;

    /** The picture of a screen type's chip, for a VU style (NA 346: 0 PPM, 1 VU 1, 3 DBFS, any other
        VU 2); invalid for the types without a chip (0, 2, 16, 17 and values outside 0..17). */
    static juce::Image chipImage (int screenType, int vuStyle);

    /** The caption of a screen type's chip; empty for 0, 13 and values outside 0..17. */
    static juce::String captionFor (int screenType);

    /** Replaces the chips by those of the map and lays them out. */
    void rebuildChips (std::map<int, juce::Image> images);

    /** Keeps the span description (none removes it), shows or hides the span chip with its texts and
        lays the dock out again. */
    void setDockDescription (std::optional<DockDescription> description);
    const std::optional<DockDescription>& getDockDescription() const noexcept { return description; }

    /** The close button's click: removes the type from the side's list (during a span: ends the span
        first, the removal waiting for the meter's return). */
    void removeChipType (int screenType);

    //==============================================================================
    int getSide() const noexcept { return side; }
    int getSelectedType() const noexcept { return selectedType; }
    std::vector<int> getChipTypes() const;
    juce::Rectangle<float> getImageArea (int type) const;
    juce::Rectangle<float> getHitArea (int type) const;
    juce::Rectangle<float> getCaptionArea (int type) const;
    juce::Image getChipPicture (int type) const;
    bool isLaidOut() const noexcept { return laidOut; }
    CloseButton& getCloseButton() noexcept { return closeButton; }
    VuSpanChip& getSpanChip() noexcept { return spanChip; }

    /** The chip type the close button removes now; none while it is hidden. */
    std::optional<int> getCloseTarget() const noexcept { return closeTarget; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void paramChanged (int id, juce::var value) override;

private:
    /** The shapes of one chip, built with its layout so that painting only fills them. */
    struct ChipShapes
    {
        juce::Path body, outerEdge, innerEdge, imageFrame, selection, caption;
        juce::ColourGradient innerGradient;
    };

    void rebuildFromList (const juce::var& list);
    void buildChipShapes();
    void endSpan (std::function<void()> afterwards);
    std::optional<int> chipAt (juce::Point<float> position) const;

    Dwis_ParamsManager& paramsManager;
    Dwis_ScreenAnimator& screenAnimator;
    const int side;
    const int savedTypeId;
    const int typeListId;

    CloseButton closeButton { {}, "CloseButton" };
    std::optional<int> closeTarget;
    juce::Path topLinePath;
    juce::ColourGradient backgroundGradient, bottomEdgeGradient;
    int selectedType = 0;
    std::map<int, juce::Image> chipImages;
    std::map<int, juce::Rectangle<float>> imageAreas, hitAreas, captionAreas;
    std::map<int, ChipShapes> chipShapes;
    bool laidOut = false;
    std::optional<DockDescription> description;
    VuSpanChip spanChip { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Dwis_MetersDock)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_MetersDock)
};
