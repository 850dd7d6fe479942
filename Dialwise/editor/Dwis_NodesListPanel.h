#pragma once

#include "Dialwise/editor/DragAndDropSource_Node.h"
#include "Dialwise/editor/Dwis_NodesListContext.h"
#include "framework/params/QsParamsManager.h"
#include "shared/link/NodeEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** The list of measuring sources in the main editor: this main-plug-in instance under "MAIN SOURCE",
    and every live node of the machine under "STEREO" or "MONO", one row each. It shows the sources
    the nodes manager finds when the list is built, then follows the manager's node list (once a
    second), keeps its own order of the nodes per group (sorted by name or arranged by hand), and is
    the drag-and-drop container of the rows' channel chips. It sorts as NA 492 says whenever it
    changes, whoever writes it: the store takes a loaded state's value from the message loop, after
    the editor that shows the list may have been built.

    Message thread only: the nodes manager hands the list over from its message-thread timer. */
class Dwis_NodesListPanel final : public juce::Component,
                                  public juce::DragAndDropContainer,
                                  private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** The main plug-in's NA parameter that holds the list's sort mode (0 none, 1 ascending, 2 descending). */
    static constexpr int sortNodesByNameParam = 492;

    /** One titled group of rows laid out on a grid of 80-pixel-high cells. A row is moved to another
        cell by dragging its grip; the others glide to their new cells in 200 ms. */
    class Dwis_GroupComponent final : public juce::Component
    {
    public:
        Dwis_GroupComponent (Dwis_NodesListContext& context, const juce::String& title);
        ~Dwis_GroupComponent() override;

        /** Appends an owned row. */
        void addRow (std::unique_ptr<DragAndDropSource_Node> row);

        /** Removes and deletes the row at `index`; when it is being moved, the move ends first. */
        void removeRow (int index);

        /** Removes and deletes every row; a row being moved stops being moved first. */
        void clearRows();

        /** The row of a source, or null. */
        DragAndDropSource_Node* findRow (std::uint32_t instanceId) const noexcept;

        /** Lays out title, cells and rows; `animate` makes the rows glide to their cells. */
        void layoutRows (bool animate);

        /** 0 when width <= 30, else the number of rows limited to (width - 30) / 110, at least 1. */
        int getColumnsForWidth (int width) const noexcept;

        /** 45 + 90 per grid row for `columns` columns. */
        int getHeightForColumns (int columns) const noexcept;

        /** Sorts the rows by their displayed names: 1 ascending, 2 descending, 0 keeps the order.
            Names compare without regard to case first, then by code points; equal names keep their
            order. With `animate` the rows glide to their new cells. */
        void sortRows (int mode, bool animate);

        /** Called after the user moved a row to another cell. */
        std::function<void()> onManualReorder = [] {};

        int getSortMode() const noexcept { return sortMode; }
        /** The sort the group follows from now on; its rows keep their order. */
        void setSortMode (int mode) noexcept { sortMode = mode; }
        void setForcedColumns (int columns) noexcept { forcedColumns = columns; }
        int getForcedColumns() const noexcept { return forcedColumns; }
        int getNumRows() const noexcept { return static_cast<int> (rows.size()); }
        DragAndDropSource_Node* getRow (int index) const noexcept;
        juce::Component* getCell (int index) const noexcept;
        DragAndDropSource_Node* getDraggedRow() const noexcept { return draggedRow.getComponent(); }
        juce::ComponentAnimator& getAnimator() noexcept { return animator; }
        juce::Label& getTitle() noexcept { return title; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        static constexpr int glideMs = 200;

    private:
        int indexOf (const juce::Component* row) const noexcept;
        void endRowMove();

        Dwis_NodesListContext& context;
        juce::Label title;
        std::vector<std::unique_ptr<DragAndDropSource_Node>> rows;
        std::vector<std::unique_ptr<juce::Component>> cells;
        // Not owning, and safe: a rebuild may delete the row while it is dragged.
        juce::Component::SafePointer<DragAndDropSource_Node> draggedRow;
        juce::Point<int> dragStart;
        juce::ComponentAnimator animator;
        int sortMode = 0;
        int forcedColumns = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_GroupComponent)
    };

    explicit Dwis_NodesListPanel (Dwis_NodesListContext& context);
    ~Dwis_NodesListPanel() override;

    /** Takes the nodes manager's list: this instance first, then every live node. Creates, removes,
        moves or updates only what changed, and colours each row's connection indicator. */
    void refreshNodeList (std::vector<juce::NodeEntry> list);

    /** The panel's height for a width: groups side by side when each gets 130 pixels, else stacked. */
    int getHeightForWidth (int width) const;

    /** Sorts both node groups (1 ascending, 2 descending, 0 none); nodes that join later take the
        same order. With `animate` the rows glide to their new cells. */
    void sortNodes (int mode, bool animate);

    int getSortMode() const noexcept { return sortMode; }

    Dwis_GroupComponent& getMainGroup() noexcept { return *mainGroup; }
    Dwis_GroupComponent* getStereoGroup() const noexcept { return stereoGroup.get(); }
    Dwis_GroupComponent* getMonoGroup() const noexcept { return monoGroup.get(); }
    const std::vector<juce::NodeEntry>& getStereoEntries() const noexcept { return stereoEntries; }
    const std::vector<juce::NodeEntry>& getMonoEntries() const noexcept { return monoEntries; }
    const juce::NodeEntry& getOwnEntry() const noexcept { return ownEntry; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct SyncResult
    {
        bool structure = false, content = false;
    };

    void paramChanged (int id, juce::var value) override;
    std::vector<Dwis_GroupComponent*> presentGroups() const;
    void syncEntries (const std::vector<juce::NodeEntry>& incoming, SyncResult& mono, SyncResult& stereoResult);
    void syncGroup (std::unique_ptr<Dwis_GroupComponent>& group, const std::vector<juce::NodeEntry>& entries,
                    const juce::String& title);
    void rebuildRows();
    void updateRows();
    void updateIndicators();

    Dwis_NodesListContext& context;
    std::unique_ptr<Dwis_GroupComponent> mainGroup, monoGroup, stereoGroup;
    juce::NodeEntry ownEntry;
    std::vector<juce::NodeEntry> monoEntries, stereoEntries;
    bool structureChanged = false;
    int sortMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_NodesListPanel)
};
