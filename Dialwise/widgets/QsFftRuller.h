#pragma once

#include "shared/kit/QsTypefaceResolver.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace juce::qs::gui_meter
{

/** The scale of a spectrum-style view: not a component but a member of the view that owns it, which
    sizes it from its own layout and draws it in its own paint. It turns a frequency range and a level
    range into two paths, the grid lines and the label glyphs, each rebuilt only when marked dirty: by
    setSize, or by the owner after it changed `minDb` or `maxDb` (markDirty).

    The default builders put level lines every 5, 10 or 20 dB (ranges below 40, 100 and wider) and
    frequency lines at 2, 3, ... 9 times each decade from twice `minHz`; subclasses lay out scales of
    their own.

    Message thread (the owner's layout, parameter callbacks and paint). The dirty flags are atomic:
    set by exchange, taken by compare-and-exchange, so a change made while a path is rebuilt is
    never lost. */
class QsFftRuller
{
public:
    QsFftRuller();
    virtual ~QsFftRuller() = default;

    /** The size of the scale in the owner's coordinates (x and y are not used); marks every path. */
    virtual void setSize (int x, int y, int width, int height);

    /** Marks the label and grid paths for a rebuild at the next paint. */
    void markDirty() noexcept;

    /** The owner's paint: rebuilds a marked path, then fills the label path and the grid path in
        their colours. */
    void paint (Graphics& g);

    /** The label path with its glyph outlines (rebuilding it first when marked). */
    const Path& getLabelPath();

    /** The grid path (rebuilding it first when marked). */
    const Path& getGridPath();

    bool isLabelPathDirty() const noexcept { return labelsDirty.load(); }
    bool isGridPathDirty() const noexcept { return gridDirty.load(); }

    /** The default builders' level line spacing (dB) for the current range. */
    float levelStep() const noexcept;

    /** y of a level (dB) with the top at `maxDb` and the bottom at `minDb`. */
    float levelToY (float db) const noexcept;

    /** x of a frequency (Hz) on the logarithmic axis from `minHz` to `maxHz`. */
    float frequencyToX (float hz) const noexcept;

    /** The text of a default frequency label: whole Hz below 1 kHz, else kHz with "k" ("1k", "2.5k"). */
    static String frequencyLabelText (float hz);

    Colour labelColour { 0xffffffff };
    Colour gridColour { 0xffffffff };
    float minDb = -90.0f, maxDb = 0.0f;
    float minHz = 10.0f, maxHz = 30000.0f;
    float rulerWidth = 1000.0f, rulerHeight = 200.0f;
    Rectangle<float> levelLabelBox;       // x, y, width, height of the level label column
    Rectangle<float> frequencyLabelBox;   // x offset, y, width, height of a frequency label
    float gridLineThickness = 0.25f;

protected:
    virtual void buildLabelPath (Path& path);
    virtual void buildGridPath (Path& path);

    QsTypefaceResolver typefaces;
    Font labelFont;

private:
    std::atomic<bool> labelsDirty { false }, gridDirty { false };
    Path gridPath, labelPath;
};

} // namespace juce::qs::gui_meter
