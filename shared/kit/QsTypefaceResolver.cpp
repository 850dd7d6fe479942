/*
 * Hands out fonts tied to four embedded typefaces held in one shared object, so separate resolvers
 * give the same typeface pointers. A request is reduced to a Face value, which indexes the shared
 * array, and the font is then built on that typeface object rather than on a typeface name.
 */
#include "shared/kit/QsTypefaceResolver.h"

#include "QsKitFontData.h"

#include <array>

namespace juce
{

struct QsTypefaceResolver::Faces
{
    Faces()
        : typefaces { create (QsKitFontData::LatoRegular_ttf, QsKitFontData::LatoRegular_ttfSize),
                      create (QsKitFontData::LatoBold_ttf, QsKitFontData::LatoBold_ttfSize),
                      create (QsKitFontData::LatoItalic_ttf, QsKitFontData::LatoItalic_ttfSize),
                      create (QsKitFontData::LatoBoldItalic_ttf, QsKitFontData::LatoBoldItalic_ttfSize) }
    {
    }

    static Typeface::Ptr create (const char* data, int size)
    {
        auto typeface = Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));

        // The data is linked into the binary; a face that cannot be read is a broken build.
        jassert (typeface != nullptr);
        return typeface;
    }

    // Indexed by the Face value, so the order of the constructor's list must follow the enum:
    // regular, bold, italic, bold italic.
    std::array<Typeface::Ptr, 4> typefaces;
};

QsTypefaceResolver::QsTypefaceResolver() = default;
QsTypefaceResolver::~QsTypefaceResolver() = default;
// Starts afresh instead of copying: the new resolver's shared pointer finds the same Faces object
// and becomes one more holder of it.
QsTypefaceResolver::QsTypefaceResolver (const QsTypefaceResolver&) : QsTypefaceResolver() {}

Typeface::Ptr QsTypefaceResolver::getTypeface (Face face) const
{
    return faces->typefaces[static_cast<size_t> (face)];
}

Typeface::Ptr QsTypefaceResolver::getTypefaceForStyleFlags (int styleFlags) const
{
    // Compares the whole set, not single bits: bold with underline is 1 | 4 = 5, matches no case
    // and gives regular.
    switch (styleFlags)
    {
        case Font::plain:                return getTypeface (Face::regular);
        case Font::bold:                 return getTypeface (Face::bold);
        case Font::italic:               return getTypeface (Face::italic);
        case Font::bold | Font::italic:  return getTypeface (Face::boldItalic);
        default:                         return getTypeface (Face::regular);
    }
}

QsTypefaceResolver::Face QsTypefaceResolver::getFaceForFont (const Font& font) const noexcept
{
    if (font.isBold())
        return font.isItalic() ? Face::boldItalic : Face::bold;

    return font.isItalic() ? Face::italic : Face::regular;
}

Font QsTypefaceResolver::getFont (Face face, float height) const
{
    return Font (getTypeface (face)).withHeight (height);
}

Font QsTypefaceResolver::withEmbeddedFace (const Font& font) const
{
    Font result (getTypeface (getFaceForFont (font)));
    result.setHeight (font.getHeight());
    result.setHorizontalScale (font.getHorizontalScale());
    result.setExtraKerningFactor (font.getExtraKerningFactor());
    result.setUnderline (font.isUnderlined());
    return result;
}

bool QsTypefaceResolver::usesEmbeddedFace (const Font& font) const
{
    const auto typeface = font.getTypefacePtr();

    // Compares typeface objects, not names, so a Lato installed on the machine does not count as
    // embedded.
    for (const auto& embedded : faces->typefaces)
        if (typeface == embedded)
            return true;

    return false;
}

} // namespace juce
