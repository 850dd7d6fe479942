/*
 * Keeps the word that goes out with a meter's results, sets node parameters from requests and
 * hands encoded results to the owner. Requests come in through takeKindWord and applySetting,
 * results leave through publishPayload, and the two paths share only the atomic publish word. The
 * destructor undoes what listenTo registered.
 */
#include "DialwiseNode/DwisNode_MeterWriter.h"

#include "DialwiseNode/DwisNodeParamsManager.h"
#include "DialwiseNode/DwisNode_ShmWriter.h"

#include <algorithm>

// Before the first request the word enables just its own kind: kind 0x0004 gives 0x00040004.
DwisNode_MeterWriter::DwisNode_MeterWriter (DwisNode_ShmWriter& ownerToUse, DwisNodeParamsManager& paramsToUse,
                                            std::uint16_t meterKind, std::initializer_list<int> settingIds, bool fixedPublishWord)
    : params (paramsToUse),
      owner (ownerToUse),
      kind (meterKind),
      fixedWord (fixedPublishWord),
      publishWord ((static_cast<std::uint32_t> (meterKind) << 16) | meterKind),
      settings (settingIds)
{
}

DwisNode_MeterWriter::~DwisNode_MeterWriter()
{
    for (const auto id : listenedIds)
        params.removeNaListener (this, id);
}

void DwisNode_MeterWriter::paramChanged (int, juce::var)
{
}

void DwisNode_MeterWriter::takeKindWord (std::uint32_t kindWord) noexcept
{
    if (kindWord == appliedKindWord)
        return;

    appliedKindWord = kindWord;

    // The low half stays this writer's kind whatever the request names: kind 0x0004 and word
    // 0x00060002 give 0x00060004.
    if (! fixedWord)
        publishWord.store ((kindWord & 0xFFFF0000u) | kind, std::memory_order_release);
}

bool DwisNode_MeterWriter::setsParam (int id) const noexcept
{
    return std::find (settings.begin(), settings.end(), id) != settings.end();
}

void DwisNode_MeterWriter::applySetting (int id, const juce::var& value)
{
    jassert (setsParam (id));

    if (params.getNaValue (id) != value)
        params.setNaParam (nullptr, id, value);
}

void DwisNode_MeterWriter::listenTo (std::initializer_list<int> ids)
{
    for (const auto id : ids)
    {
        listenedIds.push_back (id);
        params.addNaListener (this, id, false);
    }
}

void DwisNode_MeterWriter::publishPayload() noexcept
{
    // The owner checks under its lock that the slot still carries this node's id, and otherwise
    // drops the result.
    owner.publishResult (publishWord.load (std::memory_order_acquire), payload);
}
