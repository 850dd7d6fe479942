// The main view with each screen type on each side (interim screens until each type's own screen
// exists), and a single VU meter spanned over both screens.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "shared/link/NodeEntry.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/gallery/Gallery.h"
#include "tests/shared/kit/ManualFrameSource.h"

namespace
{

/** Shows `type` on `side` as a user would select it; 13 is the quad VU screen with its second cell
    enlarged. */
void showType (Dwis_ParamsManager& params, int side, int type)
{
    if (type == 13)
    {
        juce::NodeEntry entry;
        entry.instanceId = 77;
        entry.setName ("Mix");
        params.setNaParam (nullptr, 428 + 4 * side + 1, juce::NodeEntry::toNaValue (entry));
        params.selectScreenMeterType (side, 14);
        params.setNaParam (nullptr, 485 + side, 1);
        return;
    }

    params.selectScreenMeterType (side, type);
}

/** Main views at scale 1.0 with the types of each pair on the left and right, stacked. */
juce::Image mainViews (const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<juce::Image> images;

    for (const auto& [left, right] : pairs)
    {
        qs::test::QuietProcessor processor;
        Dwis_ScreenAnimator animator;
        auto& params = processor.getDwisParamsManager();
        Dwis_MainView view (processor, animator);
        view.setBounds (0, 0, 1224, 398);
        showType (params, 0, left);
        showType (params, 1, right);
        images.push_back (qs::gallery::snapshot (view));
    }

    return qs::gallery::stack (images, juce::Colour (0xFF202020));
}

// Every type on the left once and on the right once: the right side shows the type nine places on.
std::vector<std::pair<int, int>> pairsFrom (int first, int count)
{
    std::vector<std::pair<int, int>> pairs;

    for (int t = first; t < first + count; ++t)
        pairs.emplace_back (t, (t + 9) % 18);

    return pairs;
}

const qs::gallery::Picture mainView0 ("main-view-types-00-05", [] { return mainViews (pairsFrom (0, 6)); });
const qs::gallery::Picture mainView1 ("main-view-types-06-11", [] { return mainViews (pairsFrom (6, 6)); });
const qs::gallery::Picture mainView2 ("main-view-types-12-17", [] { return mainViews (pairsFrom (12, 6)); });

const qs::gallery::Picture mainViewSpan ("main-view-vu-span", []
{
    qs::test::QuietProcessor processor;
    Dwis_ScreenAnimator animator;
    auto& params = processor.getDwisParamsManager();
    Dwis_MainView view (processor, animator);
    view.setBounds (0, 0, 1224, 398);

    // A stereo source enlarged on the right spans over the left screen; the left dock names it.
    juce::NodeEntry entry;
    entry.instanceId = 77;
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName ("Mix");
    params.setNaParam (nullptr, 432 + 2, juce::NodeEntry::toNaValue (entry));
    params.selectScreenMeterType (0, 14);
    params.selectScreenMeterType (1, 14);
    params.setNaParam (nullptr, 486, 2);

    auto& dock = view.getScreenView (0).getDockHolder();
    dock.setVisible (true);
    dock.setBounds (0, 348, 800, 132);
    return qs::gallery::snapshot (view);
});

// Halfway through a span: a stereo source enlarged on the right; its meter grows on the right screen
// while its twin flies from the right screen's quad slot 2 across the frame to the left screen.
const qs::gallery::Picture mainViewSpanFlight ("main-view-vu-span-mid-flight", []
{
    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator (frames);
    auto& params = processor.getDwisParamsManager();
    Dwis_MainView view (processor, animator);
    view.setBounds (0, 0, 1224, 398);

    for (int cell = 0; cell < 4; ++cell)
    {
        juce::NodeEntry entry;
        entry.instanceId = static_cast<std::uint32_t> (70 + cell);
        entry.channelMode = cell == 2 ? juce::NodeEntry::stereo : juce::NodeEntry::mono;
        entry.setName (juce::StringArray { "Kick", "Snare", "Mix", "Vocal" }[cell]);
        params.setNaParam (nullptr, 432 + cell, juce::NodeEntry::toNaValue (entry));
        params.setNaParam (nullptr, 428 + cell, juce::NodeEntry::toNaValue (entry));
    }

    params.selectScreenMeterType (0, 14);
    params.selectScreenMeterType (1, 14);
    animator.startBusyPeriod ({});
    params.setNaParam (nullptr, 486, 2);

    frames.frame (0);
    frames.frame (250);
    auto image = qs::gallery::snapshot (view);
    animator.cancelAllAnimations();
    return image;
});

} // namespace
