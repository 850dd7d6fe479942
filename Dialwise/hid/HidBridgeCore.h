#pragma once

#include "Dialwise/hid/HidLinkParts.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"
#include "platform/EngineClock.h"
#include "shared/link/NodeEntry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class Dwis_PluginInstance;
class Dwis_ParamsManager;

/** The report scheduler of one instance's hardware link. It owns the report blocks and meter bridges
    (`HidLinkParts`) and forms, each time the bridge wrapper may answer a status report, at most one
    64-byte output report: the block id in byte 0, the payload behind it, zeros after.

    - Refresh pass (after construction, every connection change and every bulk parameter change): the
      ten blocks 197, 198, 199, 200, 212, 213, 203, 204, 201, 202 one per report, each written whole,
      then one empty answer.
    - Frames (afterwards): a changed spectrum configuration (either side on spectrum) or a changed
      levels configuration (a side on levels) goes first; otherwise the frame alternates between the
      sides and serves the screen type the unit confirmed for that side: its configuration block when
      it changed, else it ticks the side's bridges by the elapsed time and sends the data block when
      that changed.

    It also registers the HID thread as a reader of the processor's local meters and of every bridge's
    source when the unit connects, and sets up the labels, colours and bridges of the VU screens.

    Threads
    - Construction and destruction: message thread.
    - The refresh and frame steps, the VU set-up and `setConfirmedScreenTypes`: HID thread, inside the
      wrapper's report handling (the transport's device lock held).
    - `setDeviceConnected`: HID thread when the unit opens or closes, message thread when the instance
      gives its unit back.
    - `setBlocksPaused`, `setRefreshPassComplete`, `setVuVariant`: any thread (the processor and the
      wrapper on the message thread); the HID thread reads or takes them by atomic exchange. */
class HidBridgeCore : private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int reportSize = 64;
    static constexpr int numRefreshBlocks = 10;

    /** Message thread. `clock` (seconds) times the frames and must outlive the core. */
    HidBridgeCore (Dwis_PluginInstance& processor, const qs::platform::EngineClock& clock, HidLinkParts parts);
    ~HidBridgeCore() override;

    //==============================================================================
    // HID thread

    /** Clears the output report (64 zero bytes, length 0). */
    void clearOutputReport() noexcept;

    /** Puts the next block of the refresh pass that was not sent yet into the output report. When all
        were sent it produces nothing, ends the pass and readies the flags for the next one. */
    void fillNextRefreshReport();

    /** Forms the next frame's report; false when there is nothing to send. */
    bool fillNextDataReport();

    /** The screen types of the last status report that matched the host's state. */
    void setConfirmedScreenTypes (std::uint8_t left, std::uint8_t right) noexcept;

    const std::array<std::uint8_t, reportSize>& getOutputReport() const noexcept { return outputReport; }

    /** 64 when a report was formed, 0 otherwise. */
    int getOutputLength() const noexcept { return outputLength; }

    /** Sets up the side's VU screen for `variant` (4: quad; 0..3: that single VU, spanned: taken from
        the other side): bridges, labels and colours. Returns the rotation of the side's VU
        configuration records in the sent image (0..3). */
    int setupVuScreenLabels (int side, int variant, bool spanned);

    //==============================================================================
    /** The unit opened (true, HID thread) or closed (false, HID or message thread): registers or
        releases the HID thread as a reader of the local meters and of every bridge's source, restarts
        the refresh pass and sets NA 0 "IS CONNECTED"; a disconnection also makes the processor try to
        attach again. Does nothing before the first connection on a thread other than the message
        thread. */
    void setDeviceConnected (bool connected);

    /** The HID thread's id recorded at the last connection; 0 before. Any thread. */
    std::uint32_t getHidThreadId() const noexcept { return hidThreadId.load (std::memory_order_acquire); }

    //==============================================================================
    // Any thread

    void setBlocksPaused (bool paused) noexcept { blocksPaused.exchange (paused ? 1 : 0); }
    bool areBlocksPaused() const noexcept { return blocksPaused.load() != 0; }

    void setRefreshPassComplete (bool complete) noexcept { refreshPassComplete.exchange (complete ? 1 : 0); }
    bool isRefreshPassComplete() const noexcept { return refreshPassComplete.load() != 0; }

    /** The wrapper's VU reaction: the side shows `variant` (4 quad, 0..3 single), spanned or not; the
        side's next VU frame sets it up. */
    void setVuVariant (int side, int variant, bool spanned) noexcept;

    /** Whether the side shows a single VU that spans from the other side. */
    bool isVuSpanned (int side) const noexcept;

    int getVuVariant (int side) const noexcept;

    //==============================================================================
    /** A label with a channel prefix for the entry's channel mode: "L-" (left channel), "R-" (right),
        "M-" (mono); a stereo source gets "L-" on the left side and "R-" on the right unless keepStereo.
        Nothing for an unassigned entry. Sets `prefixed` when a prefix was added. */
    static juce::String applyChannelPrefix (int side, const juce::NodeEntry& entry, const juce::String& label,
                                            bool& prefixed, bool keepStereo);

    /** The label without a leading "M-", "L-" or "R-". */
    static juce::String stripChannelPrefix (const juce::String& label);

