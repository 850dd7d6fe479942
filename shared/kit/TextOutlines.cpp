/*
 * Turns text into shapes: GlyphArrangement fits it into the box, then each glyph adds its outline
 * to the path.
 */
#include "shared/kit/TextOutlines.h"

namespace juce
{

void addFittedTextToPath (Path& path, const Font& font, const String& text, float x, float y, float width,
                          float height, Justification justification, int, float minimumHorizontalScale,
                          bool clearFirst)
{
    GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, x, y, width, height, justification, 1, minimumHorizontalScale);

    // Has to come before the loop, because createPath appends.
    if (clearFirst)
        path.clear();

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        glyphs.getGlyph (i).createPath (path);
}

} // namespace juce
