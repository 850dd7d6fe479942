#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidLinkParts.h"
#include "Dialwise/hid/HidParamBinding.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qs::test
{

/** A report block for schedule tests: one integer binding on an NA id; payload byte `valueOffset`
    holds the low byte of the value, the other bytes the block id. Setting the NA marks the block
    changed. */
template <typename Base>
class BoundTestBlock : public Base
{
public:
    BoundTestBlock (juce::QsParamsManager& params, std::uint8_t id, int naId, int payloadSize = 16, int valueOffset = 0)
        : Base (id),
          size_ (payloadSize),
          binding (params, naId, HidFieldConversion::integerOf,
                   [this, valueOffset] (std::int32_t v) { payload[static_cast<std::size_t> (valueOffset)] = static_cast<std::uint8_t> (v); })
    {
        payload.fill (id);
    }

    bool updateChanged() override { return binding.pullIfChanged(); }
    void writeAll() override { binding.pull(); }
    const std::uint8_t* data() const noexcept override { return payload.data(); }
    int size() const noexcept override { return size_; }

protected:
    std::array<std::uint8_t, HidNaPrm::maxPayloadSize> payload {};

private:
    const int size_;
    HidNonAutomatableParameter_INT binding;
};

using TestBlock = BoundTestBlock<HidNaPrm>;

class TestLevelsDataBlock final : public BoundTestBlock<HidLevelsDataBlock>
{
public:
    using BoundTestBlock::BoundTestBlock;

    std::uint8_t getScaleByte() const noexcept override { return scale; }
    void setScale (std::uint8_t byte) override { scale = byte; ++scaleChanges; }

    std::uint8_t scale = 0xE8;
    int scaleChanges = 0;
};

/** A VU configuration block: four 12-byte slots and the style byte; changed when its NA changes. The
    slot names are those of the side's "VU CFG NAME" ids. */
class TestVuCfgBlock final : public BoundTestBlock<HidVuCfgBlock>
{
public:
    TestVuCfgBlock (juce::QsParamsManager& params, int side, int naId)
        : BoundTestBlock (params, static_cast<std::uint8_t> (HidBlockId::vuConfigLeft + side), naId, payloadSize,
                          HidNaPrm::maxPayloadSize - 1), // past the image: the slots stay as written
          paramsManager (params),
          firstNameId (side == 0 ? 330 : 338)
    {
        payload.fill (0);

        for (int slot = 0; slot < numSlots; ++slot)
        {
            setSlotLabel (slot, "VU ch");
            setSlotColour (slot, { 0x00, 0xFF, 0x00 });
        }

        payload[styleOffset] = 1;
    }

    int getSlotNameParamId (int slot) const noexcept override { return firstNameId + 2 * slot; }

    // The tests set names and run the link on the message thread.
    juce::String getSlotName (int slot) const override { return paramsManager.getNaValue (getSlotNameParamId (slot)).toString(); }

    void setSlotLabel (int slot, const juce::String& label) override
    {
        auto* record = payload.data() + slotSize * slot;
        std::fill (record, record + labelSize + 1, std::uint8_t (0));
        const auto utf8 = label.toStdString();
        std::copy_n (utf8.begin(), std::min<std::size_t> (utf8.size(), labelSize), record);
    }

    void setSlotColour (int slot, const std::array<std::uint8_t, 3>& bgr) override
    {
        std::copy (bgr.begin(), bgr.end(), payload.begin() + slotSize * slot + colourOffset);
    }

    juce::String slotLabel (int slot) const
    {
        const auto* record = payload.data() + slotSize * slot;
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (record),
                                       static_cast<int> (std::find (record, record + labelSize, 0) - record));
    }

    void setStyle (std::uint8_t style) { payload[styleOffset] = style; }

private:
    juce::QsParamsManager& paramsManager;
    const int firstNameId;
};

class TestVuDataBlock final : public BoundTestBlock<HidVuDataBlock>
{
public:
    using BoundTestBlock::BoundTestBlock;

    void updateSideLayout (int side, int screenType, int style) override
    {
        layouts.push_back ({ side, screenType, style });
    }

    struct Layout
    {
        int side, screenType, style;
        bool operator== (const Layout&) const = default;
    };

    std::vector<Layout> layouts;
};

/** A bridge that counts its ticks and the hooks' calls; on each tick it may publish its tick count
    into a data parameter (the way real bridges write their values). */
class TestBridge : public HidVuBridge
{
public:
    TestBridge (Dwis_PluginInstance& processor, int publishedId = -1)
        : HidVuBridge (processor,
                       [this] (std::uint32_t id) { connectedIds.push_back (id); },
                       [this] (std::uint32_t id) { disconnectedIds.push_back (id); }),
          dataId (publishedId),
          builtOnMessageThread (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (dataId >= 0)
            addDataParameter (dataId);
    }

    void paramChanged (int, juce::var) override {}

    void tick (double elapsed) override
    {
        elapsedSeconds.push_back (elapsed);
        const auto n = ++ticks;

        if (dataId >= 0)
            setDataParameter (dataId, n);
    }

