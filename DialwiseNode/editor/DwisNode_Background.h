#pragma once

#include <juce_graphics/juce_graphics.h>

/** The node editor's background picture (1536 x 1024): a dark brushed panel with the wordmark and
    the emblem, both tinted a light warm white and grained with noise. Drawn in code once per process
    and kept in JUCE's image cache, where every node editor finds it. Message thread. */
struct DwisNode_Background
{
    /** The key of the picture in the image cache. */
    static constexpr juce::int64 cacheHash = static_cast<juce::int64> (0x9191919191919191ull);

    static constexpr int width = 1536, height = 1024;
    static constexpr int wordmarkWidth = 1068, wordmarkHeight = 224;
    static constexpr int emblemWidth = 197, emblemHeight = 224;

    /** The cached picture, built when the cache does not hold it. */
    static juce::Image get();

    /** How many times this process has built the picture. */
    static int getBuildCount() noexcept;

    /** The untreated artwork: white on transparent. */
    static juce::Image drawWordmark();
    static juce::Image drawEmblem();

    /** The picture without the cache. */
    static juce::Image build();
};
