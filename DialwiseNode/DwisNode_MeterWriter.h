#pragma once

#include "framework/params/QsParamsManager.h"
#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmSegmentAccess.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class DwisNode_ShmWriter;
class DwisNodeParamsManager;

/** The common part of the node's per-meter result writers: each connects one meter pipeline of the
    node processor to the record of its kind in the node's slot, and applies the configuration of its
    kind that main plug-ins send with their requests.

    Publishing: a derived writer installs a callback as its pipeline engine's data callback; on the
    node's worker thread it encodes each result with its time stamp into the writer's 128-byte buffer
    and publishes it with the writer's publish word (kind bit low, the last applied request's enable
    mask high) through the owner, which writes nothing while it has no slot.

    Applying: the owner hands a request body over on the message thread when its kind word enables
    this writer: the settings it measures by from then on (the owner chooses whose). A new kind word
    becomes the publish word, and of the decoded values those that differ from the node parameter
    they set are set (with no source, so every listener hears them): whatever set the parameters
    since (a state load), the node measures by the body's settings after it.

    Threads: construction, destruction, apply and the parameter listener on the message thread; the
    publish callback on the worker. The publish word is the one value both use (release store,
    acquire load). The owner destroys a writer only while no publish of it can run (the derived
    destructor clears the engine's callback, which waits for a call in progress). */
class DwisNode_MeterWriter : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    ~DwisNode_MeterWriter() override;

    /** Message thread: applies a request body that enables this writer. */
    virtual void apply (const juce::ShmRequestBody& body) = 0;

    /** Ignores every id; writers that keep copies of node parameters override it. Message thread. */
    void paramChanged (int id, juce::var value) override;

    /** Whether `apply` sets node parameter `id` (one of the settings a request carries). Any thread. */
    bool setsParam (int id) const noexcept;

    /** The meter kind (one bit) and the record index it publishes into. Any thread. */
    std::uint16_t getKind() const noexcept { return kind; }
    int getRecordIndex() const noexcept { return juce::ShmSegmentAccess::recordIndexOfKind (kind); }

    /** The kind word the next publication carries. Any thread. */
    std::uint32_t getPublishWord() const noexcept { return publishWord.load (std::memory_order_acquire); }

    /** The kind word of the last request applied (0 before the first). Message thread. */
    std::uint32_t getAppliedKindWord() const noexcept { return appliedKindWord; }

protected:
    /** `fixedPublishWord`: the publish word never follows a request (the correlation writers, whose
        records must always name their own variant). `settingIds`: the node parameters `apply` sets. */
    DwisNode_MeterWriter (DwisNode_ShmWriter& owner, DwisNodeParamsManager& params, std::uint16_t kind,
                          std::initializer_list<int> settingIds, bool fixedPublishWord = false);

    /** Message thread: a kind word that differs from the last one applied is stored and, unless the
        publish word is fixed, becomes the publish word (its high half, this writer's kind low). */
    void takeKindWord (std::uint32_t kindWord) noexcept;

    /** Message thread: sets node parameter `id` (with no source listener) unless it holds `value`. */
    void applySetting (int id, const juce::var& value);

    /** Message thread: listens to these ids, each with an initial call. */
    void listenTo (std::initializer_list<int> ids);

    /** Worker: encodes a result into the buffer with `encode (buffer)` and publishes it. */
    template <typename Encode>
    void publish (Encode&& encode)
    {
        encode (payload);
        publishPayload();
    }

    DwisNodeParamsManager& params;

private:
    void publishPayload() noexcept;

    DwisNode_ShmWriter& owner;
    const std::uint16_t kind;
    const bool fixedWord;

    juce::ShmPayload payload {};                 // worker: the buffer every publication is encoded into
    std::atomic<std::uint32_t> publishWord;      // written by apply (message thread), read by the worker
    std::uint32_t appliedKindWord = 0;           // message thread
    const std::vector<int> settings;             // the parameters apply sets
    std::vector<int> listenedIds;                // message thread

    JUCE_DECLARE_NON_COPYABLE (DwisNode_MeterWriter)
};
