/*
 * Places two screen views under a shared metal frame and passes parameter changes on to them. A
 * change of a saved meter type (NA 510, 511) sets that screen's type and, when it enters or leaves
 * type 14, adds or removes the side's listeners for its four channel entries and its variant (NA
 * 485, 486). Those lead to applyVuVariant, which also drives the other screen when NA 509 names
 * this side as owner of the span. lastScreenType and lastSpanOwner hold the values last handled,
 * so repeats do nothing and listeners stay paired.
 */
#include "Dialwise/editor/Dwis_MainView.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_MetalFrameImage.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "shared/link/NodeEntry.h"

#include <utility>

namespace
{
constexpr int vuVariantLeftId = 485;
constexpr int spanOwnerId = 509;
constexpr int savedTypeLeftId = 510;
constexpr int quadVuTypeId = 14;
constexpr juce::uint32 backgroundColour = 0xFF0B0909;

int mainViewQuadVuEntryId (int side, int cell) { return Dwis_NodesManager::quadVuEntryParamId (side, cell); }
} // namespace

//==============================================================================
Dwis_MainView::MetalFrame::MetalFrame()
{
    // The frame lies over both screens, so it has to let clicks through to them.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void Dwis_MainView::MetalFrame::setFrameImage (const juce::Image& image)
{
    frameImage = image;
    repaint();
}

void Dwis_MainView::MetalFrame::paint (juce::Graphics& g)
{
    if (frameImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (frameImage, juce::AffineTransform::scale (0.5f));
}

//==============================================================================
Dwis_MainView::Dwis_MainView (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator)
    : paramsManager (processor.getDwisParamsManager()), screenAnimator (animator)
{
    for (int side = 0; side < 2; ++side)
        screenViews[static_cast<size_t> (side)] = std::make_unique<Dwis_ScreenView> (processor, side, animator);

    frame.setFrameImage (buildMetalFrameImage());
    // Fixed bounds in the frame's own size; resized scales them by a transform. At half of
    // frameWidth the left screen appears at (57, 24) with 400 × 240.
    screenViews[0]->setBounds (114, 48, 800, 480);
    screenViews[1]->setBounds (1030, 48, 800, 480);
    frame.setBounds (0, 0, frameWidth, frameHeight);

    for (auto& view : screenViews)
        addAndMakeVisible (*view);

    addAndMakeVisible (frame);
    setOpaque (true);

    for (auto& view : screenViews)
        screenAnimator.addActionListener (view.get());

    paramsManager.addNaListener (this, savedTypeLeftId, false);
    paramsManager.addNaListener (this, savedTypeLeftId + 1, false);

    // The screen views show the span the store holds when they take their types.
    lastSpanOwner = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (spanOwnerId));
    paramsManager.addNaListener (this, spanOwnerId, true);
}

Dwis_MainView::~Dwis_MainView()
{
    for (auto& view : screenViews)
        screenAnimator.removeActionListener (view.get());

    // A task left on a screen of this view would outlive it.
    if (screenAnimator.hasRunningAnimations())
        screenAnimator.cancelAllAnimations();

    paramsManager.removeNaListener (this, savedTypeLeftId);
    paramsManager.removeNaListener (this, savedTypeLeftId + 1);
    paramsManager.removeNaListener (this, spanOwnerId);

    for (int side = 0; side < 2; ++side)
        if (lastScreenType[static_cast<size_t> (side)] == quadVuTypeId)
            listenToVuOfSide (side, false);
}

void Dwis_MainView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void Dwis_MainView::resized()
{
    const auto s = static_cast<float> (getWidth()) / static_cast<float> (frameWidth);
    currentScale = juce::AffineTransform::scale (s);

    for (auto& view : screenViews)
        view->setTransform (currentScale);

    frame.setTransform (currentScale);
}

void Dwis_MainView::listenToVuOfSide (int side, bool listen)
{
    for (int cell = 0; cell < 4; ++cell)
    {
        if (listen)
            paramsManager.addNaListener (this, mainViewQuadVuEntryId (side, cell), true);
        else
            paramsManager.removeNaListener (this, mainViewQuadVuEntryId (side, cell));
    }

    if (listen)
        paramsManager.addNaListener (this, vuVariantLeftId + side, false);
    else
        paramsManager.removeNaListener (this, vuVariantLeftId + side);
}

void Dwis_MainView::applyVuVariant (int side, int variant)
{
    // Variants 0 to 3 enlarge that cell, 4 enlarges none. A variant has no effect while the side's
    // saved meter is of another type.
    if (paramsManager.getSavedMeterType (side) != quadVuTypeId)
        return;

    // An enlarged meter without a channel is not worth showing.
    if (variant != 4 && ! juce::NodeEntry::fromNaValue (paramsManager.getNaValue (mainViewQuadVuEntryId (side, juce::jlimit (0, 3, variant)))).isAssigned())
        return;

    const auto owner = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (spanOwnerId));

    // While a state is applied the layout jumps; the busy flag is taken in every case.
    const auto wasBusy = screenAnimator.takeBusyFlag();
    // Animated only when the busy flag was set, nothing is moving yet and no state is being
    // restored; otherwise the variant is applied at once.
    const auto animate = ! paramsManager.isRestoringState() && ! screenAnimator.hasRunningAnimations() && wasBusy;

    // The last argument tells the screen's own meters (0) from its part in the other side's span
    // (1). With owner 0 and variant 2 on side 0, screen 0 gets variant 2 with 0 and screen 1 gets
    // variant 2 with 1.
    screenViews[static_cast<size_t> (side)]->applyVuVariant (variant, animate, ! animate, 0);

    if (owner == side)
        screenViews[static_cast<size_t> (1 - side)]->applyVuVariant (variant, animate, ! animate, 1);
}

