/*
 * Keeps a ruler and its label component in step. The labels are owned here but live beside the
 * ruler in its parent, so changes of mode, visibility and parent are passed on by hand. Until
 * setTextComponent has run there is nothing to pass on, hence the null checks.
 */
#include "Dialwise/widgets/Dwis_MeterRuller.h"

Dwis_MeterRuller::RullerTextComponent::RullerTextComponent (const int& m, const DbToDimensionTranslator& t, const float& thickness)
    : mode (m), translator (t), lineThickness (thickness)
{
    setInterceptsMouseClicks (false, false);
}

void Dwis_MeterRuller::RullerTextComponent::setLabelCell (int width, int height) noexcept
{
    labelWidth = width;
    labelHeight = height;
}

Dwis_MeterRuller::Dwis_MeterRuller (const DbToDimensionTranslator& t) : translator (t)
{
}

Dwis_MeterRuller::~Dwis_MeterRuller() = default;

void Dwis_MeterRuller::setTextComponent (std::unique_ptr<RullerTextComponent> labels)
{
    textComponent = std::move (labels);
}

void Dwis_MeterRuller::setMode (int newMode)
{
    mode = newMode;
    repaint();

    if (textComponent != nullptr)
        textComponent->repaint();
}

void Dwis_MeterRuller::visibilityChanged()
{
    if (textComponent != nullptr)
        textComponent->setVisible (isVisible());
}

void Dwis_MeterRuller::parentHierarchyChanged()
{
    if (textComponent == nullptr)
        return;

    auto* parent = getParentComponent();

    if (parent == nullptr)
    {
        if (auto* previous = textComponent->getParentComponent())
            previous->removeChildComponent (textComponent.get());

        return;
    }

    // A move further up the hierarchy also leads here, with the parent unchanged;
    // addChildComponent adds without showing, so a hidden ruler's labels stay hidden.
    if (textComponent->getParentComponent() != parent)
        parent->addChildComponent (*textComponent);

    textComponent->setVisible (isVisible());
    placeTextComponent();
}
