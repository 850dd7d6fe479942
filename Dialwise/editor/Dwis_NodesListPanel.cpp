/*
 * Keeps the rows of a source list in step with the entries the nodes manager delivers.
 * refreshNodeList takes this instance off the front of a delivery, syncEntries merges the rest
 * into the kept mono and stereo entries, and its flags decide whether syncGroup adds, deletes and
 * re-sorts rows or updateRows merely refreshes them. Entries are merged before the groups, whose
 * rows are matched against them by instance id. The panel's resized then gives each group its
 * place, and the group's layoutRows puts the rows onto their cells.
 */
#include "Dialwise/editor/Dwis_NodesListPanel.h"

#include "Dialwise/editor/Dwis_NodesListViewPort.h"

#include <algorithm>
#include <unordered_map>

namespace
{

constexpr std::uint32_t panelColour = 0xFF010305;
constexpr std::uint32_t titleColour = 0xFF5A6675;
constexpr std::uint32_t groupTopColour = 0xFF101215, groupBottomColour = 0xFF090A0C, groupOutlineColour = 0xFF22272C;

constexpr int groupInset = 15;
constexpr int titleHeight = 25;
constexpr int cellWidth = 110; // a row's least width with its gap
constexpr int rowHeight = 80;
constexpr int rowGap = 10;
constexpr int groupGap = 20;
constexpr int leastSideBySideWidth = 130;

/** Columns for `rows` rows in an available width: as many as fit at 110 pixels, at most one per row,
    at least one; none without room. */
int columnsForAvailable (int rows, int available) noexcept
{
    if (available <= 0)
        return 0;

    // Five rows in 420 pixels get 420 / 110 = 3 columns, two rows there get 2, and 80 pixels still
    // get 1.
    return juce::jmax (1, juce::jmin (rows, available / cellWidth));
}

/** Case first ignored, then code points, so that "apple" goes before "Banana" and "ABC" before "abc". */
bool nameBefore (const juce::String& a, const juce::String& b) noexcept
{
    if (const auto folded = a.compareIgnoreCase (b); folded != 0)
        return folded < 0;

    return a.compare (b) < 0;
}

} // namespace

//==============================================================================
Dwis_NodesListPanel::Dwis_GroupComponent::Dwis_GroupComponent (Dwis_NodesListContext& c, const juce::String& titleText)
    : context (c)
{
    title.setText (titleText, juce::dontSendNotification);
    title.setFont (juce::Font (11.0f));
    title.setColour (juce::Label::textColourId, juce::Colour (titleColour));
    title.setJustificationType (juce::Justification::topLeft);
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);
}

Dwis_NodesListPanel::Dwis_GroupComponent::~Dwis_GroupComponent()
{
    clearRows();
}

DragAndDropSource_Node* Dwis_NodesListPanel::Dwis_GroupComponent::getRow (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumRows()) ? rows[static_cast<size_t> (index)].get() : nullptr;
}

juce::Component* Dwis_NodesListPanel::Dwis_GroupComponent::getCell (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, static_cast<int> (cells.size())) ? cells[static_cast<size_t> (index)].get() : nullptr;
}

DragAndDropSource_Node* Dwis_NodesListPanel::Dwis_GroupComponent::findRow (std::uint32_t instanceId) const noexcept
{
    for (const auto& row : rows)
        if (row->getInstanceId() == instanceId)
            return row.get();

    return nullptr;
}

int Dwis_NodesListPanel::Dwis_GroupComponent::indexOf (const juce::Component* row) const noexcept
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row)
            return static_cast<int> (i);

    return -1;
}

void Dwis_NodesListPanel::Dwis_GroupComponent::addRow (std::unique_ptr<DragAndDropSource_Node> row)
{
    // The grid positions this empty cell, not the row: a row can glide or follow the pointer while
    // its slot stays put. Row i belongs to cell i, so both vectors keep the same length.
    auto& cell = *cells.emplace_back (std::make_unique<juce::Component>());
    cell.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (cell);

    addAndMakeVisible (*row);
    row->addMouseListener (this, false);
    rows.push_back (std::move (row));

    for (auto& r : rows)
    {
        r->setReorderable (rows.size() >= 2);
        r->repaint();
    }
}

