#pragma once

#include "framework/metering/MEngine.h"
#include "framework/metering/MEngine_KMTR.h"
#include "framework/metering/MResponse_Correl_WMB.h"
#include "framework/metering/MResponse_Dorr.h"
#include "framework/metering/MResponse_FFT.h"
#include "framework/metering/MResponse_KMTR.h"
#include "framework/metering/MResponse_LEVEL.h"
#include "framework/metering/MResponse_LUFS.h"
#include "framework/metering/MResponse_VU_dbfs.h"
#include "shared/link/ShmPayloadCodec.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

/** What the reader thread, the owner and the display readers need of any node updater, whatever its
    kind. */
class Shm_UpdaterPipeView
{
public:
    virtual ~Shm_UpdaterPipeView() = default;

    /** Whose results the records an updater published last hold. */
    enum class SourceStatus : std::uint8_t
    {
        none,      // no node's: nothing is followed, or the node followed has published nothing since
        reporting, // the node's results
        away       // none: the node followed has no slot (it has gone, or is not found again yet)
    };

    struct Source
    {
        std::uint32_t nodeId = 0; // the node followed (0: none)
        SourceStatus status = SourceStatus::none;

        bool operator== (const Source&) const = default;
    };

    /** Owner (message thread): the display starts again from the kind's floor (done by the reader
        thread before its next step with this updater). The arguments are not used: a node measures
        at its own rate. */
    virtual void prepare (double sampleRate, int blockSize, int channels) = 0;

    /** Reader thread: takes a node's 128-byte payload in as the newest raw record and merges it
        into the displayed record with the kind's ballistics. */
    virtual void setNodeData (const juce::ShmPayload& payload) = 0;

    /** Reader thread: publishes the displayed record for the display readers and moves it on by
        `elapsedSeconds` with the kind's ballistics (holds, falls). */
    virtual void tick (double elapsedSeconds) = 0;

    /** Reader thread, before each read of the pipeline: the node the pipeline follows now (0: none)
        and whether it has a slot. Returns true when that is another node than before or one that
        lost its slot: the records then hold nothing of the node before (the kinds that show a
        measurement drop theirs to the floor), and the status reads "none" or "away" until the node
        followed has published. */
    virtual bool followNode (std::uint32_t nodeId, bool hasSlot) = 0;

    /** Any thread: whose results the published records hold. A display reader that reads this
        first and then the records never sees records of another source than the one it was told. */
    virtual Source getSource() const noexcept = 0;

    /** Owner: the display values drop to their floor before the next tick (the level and VU kinds;
        the others keep theirs). */
    virtual void resetDisplay() {}

    /** Any thread: the calling thread becomes one of the two display readers with ballistics of
        their own (the editor's message thread, the HID thread); false when both slots hold others. */
    virtual bool registerDisplayReader() noexcept = 0;

    /** Any thread: the calling thread gives its display-reader slot back, if it holds one. */
    virtual void unregisterDisplayReader() noexcept = 0;

    /** Any thread: who holds the two display-reader slots. */
    virtual const juce::qs::dsp_meter::ReaderThreadSlots& getDisplayReaderSlots() const noexcept = 0;
};

/** The display side of one node pipeline: the same result ring, reader registry and ballistics as a
    local meter engine (MEngine), fed from a node's payloads instead of audio frames. The HID link,
    the screens and the widgets read it exactly as they read a local engine
    (readForCallingThread).

    Threads: the reader thread "Qs Meter Mother Thread" is the only writer (setNodeData, tick, the
    posted resets); the owner posts resets and setting changes from the message thread; any thread
    reads. */
template <typename Data, typename ResponseType>
class Shm_Updater : public juce::qs::dsp_meter::MEngine<2, Data>, public Shm_UpdaterPipeView
{
    using Base = juce::qs::dsp_meter::MEngine<2, Data>;

public:
    using Response = ResponseType;

    Shm_Updater (const Data& initialRecord, const ::qs::platform::EngineClock& clock)
        : Base (initialRecord, clock), floorRecord (initialRecord)
    {
    }

    typename Base::Response* getResponse() override { return &response; }

