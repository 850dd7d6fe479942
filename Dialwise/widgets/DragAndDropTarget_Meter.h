#pragma once

#include "Dialwise/widgets/RemoveButton.h"
#include "framework/params/QsParamsManager.h"
#include "shared/link/NodeEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

class Dwis_NodesManager;
class Dwis_ParamsManager;
class Dwis_PluginInstance;
class Dwis_ScreenAnimator;

/** The base of every part of a screen that shows one meter fed by a node channel (a screen's meter,
    a VU cell, a level meter slot). It is bound to one node-entry NA parameter (398..437): a channel
    chip of the nodes list dropped on it writes the chip's `juce::NodeEntry` there, its remove button
    (`RemoveButton`) writes the unassigned entry, and with the entry it writes the node's name, a
    stereo flag and the node's colour into the name, stereo and colour ids it was given. The nodes
    manager, the hardware link and the meter widgets follow those parameters; so does the target
    itself, whichever writer changed them (a drop, a snapshot, a preset, the nodes list's clear).

    A description label shows the assigned node's name in the node's colour; a double-click on it
    renames the node. When the label and the remove button show is decided by a visibility mode each
    (see `applyDescriptionVisibility`). The pointer is inside while it is over the target or one of
    its children, as the pointer itself says: a tab, panel or dock that lies over the target is not
    part of it.

    Construction has two steps. The constructor builds the children but listens to nothing, so that
    no virtual operation runs before the derived class is complete; the most-derived class (or
    whoever builds a plain target) then calls `attachToParameters`, which registers the listener and
    resolves the current assignment through the derived class's own operations. A target built with
    node-entry id -1 is inert: no children, no listeners, no drags.

    While the editor's screen animator is busy the target takes no drag and no drop.

    The current node keeps the channel mode of the assigned entry (0 mono, 1 stereo, 2 left, 3 right),
    whether it came from a drop or from the stored parameter; the stereo flag written is (mode != 0).

    Message thread only. */
