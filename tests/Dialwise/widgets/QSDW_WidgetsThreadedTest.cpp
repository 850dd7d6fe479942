/*
 * Runs spectrum, correlation and level widgets on the message thread while other threads publish
 * the data they read. Two feeders drive separate pipeline sets, one for the own input and one for
 * a node, and the manager's reader runs beside them. The test advances frames and paints until
 * each widget shows its source or the wait runs out. Widgets, routes and reader are set up before
 * the feeders start, and the feeders are joined before the rig they use is destroyed.
 */
#include "Dialwise/widgets/QSDW_DorroughComponent.h"
#include "Dialwise/widgets/QSDW_RtaComponent.h"
#include "tests/Dialwise/widgets/ShownCorrelationScreen.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using Rig = qs::test::WidgetRig;

/** Feeds the three kinds of a pipeline set on a thread of its own (as the meter worker runs them),
    16 ms of the same noise on both channels at a time, until stopped. */
class QSDW_WidgetsThreadedFeeder
{
public:
    // The thread starts inside the initialiser list and uses both references until it is joined,
    // so the rig and the pipelines must outlive the feeder.
    QSDW_WidgetsThreadedFeeder (Rig& rig, Rig::Pipelines& pipelines)
        : thread ([this, &rig, &pipelines]
          {
              // The drivers live on the feeding thread's stack, so that thread alone uses them.
              qs::test::PipelineDriver<Rig::FftPipeline> spectrum (pipelines.spectrum, rig.engineClock, Rig::sampleRate);
              qs::test::PipelineDriver<Rig::CorrelationPipeline> correlation (pipelines.correlation10, rig.engineClock, Rig::sampleRate);
              qs::test::PipelineDriver<Rig::DorrPipeline> dorrough (pipelines.dorrough, rig.engineClock, Rig::sampleRate);
              const auto noise = qs::test::signals::pinkNoise (48000, 0.5, 99);
              // The channel argument is ignored, so both channels are identical and their
              // correlation approaches 1. The index wraps at 48000, the length of the noise.
              const auto signal = [&noise] (int, int i) { return noise[static_cast<size_t> (i % 48000)]; };

              while (! stop.load())
              {
                  spectrum.feed (2, 768, signal);
                  correlation.feed (2, 768, signal);
                  dorrough.feed (2, 768, signal);
                  std::this_thread::yield();
              }
          })
    {
    }

    ~QSDW_WidgetsThreadedFeeder()
    {
        // The flag must be set before the join, or the loop would run on and the join would not
        // return.
        stop.store (true);
        thread.join();
    }

private:
    // Declared before the thread so that it is initialised when the loop first reads it.
    std::atomic<bool> stop { false };
    std::thread thread;
};

} // namespace

TEST (QSDW_WidgetsThreaded, WidgetsReadTheOwnInputAndANodeWhileTheirWorkersPublish)
{
    Rig rig ("WidgetsThreaded");
    auto context = rig.context();

    // The second argument is the slot: 0 reads the own input, 1 the node.
    QSDW_RtaComponent ownSpectrum (context, 0), nodeSpectrum (context, 1);
    qs::test::ShownCorrelationScreen<1> ownCorrelation (context, 0), nodeCorrelation (context, 1);
    QSDW_DorroughComponent ownDorrough (context, 0), nodeDorrough (context, 1);

    for (auto* c : std::initializer_list<juce::Component*> { &ownSpectrum, &nodeSpectrum, &ownDorrough, &nodeDorrough })
    {
        c->setBounds (0, 0, c == &ownSpectrum || c == &nodeSpectrum ? 770 : 766, c == &ownSpectrum || c == &nodeSpectrum ? 450 : 296);
        c->setVisible (true);
    }

    // Each widget kind has neighbouring ids for its slots. The own entry goes to 420, 424 and 436
    // for slot 0, and the routes below take 421, 425 and 437 for slot 1.
    for (const auto id : { 420, 424, 436 })
        rig.params().setNaParam (nullptr, id, rig.ownEntry());

    rig.routeNode<Shm_Updater_FFT> (1, 9, 421);
    rig.routeNode<Shm_Updater_CORR> (1, 11, 425);
    rig.routeNode<Shm_Updater_DORR> (1, 15, 437);

    // The nodes manager's reader thread makes its passes; the node and the own input are measured
    // on threads of their own.
    rig.manager().setReaderEnabled (true);
    // Declared last, so these are destroyed first and their threads are joined while the widgets,
    // the pipelines and the rig still exist.
    QSDW_WidgetsThreadedFeeder node (rig, rig.node), own (rig, rig.own);

    // True once each of the six widgets has live data: a level above -90 in band 10, a correlation
    // marker above 0.9, as equal channels give, and at least one lit LED.
    const auto shows = [&]
    {
        const auto spectrumUp = [] (const QSDW_RtaComponent& v) { return v.getSmoothedLevel (10) > -90.0f; };
        const auto correlated = [] (const qs::test::ShownCorrelationScreen<1>& h) { return h.chart.getMarkerPosition() > 0.9f; };
        const auto lit = [] (const QSDW_DorroughComponent& d) { return d.getLitLeds (0, 0) != 0; };
        return spectrumUp (ownSpectrum) && spectrumUp (nodeSpectrum) && correlated (ownCorrelation) && correlated (nodeCorrelation)
            && lit (ownDorrough) && lit (nodeDorrough);
    };

    // Frames on the message thread, painting now and then, until every widget shows its source.
    const auto start = juce::Time::getMillisecondCounter();
    int frame = 0;

    // The elapsed time is an unsigned difference, so it stays right if the millisecond counter
    // wraps during the wait.
    while (! shows() && juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (qs::test::failingWaitMs))
    {
        rig.frames.frame (16);

        // Painting is slow beside a frame step, so it happens on every eighth frame, still while
        // the workers publish.
        if (++frame % 8 == 0)
            for (auto* c : std::initializer_list<juce::Component*> { &ownSpectrum, &nodeSpectrum, &ownDorrough, &nodeDorrough, &ownCorrelation.screen })
                qs::test::renderComponent (*c);

        std::this_thread::yield();
    }

    // Evaluated again because the loop also ends when time runs out.
    EXPECT_TRUE (shows());
    rig.manager().setReaderEnabled (false);
}
