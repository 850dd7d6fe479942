#pragma once

#include "Dialwise/editor/Dwis_NodesListContext.h"
#include "Dialwise/screens/ColourSwatchWithListener.h"
#include "shared/link/NodeEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/** One row of the nodes list: a measuring source (this main-plug-in instance or one node) with its
    name, its colour and its channel chips. Dragging a chip onto a meter hands the meter the source's
    entry with the chip's channel mode; a double-click on the name renames the source, a click on the
    colour swatch opens the colour picker, and ctrl+alt on a chip clears every meter the source feeds.

    The nodes list creates the rows, updates them from each node list, lays them out and moves them;
    a row never outlives the list. Message thread only. */
class DragAndDropSource_Node : public juce::Component,
                               public ColourSwatchWithListener
{
public:
    /** One channel chip: 0 left, 1 stereo, 2 right, 3 mono. A mono source shows only chip 3, a stereo
        source chips 0 to 2. Pressing a chip starts the drag of its channel. */
    class DraggableChannel final : public juce::Component
    {
    public:
        DraggableChannel (DragAndDropSource_Node& owner, int chipIndex);

        int getIndex() const noexcept { return index; }
        std::uint32_t getGlyphColour() const noexcept { return glyphColour; }
        void setGlyphColour (std::uint32_t argb);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        /** The glyph's colour while a pointer hovers or presses the chip. */
        static constexpr std::uint32_t activeGlyphColour = 0xFFEC645E;

    private:
        bool isPointerActive() const;

        const int index;
        DragAndDropSource_Node& row;
        std::uint32_t glyphColour = 0xBBDDDDDD;
        juce::Path shapePath, outlinePath, glyphPath;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableChannel)
    };

    DragAndDropSource_Node (Dwis_NodesListContext& context, const juce::NodeEntry& entry);
    ~DragAndDropSource_Node() override;

    /** Takes a new entry for the source (from the node list). While the name is being edited only
        the entry is kept; otherwise the chips, the name and the colour follow it. */
    void updateFromEntry (const juce::NodeEntry& newEntry);

    const juce::NodeEntry& getEntry() const noexcept { return entry; }
    std::uint32_t getInstanceId() const noexcept { return entry.instanceId; }
    juce::String getDisplayedName() const { return nameLabel.getText(); }
    bool isStereoLayout() const noexcept { return stereo; }

    /** The colour already applied to swatch and chips. After a pick it lacks alpha until the next
        node list brings the colour back. */
    std::uint32_t getLastColour() const noexcept { return lastColour; }

    /** Set by the nodes list: the row can be moved by its grip (its group has two rows or more). */
    void setReorderable (bool shouldBeReorderable);
    bool isReorderable() const noexcept { return reorderable; }

    /** Set by the nodes list while the row is moved by the mouse. */
    void setBeingMoved (bool shouldBeMoved);
    bool isBeingMoved() const noexcept { return beingMoved; }

    /** Set by the row while the pointer is over its grip. */
    bool isGripHovered() const noexcept { return gripHovered; }

    /** Set by the nodes list: whether the source feeds a meter (0xFFBB0000) or not (0xFF440000). */
    void setIndicatorColour (std::uint32_t argb) noexcept { indicatorColour = argb; }
    std::uint32_t getIndicatorColour() const noexcept { return indicatorColour; }

    juce::Rectangle<int> getGripBounds() const noexcept { return gripRect; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    DraggableChannel& getChip (int chipIndex) noexcept { return *chips[static_cast<size_t> (chipIndex & 3)]; }
    DwisColourPicker::ColourSwatchButton& getSwatch() noexcept { return swatch; }

    /** Applies a colour the picker chose (its alpha is ignored): the swatch shows it and the nodes
        manager gives it to the source. The colour already shown changes nothing. */
    void colourPicked (juce::Colour picked);

    /** The picker's change message: its current colour is applied as picked. A message from anything
        else is ignored. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The channel mode a chip's drag carries: chip 0 left (2), 1 stereo (1), 2 right (3), 3 mono (0). */
    static std::int32_t channelModeOfChip (int chipIndex) noexcept;

    /** The description of a chip's drag: a 48-byte block holding `entry` with the chip's channel mode. */
    static juce::var makeDragDescription (const juce::NodeEntry& entry, int chipIndex);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr std::uint32_t connectedColour = 0xFFBB0000;
    static constexpr std::uint32_t unconnectedColour = 0xFF440000;

private:
    void applyEntry();
    void layOutChips (bool shouldBeStereo);
    void renameFromLabel();
    void openColourPicker();
    void clearAssignments();
    void startChipDrag (DraggableChannel& chip, const juce::MouseEvent& e);
    void setGripHovered (bool hovered);

    Dwis_NodesListContext& context;
    juce::NodeEntry entry;
    bool stereo = false;
    juce::Label nameLabel;
    bool reorderable = false, gripHovered = false, beingMoved = false;
    std::array<std::unique_ptr<DraggableChannel>, 4> chips;
    juce::Rectangle<int> gripRect;
    juce::Path gripPath;
    std::uint32_t indicatorColour = unconnectedColour;
    juce::Path indicatorPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropSource_Node)
};
