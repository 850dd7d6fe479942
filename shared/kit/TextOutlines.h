#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{

/** Lays the text out as one fitted line in the box (x, y, width, height) with the font and
    justification, squeezed horizontally no further than minimumHorizontalScale, and appends the
    outline of each laid-out glyph, in order, to the path, so that text can be filled, shadowed or
    stroked like any shape. maximumLines is not used (callers pass 1). With clearFirst the path's
    previous outlines are dropped; an empty text then leaves it empty, and without clearFirst it
    leaves the path unchanged. Any thread. */
void addFittedTextToPath (Path& path, const Font& font, const String& text, float x, float y, float width,
                          float height, Justification justification, int maximumLines,
                          float minimumHorizontalScale, bool clearFirst);

} // namespace juce