// Leaves the remaining rows where they are; the caller lays the group out afterwards, as syncGroup
// does through sortRows.
void Dwis_NodesListPanel::Dwis_GroupComponent::removeRow (int index)
{
    auto* row = getRow (index);

    if (row == nullptr)
        return;

    // Has to come before the erase, which deletes the row that both the move and the animator work
    // on.
    if (draggedRow == row)
        endRowMove();

    animator.cancelAnimation (row, false);
    row->removeMouseListener (this);
    rows.erase (rows.begin() + index);
    // Cells are interchangeable, so the last one goes whichever row left.
    cells.pop_back();

    for (auto& r : rows)
    {
        r->setReorderable (rows.size() >= 2);
        r->repaint();
    }
}

void Dwis_NodesListPanel::Dwis_GroupComponent::clearRows()
{
    endRowMove();
    animator.cancelAllAnimations (false);

    for (auto& row : rows)
        row->removeMouseListener (this);

    rows.clear();
    cells.clear();
}

void Dwis_NodesListPanel::Dwis_GroupComponent::endRowMove()
{
    if (auto* row = draggedRow.getComponent())
        row->setBeingMoved (false);

    draggedRow = nullptr;
}

int Dwis_NodesListPanel::Dwis_GroupComponent::getColumnsForWidth (int width) const noexcept
{
    return width <= 2 * groupInset ? 0 : columnsForAvailable (getNumRows(), width - 2 * groupInset);
}

int Dwis_NodesListPanel::Dwis_GroupComponent::getHeightForColumns (int columns) const noexcept
{
    if (columns <= 0)
        return 0;

    // Five rows in two columns: (5 - 1) / 2 = 2 grid rows after the first, so 2 * 90 + 30 + 25 +
    // 80 = 315. An empty group counts as one row.
    return ((juce::jmax (getNumRows(), 1) - 1) / columns) * (rowHeight + rowGap) + 2 * groupInset + titleHeight + rowHeight;
}

void Dwis_NodesListPanel::Dwis_GroupComponent::layoutRows (bool animate)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto innerWidth = juce::jmax (0, w - 2 * groupInset);
    const auto innerHeight = juce::jmax (0, h - 2 * groupInset);
    const auto titleH = juce::jmin (innerHeight, titleHeight);

    title.setBounds (groupInset, groupInset, innerWidth, titleH);
    const juce::Rectangle<int> rowsArea (groupInset, groupInset + titleH, innerWidth, innerHeight - titleH);

    const auto columns = forcedColumns >= 1 ? forcedColumns : getColumnsForWidth (w);

    if (columns >= 1 && ! cells.empty())
    {
        juce::Grid grid;
        grid.columnGap = juce::Grid::Px (rowGap);
        grid.rowGap = juce::Grid::Px (rowGap);

        for (int i = 0; i < columns; ++i)
            grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));

        grid.autoRows = juce::Grid::TrackInfo (juce::Grid::Px (rowHeight));

        for (auto& cell : cells)
            grid.items.add (juce::GridItem (*cell));

        grid.performLayout (rowsArea);
    }
    else
    {
        for (auto& cell : cells)
            cell->setBounds ({});
    }

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i].get();

        // The row in the user's hand stays under the pointer; mouseUp lays it out once the move
        // has ended.
        if (row == draggedRow.getComponent())
            continue;

        const auto target = cells[i]->getBounds();

        if (animate)
            animator.animateComponent (row, target, 1.0f, glideMs, false, 0.0, 0.0);
        else
        {
            // A glide still running would carry the row away from the bounds set next.
            animator.cancelAnimation (row, false);
            row->setBounds (target);
        }
    }
}

