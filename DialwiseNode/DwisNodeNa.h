/*
 * Gives fixed numbers to the node's values as compile-time constants, so that code can refer to an
 * id by name. The numbering has gaps, and `count` spans the whole range rather than the named ids
 * alone.
 */
#pragma once

/** The node's NA ids, 0 to 67. Names, defaults and the persisted set are in DwisNodeParamsManager;
    the names are the keys of the saved state. */
namespace DwisNodeNa
{
inline constexpr int isMouseOverEditor = 0;
inline constexpr int editorSize = 1;
inline constexpr int sampleRate = 2;
inline constexpr int kmtrMode = 3;
inline constexpr int kmtrSdColour = 4;
inline constexpr int kmtrShowOvers = 5;
inline constexpr int kmtrShowPeaks = 6;
inline constexpr int kmtrShowDbfs = 7;
inline constexpr int kmtrItur = 8;
inline constexpr int levelRms = 9;
inline constexpr int levelStereo = 10;
inline constexpr int lufsMessageA = 11;
inline constexpr int lufsMessageB = 12;
inline constexpr int lufsNumbersColour = 13;
inline constexpr int lufsWarningColour = 14;
// Bit n has the id 15 + n, so bit 0 is this constant and bit 6 the next one, 15 + 6 = 21. Ids 16
// to 20 belong to the bits between, although they have no constant here.
inline constexpr int lufsIntegralWarning = 15; // 15..21: the flag bits 0..6 of a loudness configuration
inline constexpr int lufsEnableWarnMessage = 21;
inline constexpr int rtaScale = 22;
inline constexpr int rtaRgb = 23;
inline constexpr int rtaWarnRgb = 24;
inline constexpr int rtaSdColour = 25;
inline constexpr int rtaShowPeaks = 26;
inline constexpr int rtaMode = 27;
inline constexpr int corrRgb = 28;
inline constexpr int corrWarnRgb = 29;
inline constexpr int corrPhase = 30;
inline constexpr int corrShowPhase = 31;
inline constexpr int corrSdColour = 32;
inline constexpr int vuName = 33;
inline constexpr int vuRgb = 34;
inline constexpr int vuStyle = 35;
inline constexpr int dorrType = 36;
inline constexpr int lufsPlay = 37;
inline constexpr int lufsAutoPlay = 38;
inline constexpr int lufsPropertyButton = 39;
inline constexpr int lufsTarget = 40;
inline constexpr int lufsShortMin = 41;
inline constexpr int lufsShortMax = 42;
inline constexpr int lufsDbtpLimit = 43;
inline constexpr int lufsIntegrationTime = 44;
inline constexpr int lufsHoldAllWarnings = 45;
inline constexpr int kmtrPeakHoldTime = 46;
// 47 and 48 have no name here but still count towards the 68.
inline constexpr int widgetRmsIn = 49;
inline constexpr int widgetCrestFactorIn = 50;
// 51 to 54 are unnamed in the same way.
inline constexpr int instanceLabel = 55;
inline constexpr int instanceColour = 56;
inline constexpr int measureTypeFlags = 57;
// 58 is skipped as well.
inline constexpr int resetLufs = 59;
inline constexpr int resetLufsTruePeak = 60;
inline constexpr int resetLufsMomentary = 61;
inline constexpr int isNodeStereo = 62;
inline constexpr int resetLevel = 63;
inline constexpr int isPreparedToPlay = 64;
inline constexpr int dorrPeakHoldTimeId = 65;
inline constexpr int dorrReferenceShift = 66;
// The highest id. `count` has to stay one above it, 67 + 1 = 68, so an id added after this one
// must raise it.
inline constexpr int dorrResetPeakHold = 67;

/** Number of ids. */
inline constexpr int count = 68;
} // namespace DwisNodeNa
