/*
 * Resolves every meter of both screens once, at construction, to the updater of the manager
 * pipeline that serves its node-entry id, and keeps the results in tables indexed by side. The
 * getters then only look up an entry, so they create nothing and hand out pointers that this
 * object still owns. The tables are not written after construction, so the getters need no lock.
 */
#include "Dialwise/hid/HidNodeReaderSources.h"

#include "Dialwise/link/Dwis_NodesManager.h"

namespace
{
/** The source over the updater of the pipeline that serves node-entry `naId`, or null when the
    manager has no pipeline of that kind there. */
template <typename Source, typename Pipeline>
std::unique_ptr<Source> sourceOf (Dwis_NodesManager& nodes, int naId)
{
    // A missing pipeline and one of another kind both end as null here, since a dynamic_cast of
    // null gives null.
    if (auto* pipeline = dynamic_cast<Pipeline*> (nodes.getPipeline (naId)))
        return std::make_unique<Source> (pipeline->getKindUpdater());

    return nullptr;
}

/** A side index from the link: anything but 0 is the right screen. */
std::size_t readerSourcesSideIndex (int side) noexcept { return side == 0 ? 0u : 1u; }

} // namespace

HidNodeReaderSources::HidNodeReaderSources (Dwis_NodesManager& nodes)
{
    for (int side = 0; side < 2; ++side)
    {
        const auto s = readerSourcesSideIndex (side);

        // Eight consecutive ids per side: 400 to 407, then 408 to 415. Meter 3 of side 1 is 400 +
        // 8 + 3 = 411.
        for (int meter = 0; meter < 8; ++meter)
            levelSources[static_cast<std::size_t> (meter)][s] = sourceOf<HidNodeLevelSource, ShmPipeline_LVL> (nodes, 400 + 8 * side + meter);

        for (int cell = 0; cell < 4; ++cell)
            vuSources[static_cast<std::size_t> (cell)][s]
                = sourceOf<HidNodeVuSource, ShmPipeline_VU_dbfs> (nodes, Dwis_NodesManager::quadVuEntryParamId (side, cell));

        kmtrSources[s] = sourceOf<HidNodeKmtrSource, ShmPipeline_KMTR> (nodes, 398 + side);
        // The loudness ids are two apart, 416 and 418, while the neighbouring kinds use adjacent
        // ids for the two sides.
        loudnessSources[s] = sourceOf<HidNodeLoudnessSource, ShmPipeline_LUFS> (nodes, 416 + 2 * side);
        spectrumSources[s] = sourceOf<HidNodeSpectrumSource, ShmPipeline_FFT> (nodes, 420 + side);
        dorroughSources[s] = sourceOf<HidNodeDorroughSource, ShmPipeline_DORR> (nodes, 436 + side);

        // 30, 10 and 3 bands.
        for (int variant = 0; variant < 3; ++variant)
            correlationSources[static_cast<std::size_t> (variant)][s]
                = sourceOf<HidNodeCorrelationSource, ShmPipeline_CORR> (nodes, 422 + 2 * variant + side);
    }
}

HidNodeReaderSources::~HidNodeReaderSources() = default;

HidLevelSource* HidNodeReaderSources::levels (int side, int meter)
{
    // The range test comes before the cast, because a negative index would turn into a huge
    // unsigned one. The side needs no test: it is mapped to 0 or 1.
    return meter >= 0 && meter < 8 ? levelSources[static_cast<std::size_t> (meter)][readerSourcesSideIndex (side)].get() : nullptr;
}

HidKmtrSource* HidNodeReaderSources::kmtr (int side) { return kmtrSources[readerSourcesSideIndex (side)].get(); }
HidSpectrumSource* HidNodeReaderSources::spectrum (int side) { return spectrumSources[readerSourcesSideIndex (side)].get(); }
HidDorroughSource* HidNodeReaderSources::dorrough (int side) { return dorroughSources[readerSourcesSideIndex (side)].get(); }
HidLoudnessSource* HidNodeReaderSources::loudness (int side) { return loudnessSources[readerSourcesSideIndex (side)].get(); }

HidVuSource* HidNodeReaderSources::vu (int side, int quadIndex)
{
    return quadIndex >= 0 && quadIndex < 4 ? vuSources[static_cast<std::size_t> (quadIndex)][readerSourcesSideIndex (side)].get() : nullptr;
}

HidCorrelationSource* HidNodeReaderSources::correlation (int variant, int side)
{
    // Takes the variant before the side, unlike levels and vu; both are int, so swapped arguments
    // would compile.
    return variant >= 0 && variant < 3 ? correlationSources[static_cast<std::size_t> (variant)][readerSourcesSideIndex (side)].get() : nullptr;
}