// Ends in a layout in every mode, which syncGroup needs after adding or removing rows; mode 0
// leaves the order alone.
void Dwis_NodesListPanel::Dwis_GroupComponent::sortRows (int mode, bool animate)
{
    sortMode = mode;

    if (mode == 1)
        std::stable_sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) {
            return nameBefore (a->getDisplayedName(), b->getDisplayedName());
        });
    else if (mode == 2)
        std::stable_sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) {
            // Swapping the arguments, not reversing the result, lets rows of equal names keep
            // their order in the descending sort as well.
            return nameBefore (b->getDisplayedName(), a->getDisplayedName());
        });

    layoutRows (animate);
}

void Dwis_NodesListPanel::Dwis_GroupComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* row = dynamic_cast<DragAndDropSource_Node*> (e.originalComponent);
    const auto index = indexOf (row);

    // A press on the group itself or away from a row's grip starts no move. The index is tested
    // first because row may be null.
    if (index < 0 || ! row->isGripHovered())
        return;

    animator.cancelAnimation (row, false);
    draggedRow = row;
    row->toFront (false);
    row->setBeingMoved (true);
    dragStart = row->getPosition();
}

void Dwis_NodesListPanel::Dwis_GroupComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* row = draggedRow.getComponent();

    if (row == nullptr)
        return;

    // Both positions are in the event component's space, so their difference is the pointer's travel.
    row->setTopLeftPosition (dragStart + (e.position - e.mouseDownPosition).roundToInt());
    // The row's centre picks the cell. In a group 250 wide with two columns the cells are 105 wide
    // at x 15 and 130; a row taken from the first has its centre at 67 and claims the second after
    // 63 pixels.
    const auto centre = row->getBounds().getCentre();

    const auto target = std::find_if (cells.begin(), cells.end(), [centre] (const auto& cell) {
        return cell->getBounds().contains (centre);
    });

    if (target == cells.end())
        return;

    const auto to = static_cast<int> (target - cells.begin());
    const auto from = indexOf (row);

    if (from < 0 || to == from)
        return;

    auto moved = std::move (rows[static_cast<size_t> (from)]);
    rows.erase (rows.begin() + from);
    // After the erase the target index still fits in both directions: moving A from 0 to 2 in A B
    // C D gives B C D, then B C A D. The rows between shift by one cell.
    rows.insert (rows.begin() + to, std::move (moved));
    layoutRows (true);

    // A hand-made order is no sort by name any more.
    sortMode = 0;
    // For a stereo or mono group this clears the panel's and both groups' modes before the
    // parameter is written, so a paramChanged for the 0 finds nothing to sort.
    onManualReorder();
    context.params.setNaParam (nullptr, sortNodesByNameParam, 0);
}

void Dwis_NodesListPanel::Dwis_GroupComponent::mouseUp (const juce::MouseEvent&)
{
    if (draggedRow == nullptr)
        return;

    // Ended first, since layoutRows passes over the row that is being moved and would not glide it
    // into its cell.
    endRowMove();
    layoutRows (true);
}

void Dwis_NodesListPanel::Dwis_GroupComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (groupTopColour), juce::Colour (groupBottomColour), bounds));
    g.fillAll();

    g.setColour (juce::Colour (groupOutlineColour));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xB2)));
    g.drawLine (0.0f, 0.5f, bounds.getWidth(), 1.0f, 0.5f);
}

void Dwis_NodesListPanel::Dwis_GroupComponent::resized()
{
    layoutRows (false);
}

//==============================================================================
Dwis_NodesListPanel::Dwis_NodesListPanel (Dwis_NodesListContext& c) : context (c)
{
    // The main group and its row 0 have to exist before setSize, whose resized lays out the
    // groups, and before the first refresh, which updates that row without a null check.
    mainGroup = std::make_unique<Dwis_GroupComponent> (context, "MAIN SOURCE");
    mainGroup->addRow (std::make_unique<DragAndDropSource_Node> (context, ownEntry));
    addAndMakeVisible (*mainGroup);

    // The initial call takes the sort a state may have chosen already.
    context.params.addNaListener (this, sortNodesByNameParam, false);

    setSize (450, 420);
    context.nodesManager.setNodeListCallback ([this] (std::vector<juce::NodeEntry> list) { refreshNodeList (std::move (list)); });

    // The sources as they are now: waiting for the manager's next tick would show a nameless mono
    // card for this instance, and no nodes, for up to a second after the editor opens.
    refreshNodeList (context.nodesManager.scanNodes());
}

