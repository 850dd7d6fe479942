// The built node VST3 in a child process (qs_host_tool), fed a -20 dBFS sine, and in this process a
// main plug-in whose nodes manager lists the node, routes a level meter to it and reads it through
// the shared segment; then the node's process is killed.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr auto waitCap = std::chrono::seconds (60);

/** Polls `condition` until it holds or the cap passes (the cap only bounds a failing test). */
bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + waitCap;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

/** Delayed calls that never run by themselves: the test has nothing that needs them. */
class NoDelayedCalls final : public Dwis_DelayedCalls
{
public:
    void callAfter (int, std::function<void()>) override {}
};

class ChildHost
{
public:
    ~ChildHost()
    {
        if (process.isRunning())
            process.kill();
    }

    bool start (const juce::File& stopFile)
    {
        return process.start (juce::StringArray { QS_HOST_TOOL, "--bundle", QS_DIALWISE_NODE_VST3, "--rate", "48000", "--block", "512",
                                                  "--channels", "2", "--signal", "sine:1000:-20", "--stop-file", stopFile.getFullPathName() },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    }

    std::string readLine()
    {
        std::string line;

        for (char c = 0; process.readProcessOutput (&c, 1) == 1 && c != '\n';)
            line.push_back (c);

        EXPECT_EQ (line.find ("JUCE Assertion failure"), std::string::npos) << line;
        return line;
    }

    bool killAndWait()
    {
        process.kill();
        return process.waitForProcessToFinish (static_cast<int> (std::chrono::milliseconds (waitCap).count()));
    }

    juce::ChildProcess process;
};

} // namespace

TEST (MainReadsHostedNode, TheListShowsTheNodeTheRoutedMeterFollowsItAndAKilledNodeLeavesByTheTenSecondRule)
{
    const qs::test::ScopedSegmentName segmentName ("mainReadsHostedNode");
    const auto stopFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile (juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1)) + ".stop");
    stopFile.deleteFile();

    // The main side's segment clock follows the machine's only when told, so the 10 s rule needs no
    // waiting.
    qs::platform::ManualSegmentClock clock { qs::platform::systemSegmentClock().milliseconds() };
    const auto catchUp = [&clock] { clock.setMilliseconds (qs::platform::systemSegmentClock().milliseconds()); };
    NoDelayedCalls calls;
    Dwis_NodesServices services;
    services.segmentClock = &clock;
    services.delayedCalls = &calls;
    services.startTimer = false;

    Dwis_PluginInstance main (services);
    auto& manager = main.getNodesManager();
    manager.cancelDefaultRouting();
    main.prepareToPlay (48000.0, 512);
    auto& params = main.getDwisParamsManager();
    params.selectScreenMeterType (0, juce::qs::dsp_meter::ScreenType::levels); // the left screen shows levels

    ChildHost host;
    ASSERT_TRUE (host.start (stopFile));
    ASSERT_EQ (host.readLine(), "loaded QS Dialwise Node");

    // The node shows in the list.
    juce::NodeEntry node;
    ASSERT_TRUE (waitFor ([&] {
        catchUp();
        manager.timerCallback();
        const auto& list = manager.getNodeList();

        if (list.size() < 2)
            return false;

        // The node tells that it is stereo once its host has prepared it.
        node = list[1];
        return node.channelMode == juce::NodeEntry::stereo;
    }));
    EXPECT_NE (node.instanceId, 0u);
    EXPECT_TRUE (node.getName().startsWith ("DNode"));

    // Level meter 1 of the left screen takes the node: its response follows the -20 dBFS sine.
    params.setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (node));
    auto* pipeline = dynamic_cast<ShmPipeline_LVL*> (manager.getPipeline (400));
    ASSERT_NE (pipeline, nullptr);
    ASSERT_EQ (pipeline->getSlot(), node.slot);

    ASSERT_TRUE (waitFor ([&] {
        juce::qs::dsp_meter::MData_LEVEL shown;
        pipeline->getKindUpdater().readForCallingThread (shown);
        return std::abs (shown.peak[0] + 20.0f) < 0.2f && std::abs (shown.peak[1] + 20.0f) < 0.2f;
    }));

    // SIGKILL: this main goes on; the node stays listed for 9 s after its last heartbeat and is gone
    // at 10 s, its slot released.
    ASSERT_TRUE (host.killAndWait());
    auto access = manager.getReader().getSegment().access();
    const auto lastHeartbeat = access.heartbeat (node.slot);

    clock.setMilliseconds ((lastHeartbeat + 9) * 1000u);
    manager.timerCallback();
    EXPECT_EQ (manager.getNodeList().size(), 2u);

    clock.setMilliseconds ((lastHeartbeat + 10) * 1000u);
    manager.timerCallback();
    EXPECT_EQ (manager.getNodeList().size(), 1u);
    EXPECT_FALSE (access.isInUse (node.slot));

    // The displayed level falls once nothing new arrives.
    EXPECT_TRUE (waitFor ([&] {
        juce::qs::dsp_meter::MData_LEVEL shown;
        pipeline->getKindUpdater().readForCallingThread (shown);
        return shown.level[0] < -40.0f;
    }));

    // A new node process takes a slot again.
    ChildHost next;
    ASSERT_TRUE (next.start (stopFile));
    ASSERT_EQ (next.readLine(), "loaded QS Dialwise Node");
    ASSERT_TRUE (waitFor ([&] {
        catchUp();
        manager.timerCallback();
        return manager.getNodeList().size() == 2u && manager.getNodeList()[1].instanceId != node.instanceId;
    }));

    ASSERT_TRUE (stopFile.create().wasOk());
    EXPECT_TRUE (next.process.waitForProcessToFinish (static_cast<int> (std::chrono::milliseconds (waitCap).count())));
    stopFile.deleteFile();
    main.releaseResources();
}
