#pragma once

#include "Dialwise/screens/Dwis_ScreenView.h"
#include "Dialwise/screens/Dwis_ScreenViewPair.h"
#include "framework/params/QsParamsManager.h"

#include <array>

class Dwis_ParamsManager;
class Dwis_PluginInstance;
class Dwis_ScreenAnimator;

/** The centre of the main editor: the unit's two screens side by side, each a `Dwis_ScreenView`,
    inside the metal frame, the whole 1942 × 632 picture scaled to the view's width. It turns the
    saved meter type of each side (NA 510, 511) into the type its screen view shows and, while a
    side shows the quad VU screen (type 14), that side's VU variant (NA 485, 486) into the view's VU
    layout, animated unless a state is being applied. A change of the span owner (NA 509) alone, as a
    loaded state brings it in whatever order with the variants, shows or ends the span at once.

    Message thread only. */
class Dwis_MainView final : public Dwis_ScreenViewPair,
                            public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** Size of the picture in frame units. */
    static constexpr int frameWidth = 1942;
    static constexpr int frameHeight = 632;

    /** The frame over both screens: its image is transparent in the screen windows except for the
        glass, and it takes no mouse clicks, so every click reaches the screens below. */
    class MetalFrame final : public juce::Component
    {
    public:
        MetalFrame();

        /** The frame image (3884 × 1264, two pixels per frame unit); an invalid image draws nothing. */
        void setFrameImage (const juce::Image& image);
        const juce::Image& getFrameImage() const noexcept { return frameImage; }

        void paint (juce::Graphics&) override;

    private:
        juce::Image frameImage;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetalFrame)
    };

    Dwis_MainView (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator);
    ~Dwis_MainView() override;

    Dwis_ScreenView& getScreenView (int side) noexcept override { return *screenViews[side != 0 ? 1 : 0]; }
    MetalFrame& getMetalFrame() noexcept { return frame; }
    const juce::AffineTransform& getCurrentScale() const noexcept { return currentScale; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void paramChanged (int id, juce::var value) override;

private:
    void applyVuVariant (int side, int variant);
    void listenToVuOfSide (int side, bool listen);
    void spanOwnerChanged (int owner);

    Dwis_ParamsManager& paramsManager;
    Dwis_ScreenAnimator& screenAnimator;
    std::array<std::unique_ptr<Dwis_ScreenView>, 2> screenViews;
    std::array<int, 2> lastScreenType { 0, 0 };
    int lastSpanOwner = -1;
    MetalFrame frame;
    juce::AffineTransform currentScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_MainView)
};