Dwis_NodesListPanel::~Dwis_NodesListPanel()
{
    // No list or sort may arrive while the panel goes.
    context.nodesManager.setNodeListCallback ({});
    context.params.removeNaListener (this, sortNodesByNameParam);
    stereoEntries.clear();
    monoEntries.clear();
    stereoGroup.reset();
    monoGroup.reset();
    mainGroup.reset();
}

// Lists the groups in their order on the panel. The main group exists until the destructor, so the
// number of groups the layout divides by is at least 1.
std::vector<Dwis_NodesListPanel::Dwis_GroupComponent*> Dwis_NodesListPanel::presentGroups() const
{
    std::vector<Dwis_GroupComponent*> groups { mainGroup.get() };

    if (stereoGroup != nullptr)
        groups.push_back (stereoGroup.get());

    if (monoGroup != nullptr)
        groups.push_back (monoGroup.get());

    return groups;
}

void Dwis_NodesListPanel::refreshNodeList (std::vector<juce::NodeEntry> list)
{
    // An empty list keeps this instance's entry as it was, while the sync below still drops every
    // node.
    if (! list.empty())
    {
        if (! (list.front() == ownEntry))
        {
            ownEntry = list.front();
            mainGroup->getRow (0)->updateFromEntry (ownEntry);
        }

        list.erase (list.begin());
    }

    SyncResult mono, stereo;
    syncEntries (list, mono, stereo);
    const auto structure = mono.structure || stereo.structure;
    const auto content = mono.content || stereo.content;

    if (structure)
    {
        syncGroup (monoGroup, monoEntries, "MONO");
        syncGroup (stereoGroup, stereoEntries, "STEREO");
    }
    else if (content)
    {
        // Same nodes, new details: rows change in place and no sort follows, so a renamed node
        // holds its position until the next sort.
        updateRows();
    }

    if (structure || content)
    {
        // Raised before the viewport's resized: if that resizes this panel, its own resized lays
        // the groups out and lowers the flag. When the size stays the same or there is no
        // viewport, as during construction, the flag is still up and the layout runs below.
        structureChanged = structure;

        if (auto* viewPort = findParentComponentOfClass<Dwis_NodesListViewPort>())
            viewPort->resized();

        if (structureChanged)
            resized();
    }

    // Runs for unchanged lists too, because the assignment is asked of the nodes manager and is
    // not part of the comparison above.
    updateIndicators();
}

void Dwis_NodesListPanel::syncEntries (const std::vector<juce::NodeEntry>& incoming, SyncResult& mono, SyncResult& stereo)
{
    // The first entry of an instance id counts; a later duplicate is ignored.
    std::unordered_map<std::uint32_t, const juce::NodeEntry*> index;

    for (const auto& e : incoming)
        index.emplace (e.instanceId, &e);

    const auto sync = [&] (std::vector<juce::NodeEntry>& entries, bool stereoList, SyncResult& result) {
        for (auto it = entries.begin(); it != entries.end();)
        {
            const auto found = index.find (it->instanceId);

            // Any channel mode but mono belongs to the stereo list. A node that turns from mono to
            // stereo is erased from one list here and appended to the other below, so both report
            // a structure change.
            if (found == index.end() || (found->second->channelMode != juce::NodeEntry::mono) != stereoList)
            {
                it = entries.erase (it);
                result.structure = true;
                continue;
            }

            if (! (*found->second == *it))
            {
                *it = *found->second;
                result.content = true;
            }

            ++it;
        }

        for (const auto& e : incoming)
        {
            // Comparing addresses passes over the later duplicates; the lookup finds each id,
            // since the loop above entered them all.
            if ((e.channelMode != juce::NodeEntry::mono) != stereoList || index.at (e.instanceId) != &e)
                continue;

            const auto listed = std::any_of (entries.begin(), entries.end(), [&e] (const auto& x) { return x.instanceId == e.instanceId; });

            if (! listed)
            {
                entries.push_back (e);
                result.structure = true;
            }
        }
    };

    sync (monoEntries, false, mono);
    sync (stereoEntries, true, stereo);
}