    void prepare (double, int, int) override { this->postRequests (prepareRequest); }

    void setNodeData (const juce::ShmPayload& payload) override
    {
        this->servicePendingRequests();
        decodePayload (payload, this->currentRecord);
        response.merge (this->currentRecord, this->accumulatedRecord);
        reported = true;
    }

    void tick (double elapsedSeconds) override
    {
        const auto publishes = this->getPublishCount();
        this->publish (elapsedSeconds);

        // The status goes out with the first records that hold it (a skipped publish holds none).
        if (this->getPublishCount() != publishes)
            publishedSource.store (packSource (followedNode, currentStatus()), std::memory_order_release);
    }

    bool followNode (std::uint32_t nodeId, bool hasSlot) override
    {
        if (nodeId == followedNode && hasSlot == followedHasSlot)
            return false;

        const auto leaves = nodeId != followedNode || ! hasSlot;
        followedNode = nodeId;
        followedHasSlot = hasSlot;
        reported = false;

        if (leaves)
            sourceLeft();

        return leaves;
    }

    Source getSource() const noexcept override
    {
        const auto packed = publishedSource.load (std::memory_order_acquire);
        return { static_cast<std::uint32_t> (packed >> 8), static_cast<SourceStatus> (packed & 0xFF) };
    }

    bool registerDisplayReader() noexcept override { return this->registerReaderThread(); }
    void unregisterDisplayReader() noexcept override { this->unregisterReaderThread(); }
    const juce::qs::dsp_meter::ReaderThreadSlots& getDisplayReaderSlots() const noexcept override { return this->getReaderThreadSlots(); }

    void resetDisplay() override
    {
        if (resetsDisplay())
            this->postRequests (displayRequest);
    }

    /** Reader thread, or a test that drives the updater alone. */
    Response& getKindResponse() noexcept { return response; }

protected:
    static constexpr std::uint32_t prepareRequest = 1u << 0;
    static constexpr std::uint32_t displayRequest = 1u << 1;
    static constexpr std::uint32_t settingsRequest = 1u << 2;

    /** Reader thread: the payload into the kind's record (the codec keeps every value finite). */
    virtual void decodePayload (const juce::ShmPayload& payload, Data& record) = 0;

    /** Reader thread: the records after a prepare; the initial record by default. */
    virtual void floorRecords() { setRecords (floorRecord); }

    /** Whether resetDisplay drops the values; only the level and VU kinds do. */
    virtual bool resetsDisplay() const { return false; }

    /** Reader thread: applies settings the owner changed (settingsRequest). */
    virtual void applySettings() {}

    /** Reader thread: the records held results of a node that is no longer followed, or that has
        lost its slot. The kinds that fall on their own keep them. */
    virtual void sourceLeft() {}

    void handleRequests (std::uint32_t bits) override
    {
        if ((bits & settingsRequest) != 0)
            applySettings();

        if ((bits & (prepareRequest | displayRequest)) != 0)
        {
            floorRecords();
            reported = false; // the floor is no result of the node
        }
    }

    /** Reader thread: current and accumulated records become `record`; readers restart from it. */
    void setRecords (const Data& record)
    {
        this->currentRecord = record;
        this->accumulatedRecord = record;
        this->restartReaders();
    }

    Response response;
    const Data floorRecord;

private:
    SourceStatus currentStatus() const noexcept
    {
        if (followedNode != 0 && ! followedHasSlot)
            return SourceStatus::away;

        return followedNode != 0 && reported ? SourceStatus::reporting : SourceStatus::none;
    }

    static std::uint64_t packSource (std::uint32_t nodeId, SourceStatus status) noexcept
    {
        return (static_cast<std::uint64_t> (nodeId) << 8) | static_cast<std::uint8_t> (status);
    }

    // Reader thread.
    std::uint32_t followedNode = 0;
    bool followedHasSlot = false;
    bool reported = false; // the node followed has published since it was followed or the records floored

    // Written by the reader thread after a publish, read by display readers.
    std::atomic<std::uint64_t> publishedSource { packSource (0, SourceStatus::none) };
};

