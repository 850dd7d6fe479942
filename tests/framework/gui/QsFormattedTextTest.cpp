#include "framework/gui/QsFormattedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/** A graphics context that draws nothing and records the font of every glyph drawn, in order. */
class GlyphFontRecorder final : public juce::LowLevelGraphicsContext
{
public:
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override {}
    void addTransform (const juce::AffineTransform&) override {}
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -10000, -10000, 20000, 20000 }; }
    bool isClipEmpty() const override { return false; }
    void saveState() override { saved.push_back (font); }
    void restoreState() override
    {
        if (! saved.empty())
        {
            font = saved.back();
            saved.pop_back();
        }
    }
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    void setFill (const juce::FillType&) override {}
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}
    void setFont (const juce::Font& newFont) override { font = newFont; }
    const juce::Font& getFont() override { return font; }
    void drawGlyph (int, const juce::AffineTransform&) override { glyphFonts.push_back (font); }

    std::vector<juce::Font> glyphFonts;

private:
    juce::Font font;
    std::vector<juce::Font> saved;
};

/** One letter per drawn glyph: t a tag (the tiny font), b bold, i italic, u underlined, n the base
    font, ? anything else. */
std::string styleOfDrawnGlyphs (juce::QsFormattedText& text)
{
    GlyphFontRecorder recorder;
    juce::Graphics g (recorder);
    text.paintEntireComponent (g, true);

    const auto& base = text.baseFont;
    std::string styles;

    for (const auto& font : recorder.glyphFonts)
    {
        const auto sameSize = std::abs (font.getHeight() - base.getHeight()) < 0.001f;

        if (font.getHeight() <= juce::QsFormattedText::tagFontHeight + 0.001f)
            styles += 't';
        else if (! sameSize)
            styles += '?';
        else if (font.isBold() && ! font.isItalic() && ! font.isUnderlined())
            styles += 'b';
        else if (font.isItalic() && ! font.isBold() && ! font.isUnderlined())
            styles += 'i';
        else if (font.isUnderlined() && ! font.isBold() && ! font.isItalic())
            styles += 'u';
        else if (! font.isBold() && ! font.isItalic() && ! font.isUnderlined())
            styles += 'n';
        else
            styles += '?';
    }

    return styles;
}

struct MarkupCase
{
    const char* text;
    const char* styles; // one letter per character (the text has no white space)

    friend void PrintTo (const MarkupCase& c, std::ostream* os) { *os << c.text; }
};

class FormattedText : public ::testing::TestWithParam<MarkupCase>
{
};

} // namespace

TEST_P (FormattedText, RunsAreDrawnInTheirFontsAndTagsTakeNoRoom)
{
    juce::QsFormattedText formatted;
    formatted.setSize (600, 100);
    formatted.textEditor.setText (GetParam().text, false);
    formatted.applyMarkup();

    // The tags stay in the text, which keeps its length.
    EXPECT_EQ (formatted.textEditor.getText(), GetParam().text);
    EXPECT_EQ (styleOfDrawnGlyphs (formatted), GetParam().styles);

    // Applying it again changes nothing.
    formatted.applyMarkup();
    EXPECT_EQ (styleOfDrawnGlyphs (formatted), GetParam().styles);
}

INSTANTIATE_TEST_SUITE_P (
    Markup, FormattedText,
    ::testing::Values (MarkupCase { "a<b>bc</b>d", "ntttbbttttn" },
                       MarkupCase { "<u>x</u>", "tttutttt" },
                       MarkupCase { "<i>x</i>", "tttitttt" },
                       MarkupCase { "<b>x</b>y<b>z</b>", "tttbttttntttbtttt" },
                       // Nested runs do not combine: the inner run gets only its own font.
                       MarkupCase { "<b>x<i>y</i>z</b>", "tttbtttitttt" "btttt" },
                       // A closing tag before the opening tag, or an opening tag alone, styles nothing.
                       MarkupCase { "</b>x<b>y", "nnnnnnnnn" },
                       MarkupCase { "a<b>rest", "nnnnnnnn" },
                       MarkupCase { "plain", "nnnnn" }),
    [] (const auto& info) { return "Case" + std::to_string (info.index); });

TEST (FormattedTextSetUp, IsAReadOnlyTransparentWrappingTextThatFillsTheComponent)
{
    juce::QsFormattedText formatted;
    formatted.setSize (300, 40);

    EXPECT_EQ (formatted.textEditor.getBounds(), formatted.getLocalBounds());
    EXPECT_TRUE (formatted.textEditor.isReadOnly());
    EXPECT_TRUE (formatted.textEditor.isMultiLine());
    EXPECT_TRUE (formatted.textEditor.isVisible());
    EXPECT_EQ (formatted.textEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (formatted.textEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (formatted.textEditor.getJustificationType().getFlags(), 33);

    ASSERT_EQ (formatted.tagFonts.size(), 4);
    EXPECT_EQ (formatted.openingTags, juce::StringArray ({ "", "<b>", "<u>", "<i>" }));
    EXPECT_EQ (formatted.closingTags, juce::StringArray ({ "", "</b>", "</u>", "</i>" }));
}
