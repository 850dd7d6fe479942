#pragma once

#include "Dialwise/widgets/QSDW_EyeButton.h"

#include <functional>

/** A dark tab with a soft shadow and an eye toggle near its rounded right end. The eye flips its
    toggle state on every click, then `onClick` runs; the owner reads the state from the eye. The
    correlation screens hold one that they never show. Message thread only. */
class QSDW_RtaEyeButton2 final : public juce::Component
{
public:
    /** The eye on a rounded plate that darkens while the pointer is over it and more while held. */
    class RtaEyeButton final : public QSDW_EyeButton
    {
    public:
        const juce::Path& getPlatePath() const noexcept { return platePath; }

        void resized() override;
        void paintButton (juce::Graphics&, bool over, bool down) override;

    private:
        juce::Path platePath;
    };

    QSDW_RtaEyeButton2();

    /** Runs after every click on the eye, once its toggle state has flipped; does nothing until the
        owner replaces it. */
    std::function<void()> onClick = [] {};

    RtaEyeButton& getEyeButton() noexcept { return eyeButton; }
    const juce::Path& getTabPath() const noexcept { return tabPath; }
    const juce::Image& getShadowImage() const noexcept { return shadowImage; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    RtaEyeButton eyeButton;
    juce::Path tabPath;
    juce::Image shadowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_RtaEyeButton2)
};
