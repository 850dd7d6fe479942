#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The PAUSE button of the loudness screen: a rounded dark body with a grey rim and its name as bold
    outlines. While blinking (the measurement is paused) the body is lit and dark by turns, 400 ms
    each; the loudness screen starts and ends the blink. A disabled button is drawn faded and
    darkened. Message thread only. */
class QSDW_LufsPauseButton final : public juce::Qs_ComponentWithHint<juce::Button>,
                                   private juce::Timer
{
public:
    static constexpr int blinkIntervalMs = 400;

    QSDW_LufsPauseButton();
    ~QSDW_LufsPauseButton() override;

    /** On: lit now and blinking every 400 ms; off: unlit and still. */
    void setBlinking (bool on);

    bool isBlinkOn() const noexcept { return blinkOn; }
    bool isBlinkPhase() const noexcept { return blinkPhase; }
    bool isBlinkTimerRunning() const noexcept { return isTimerRunning(); }

    /** Whether the body is drawn lit now. */
    bool isLit() const noexcept { return blinkOn && blinkPhase; }

    const juce::Path& getBodyPath() const noexcept { return bodyPath; }
    const juce::Path& getCaptionPath() const noexcept { return captionPath; }

    /** The blink clock's step. */
    void timerCallback() override;

    void setName (const juce::String& newName) override;
    void enablementChanged() override;
    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

private:
    bool blinkOn = false;
    bool blinkPhase = false;
    juce::Path bodyPath, rimPath, captionPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsPauseButton)
};
