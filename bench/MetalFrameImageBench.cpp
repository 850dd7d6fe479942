// The main editor's metal frame image made from nothing (the first editor of a process waits for it),
// and the meter-type pictures of the tiles at the editor's default size. The image cache is emptied
// before every run, as in a process that opens its first editor.

#include "Dialwise/editor/Dwis_MetalFrameImage.h"
#include "Dialwise/screens/MeterTypePictures.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

void BM_MetalFrameImageFirstBuild (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        auto image = buildMetalFrameImage();
        benchmark::DoNotOptimize (image);
    }

    juce::ImageCache::releaseUnusedImages();
}

BENCHMARK (BM_MetalFrameImageFirstBuild)->Unit (benchmark::kMillisecond);

/** All eight pictures at twice the size a tile of the 367 x 250 panel shows them (166 x 100). */
void BM_MeterTypePicturesFirstBuild (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();

        for (const int type : { 1, 3, 4, 5, 9, 10, 14, 15 })
        {
            auto image = MeterTypePictures::getPicture (type, 166, 100);
            benchmark::DoNotOptimize (image);
        }
    }

    juce::ImageCache::releaseUnusedImages();
}

BENCHMARK (BM_MeterTypePicturesFirstBuild)->Unit (benchmark::kMillisecond);

} // namespace
