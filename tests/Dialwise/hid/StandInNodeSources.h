/*
 * Stands in for the meter readers that the hardware link pulls its values from. A test writes a
 * record into the source of one side and meter; the link asks for that source by index, and each
 * read copies the record out and is counted. Sources also pass reader threads on to their slots,
 * so a test can look at who is registered. The spectrum and loudness sources add the few values
 * that are asked for outside the record.
 */
#pragma once

#include "Dialwise/hid/HidMeterSource.h"
#include "framework/metering/ReaderThreadSlots.h"

#include <array>
#include <atomic>
#include <memory>

namespace qs::test
{

/** A node reader that stands in for the nodes manager's updater of one meter: it hands every reader
    the record the test set, counts the reads and keeps the two reader slots. */
template <typename Interface>
class StandInSource : public Interface
{
public:
    using Record = typename Interface::Record;

    // Counts the call first, then overwrites the whole of `out`; nothing the caller had in it
    // remains.
    void readForCallingThread (Record& out) override
    {
        ++reads;
        out = record;
    }

    void registerReaderThread (std::uint32_t threadId) override { slots.registerThread (threadId); }
    void releaseReaderThread (std::uint32_t threadId) override { slots.releaseThread (threadId); }

    // Stays as the test left it: reading does not use it up, so repeated reads return the same
    // record.
    Record record {};
    std::atomic<int> reads { 0 };
    juce::qs::dsp_meter::ReaderThreadSlots slots;
};

class StandInSpectrumSource final : public StandInSource<HidSpectrumSource>
{
public:
    float getFallRate() const noexcept override { return fallRate; }
    float fallRate = 24.0f;
};

using StandInVuSource = StandInSource<HidVuSource>;

class StandInLoudnessSource final : public StandInSource<HidLoudnessSource>
{
public:
    int getPlayState() const noexcept override { return playState.load(); }
    int getIntegrationTime() const noexcept override { return integrationTime.load(); }
    // Atomic, so a test can change it while another thread asks for it.
    std::atomic<int> playState { 0 };
    std::atomic<int> integrationTime { -1 };
};

/** One stand-in reader for every meter of both sides. */
class StandInNodeSources final : public HidNodeSources
{
public:
    // `meter` is used as an index without a check and has to be 0 to 7.
    HidLevelSource* levels (int side, int meter) override { return &levelSources[index (side)][static_cast<std::size_t> (meter)]; }
    HidKmtrSource* kmtr (int side) override { return &kmtrSources[index (side)]; }
    HidSpectrumSource* spectrum (int side) override { return &spectrumSources[index (side)]; }
    HidVuSource* vu (int side, int quadIndex) override { return &vuSources[index (side)][static_cast<std::size_t> (quadIndex)]; }
    HidDorroughSource* dorrough (int side) override { return &dorroughSources[index (side)]; }
    HidLoudnessSource* loudness (int side) override { return &loudnessSources[index (side)]; }
    // `variant` comes first here, unlike in the other lookups, and has to be 0 to 2.
    HidCorrelationSource* correlation (int variant, int side) override
    {
        return &correlationSources[static_cast<std::size_t> (variant)][index (side)];
    }

    // Held by value, so the pointers given out above are never null and stay valid as long as this
    // object lives.
    std::array<std::array<StandInSource<HidLevelSource>, 8>, 2> levelSources;
    std::array<StandInSource<HidKmtrSource>, 2> kmtrSources;
    std::array<StandInSpectrumSource, 2> spectrumSources;
    std::array<std::array<StandInVuSource, 4>, 2> vuSources;
    std::array<StandInSource<HidDorroughSource>, 2> dorroughSources;
    std::array<StandInLoudnessSource, 2> loudnessSources;
    std::array<std::array<StandInSource<HidCorrelationSource>, 2>, 3> correlationSources;

private:
    // 0 is the left side; any other number means the right, so the result always fits the
    // two-element arrays.
    static std::size_t index (int side) noexcept { return side == 0 ? 0u : 1u; }
};

} // namespace qs::test
