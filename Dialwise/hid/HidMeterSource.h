#pragma once

#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MData_FFT.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MData_VU_dbfs.h"
#include "platform/ThreadId.h"

#include <cstdint>

/** Where a meter bridge reads the display values of one meter: the main plug-in's own pipeline of
    the meter's kind, or the node reader of the meter (the nodes manager's updater of that kind, side
    and meter). Both keep per-thread display ballistics: a thread registered in one of the source's
    two reader slots advances its own state, any other thread gets the newest published values.

    Threads: every operation may be called from any thread and never blocks. */
template <typename Data>
class HidMeterSource
{
public:
    using Record = Data;

    virtual ~HidMeterSource() = default;

    /** The calling thread's view of the newest values. */
    virtual void readForCallingThread (Data& out) = 0;

    /** Takes `threadId` into a free reader slot, unless one holds it already; nothing when both hold
        other threads. */
    virtual void registerReaderThread (std::uint32_t threadId) = 0;

    /** Frees the reader slot that holds `threadId`, if any. */
    virtual void releaseReaderThread (std::uint32_t threadId) = 0;
};

using HidLevelSource = HidMeterSource<juce::qs::dsp_meter::MData_LEVEL>;
using HidKmtrSource = HidMeterSource<juce::qs::dsp_meter::MData_KMTR<2>>;
using HidDorroughSource = HidMeterSource<juce::qs::dsp_meter::MData_Dorr<2>>;
using HidCorrelationSource = HidMeterSource<juce::qs::dsp_meter::MData_Correl_WMB>;

/** A spectrum source also tells the rate (dB/s) at which its bands fall without new data. */
class HidSpectrumSource : public HidMeterSource<juce::qs::dsp_meter::MData_FFT>
{
public:
    virtual float getFallRate() const noexcept = 0;
};

/** A needle source. Its needles fall to the style's floor minus the reference shift, which the
    processor (own input) and the nodes manager (node readers) give it: readers only read. */
using HidVuSource = HidMeterSource<juce::qs::dsp_meter::MData_VU_dbfs<2>>;

/** Whether a source's values are those of the node an entry names. */
enum class HidNodeReport : std::uint8_t
{
    none,      // not (yet): the values are no reading of that node
    reporting, // they are
    away       // the node has gone: the values are no reading, and nothing measures
};

/** A loudness source also tells the play state of the measurement it reads (0 READY .. 3 PAUSED),
    and whose measurement it reads. */
class HidLoudnessSource : public HidMeterSource<juce::qs::dsp_meter::MData_LUFS>
{
public:
    virtual int getPlayState() const noexcept = 0;

    /** The integration time (0..3) the source measures with, when it tells one; -1 otherwise. */
    virtual int getIntegrationTime() const noexcept { return -1; }

    /** Whether the values are node `nodeId`'s (an entry's instance id). A source that reads one
        measurement only (the own input's) always reports. */
    virtual HidNodeReport reportOf (std::uint32_t nodeId) const noexcept
    {
        static_cast<void> (nodeId);
        return HidNodeReport::reporting;
    }
};

/** The node readers of every meter that a screen can take from a node, which the nodes manager
    owns. A meter without a node reader answers null; its bridge then lets the display fall when the
    meter names a node. Every source outlives the link. Any thread. */
class HidNodeSources
{
public:
    virtual ~HidNodeSources() = default;

    virtual HidLevelSource* levels (int side, int meter) = 0;
    virtual HidKmtrSource* kmtr (int side) = 0;
    virtual HidSpectrumSource* spectrum (int side) = 0;
    virtual HidVuSource* vu (int side, int quadIndex) = 0;
    virtual HidDorroughSource* dorrough (int side) = 0;
    virtual HidLoudnessSource* loudness (int side) = 0;

    /** variant 0: 30 bands, 1: 10 bands, 2: 3 bands. */
    virtual HidCorrelationSource* correlation (int variant, int side) = 0;
};

/** A local pipeline as a source (an engine registers the calling thread only, so a registration for
    another thread is left to that thread). */
template <typename Pipeline, typename Interface>
class HidPipelineSource : public Interface
{
public:
    explicit HidPipelineSource (Pipeline& p) noexcept : pipeline (p) {}

    void readForCallingThread (typename Interface::Record& out) override { pipeline.readForCallingThread (out); }

    void registerReaderThread (std::uint32_t threadId) override
    {
        if (threadId == qs::platform::currentThreadId())
            pipeline.engine().registerReaderThread();
    }

    void releaseReaderThread (std::uint32_t threadId) override { pipeline.engine().releaseThreadSlot (threadId); }

protected:
    Pipeline& pipeline;
};
