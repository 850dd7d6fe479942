/*
 * Places the snapshot bar inside its holder or just above it, in one step and without a slide.
 */
#include "Dialwise/editor/QsSnapshotsAnimated.h"

namespace juce
{

QsSnapshotsAnimated::QsSnapshotsAnimated()
{
    addAndMakeVisible (snapshots);
}

QsSnapshotsAnimated::~QsSnapshotsAnimated() = default;

void QsSnapshotsAnimated::setSnapshotBarShown (bool shouldBeShown)
{
    const int w = snapshots.getWidth();
    const int h = snapshots.getHeight();
    snapshots.setBounds (0, shouldBeShown ? 0 : -h, w, h);
    snapshots.setVisible (shouldBeShown);
    state = shouldBeShown ? shown : hidden;

    if (onShownChanged)
        onShownChanged();
}

void QsSnapshotsAnimated::paint (Graphics& g)
{
    g.fillAll (Colour (backgroundColour));
}

void QsSnapshotsAnimated::resized()
{
    // Placed by state, so a hidden bar moves up by the new height and stays outside.
    snapshots.setBounds (0, state == shown ? 0 : -getHeight(), getWidth(), getHeight());
}

} // namespace juce
