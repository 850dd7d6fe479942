/*
 * Turns one side's spectrum into two packed display values per frame. paramChanged chooses the
 * source on the message thread; tick reads that choice on the HID thread, brings the record up to
 * date, then smooths, holds and packs each band. The three source kinds work on the same record,
 * so a change to the falling display goes on from the levels last read. Smoothing and hold fall
 * take one step per call and so follow the frame rate, while the hold time is measured on the
 * clock.
 */
#include "Dialwise/hid/HidBridge_RTA.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <algorithm>
#include <cmath>

namespace
{

HidSpectrumSource* spectrumSourceOf (HidNodeSources* sources, int side)
{
    return sources != nullptr ? sources->spectrum (side) : nullptr;
}

constexpr float startDb = -240.0f;
constexpr float holdFloorDb = -60.0f;
constexpr int maxCode = 399;

} // namespace

int HidBridge_RTA::spectrumCode (float decibels) noexcept
{
    // NaN has to leave here: it fails every comparison below, and converting it to int is
    // undefined.
    if (std::isnan (decibels) || decibels <= holdFloorDb)
        return maxCode;

    if (decibels >= 0.0f)
        return 0;

    // For example -12 dB gives 79.8 and code 80, and -10 dB gives 66.5, a tie that goes to the
    // even 66.
    return std::clamp (static_cast<int> (std::nearbyint (decibels * 399.0f / -60.0f)), 0, maxCode);
}

// The hooks work out the source from the parameters because the base is built before any member,
// so `side` and `nodeSource` hold nothing yet.
HidBridge_RTA::HidBridge_RTA (Dwis_PluginInstance& owner, int sideIndex, HidNodeSources* nodeSources,
                              const qs::platform::EngineClock& engineClock)
    : HidBridge_iMeter (owner,
                        [s = spectrumSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->registerReaderThread (id); },
                        [s = spectrumSourceOf (nodeSources, sideIndex == 0 ? 0 : 1)] (std::uint32_t id) { if (s != nullptr) s->releaseReaderThread (id); }),
      side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (DwisNa::spectrumEntryLeft + side),
      firstHalfId (300 + 2 * side),
      clock (engineClock),
      nodeSource (spectrumSourceOf (nodeSources, side)),
      localSource (owner.getFftPipeline()),
      record { std::vector<float> (numBands, startDb) }
{
    smoothed.fill (startDb);
    holds.fill (holdFloorDb);

    // tick keeps the upper four bits of each cell's third byte, so what is set there now stays for
    // the bridge's life.
    for (auto& half : halves)
        for (std::size_t i = 0; i < half.size(); i += 3)
            Dwis_ParamsManager::initRtaBandCell (half.data() + i);

    // Without this the first tick would count the clock's whole reading as one frame.
    previousTickMs = clock.nowSeconds() * 1000.0;

    addDataParameter (firstHalfId);
    addDataParameter (firstHalfId + 1);
    getParamsManager().addNaListener (this, nodeEntryId, false);
}

HidBridge_RTA::~HidBridge_RTA()
{
    getParamsManager().removeNaListener (this, nodeEntryId);
}

void HidBridge_RTA::paramChanged (int id, juce::var value)
{
    if (id == nodeEntryId)
        source.set (chooseSource (juce::NodeEntry::fromNaValue (value), getProcessor().getOwnInstanceId(), nodeSource != nullptr));
}

void HidBridge_RTA::tick (double elapsedSeconds)
{
    switch (source.get())
    {
        case HidSourceKind::local:
            localSource.readForCallingThread (record);
            break;

        case HidSourceKind::node:
            if (nodeSource != nullptr)
                nodeSource->readForCallingThread (record);
            break;

        case HidSourceKind::fallOnly:
            fallResponse.setFallRate (nodeSource != nullptr ? nodeSource->getFallRate()
                                                            : juce::qs::dsp_meter::MResponse_FFT<2>::defaultFallDbPerSecond);
            fallResponse.advance (record, elapsedSeconds);
            break;
    }

    // A source with fewer bands leaves the others where they were; one with more is cut.
    if (record.bands.size() != static_cast<std::size_t> (numBands))
        record.bands.resize (static_cast<std::size_t> (numBands), startDb);

    const auto nowMs = clock.nowSeconds() * 1000.0;
    const auto dt = static_cast<float> (nowMs - previousTickMs);
    previousTickMs = nowMs;

    for (std::size_t i = 0; i < static_cast<std::size_t> (numBands); ++i)
    {
        auto& band = record.bands[i];
        // The smoothing feeds on its own last output, so a NaN let in here would stay in the band
        // for good. The result goes back into the record, from which the falling display
        // continues.
        band = HidFieldConversion::finiteDecibels (band, startDb);
        smoothed[i] = (band - smoothed[i]) * 0.5f + smoothed[i];

        const auto levelCode = spectrumCode (smoothed[i]);
        const auto x = smoothed[i] > 0.0f ? 0.0f : smoothed[i] > holdFloorDb ? smoothed[i] : holdFloorDb;

        auto& hold = holds[i];

        // An equal level also restarts the hold time, so a steady tone never begins to fall.
        if (x >= hold)
        {
            hold = x;
            holdTimersMs[i] = 0.0f;

            if (x >= warningDb)
                warnings[i] = true;
        }
        else if (holdTimersMs[i] < holdMs)
        {
            // The time is tested before it is added: with 20 ms frames, 100 frames hold and the
            // 101st falls.
            holdTimersMs[i] += dt;
        }
        else
        {
            // From 0 dB the first step reaches -1.875 dB; the eighth is the first below -12 dB and
            // clears the warning.
            hold = std::max (hold - (hold + 60.0f) * 0.03125f, holdFloorDb);

            if (hold < warningDb)
                warnings[i] = false;
        }

        // Band index 17 is cell 2 of the second half, at byte 6. Level -12 dB (80), hold -6 dB
        // (40) and a warning give 0x085050, stored as 50 50 08 when the kept upper bits are 0.
        auto* cell = halves[i / bandsPerHalf].data() + 3 * (i % bandsPerHalf);
        const auto word = static_cast<std::uint32_t> (levelCode) | (static_cast<std::uint32_t> (spectrumCode (hold)) << 9)
                        | (warnings[i] ? 1u << 19 : 0u) | (static_cast<std::uint32_t> (cell[2] & 0xF0) << 16);
        cell[0] = static_cast<std::uint8_t> (word & 0xFF);
        cell[1] = static_cast<std::uint8_t> ((word >> 8) & 0xFF);
        cell[2] = static_cast<std::uint8_t> ((word >> 16) & 0xFF);
    }

    for (std::size_t h = 0; h < halves.size(); ++h)
        setDataParameter (firstHalfId + static_cast<int> (h), juce::var (juce::MemoryBlock (halves[h].data(), halves[h].size())));
}
