// Gallery pictures of the screens' chrome: the close and remove buttons in each state.

#include "tests/gallery/Gallery.h"

#include "Dialwise/widgets/CloseButton.h"
#include "Dialwise/widgets/RemoveButton.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <memory>
#include <vector>

namespace qs::gallery
{

namespace
{

const juce::Colour chromeGalleryBackground (0xFF0B0909);

/** A row of buttons on the screens' background, each state under a caption. */
struct ChromeButtonsBoard final : public juce::Component
{
    ChromeButtonsBoard()
    {
        const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                     juce::Button::buttonDown };
        int x = 110;

        for (const auto state : states)
        {
            add (std::make_unique<CloseButton> (juce::String(), "CloseButton"), state, { x, 26, 30, 30 });
            add (std::make_unique<CloseButton> ("CLOSE", "CloseButton"), state, { x, 66, 100, 30 });

            auto plain = std::make_unique<RemoveButton>();
            add (std::move (plain), state, { x, 106, 28, 28 });

            auto backed = std::make_unique<RemoveButton>();
            backed->setBackgroundColour (juce::Colour (0x88000000));
            add (std::move (backed), state, { x, 144, 28, 28 });

            auto framed = std::make_unique<RemoveButton>();
            framed->setFrameShown (true);
            add (std::move (framed), state, { x, 182, 27, 27 });
            x += 120;
        }

        setSize (470, 220);
    }

    void add (std::unique_ptr<juce::Button> button, juce::Button::ButtonState state, juce::Rectangle<int> bounds)
    {
        button->setBounds (bounds);
        addAndMakeVisible (*button);
        button->setState (state); // after showing, which sets the state from the mouse
        buttons.push_back (std::move (button));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (chromeGalleryBackground);
        // A lighter strip behind the background variant shows its translucency.
        g.setColour (juce::Colour (0xFF4C7470));
        g.fillRect (100, 140, 370, 36);

        g.setColour (juce::Colour (0xFFB3B6BD));
        g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 12.0f));
        int x = 110;

        for (const auto* state : { "normal", "over", "down" })
        {
            g.drawText (state, x, 4, 100, 16, juce::Justification::centredLeft);
            x += 120;
        }

        const char* rows[] = { "close", "close + caption", "remove", "remove, backing", "remove, frame" };
        const int ys[] = { 26, 66, 106, 144, 182 };

        for (int i = 0; i < 5; ++i)
            g.drawText (rows[i], 6, ys[i], 100, 28, juce::Justification::centredLeft);
    }

    std::vector<std::unique_ptr<juce::Button>> buttons;
};

juce::Image chromeButtons (float scale)
{
    ChromeButtonsBoard board;
    return snapshot (board, scale);
}

const Picture chromeButtonsAt1 ("chrome-close-remove-buttons-scale-1", [] { return chromeButtons (1.0f); });
const Picture chromeButtonsAt2 ("chrome-close-remove-buttons-scale-2", [] { return chromeButtons (2.0f); });

} // namespace

} // namespace qs::gallery
