#pragma once

#include "Dialwise/widgets/QSDW_LufsBasicComponent.h"
#include "Dialwise/widgets/QSDW_LufsComponent.h"
#include "Dialwise/widgets/QSDW_LufsPropertySlider.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/framework/metering/MeterPipelineDriver.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::test
{

/** A main plug-in on a test segment whose loudness display of one side (the widget alone, or the
    loudness screen's) reads one of two sources, both real loudness pipelines on one manual engine
    clock:
    - the processor's own loudness pipeline (the side's entry names the processor). The message
      thread is not one of its registered readers here (its clock is the system's), so the display
      reads the newest record as published;
    - a node in a slot of the segment, played by a loudness pipeline whose records (with its play
      state) go into the node's slot as the node's writer puts them there; the nodes manager's reader
      pass follows each publish, as its thread would, and the message thread reads the side's updater
      through its reader slot, as in the editor.
    Audio goes in frames of 1/60 s, each followed by one display frame. The derived rigs set
    `display`. */
struct LufsSourcesRig : NodesManagerRig
{
    using Pipeline = Dwis_PluginInstance::LufsPipeline;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;
    using Record = juce::qs::dsp_meter::MData_LUFS;

    static constexpr std::uint32_t nodeId = 0x2701;
    static constexpr double sampleRate = 48000.0;
    static constexpr int samplesPerFrame = 800;

    /** Shows `screenType` (a loudness type) on the side. */
    LufsSourcesRig (const std::string& testName, int sideToShow, int screenType = 7)
        : NodesManagerRig (testName), side (sideToShow), entryId (416 + 2 * sideToShow)
    {
        manager().cancelDefaultRouting();
        slot = addNode (nodeId, "Mix");
        show (side, screenType);

        node.engine().setDataCallback ([this] (const Record& record, double timeStamp)
        {
            juce::ShmPayload payload {};
            juce::ShmPayloadCodec::encode (record, node.engine().getPlayState(), timeStamp, payload);
            nodeSide.access().publishRecord (slot, 0x0010, payload);
        });
    }

    ~LufsSourcesRig()
    {
        node.engine().setDataCallback ({});

        if (readerRegistered)
            updater().unregisterDisplayReader();
    }

    Pipeline& own() { return main->getLufsPipeline (side); }
    Shm_Updater_LUFS& updater() { return dynamic_cast<ShmPipeline_LUFS&> (*manager().getPipeline (entryId)).getKindUpdater(); }
    void setNa (int id, const juce::var& value) { params().setNaParam (nullptr, id, value); }
    juce::var na (int id) { return params().getNaValue (id); }

    /** The side's entry names the node; the message thread becomes a display reader of its updater. */
    void routeToNode()
    {
        route (entryId, nodeId);
        readerRegistered = updater().registerDisplayReader() || readerRegistered;
    }

    void routeToOwnInput() { setNa (entryId, ownEntry (*main)); }
    void unroute() { clear (entryId); }

    bool readsOwnInput() const { return display->getSource() == QSDW_LufsComponent::Source::local; }

    /** Starts the node's measurement (its transport, as a node's host would) with a timer in ms. */
    void playNode (int timerMs = 1000)
    {
        node.engine().setRequestedTimer (timerMs);
        node.engine().setRequestedPlayState (PlayState::PLAYING);
    }

    /** A tone sequence (dBFS peak, seconds) through the routed source, frame by frame. */
    void play (std::vector<std::pair<double, double>> segments, double frequencyHz = 1000.0, double phaseRadians = 0.0,
               double fadeInSeconds = 0.0)
    {
        ToneSequence tone { frequencyHz, std::move (segments), phaseRadians, fadeInSeconds };
        auto& driver = readsOwnInput() ? ownDriver : nodeDriver;
        const auto start = driver.position;

        driver.run (driver.samplesFor (tone.totalSeconds()),
                    [&tone, start] (juce::AudioBuffer<float>& b, std::int64_t first) { tone.fill (b, first - start, sampleRate); },
                    [this, &driver] { afterPublish (driver); });
    }

    /** Stereo audio through the routed source, frame by frame. */
    void play (const juce::AudioBuffer<float>& audio)
    {
        auto& driver = readsOwnInput() ? ownDriver : nodeDriver;
        const auto start = driver.position;

        driver.run (audio.getNumSamples(), [&audio, start] (juce::AudioBuffer<float>& b, std::int64_t first)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
                b.copyFrom (c, 0, audio, c % audio.getNumChannels(), static_cast<int> (first - start), b.getNumSamples());
        },
        [this, &driver] { afterPublish (driver); });
    }

    /** `seconds` of silence through the routed source, frame by frame. */
    void silence (double seconds)
    {
        auto& driver = readsOwnInput() ? ownDriver : nodeDriver;
        driver.silence (seconds, [this, &driver] { afterPublish (driver); });
    }

    /** A frame once the node reader interpolates no more (its render time, 11 ms behind, has reached
        the newest record), so that it shows the newest record as it is. */
    void settledFrame()
    {
        engineClock.advance (0.012);
        frames.frame (12);
    }

    /** What the routed source holds for the message thread now, as published. */
    Record sourceRecord()
    {
        Record r;
        const auto copy = [&r] (const Record& newest, double) { r = newest; };

        if (readsOwnInput())
            own().engine().readNewest (copy);
        else
            updater().readNewest (copy);

        return r;
    }

    const int side;
    const int entryId;
    int slot = -1;
    bool readerRegistered = false;

    Pipeline node { engineClock };
    MeterPipelineDriver<Pipeline> nodeDriver { node, engineClock, sampleRate, 2, { samplesPerFrame } };
    MeterPipelineDriver<Pipeline> ownDriver { main->getLufsPipeline (side), engineClock, sampleRate, 2, { samplesPerFrame } };
    ManualFrameSource frames;
    QSDW_LufsComponent* display = nullptr;

private:
    void afterPublish (MeterPipelineDriver<Pipeline>& driver)
    {
        if (&driver == &nodeDriver)
            manager().getWorker().runPass (static_cast<double> (samplesPerFrame) / sampleRate);

        frames.frame (17);
    }
};

/** The loudness display alone, with the readouts and slider it feeds placed and labelled as the
    loudness screen does. */
struct LufsWidgetRig : LufsSourcesRig
{
    explicit LufsWidgetRig (const std::string& testName, int sideToShow = 0) : LufsSourcesRig (testName, sideToShow)
    {
        integrated.setBounds (17, 250, 350, 215);
        shortTerm.setBounds (380, 250, 195, 215);
        range.setBounds (588, 250, 195, 215);
        shortTerm.topLeftText = shortTerm.bottomLeftText = "0";
        range.topLeftText = range.bottomLeftText = "";

        slider.setBounds (206, 17, 170, 60);
        widget = std::make_unique<QSDW_LufsComponent> (*main, side, integrated, shortTerm, range, slider, frames);
        widget->setBounds (0, 0, 800, 480);
        widget->setVisible (true);
        display = widget.get();
    }

    ~LufsWidgetRig() { widget.reset(); }

    QSDW_LufsComponent& w() { return *widget; }

    QSDW_LufsBasicComponent integrated, shortTerm, range;
    QSDW_LufsPropertySlider slider { main->getDwisParamsManager(), side };
    std::unique_ptr<QSDW_LufsComponent> widget;
};

} // namespace qs::test
