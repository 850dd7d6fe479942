#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{

/** The kit's one source of typefaces: the four Lato faces embedded in the plug-in binary.

    Every text the kit draws takes its typeface from here, so a bundle draws the same on a machine
    that has no Lato installed, and nothing falls back to the machine's own sans-serif. The faces are
    created from the embedded TrueType data when the first resolver is made and released when the
    last one goes; resolvers are cheap to hold as members.

    A `juce::Font` keeps its typeface through changes of height, underline, horizontal scale and
    kerning, but JUCE drops it when the bold or italic style changes; restyle such a font with
    `withEmbeddedFace` rather than with `Font::boldened` and friends.

    Threads: any thread may create resolvers and ask them for faces and fonts. */
class QsTypefaceResolver
{
public:
    enum class Face
    {
        regular,
        bold,
        italic,
        boldItalic
    };

    QsTypefaceResolver();
    ~QsTypefaceResolver();

    QsTypefaceResolver (const QsTypefaceResolver&);
    QsTypefaceResolver& operator= (const QsTypefaceResolver&) = delete;

    /** The embedded face; never null. */
    Typeface::Ptr getTypeface (Face face) const;

    /** The face for a set of `juce::Font` style flags: plain -> Regular, bold -> Bold, italic -> Italic,
        bold and italic -> Bold Italic; any other set (one with the underline flag) -> Regular. */
    Typeface::Ptr getTypefaceForStyleFlags (int styleFlags) const;

    /** The face that matches the font's bold and italic style, whatever its typeface name says. */
    Face getFaceForFont (const Font& font) const noexcept;

    /** A font of the face at the given height (limited by JUCE to 0.1 ... 10000). */
    Font getFont (Face face, float height) const;

    /** The same font (height, horizontal scale, kerning, underline) drawn with the embedded face of
        its bold and italic style. */
    Font withEmbeddedFace (const Font& font) const;

    /** True when the font's typeface is one of the embedded faces. */
    bool usesEmbeddedFace (const Font& font) const;

private:
    struct Faces;
    SharedResourcePointer<Faces> faces;
};

} // namespace juce