class DragAndDropTarget_Meter : public juce::Component,
                                public juce::DragAndDropTarget,
                                public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** The description label: draws its fill, text and outline from paths built at each size, with
        an optional outline gradient and an opaque fill under everything. The text is laid out as
        glyph outlines only when it, the font, the size or the justification change. */
    class DescLabel : public juce::Label
    {
    public:
        DescLabel();

        float outlineThickness = 1.0f;
        float cornerRadius = 3.0f; // <= 0: square corners
        bool useGradient = false;
        juce::ColourGradient outlineGradient;
        juce::Colour opaqueFillColour { 0xff000000 };

        const juce::Path& getFillPath() const noexcept { return fillPath; }
        const juce::Path& getOutlinePath() const noexcept { return outlinePath; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::Path fillPath, outlinePath, textPath;
        juce::String laidText;
        juce::Font laidFont;
        juce::Rectangle<int> laidArea;
        juce::Justification laidJustification { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DescLabel)
    };

    /** processor: gives the params manager and the nodes manager; animator: the editor's, whose busy
        period blocks drags. Ids are NA ids, -1 for none; nodeEntryId -1 makes the target inert. */
    DragAndDropTarget_Meter (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator, int nodeEntryId, int nameId,
                             int stereoId, int colourId);
    ~DragAndDropTarget_Meter() override;

    /** Registers the target for its name, stereo and colour ids, then for its node-entry id with an
        initial call that resolves the stored assignment. Call once the object is complete: at the end
        of the most-derived constructor, or right after building a plain target. Later calls do
        nothing; an inert target registers nothing. */
    void attachToParameters();

    bool isAttached() const noexcept { return attached; }

    //==============================================================================
    /** Asked before a removal by the remove button: false leaves the assignment to the owner. */
    std::function<bool()> canRemove = [] { return true; };

    /** When the label and the remove button show, with the last request `want` of each:
        0: assigned, pointer inside and want; 1: assigned and want; 2: pointer inside and want;
        3: always; 4: label unchanged, button when assigned, pointer over the description area and
        want; any other: want. Set by derived classes, then applied with the two calls below. */
    int descriptionVisibilityMode = 0;
    int removeButtonVisibilityMode = 0;

    /** The label's text while nothing is assigned. */
    juce::String placeholderText { "---" };

    /** The message shown while a chip that the target cannot take is over it. */
    static constexpr const char* correlationNeedsStereoMessage = "CORRELATION WORKS ONLY FOR STEREO SIGNAL";

    void applyDescriptionVisibility (bool want);
    void applyRemoveButtonVisibility (bool want);

    /** Adds (on) or removes the remove button and shows both controls as the rules say. */
    void setAssignedControls (bool on);

    /** Takes whether the pointer is over the target (or a child of it) from the pointer itself and
        shows the label and the remove button as the rules say, as an exit from the target does: for
        a target that comes back into sight, at once rather than at the pointer's next move. */
    void refreshHoverFromPointer();

    /** The remove button's click: clears the assignment unless `canRemove` refuses. */
    void removeAssignment();

    /** The label's text change: renames the node to the (filtered) text. */
    void applyEditedDescription();

    //==============================================================================
    /** True when the point (target coordinates) lies on the visible remove button or label. */
    virtual bool hitTestOverlay (int x, int y);

    /** true: the label can be renamed by a double-click; false: read-only with the placeholder. */
    virtual void setDescriptionEditable (bool editable);

    virtual void setRemoveButtonEnabled (bool enabled);

    /** Sizes the label to its text (and places the loudness targets' label). */
    virtual void updateDescriptionText();

    /** The text the label shows for a node name; the argument by default. */
    virtual juce::String filterDescription (const juce::String& text);

    /** Called after the target's own handling of every parameter change it hears. */
    virtual void onMeterParamChanged (int id, const juce::var& value);

    //==============================================================================
    int getNodeEntryId() const noexcept { return nodeEntryId; }
    int getNameId() const noexcept { return nameId; }
    int getStereoId() const noexcept { return stereoId; }
    int getColourId() const noexcept { return colourId; }
    std::uint16_t getMeterKind() const noexcept { return meterKind; }

    bool isAssigned() const noexcept { return assigned; }
    bool isDragHovering() const noexcept { return dragHover; }
    bool isMouseInside() const noexcept { return mouseInside; }
    bool isRemoveButtonPresent() const noexcept { return removeButtonPresent; }
    bool isPlaceholderShown() const noexcept { return placeholderShown; }
    bool isDescriptionEditable() const noexcept { return descriptionEditable; }
    const juce::NodeEntry& getCurrentNode() const noexcept { return currentNode; }
    const juce::String& getDropMessage() const noexcept { return dropMessage; }
    juce::Colour getLabelBackground() const noexcept { return labelBackground; }
    juce::Colour getLabelText() const noexcept { return labelText; }
    juce::Rectangle<int> getDescriptionArea() const noexcept { return descriptionArea; }

    DescLabel& getDescriptionLabel() noexcept { return descriptionLabel; }
    RemoveButton& getRemoveButton() noexcept { return removeButton; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    void paramChanged (int id, juce::var value) override;

protected:
    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& paramsManager;
    Dwis_NodesManager& nodesManager;
    Dwis_ScreenAnimator& screenAnimator;

    const int nodeEntryId, nameId, stereoId, colourId;
    const std::uint16_t meterKind;

    /** The part of the target over which the remove button of mode 4 shows (loudness targets). */
    juce::Rectangle<int> descriptionArea;

private:
    static std::optional<juce::NodeEntry> draggedEntry (const SourceDetails&);
    bool isVuTarget() const noexcept { return meterKind == 512; }
    int vuVariantId() const noexcept;
    bool labelRule (bool want) const;
    bool buttonRule (bool want) const;
    void applyRules (bool want);
    void highlight();
    void endDragHover();
    void nodeEntryChanged (const juce::var& value);
    void applyNodeName (const juce::String& text);
    void applyNodeColour (juce::uint32 argb);
    void showName (const juce::String& text);
    void layOutAfterNameChange();
    void setLabelFontHeight (float height);
    void writeLabelParams (NonAutomatableParamListener* source, const juce::var& name, const juce::var& colour);

    bool attached = false;
    bool overDescription = false;
    bool mouseInside = false;
    bool assigned = false;
    bool dragHover = false;
    bool removeButtonPresent = false;
    juce::NodeEntry droppedEntry;
    juce::NodeEntry currentNode;
    bool descriptionWanted = false;
    bool removeWanted = false;
    bool placeholderShown = false;
    bool descriptionEditable = true; // so that the constructor's first call takes effect
    bool removeEnabled = true;
    RemoveButton removeButton;
    DescLabel descriptionLabel;
    juce::Colour labelBackground { 0x00000000 }, labelText { 0x00000000 };
    juce::String dropMessage;
    bool dropMessageShown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DragAndDropTarget_Meter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropTarget_Meter)
};
