#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** What the meters dock shows while a VU meter of one side is shown enlarged on the other: the
    owner's letter ("L" or "R"), a title ("VU span"), an action text ("unlink") and the owner side. */
struct DockDescription
{
    juce::String sideLetter;
    juce::String title;
    juce::String actionText;
    int ownerSide = 0;
};

/** The strip under a screen view for the side's docked meter types. Here it holds the span
    description, shown exactly while one is set. Message thread only. */
class Dwis_MetersDock final : public juce::Component
{
public:
    explicit Dwis_MetersDock (int side);

    /** Keeps the description (none removes it), shows or hides its panel and lays out again. */
    void setDockDescription (std::optional<DockDescription> description);

    const std::optional<DockDescription>& getDockDescription() const noexcept { return description; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    const int side;
    std::optional<DockDescription> description;
    juce::Label descriptionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_MetersDock)
};