void Dwis_MainView::spanOwnerChanged (int owner)
{
    // Stored before the views are touched, so a repeated owner changes nothing. From owner 0 to 1,
    // screen 1 first drops its part in the old span (variant 4), then screen 0 takes the variant
    // of side 1. With an owner other than 0 and 1 neither side spans.
    const auto previous = std::exchange (lastSpanOwner, owner);

    if (owner == previous)
        return;

    // The user's span changes come with their variant, which moves the meters (animated) before or
    // after this; what is left to do here is what a state's owner, applied apart from its variant,
    // changes: done at once.
    if ((previous == 0 || previous == 1) && screenViews[static_cast<size_t> (1 - previous)]->getAppliedVuVariant (1) != 4)
        screenViews[static_cast<size_t> (1 - previous)]->applyVuVariant (4, false, true, 1);

    if ((owner != 0 && owner != 1) || paramsManager.getSavedMeterType (owner) != quadVuTypeId)
        return;

    const auto variant = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (vuVariantLeftId + owner));

    // Variant 4 has nothing to span, and a variant already applied, for instance by applyVuVariant
    // before this call, is not repeated.
    if (variant < 0 || variant > 3 || screenViews[static_cast<size_t> (1 - owner)]->getAppliedVuVariant (1) == variant)
        return;

    // The enlarged meter shows only with a channel, as for a change of the variant.
    if (! juce::NodeEntry::fromNaValue (paramsManager.getNaValue (mainViewQuadVuEntryId (owner, variant))).isAssigned())
        return;

    screenViews[static_cast<size_t> (1 - owner)]->applyVuVariant (variant, false, true, 1);
}

void Dwis_MainView::paramChanged (int id, juce::var value)
{
    if (id == spanOwnerId)
    {
        spanOwnerChanged (juce::QsParamsManager::naValueAsInt (value));
        return;
    }

    for (int side = 0; side < 2; ++side)
    {
        for (int cell = 0; cell < 4; ++cell)
        {
            // A newly assigned channel can make an enlargement possible that was refused before,
            // so the stored variant is tried again; value holds the channel entry here, not the
            // variant.
            if (id == mainViewQuadVuEntryId (side, cell))
            {
                applyVuVariant (side, juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (vuVariantLeftId + side)));
                return;
            }
        }
    }

    if (id == vuVariantLeftId || id == vuVariantLeftId + 1)
    {
        applyVuVariant (id - vuVariantLeftId, juce::QsParamsManager::naValueAsInt (value));
        return;
    }

    if (id != savedTypeLeftId && id != savedTypeLeftId + 1)
        return;

    const auto side = id - savedTypeLeftId;
    const auto type = juce::QsParamsManager::naValueAsInt (value);
    const auto previous = lastScreenType[static_cast<size_t> (side)];

    // Without this, a repeated type 14 would add the side's listeners a second time.
    if (type == previous)
        return;

    lastScreenType[static_cast<size_t> (side)] = type;
    // The view takes its type before the listeners are added, so a variant they report meets a
    // screen of the right type.
    screenViews[static_cast<size_t> (side)]->setScreenType (type);

    if (type == quadVuTypeId)
        listenToVuOfSide (side, true);
    else if (previous == quadVuTypeId)
        listenToVuOfSide (side, false);
}
