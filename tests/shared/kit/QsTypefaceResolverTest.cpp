/*
 * Checks that the resolver supplies the four embedded Lato faces, picks one from a font's style
 * flags, and can move an existing font onto them. Faces are compared by pointer, which works
 * because separate resolvers share a single set.
 */
#include "shared/kit/QsTypefaceResolver.h"

#include <gtest/gtest.h>

namespace
{

using juce::Font;
using Face = juce::QsTypefaceResolver::Face;

TEST (QsTypefaceResolver, TheFourEmbeddedFacesAreLato)
{
    const juce::QsTypefaceResolver resolver;
    const std::pair<Face, const char*> faces[] = {
        { Face::regular, "Regular" }, { Face::bold, "Bold" }, { Face::italic, "Italic" }, { Face::boldItalic, "Bold Italic" }
    };

    for (const auto& [face, style] : faces)
    {
        const auto typeface = resolver.getTypeface (face);
        // The typeface is dereferenced next, so a missing one must end the test here.
        ASSERT_NE (typeface, nullptr) << style;
        EXPECT_EQ (typeface->getName(), "Lato");
        EXPECT_EQ (typeface->getStyle(), style);
        EXPECT_GT (Font (typeface).withHeight (20.0f).getStringWidthFloat ("Dialwise"), 20.0f) << "it has glyphs";
    }

    // A temporary resolver returns the same pointer as the first one, so the faces do not belong
    // to an individual resolver.
    EXPECT_EQ (juce::QsTypefaceResolver().getTypeface (Face::bold), resolver.getTypeface (Face::bold))
        << "resolvers share one set of faces";
}

TEST (QsTypefaceResolver, StyleFlagsChooseTheFaceAndAnyOtherSetGetsRegular)
{
    const juce::QsTypefaceResolver resolver;
    // Only the four combinations of bold and italic have a face of their own. Underline in the
    // set, whatever else is in it, leads to the regular face.
    const std::pair<int, Face> cases[] = {
        { Font::plain, Face::regular },
        { Font::bold, Face::bold },
        { Font::italic, Face::italic },
        { Font::bold | Font::italic, Face::boldItalic },
        { Font::underlined, Face::regular },
        { Font::bold | Font::underlined, Face::regular },
        { Font::bold | Font::italic | Font::underlined, Face::regular },
    };

    for (const auto& [flags, face] : cases)
        EXPECT_EQ (resolver.getTypefaceForStyleFlags (flags), resolver.getTypeface (face)) << flags;
}

TEST (QsTypefaceResolver, RestylingKeepsEverythingButTheTypeface)
{
    const juce::QsTypefaceResolver resolver;
    // The family name is made up, and the scale and underline are there to show whether they
    // survive the change.
    auto machineFont = Font ("Some Sans", 23.0f, Font::bold | Font::italic | Font::underlined).withHorizontalScale (0.8f);

    const auto embedded = resolver.withEmbeddedFace (machineFont);
    // Unlike the lookup by style flags, restyling ignores the underline when it chooses the face:
    // this font gets bold italic rather than regular, and stays underlined as a separate property.
    EXPECT_EQ (embedded.getTypefacePtr(), resolver.getTypeface (Face::boldItalic));
    EXPECT_TRUE (resolver.usesEmbeddedFace (embedded));
    // A font created without a typeface uses JUCE's default sans-serif, which is not one of the
    // embedded faces.
    EXPECT_FALSE (resolver.usesEmbeddedFace (Font (12.0f)));
    EXPECT_FLOAT_EQ (embedded.getHeight(), 23.0f);
    EXPECT_FLOAT_EQ (embedded.getHorizontalScale(), 0.8f);
    EXPECT_TRUE (embedded.isUnderlined());

    // A height change keeps the face; JUCE only drops it when the bold or italic style changes.
    EXPECT_TRUE (resolver.usesEmbeddedFace (resolver.getFont (Face::regular, 14.0f).withHeight (30.0f)));
    EXPECT_FLOAT_EQ (resolver.getFont (Face::bold, 0.0f).getHeight(), 0.1f) << "JUCE's lower limit";
}

} // namespace