//==================================================================================================
class Shm_Updater_KMTR final : public Shm_Updater<juce::ShmPayloadCodec::Kmeter, juce::qs::dsp_meter::MResponse_KMTR<2, 2>>
{
public:
    explicit Shm_Updater_KMTR (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater ({}, clock) {}

    /** Message thread: the scale of the side (0 K-12, 1 K-14, 2 K-20; other values are refused). The
        node's values are shown on it (shifted from the scale the node measured on, when that is
        another one), and the bars may rise up to its full scale (+K dB, capped 0.1 dB above),
        from the reader thread's next step on. */
    bool setScale (int scale) noexcept
    {
        const auto offset = juce::qs::dsp_meter::MEngine_KMTR<2, 2>::offsetOfScale (scale);

        if (offset < 0.0f)
            return false;

        scaleOffset.store (offset, std::memory_order_release);
        this->postRequests (settingsRequest);
        return true;
    }

    /** Any thread: the offset (dB) of the scale last set. */
    float getScaleOffset() const noexcept { return scaleOffset.load (std::memory_order_acquire); }

    /** Message thread: how long (s) the maxima hold after their last rise, from the reader thread's
        next step on; holds in progress are lengthened or shortened by the change. */
    void setHoldTime (float seconds) noexcept
    {
        holdTime.store (seconds, std::memory_order_release);
        this->postRequests (settingsRequest);
    }

    /** Any thread: the hold time (s) last set. */
    float getHoldTime() const noexcept { return holdTime.load (std::memory_order_acquire); }

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override
    {
        juce::ShmPayloadCodec::decode (payload, record);

        // A node that measures on another scale (another screen asked it for its own) reads on this
        // side's: the scales differ by a constant. A floor stays the floor.
        if (const auto nodeScale = juce::ShmPayloadCodec::kmeterScaleOf (payload))
        {
            const auto shift = getScaleOffset() - static_cast<float> (*nodeScale);

            if (shift != 0.0f)
                for (auto* values : { &record.peak, &record.peakMax, &record.rms, &record.rmsMax })
                    for (auto& v : *values)
                        if (v > Record::floorDb)
                            v = std::max (v + shift, Record::floorDb);
        }
    }

    void applySettings() override
    {
        response.setOffset (getScaleOffset());

        if (const auto seconds = getHoldTime(); seconds != response.getHoldTime())
            response.setHoldTime (seconds);
    }

private:
    std::atomic<float> scaleOffset { Response::defaultOffsetDb };
    std::atomic<float> holdTime { Response::defaultHoldSeconds };
};

class Shm_Updater_Levels final : public Shm_Updater<juce::ShmPayloadCodec::Levels, juce::qs::dsp_meter::MResponse_LEVEL<2>>
{
public:
    explicit Shm_Updater_Levels (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater ({}, clock) {}

    /** Message thread: 0 peak, 1 RMS; what the node is asked to measure. */
    void setRmsMode (int mode) noexcept { rmsMode.store (mode, std::memory_order_release); }
    int getRmsMode() const noexcept { return rmsMode.load (std::memory_order_acquire); }

    /** Owner: releases the holds and clears the sticky clips (reader thread, before its next step). */
    void expireHolds() noexcept { this->postRequests (settingsRequest); }

    /** The levels keep their values at a prepare (the node goes on measuring). */
    void prepare (double, int, int) override {}

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override { juce::ShmPayloadCodec::decode (payload, record); }
    bool resetsDisplay() const override { return true; }
    void applySettings() override { response.resetHolds(); }

private:
    std::atomic<int> rmsMode { 0 };
};

class Shm_Updater_LUFS final : public Shm_Updater<juce::ShmPayloadCodec::Lufs, juce::qs::dsp_meter::MResponse_LUFS<2>>
{
public:
    explicit Shm_Updater_LUFS (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater ({}, clock) {}

    /** Any thread: the node's play state of the last payload; READY while no node is followed or
        the one followed has gone (nothing measures). */
    juce::ShmPayloadCodec::PlayState getPlayState() const noexcept { return playState.load (std::memory_order_acquire); }

    /** Any thread: the integration time (0..3) the node measured the last payload with; -1 while no
        node is followed, the one followed has gone, or it does not tell its time. */
    int getIntegrationTime() const noexcept { return integrationTime.load (std::memory_order_acquire); }

    /** Any thread: whether the node's measurement of the last payload follows its host's transport
        (1) or not (0); -1 while no node is followed, the one followed has gone, or it does not tell. */
    int getAutoPlay() const noexcept { return autoPlay.load (std::memory_order_acquire); }

    /** The owner may also drop the values directly. */
    void resetDisplay() override { this->postRequests (displayRequest); }

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override
    {
        auto state = juce::ShmPayloadCodec::PlayState::READY;
        juce::ShmPayloadCodec::decode (payload, record, state);
        playState.store (state, std::memory_order_release);

        const auto time = juce::ShmPayloadCodec::integrationTimeOf (payload);
        integrationTime.store (time.has_value() ? static_cast<int> (*time) : -1, std::memory_order_release);

        const auto autoPlayTold = juce::ShmPayloadCodec::autoPlayOf (payload);
        autoPlay.store (autoPlayTold.has_value() ? (*autoPlayTold ? 1 : 0) : -1, std::memory_order_release);
    }

    /** A measurement belongs to its node: nothing of it stays when another node, or none, is
        followed. */
    void sourceLeft() override
    {
        floorRecords();
        playState.store (juce::ShmPayloadCodec::PlayState::READY, std::memory_order_release);
        integrationTime.store (-1, std::memory_order_release);
        autoPlay.store (-1, std::memory_order_release);
    }

private:
    std::atomic<juce::ShmPayloadCodec::PlayState> playState { juce::ShmPayloadCodec::PlayState::READY };
    std::atomic<int> integrationTime { -1 };
    std::atomic<int> autoPlay { -1 };
};

class Shm_Updater_FFT final : public Shm_Updater<juce::ShmPayloadCodec::Spectrum, juce::qs::dsp_meter::MResponse_FFT<2>>
{
public:
    explicit Shm_Updater_FFT (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater (Record::atFloor(), clock) {}

    /** Message thread: the display range of the bands in dB (32, 16 or 8 by the scale). */
    void setRange (float dB) noexcept { range.store (dB, std::memory_order_release); }
    float getRange() const noexcept { return range.load (std::memory_order_acquire); }

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override { juce::ShmPayloadCodec::decode (payload, record); }

private:
    std::atomic<float> range { 8.0f };
};

class Shm_Updater_CORR final : public Shm_Updater<juce::ShmPayloadCodec::Correlation, juce::qs::dsp_meter::MResponse_Correl_WMB>
{
public:
    /** The band vectors have `bandCount` bands from the start, so no step of the reader thread
        allocates. */
    explicit Shm_Updater_CORR (int bandCount, const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater (withBands (bandCount), clock), bands (bandCount < 0 ? 0 : bandCount)
    {
        response.setBandCount (bands);
    }

    int getBandCount() const noexcept { return bands; }

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override { juce::ShmPayloadCodec::decode (payload, record); }

private:
    static Record withBands (int n)
    {
        Record r;
        r.bands.assign (static_cast<size_t> (n < 0 ? 0 : n), 0.0f);
        return r;
    }

    const int bands;
};

class Shm_Updater_VU_dbfs final : public Shm_Updater<juce::ShmPayloadCodec::Vu, juce::qs::dsp_meter::MResponse_VU_dbfs<2, 2>>
{
public:
    explicit Shm_Updater_VU_dbfs (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater ({}, clock) {}

    /** Message thread: the VU style (scale type 0..3); the display drops to its floor. Other values
        are refused. */
    bool setStyle (int style) noexcept
    {
        if (! Response::isValidScaleType (style))
            return false;

        vuStyle.store (style, std::memory_order_release);
        this->postRequests (settingsRequest | displayRequest);
        return true;
    }

    int getStyle() const noexcept { return vuStyle.load (std::memory_order_acquire); }

    /** Any thread: the reference shift (dB) of the VU style; the needles fall to the style's floor
        minus the shift. A shift that differs from the current one drops the display to the new
        floor (the reader thread, before its next step). */
    void setReferenceShift (float shiftDb) noexcept
    {
        if (referenceShift.exchange (shiftDb, std::memory_order_acq_rel) != shiftDb)
            this->postRequests (settingsRequest | displayRequest);
    }

    float getReferenceShift() const noexcept { return referenceShift.load (std::memory_order_acquire); }

    /** Any thread: while on, the PEAK and RMS readouts hold their highest value (their markers do
        not fall) until the display is reset. */
    void setKeepMaximum (bool keep) noexcept { response.setMarkersOff (keep); }

    bool isKeepingMaximum() const noexcept { return response.areMarkersOff(); }

    /** The VU needles keep their values at a prepare. */
    void prepare (double, int, int) override {}

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override { juce::ShmPayloadCodec::decode (payload, record); }
    bool resetsDisplay() const override { return true; }

    void applySettings() override
    {
        response.setReferenceShift (getReferenceShift());
        response.setScaleType (getStyle());
    }

    void floorRecords() override
    {
        const auto floor = Response::floorForScaleType (getStyle(), response.getFloor()) - getReferenceShift();
        Record r;
        r.peakNeedle = r.heldPeakNeedle = r.rmsNeedle = Record::filled (floor);
        r.peakMarker = r.rmsMarker = Record::filled (Record::markerRestDb);
        response.expireHolds();
        setRecords (r);
    }

private:
    std::atomic<int> vuStyle { 0 };
    std::atomic<float> referenceShift { 0.0f };
};

class Shm_Updater_DORR final : public Shm_Updater<juce::ShmPayloadCodec::Dorrough, juce::qs::dsp_meter::MResponse_Dorr<2, 2>>
{
public:
    explicit Shm_Updater_DORR (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : Shm_Updater ({}, clock) {}

    /** Message thread: the scale type (0..4); the display drops to its floor. Other values are
        refused. */
    bool setScaleType (int type) noexcept
    {
        if (! Response::isValidScaleType (type))
            return false;

        scaleType.store (type, std::memory_order_release);
        this->postRequests (settingsRequest | prepareRequest);
        return true;
    }

    int getScaleType() const noexcept { return scaleType.load (std::memory_order_acquire); }

    /** Message thread: the peak-hold mode (0: no hold, 1: 3 s, 2: until reset; another mode keeps the
        hold time), the reference shift (dB) and an end of the running holds. The response takes them
        at the reader thread's next step; the display keeps its values. */
    void setHoldMode (int mode) noexcept
    {
        holdMode.store (mode, std::memory_order_release);
        this->postRequests (settingsRequest);
    }

    void setReferenceShift (float shiftDb) noexcept
    {
        referenceShift.store (shiftDb, std::memory_order_release);
        this->postRequests (settingsRequest);
    }

    void resetPeakHolds() noexcept
    {
        holdResetPending.store (true, std::memory_order_release);
        this->postRequests (settingsRequest);
    }

protected:
    void decodePayload (const juce::ShmPayload& payload, Record& record) override { juce::ShmPayloadCodec::decode (payload, record); }

    void applySettings() override
    {
        response.setScaleType (getScaleType());
        response.setReferenceShift (referenceShift.load (std::memory_order_acquire));

        // The hold time changes only with the mode, so that a repeated setting leaves a running hold.
        if (const auto mode = holdMode.load (std::memory_order_acquire); mode != response.getHoldMode())
            response.setHoldMode (mode);

        if (holdResetPending.exchange (false, std::memory_order_acq_rel))
            response.resetHolds();
    }

    void floorRecords() override
    {
        const auto floor = Response::floorForScaleType (getScaleType(), response.getFloor());
        Record r;
        r.rms = r.peak = r.heldPeak = Record::filled (floor);
        response.resetHolds();
        setRecords (r);
    }

private:
    // Written by the owner, read by the reader thread.
    std::atomic<int> scaleType { 0 };
    std::atomic<int> holdMode { 0 };
    std::atomic<float> referenceShift { 0.0f };
    std::atomic<bool> holdResetPending { false };
};
