#pragma once

#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MData_FFT.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MData_VU_dbfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

/** Every kind's record as named values ("peak[0]", "momentary", "band[12]"), so that tests compare any
    kind in one way. */
namespace qs::test
{

using MeterValues = std::vector<std::pair<std::string, double>>;

template <typename Array>
void addMeterValues (MeterValues& v, const std::string& name, const Array& a)
{
    for (size_t c = 0; c < a.size(); ++c)
        v.emplace_back (name + "[" + std::to_string (c) + "]", static_cast<double> (a[c]));
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_LEVEL& r)
{
    MeterValues v;
    addMeterValues (v, "level", r.level);
    addMeterValues (v, "peak", r.peak);
    addMeterValues (v, "max", r.max);
    addMeterValues (v, "clip", r.clip);
    return v;
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_VU_dbfs<2>& r)
{
    // A marker at or below -180 dB is not shown, whether it fell there or was never raised.
    const auto shown = [] (auto markers)
    {
        for (auto& m : markers)
            m = std::max (m, -180.0f);

        return markers;
    };

    MeterValues v;
    addMeterValues (v, "peakNeedle", r.peakNeedle);
    addMeterValues (v, "heldPeakNeedle", r.heldPeakNeedle);
    addMeterValues (v, "rmsNeedle", r.rmsNeedle);
    addMeterValues (v, "peakMarker", shown (r.peakMarker));
    addMeterValues (v, "rmsMarker", shown (r.rmsMarker));
    return v;
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_Dorr<2>& r)
{
    MeterValues v;
    addMeterValues (v, "rms", r.rms);
    addMeterValues (v, "peak", r.peak);
    addMeterValues (v, "heldPeak", r.heldPeak);
    return v;
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_KMTR<2>& r)
{
    MeterValues v;
    addMeterValues (v, "peak", r.peak);
    addMeterValues (v, "peakMax", r.peakMax);
    addMeterValues (v, "rms", r.rms);
    addMeterValues (v, "rmsMax", r.rmsMax);
    addMeterValues (v, "overCount", r.overCount);
    return v;
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_LUFS& r)
{
    return { { "truePeak", r.truePeak },
             { "momentary", r.momentary },
             { "shortTerm", r.shortTerm },
             { "integrated", r.integrated },
             { "loudnessRange", r.loudnessRange },
             { "shortTermBelowMin", r.shortTermBelowMin },
             { "shortTermAboveMax", r.shortTermAboveMax },
             { "truePeakMax", r.truePeakMax },
             { "momentaryMax", r.momentaryMax },
             { "lastIntegrated", r.lastIntegrated },
             { "integratedMin", r.integratedMin },
             { "integratedMax", r.integratedMax },
             { "warning", r.warning },
             { "warningHeld", r.warningHeld },
             { "timerReached", r.timerReached },
             { "measuredTime", r.measuredTime },
             { "measurementNumber", r.measurementNumber } };
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_FFT& r)
{
    MeterValues v;
    addMeterValues (v, "band", r.bands);
    return v;
}

inline MeterValues meterValuesOf (const juce::qs::dsp_meter::MData_Correl_WMB& r)
{
    MeterValues v { { "value", r.value } };
    addMeterValues (v, "band", r.bands);
    return v;
}

/** The value named `name` (a failure when there is none). */
inline double meterValue (const MeterValues& v, const std::string& name)
{
    for (const auto& [n, x] : v)
        if (n == name)
            return x;

    ADD_FAILURE() << "no value " << name;
    return 0.0;
}

/** "name[c]". */
inline std::string channelValueName (const std::string& name, int c) { return name + "[" + std::to_string (c) + "]"; }

/** Whether `name` is one of `names` in any channel or band ("peakMax" for "peakMax[1]"). */
inline bool isMeterValueOf (const std::string& name, const std::set<std::string>& names)
{
    return names.count (name.substr (0, name.find ('['))) > 0;
}

/** The first value that is not finite, as "name", or "" when all are. */
inline std::string firstNonFiniteValue (const MeterValues& values)
{
    for (const auto& [name, v] : values)
        if (! std::isfinite (v))
            return name;

    return {};
}

/** Expects every value of `actual` that `compared` names to be within `tolerance` of the same value of
    `expected` (the same kind's record). */
template <typename Compared>
void expectMeterValuesNear (const MeterValues& actual, const MeterValues& expected, double tolerance, Compared&& compared,
                            const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (size_t i = 0; i < actual.size(); ++i)
    {
        if (const auto& [name, v] = actual[i]; compared (name))
        {
            EXPECT_NEAR (v, expected[i].second, tolerance) << what << ": " << name;
        }
    }
}

} // namespace qs::test
