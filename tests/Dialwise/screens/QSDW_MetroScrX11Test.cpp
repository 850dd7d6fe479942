// The metronome screen in a real window on the display: the pointer resting on the disabled EXTERNAL
// indicator brings up the screen's own tooltip with the reason the editor cannot follow the unit's
// clock; on INTERNAL, which has no tip, the tooltip goes again.

#include "Dialwise/screens/QSDW_MetroScr.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr const char* metroScrWindowName = "Metro Screen Test Window";

/** A window standing for the editor: one metronome screen with its controls shown. */
struct MetroScrTestWindow final : public juce::Component
{
    MetroScrTestWindow()
    {
        setName (metroScrWindowName);

        // The processor's default routing, a second after it starts, would change the screen settings.
        processor.getNodesManager().cancelDefaultRouting();
        processor.getDwisParamsManager().setNaParam (nullptr, 438, true);
        built = createScreen (2, 0, QSDW_MeterContext::of (processor, animator));
        screen = dynamic_cast<QSDW_MetroScr*> (built.get());

        if (screen != nullptr)
            addAndMakeVisible (*screen);

        setBounds (60, 60, 800, 480);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~MetroScrTestWindow() override
    {
        removeAllChildren();
        built.reset();
    }

    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames };
    std::unique_ptr<Dwis_ScreenInterface> built;
    QSDW_MetroScr* screen = nullptr;
};

class MetroScreenX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        qs::test::xdotool ({ "mousemove", "5", "1075" });
    }

    void TearDown() override
    {
        qs::test::xdotool ({ "mousemove", "5", "1075" });
        window.reset();
        qs::test::pumpPendingMessages();
    }

    std::unique_ptr<MetroScrTestWindow> window;
};

} // namespace

TEST_F (MetroScreenX11, ThePointerRestingOnTheDisabledExternalIndicatorShowsItsTip)
{
    window = std::make_unique<MetroScrTestWindow>();
    ASSERT_NE (window->screen, nullptr);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

    auto& screen = *window->screen;
    auto& tips = screen.getTooltipWindow();
    auto& external = screen.getExternalButton();
    ASSERT_FALSE (external.isEnabled());

    ASSERT_TRUE (qs::test::pointAt (external, external.getLocalBounds().getCentre()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return tips.isVisible(); }));
    EXPECT_EQ (tips.getParentComponent(), &screen);
    EXPECT_TRUE (tips.getTipFor (external).startsWith ("Because relationship between channels strongly depends"));
    EXPECT_TRUE (screen.getLocalBounds().contains (tips.getBounds())) << tips.getBounds().toString();

    auto& internal = screen.getInternalButton();
    ASSERT_TRUE (qs::test::pointAt (internal, internal.getLocalBounds().getCentre()));
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! tips.isVisible(); }));
}
