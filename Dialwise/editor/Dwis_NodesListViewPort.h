#pragma once

#include "Dialwise/editor/Dwis_NodesListContext.h"
#include "Dialwise/editor/Dwis_NodesListPanel.h"
#include "framework/params/QsParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The nodes list as the editor's chooser shows it: the list panel in a scrolling viewport, and
    under it a bar that sorts the nodes by name and, while ctrl and alt are held over it, offers
    "Reset HUB", which makes the nodes manager drop and re-open every node connection.
    Message thread only. */
class Dwis_NodesListViewPort final : public juce::Component
{
public:
    /** The bar under the list: "Sort by name: " with an up and a down button, and the hidden
        "Reset HUB". The buttons show NA 492 (0 none, 1 ascending, 2 descending). */
    class ButtonsBar final : public juce::Component,
                             private juce::QsParamsManager::NonAutomatableParamListener
    {
    public:
        /** A toggle with a centred caption in the bar's colours. */
        class SortingButton final : public juce::TextButton
        {
        public:
            explicit SortingButton (const juce::String& caption);
            void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

            float fontHeight = 12.0f;
        };

        explicit ButtonsBar (Dwis_NodesListViewPort& owner);
        ~ButtonsBar() override;

        SortingButton& getUpButton() noexcept { return upButton; }
        SortingButton& getDownButton() noexcept { return downButton; }
        juce::Label& getResetLabel() noexcept { return resetLabel; }
        juce::Label& getSortLabel() noexcept { return sortLabel; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void modifierKeysChanged (const juce::ModifierKeys&) override;
        void resized() override;

    private:
        void paramChanged (int id, juce::var value) override;
        void sortClicked (SortingButton& clicked, SortingButton& other, int mode);
        void showResetLabel (bool shouldShow);
        bool isPointerOver() const;

        Dwis_NodesListViewPort& viewPort;
        juce::QsParamsManager& paramsManager;
        juce::Label sortLabel;
        SortingButton upButton, downButton;
        juce::Label resetLabel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonsBar)
    };

    explicit Dwis_NodesListViewPort (Dwis_NodesListContext& context);
    ~Dwis_NodesListViewPort() override;

    Dwis_NodesListPanel& getPanel() noexcept { return panel; }
    ButtonsBar& getBar() noexcept { return bar; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    Dwis_NodesListContext& getContext() noexcept { return context; }

    void resized() override;

    static constexpr int barHeight = 30;

private:
    Dwis_NodesListContext& context;
    juce::Viewport viewport;
    Dwis_NodesListPanel panel;
    ButtonsBar bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_NodesListViewPort)
};
