#pragma once

// The pipelines bring the JUCE core that the meter records build on.
#include "Dialwise/link/Shm_Pipeline.h"

#include "Dialwise/hid/HidMeterSource.h"

#include <array>
#include <memory>

class Dwis_NodesManager;

/** One node reader pipeline's updater as a meter source: the hardware link reads a node's display
    values as it reads a local engine. The updater registers the calling thread only, so a
    registration for another thread is left to that thread (the link reports its connection on the
    HID thread, which thus takes one of the updater's two reader slots; the editor holds the other).

    Threads: every operation may be called from any thread and never blocks. */
template <typename Updater, typename Interface>
class HidUpdaterSource : public Interface
{
public:
    explicit HidUpdaterSource (Updater& u) noexcept : updater (u) {}

    void readForCallingThread (typename Interface::Record& out) override { updater.readForCallingThread (out); }

    void registerReaderThread (std::uint32_t threadId) override
    {
        if (threadId == qs::platform::currentThreadId())
            updater.registerReaderThread();
    }

    void releaseReaderThread (std::uint32_t threadId) override { updater.releaseThreadSlot (threadId); }

protected:
    Updater& updater;
};

using HidNodeLevelSource = HidUpdaterSource<Shm_Updater_Levels, HidLevelSource>;
using HidNodeKmtrSource = HidUpdaterSource<Shm_Updater_KMTR, HidKmtrSource>;
using HidNodeDorroughSource = HidUpdaterSource<Shm_Updater_DORR, HidDorroughSource>;
using HidNodeCorrelationSource = HidUpdaterSource<Shm_Updater_CORR, HidCorrelationSource>;

class HidNodeSpectrumSource final : public HidUpdaterSource<Shm_Updater_FFT, HidSpectrumSource>
{
public:
    using HidUpdaterSource::HidUpdaterSource;

    float getFallRate() const noexcept override { return updater.getKindResponse().getFallRate(); }
};

using HidNodeVuSource = HidUpdaterSource<Shm_Updater_VU_dbfs, HidVuSource>;

class HidNodeLoudnessSource final : public HidUpdaterSource<Shm_Updater_LUFS, HidLoudnessSource>
{
public:
    using HidUpdaterSource::HidUpdaterSource;

    int getPlayState() const noexcept override { return static_cast<int> (updater.getPlayState()); }
    int getIntegrationTime() const noexcept override { return updater.getIntegrationTime(); }

    HidNodeReport reportOf (std::uint32_t nodeId) const noexcept override
    {
        using Status = Shm_UpdaterPipeView::SourceStatus;
        const auto source = updater.getSource();

        if (source.nodeId != nodeId || source.status == Status::none)
            return HidNodeReport::none;

        return source.status == Status::away ? HidNodeReport::away : HidNodeReport::reporting;
    }
};

/** The node readers of the hardware link: every meter a screen can take from a node, read from the
    nodes manager's reader pipeline that serves the meter's node-entry parameter. A meter whose
    pipeline the manager lacks answers null.

    Built on the message thread after the nodes manager, it holds references into the manager's
    pipelines (which live as long as the manager): it must outlive the link that reads it and go
    before the manager. The getters: any thread. */
class HidNodeReaderSources final : public HidNodeSources
{
public:
    explicit HidNodeReaderSources (Dwis_NodesManager& nodesManager);
    ~HidNodeReaderSources() override;

    HidLevelSource* levels (int side, int meter) override;
    HidKmtrSource* kmtr (int side) override;
    HidSpectrumSource* spectrum (int side) override;
    HidVuSource* vu (int side, int quadIndex) override;
    HidDorroughSource* dorrough (int side) override;
    HidLoudnessSource* loudness (int side) override;
    HidCorrelationSource* correlation (int variant, int side) override;

private:
    template <typename T>
    using PerSide = std::array<std::unique_ptr<T>, 2>;

    std::array<PerSide<HidNodeLevelSource>, 8> levelSources;  // [meter][side]
    PerSide<HidNodeKmtrSource> kmtrSources;
    PerSide<HidNodeSpectrumSource> spectrumSources;
    std::array<PerSide<HidNodeVuSource>, 4> vuSources;        // [quad index][side]
    PerSide<HidNodeDorroughSource> dorroughSources;
    PerSide<HidNodeLoudnessSource> loudnessSources;
    std::array<PerSide<HidNodeCorrelationSource>, 3> correlationSources; // [variant][side]
};