// Makes a group match its entries: the group exists just while it has entries, and existing rows
// are reused, not rebuilt.
void Dwis_NodesListPanel::syncGroup (std::unique_ptr<Dwis_GroupComponent>& group, const std::vector<juce::NodeEntry>& entries,
                                     const juce::String& title)
{
    if (entries.empty())
    {
        if (group != nullptr)
        {
            removeChildComponent (group.get());
            group.reset();
        }

        return;
    }

    if (group == nullptr)
    {
        group = std::make_unique<Dwis_GroupComponent> (context, title);
        group->onManualReorder = [this] {
            // The groups keep the order made by hand.
            sortMode = 0;

            for (auto* g : { stereoGroup.get(), monoGroup.get() })
                if (g != nullptr)
                    g->setSortMode (0);
        };
        addAndMakeVisible (*group);
    }

    // Rows of nodes that left go; the rest keep their object and their place (sorted or arranged by
    // hand) and take their entry; rows of nodes that joined are appended.
    for (int i = group->getNumRows(); --i >= 0;)
    {
        const auto id = group->getRow (i)->getInstanceId();
        const auto stays = std::any_of (entries.begin(), entries.end(), [id] (const auto& e) { return e.instanceId == id; });

        // The loop runs backwards because removeRow closes the gap and would shift rows not yet
        // visited.
        if (! stays)
            group->removeRow (i);
    }

    for (const auto& e : entries)
    {
        if (auto* row = group->findRow (e.instanceId))
            row->updateFromEntry (e);
        else
            group->addRow (std::make_unique<DragAndDropSource_Node> (context, e));
    }

    // The panel's mode, not the group's, is handed over, so a group made a moment ago starts with
    // the list's sort. This call also lays out the rows added above.
    group->sortRows (sortMode, false);
}

void Dwis_NodesListPanel::updateRows()
{
    const auto update = [] (Dwis_GroupComponent* group, const std::vector<juce::NodeEntry>& entries) {
        if (group == nullptr)
            return;

        for (int i = 0; i < group->getNumRows(); ++i)
        {
            auto* row = group->getRow (i);
            // Matched by id: rows may be sorted while the entries stay in the order they arrived.
            const auto found = std::find_if (entries.begin(), entries.end(), [row] (const auto& e) { return e.instanceId == row->getInstanceId(); });

            if (found != entries.end())
                row->updateFromEntry (*found);
        }
    };

    update (monoGroup.get(), monoEntries);
    update (stereoGroup.get(), stereoEntries);
    repaint();
}

void Dwis_NodesListPanel::updateIndicators()
{
    const auto colourOf = [this] (const juce::NodeEntry& e) {
        return context.nodesManager.isNodeAssigned (e) ? DragAndDropSource_Node::connectedColour
                                                       : DragAndDropSource_Node::unconnectedColour;
    };

    auto* mainRow = mainGroup->getRow (0);
    mainRow->setIndicatorColour (colourOf (ownEntry));
    mainRow->repaint();

    for (auto* group : { stereoGroup.get(), monoGroup.get() })
    {
        if (group == nullptr)
            continue;

        for (int i = 0; i < group->getNumRows(); ++i)
        {
            auto* row = group->getRow (i);
            row->setIndicatorColour (colourOf (row->getEntry()));
            row->repaint();
        }
    }
}

void Dwis_NodesListPanel::sortNodes (int mode, bool animate)
{
    sortMode = juce::jlimit (0, 2, mode);

    for (auto* group : { stereoGroup.get(), monoGroup.get() })
        if (group != nullptr)
            group->sortRows (sortMode, animate);
}

