#pragma once

#include "framework/metering/MFrameEngine.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

/** Small engine kinds for testing the engine base, the ring and the worker. */
namespace qs::test
{

/** A record that knows whether it is intact: every word derives from the sequence number, and a
    checksum covers them all, so a torn copy (half old, half new) shows. */
struct ChecksumRecord
{
    std::uint64_t sequence = 0;
    std::array<std::uint64_t, 29> words {};
    std::uint64_t checksum = 0;

    static std::uint64_t mix (std::uint64_t x) noexcept
    {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }

    static ChecksumRecord make (std::uint64_t sequence) noexcept
    {
        ChecksumRecord r;
        r.sequence = sequence;
        r.checksum = mix (sequence);

        for (size_t i = 0; i < r.words.size(); ++i)
        {
            r.words[i] = mix (sequence * 64 + i);
            r.checksum ^= r.words[i];
        }

        return r;
    }

    bool isIntact() const noexcept { return *this == make (sequence); }

    bool operator== (const ChecksumRecord&) const = default;
};

/** Response over ChecksumRecord that sums the time it was advanced by. */
class SummingResponse final : public juce::qs::dsp_meter::MResponse<2, ChecksumRecord>
{
public:
    void advance (ChecksumRecord&, double dt) override
    {
        advancedSeconds += dt;
        ++advances;
    }

    double advancedSeconds = 0.0; // worker
    int advances = 0;             // worker
};

/** Engine whose frames are numbered: process makes the current record ChecksumRecord::make (n) for the
    n-th frame. getData can be held inside (with the slot at -1) to show that readers do not wait. */
class SequenceEngine final : public juce::qs::dsp_meter::MFrameEngine<2, ChecksumRecord>
{
public:
    explicit SequenceEngine (const qs::platform::EngineClock& c = qs::platform::systemEngineClock())
        : MFrameEngine (ChecksumRecord::make (0), c)
    {
    }

    Response* getResponse() override { return &response; }

    void process (juce::AudioBuffer<float>&, int) override { currentRecord = ChecksumRecord::make (++frames); }

    void getData (ChecksumRecord& out, double dt) override
    {
        {
            std::unique_lock<std::mutex> lock (gateLock);

            if (holdNextGetData)
            {
                holdNextGetData = false;
                insideGetData = true;
                gateChanged.notify_all();
                gateChanged.wait (lock, [this] { return ! insideGetData; });
            }
        }

        MFrameEngine::getData (out, dt);
    }

    /** The next getData waits until releaseGetData(); waitUntilInsideGetData() returns once it does. */
    void holdNextGetDataCall()
    {
        const std::lock_guard<std::mutex> lock (gateLock);
        holdNextGetData = true;
    }

    void waitUntilInsideGetData()
    {
        std::unique_lock<std::mutex> lock (gateLock);
        gateChanged.wait (lock, [this] { return insideGetData; });
    }

    void releaseGetData()
    {
        const std::lock_guard<std::mutex> lock (gateLock);
        insideGetData = false;
        gateChanged.notify_all();
    }

    SummingResponse response;
    std::uint64_t frames = 0;

private:
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool holdNextGetData = false, insideGetData = false;
};

/** A one-value record with a blending response, for reader ballistics. */
struct ValueRecord
{
    float value = 0.0f;
};

class BlendingResponse final : public juce::qs::dsp_meter::MResponse<2, ValueRecord>
{
public:
    void interpolate (ValueRecord& prev, double& tPrev, const ValueRecord& next, double tNext, ValueRecord& out, double now) const override
    {
        const auto f = blendFactor (tPrev, tNext, now);
        out.value = blend (prev.value, next.value, f);
        prev = out;
        tPrev = stampAfterBlend (f, tPrev, tNext);
    }
};

/** Engine whose record is the newest sample of channel 0; request bit 1 resets it to 0 (worker side)
    and restarts the readers; every request's bits are recorded. */
class ValueEngine final : public juce::qs::dsp_meter::MFrameEngine<2, ValueRecord>
{
public:
    static constexpr std::uint32_t resetRequest = 1;

    explicit ValueEngine (const qs::platform::EngineClock& c) : MFrameEngine (ValueRecord {}, c) {}

    Response* getResponse() override { return &response; }

    void process (juce::AudioBuffer<float>& frame, int) override
    {
        currentRecord.value = frame.getSample (0, frame.getNumSamples() - 1);
    }

    void handleRequests (std::uint32_t bits) override
    {
        handledBits.fetch_or (bits);
        handledOnThread = juce::Thread::getCurrentThreadId();

        if ((bits & resetRequest) != 0)
        {
            currentRecord = accumulatedRecord = ValueRecord {};
            restartReaders();
        }
    }

    BlendingResponse response;
    std::atomic<std::uint32_t> handledBits { 0 };
    juce::Thread::ThreadID handledOnThread = nullptr;
};

} // namespace qs::test
