/*
 * Checks juce::addFittedTextToPath, which turns text into glyph outlines inside a given box. The
 * first test runs it over boxes and texts of different proportions and measures the bounds of the
 * resulting path. The other two start from a path that already holds a rectangle and cover the
 * last argument: true empties the path before adding, false keeps what is there. The lato helper
 * supplies the embedded face, so real glyphs are measured.
 */
#include "shared/kit/TextOutlines.h"

#include "shared/kit/QsTypefaceResolver.h"

#include <gtest/gtest.h>

namespace
{

using juce::Path;
using juce::Rectangle;

juce::Font lato (float height)
{
    return juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, height);
}

TEST (AddFittedTextToPath, TheOutlinesFitTheBoxAtEverySize)
{
    struct Case
    {
        Rectangle<float> box;
        const char* text;
        juce::Justification justification;
    };

    const Case cases[] = {
        { { 0.0f, 0.0f, 100.0f, 20.0f }, "50.0 %", juce::Justification::centred },
        { { 10.0f, 5.0f, 300.0f, 60.0f }, "-23.0 LUFS", juce::Justification::centred },
        { { 4.0f, 2.0f, 40.0f, 12.0f }, "1000", juce::Justification::centredLeft },
        { { 0.0f, 0.0f, 30.0f, 24.0f }, "a text far too long for its box", juce::Justification::centred },
        { { 200.0f, 100.0f, 800.0f, 200.0f }, "QS", juce::Justification::centredRight },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Path path;
        // The font asks for 95 % of the box height, 19 for the 20 high box. The long text is far
        // wider than its 30 unit box at that size, so this case needs the fitting.
        juce::addFittedTextToPath (path, lato (c.box.getHeight() * 0.95f), c.text, c.box.getX(), c.box.getY(),
                                   c.box.getWidth(), c.box.getHeight(), c.justification, 1, 0.0f, true);

        const auto bounds = path.getBounds();
        ASSERT_FALSE (bounds.isEmpty());
        EXPECT_TRUE (c.box.expanded (0.5f).contains (bounds)) << bounds.toString() << " in " << c.box.toString();
        EXPECT_GT (bounds.getHeight(), c.box.getHeight() * 0.3f) << "the glyphs keep a readable size";

        if (c.justification == juce::Justification::centred)
        {
            // The tolerance follows the width: 5 units for the 100 wide box, 1.5 for the 30 wide
            // one.
            EXPECT_NEAR (bounds.getCentreX(), c.box.getCentreX(), c.box.getWidth() * 0.05f);
        }
    }
}

TEST (AddFittedTextToPath, EmptyTextAddsNothingAndClearFirstDropsTheOldOutlines)
{
    Path path;
    path.addRectangle (0.0f, 0.0f, 5.0f, 5.0f);
    const auto before = path;

    for (const auto* text : { "", "   " })
    {
        // Blank text counts as empty too: three spaces must not add even an empty sub-path, since
        // the paths are compared for equality.
        juce::addFittedTextToPath (path, lato (20.0f), text, 0.0f, 0.0f, 100.0f, 20.0f, juce::Justification::centred, 1, 0.0f, false);
        EXPECT_EQ (path, before) << "'" << text << "' leaves the path unchanged";
    }

    juce::addFittedTextToPath (path, lato (20.0f), "", 0.0f, 0.0f, 100.0f, 20.0f, juce::Justification::centred, 1, 0.0f, true);
    EXPECT_TRUE (path.isEmpty());
}

TEST (AddFittedTextToPath, OutlinesAreAppendedAfterWhatThePathHeld)
{
    Path path;
    path.addRectangle (0.0f, 0.0f, 5.0f, 5.0f);
    juce::addFittedTextToPath (path, lato (20.0f), "8", 50.0f, 0.0f, 50.0f, 20.0f, juce::Justification::centred, 1, 0.0f, false);

    EXPECT_TRUE (path.contains (2.5f, 2.5f)) << "the old outline is kept";
    // The rectangle ends at x = 5 and the digit is centred near x = 75, so a right edge beyond 60
    // can only come from the new glyph.
    EXPECT_GT (path.getBounds().getRight(), 60.0f);

    Path textOnly;
    juce::addFittedTextToPath (textOnly, lato (20.0f), "8", 50.0f, 0.0f, 50.0f, 20.0f, juce::Justification::centred, 1, 0.0f, true);
    Path expected;
    expected.addRectangle (0.0f, 0.0f, 5.0f, 5.0f);
    expected.addPath (textOnly);
    EXPECT_EQ (path, expected);
}

} // namespace