// The value is clamped before the comparison, so a stored 7 counts as 2 and moves nothing in a
// list already sorted descending.
void Dwis_NodesListPanel::paramChanged (int id, juce::var value)
{
    // A sort the list has already (a click on a sort button, a hand-made order) moves nothing.
    if (const auto mode = juce::jlimit (0, 2, juce::QsParamsManager::naValueAsInt (value));
        id == sortNodesByNameParam && mode != sortMode)
        sortNodes (mode, false);
}

int Dwis_NodesListPanel::getHeightForWidth (int width) const
{
    const auto groups = presentGroups();
    const auto n = static_cast<int> (groups.size());
    const auto gaps = groupGap * n;
    // The gaps count one per group: those between the groups plus a margin of 10 at either side.
    // Three groups at 450 get (450 - 60) / 3 = 130 each and stand side by side; at 449 they get
    // 129 and stack.
    const auto per = (width - gaps) / n;

    if (per < leastSideBySideWidth)
    {
        auto sum = gaps;

        // The 50 is the panel's margins of 2 * 10 and the group's insets of 2 * 15, so the count
        // equals the one resized arrives at for stacked groups.
        for (auto* group : groups)
            sum += group->getHeightForColumns (columnsForAvailable (group->getNumRows(), width - 50));

        return sum;
    }

    int tallest = 0;

    for (auto* group : groups)
        tallest = juce::jmax (tallest, group->getHeightForColumns (columnsForAvailable (group->getNumRows(), per - 2 * groupInset)));

    return tallest + groupGap;
}

void Dwis_NodesListPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelColour));
}

void Dwis_NodesListPanel::resized()
{
    const auto groups = presentGroups();
    const auto n = static_cast<int> (groups.size());
    const auto w = getWidth();
    const auto h = getHeight();
    const auto per = (w - groupGap * n) / n;

    juce::Grid grid;
    grid.columnGap = juce::Grid::Px (groupGap);
    grid.rowGap = juce::Grid::Px (groupGap);

    for (auto* group : groups)
        grid.items.add (juce::GridItem (*group));

    if (per < leastSideBySideWidth)
    {
        // Stacked: one column, each group as high as its rows need.
        const auto inner = w - 20;
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Px (juce::jmax (0, inner))));

        for (auto* group : groups)
        {
            // Drops a count left from a side-by-side layout. The group then derives its columns
            // from its own width, the same inner value the height below is computed for.
            group->setForcedColumns (0);
            grid.templateRows.add (juce::Grid::TrackInfo (
                juce::Grid::Px (group->getHeightForColumns (columnsForAvailable (group->getNumRows(), inner - 2 * groupInset)))));
        }
    }
    else
    {
        // Side by side: each group's share of the width follows its column count.
        std::vector<int> counts;

        for (auto* group : groups)
            counts.push_back (columnsForAvailable (group->getNumRows(), per - 2 * groupInset));

        int sum = 0;

        for (const auto c : counts)
            sum += c;

        // At a width of 960 with 1, 5 and 1 rows the counts are 1, 2 and 1, so a unit is 900 / 4 =
        // 225 and the groups become 225, 450 and 225 wide.
        const auto unit = static_cast<float> (w - groupGap * n) / static_cast<float> (juce::jmax (1, sum));

        for (size_t i = 0; i < groups.size(); ++i)
        {
            if (counts[i] < 1)
                continue;

            grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Px (juce::roundToInt (static_cast<float> (counts[i]) * unit))));

            // The 450-wide group of that example could hold three columns by itself; forcing 2
            // keeps the column count the height was computed with. The main group has one row and
            // needs no forcing.
            if (groups[i] != mainGroup.get())
                groups[i]->setForcedColumns (counts[i]);
        }

        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Px (juce::jmax (0, h - 20))));
    }

    grid.performLayout (getLocalBounds().reduced (10));

    // Setting unchanged bounds does not call a group's resized, so a new row or column count would
    // go unplaced without this pass.
    for (auto* group : groups)
        group->layoutRows (false);

    // Tells refreshNodeList that the layout it was about to ask for has been done.
    structureChanged = false;
}
