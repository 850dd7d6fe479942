#pragma once

#include "Dialwise/editor/QsSnapshots.h"

#include <functional>

namespace juce
{

/** The holder of the main editor's snapshot bar: shows the bar by placing it over its own area and
    hides it by moving it above its top edge. Message thread. */
class QsSnapshotsAnimated : public Component
{
public:
    enum State
    {
        shown = 0,
        hidden = 1
    };

    /** Fill of the holder itself; the bar covers it whenever it is shown. */
    static constexpr uint32 backgroundColour = QsSnapshots::backgroundColour;

    QsSnapshotsAnimated();
    ~QsSnapshotsAnimated() override;

    /** Called after every show or hide. Empty at construction. */
    std::function<void()> onShownChanged;

    /** Shown: the bar takes (0, 0, its size) and becomes visible; hidden: it moves to (0, -its
        height) and becomes invisible. Then onShownChanged. */
    void setSnapshotBarShown (bool shouldBeShown);

    int getState() const noexcept { return state; }

    QsSnapshots& getSnapshots() noexcept { return snapshots; }

    void paint (Graphics& g) override;
    void resized() override;

private:
    QsSnapshots snapshots;
    int state = shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsSnapshotsAnimated)
};

} // namespace juce