private:
    struct VuSide
    {
        // Written by the wrapper (message thread), read or taken by the HID thread.
        std::atomic<std::uint8_t> firstSetup { 1 };
        std::atomic<std::uint8_t> variantChanged { 0 };
        std::atomic<std::uint8_t> spanned { 0 };
        std::atomic<std::int32_t> variant { 4 };

        // HID thread.
        std::array<bool, 4> prefixed {};
        int appliedVariant = 0;
        int appliedVariantSpanned = 0;
    };

    /** The VU set-up's node entries (the quad entries 428..435, then the single-VU entries 494, 495),
        as far as the labels need them: written on the message thread, read on the HID thread, which
        never reads the parameter store. */
    struct CachedEntry
    {
        std::atomic<std::uint32_t> instanceId { 0 };
        std::atomic<std::int32_t> channelMode { 0 };
    };

    static constexpr int numCachedEntries = 10;

    void paramChanged (int id, juce::var value) override;
    static int cachedEntryIndex (int naId) noexcept;
    juce::NodeEntry cachedEntry (int naId) const noexcept;

    bool sendBlockOnce (bool& sentFlag, HidNaPrm* block);
    bool sendIfChanged (HidNaPrm* block);
    void copyToOutput (std::uint8_t blockId, const std::uint8_t* payload, int size) noexcept;
    void serveFrame (int side, double elapsed);
    void serveVuFrame (int side, double elapsed);
    void setupQuadVu (int side, bool fromSingle);
    void setupSingleVu (int side, int variant, bool spanned);
    void forEachBridge (const std::function<void (HidBridge_iMeter&)>& fn);
    void forEachLocalEngine (bool connected, std::uint32_t threadId);
    juce::String slotLabelOf (const HidVuCfgBlock& block, int slot) const;

    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& params;
    const qs::platform::EngineClock& clock;
    std::atomic<std::uint32_t> hidThreadId { 0 };
    juce::ThreadBarierNonAutomatableParameter isConnectedParam;

    HidLinkParts parts;

    // The single-VU bridges of every display side, span and variant, built with the core on the
    // message thread (a bridge registers parameter listeners, which the HID thread must not do);
    // read-only afterwards. [display side][spanned][variant]
    std::array<std::array<std::array<std::unique_ptr<HidVuBridge>, 4>, 2>, 2> singleVuBridges;

    // HID thread.
    std::array<HidVuBridge*, 2> singleVuBridge {}; // the one each side shows now
    std::array<std::function<void (double)>, 2> vuTick;
    double lastFrameTime = 0.0;
    std::array<bool, numRefreshBlocks> refreshSent {};
    std::array<std::uint8_t, reportSize> outputReport {};
    int outputLength = 0;
    std::array<int, 2> rtaHalf {};
    std::array<std::uint8_t, 2> confirmedScreenType {};
    int frameSide = 1;

    std::array<CachedEntry, numCachedEntries> cachedEntries;

    std::atomic<std::uint8_t> blocksPaused { 0 };
    std::atomic<std::uint8_t> refreshPassComplete { 0 };
    std::array<VuSide, 2> vu;
};
