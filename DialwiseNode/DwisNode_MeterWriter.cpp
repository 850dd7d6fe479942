#include "DialwiseNode/DwisNode_MeterWriter.h"

#include "DialwiseNode/DwisNodeParamsManager.h"
#include "DialwiseNode/DwisNode_ShmWriter.h"

#include <algorithm>

DwisNode_MeterWriter::DwisNode_MeterWriter (DwisNode_ShmWriter& ownerToUse, DwisNodeParamsManager& paramsToUse,
                                            std::uint16_t meterKind, bool fixedPublishWord)
    : params (paramsToUse),
      owner (ownerToUse),
      kind (meterKind),
      fixedWord (fixedPublishWord),
      publishWord ((static_cast<std::uint32_t> (meterKind) << 16) | meterKind)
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

    if (! fixedWord)
        publishWord.store ((kindWord & 0xFFFF0000u) | kind, std::memory_order_release);
}

bool DwisNode_MeterWriter::takeConfiguration (const juce::ShmConfiguration& configuration, std::size_t count) noexcept
{
    const auto n = std::min (count, configuration.size());

    if (std::equal (configuration.begin(), configuration.begin() + static_cast<std::ptrdiff_t> (n), appliedConfiguration.begin()))
        return false;

    std::copy_n (configuration.begin(), n, appliedConfiguration.begin());
    return true;
}

void DwisNode_MeterWriter::setParam (int id, const juce::var& value)
{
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
    owner.publishResult (publishWord.load (std::memory_order_acquire), payload);
}
