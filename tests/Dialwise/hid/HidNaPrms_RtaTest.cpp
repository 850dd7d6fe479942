#include "Dialwise/hid/HidNaPrms_Rta.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"

namespace
{

using RtaBlocks = qs::test::BlockFixture;
using qs::test::Bytes;
using qs::test::blockValue;
using qs::test::payloadBytes;

} // namespace

TEST_F (RtaBlocks, SettingsOfBothSides)
{
    HidNaPrms_RtaCfg block (params);
    EXPECT_EQ (block.getBlockId(), 0xCD);

    // Before the first write: the placeholder record.
    EXPECT_EQ (payloadBytes (block, 0, 16), (Bytes { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x44, 0x44, 0, 0, 0xFF, 0x03 }));

    const Bytes defaults { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0, 0x53, 0xE8, 0x26, 0x06, 0x42, 0xEF, 0x03 };
    const auto written = qs::test::writtenPayload (block);
    EXPECT_EQ (Bytes (written.begin(), written.begin() + 16), defaults);
    EXPECT_EQ (Bytes (written.begin() + 16, written.end()), defaults);

    setNa (293, 6);                       // mode 2 in bits 2-3
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (block.data()[15], 0x0B);

    setNa (297, false);                   // the right side's SD colour
    setNa (296, static_cast<int> (0x7F010203u)); // the warning colour drops its top byte
    setNa (294, blockValue ({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 16, 16), (Bytes { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x53, 0xE8, 0x26, 0x03, 0x02, 0x01, 0x02 }));
}

TEST_F (RtaBlocks, HalvesAreSentAsTheBridgePackedThem)
{
    const std::vector<std::pair<int, int>> ids { { 0, 0xCE }, { 1, 0xCF }, { 2, 0xD0 }, { 3, 0xD1 } };

    for (const auto& [half, id] : ids)
        EXPECT_EQ (HidNaPrms_RtaData (params, half).getBlockId(), id);

    HidNaPrms_RtaData block (params, 1);
    const Bytes floorCells = [] { Bytes b; for (int i = 0; i < 15; ++i) b.insert (b.end(), { 0x8F, 0x1F, 0x03 }); return b; }();
    EXPECT_EQ (qs::test::writtenPayload (block), floorCells);

    // Level 200 (-30 dB), hold 80 (-12 dB) and the warning flag in the first cell.
    auto cells = floorCells;
    cells[0] = 0xC8;
    cells[1] = 0xA0;
    cells[2] = 0x08;
    setNa (301, blockValue (cells));
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 0, 45), cells);

    // The same bytes again mark nothing; a value of another size shows the floor.
    setNa (301, blockValue (cells));
    EXPECT_FALSE (block.updateChanged());

    setNa (301, blockValue (Bytes (46, 0)));
    EXPECT_TRUE (block.updateChanged());
    EXPECT_EQ (payloadBytes (block, 0, 45), floorCells);
}