    void selectVariant (int variant) override { variants.push_back (variant); }

    std::atomic<int> ticks { 0 };
    std::vector<double> elapsedSeconds;
    std::vector<int> variants;
    std::vector<std::uint32_t> connectedIds, disconnectedIds;

private:
    const int dataId;

public:
    const bool builtOnMessageThread;
};

/** NA ids the test blocks are bound to: levels data ids nothing else listens to. */
namespace TestBlockIds
{
inline constexpr int clockData = 150, kmtrConfig = 151, levelsConfig = 152 /* + k */, levelsData = 156 /* + side */,
                     lufsData = 158 /* + side */, rtaConfig = 160, rtaData = 161 /* + k */, correlation = 165 /* + side */,
                     vuConfig = 167 /* + side */, vuData = 169, dorroughConfig = 170, dorroughData = 171;

/** The K-meter data block is bound to NA 36, which the left K-meter bridge publishes its tick count
    into. */
inline constexpr int kmtrData = 36;
} // namespace TestBlockIds

/** Every block and bridge of the link as test doubles. `bridges` (optional) receives pointers to the
    bridges in the core's connection order, left side first; `singles` (optional) the single-VU
    bridges as they are built. */
inline HidLinkParts makeTestLinkParts (Dwis_PluginInstance& processor, std::vector<TestBridge*>* bridges = nullptr,
                                       std::vector<TestBridge*>* singles = nullptr)
{
    auto& params = processor.getDwisParamsManager();
    HidLinkParts parts;

    const auto bridge = [&] (int publishedId = -1)
    {
        auto b = std::make_unique<TestBridge> (processor, publishedId);

        if (bridges != nullptr)
            bridges->push_back (b.get());

        return b;
    };

    for (int side = 0; side < 2; ++side)
    {
        auto& s = parts.bridges[static_cast<std::size_t> (side)];
        s.kmtr = bridge (side == 0 ? TestBlockIds::kmtrData : -1);
        s.rta = bridge();

        for (auto& b : s.correlation)
            b = bridge();

        s.lufs = bridge();
        s.dorrough = bridge();

        for (auto& b : s.vu)
            b = bridge();

        for (auto& b : s.levels)
            b = bridge();
    }

    parts.clockData = std::make_unique<TestBlock> (params, HidBlockId::clockData, TestBlockIds::clockData);
    parts.kmtrConfig = std::make_unique<TestBlock> (params, HidBlockId::kmtrConfig, TestBlockIds::kmtrConfig, 2);
    parts.kmtrData = std::make_unique<TestBlock> (params, HidBlockId::kmtrData, TestBlockIds::kmtrData, 56);

    for (int k = 0; k < 4; ++k)
        parts.levelsConfig[static_cast<std::size_t> (k)] = std::make_unique<TestBlock> (
            params, static_cast<std::uint8_t> (HidBlockId::levelsConfig0 + k), TestBlockIds::levelsConfig + k, 56);

    for (int side = 0; side < 2; ++side)
    {
        const auto s = static_cast<std::size_t> (side);
        parts.levelsData[s] = std::make_unique<TestLevelsDataBlock> (
            params, static_cast<std::uint8_t> (HidBlockId::levelsDataLeft + side), TestBlockIds::levelsData + side, 48);
        parts.lufsData[s] = std::make_unique<TestBlock> (
            params, static_cast<std::uint8_t> (HidBlockId::lufsDataLeft + side), TestBlockIds::lufsData + side, 61);
        parts.correlation[s] = std::make_unique<TestBlock> (
            params, static_cast<std::uint8_t> (HidBlockId::correlationLeft + side), TestBlockIds::correlation + side, 48);
        parts.vuConfig[s] = std::make_unique<TestVuCfgBlock> (params, side, TestBlockIds::vuConfig + side);
    }

    parts.rtaConfig = std::make_unique<TestBlock> (params, HidBlockId::rtaConfig, TestBlockIds::rtaConfig, 32);

    for (int k = 0; k < 4; ++k)
        parts.rtaData[static_cast<std::size_t> (k)] = std::make_unique<TestBlock> (
            params, static_cast<std::uint8_t> (HidBlockId::rtaData0 + k), TestBlockIds::rtaData + k, 45);

    parts.vuData = std::make_unique<TestVuDataBlock> (params, HidBlockId::vuData, TestBlockIds::vuData, 24);
    parts.dorroughConfig = std::make_unique<TestBlock> (params, HidBlockId::dorroughConfig, TestBlockIds::dorroughConfig, 61);
    parts.dorroughData = std::make_unique<TestBlock> (params, HidBlockId::dorroughData, TestBlockIds::dorroughData, 20);

    parts.makeVuBridge = [&processor, singles] (int, int, int, HidVuBridge*) -> std::unique_ptr<HidVuBridge>
    {
        auto b = std::make_unique<TestBridge> (processor);

        if (singles != nullptr)
            singles->push_back (b.get());

        return b;
    };

    return parts;
}

} // namespace qs::test
