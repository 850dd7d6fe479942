#pragma once

#include "framework/gui/QsFormattedText.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace juce
{

/** Shows the text of one string NA parameter as formatted markup text (white on black), in Lato at
    14 pixels times the editor's scale. It takes no mouse clicks. The main editor's hint bar derives
    from it. Message thread: construction, destruction and the NA parameter's changes. */
class qs_hint_bar : public Component,
                    public QsParamsManager::NonAutomatableParamListener
{
public:
    /** Base font height at editor scale 1, pixels. */
    static constexpr float baseFontHeight = 14.0f;

    /** Registers with the id, which shows its current value at once. */
    qs_hint_bar (QsParamsManager& manager, int naId);

    /** Unregisters from the id. */
    ~qs_hint_bar() override;

    /** A change of the listened id shows the value's text conversion; other ids are ignored. */
    void paramChanged (int id, juce::var value) override;

    void resized() override;
    void paint (Graphics& g) override;

    const QsFormattedText& getFormattedText() const noexcept { return formattedText; }

protected:
    QsParamsManager& paramsManager;

private:
    /** The scale of the nearest ancestor that is a plug-in editor; 1 when there is none. */
    float getEditorScale() const;

    const int listenedId;
    const QsTypefaceResolver typefaces;
    QsFormattedText formattedText;
    Colour backgroundColour { 0xFF000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qs_hint_bar)
};

} // namespace juce
