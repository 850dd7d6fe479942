#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace juce
{

/** Keeps the single-channel mask images of the soft shadows between calls, so that a component that
    paints the same shadow at every frame renders into the same image instead of allocating a new
    one. Each thread that draws shadows has its own pool (`forThisThread`).

    Images are kept by exact size, at most `maxImages` of them and `maxPooledPixels` pixels in all;
    the least recently used goes first. A mask larger than the whole budget is made fresh each time. */
class ShadowMaskPool
{
public:
    static constexpr int maxImages = 8;
    static constexpr int64 maxPooledPixels = 4 * 1024 * 1024;

    /** The calling thread's pool. */
    static ShadowMaskPool& forThisThread();

    /** A cleared (all zero) single-channel image of the size. The image stays valid until the next
        call on this pool; the caller draws into it and uses it before asking again. */
    Image getClearedMask (int width, int height);

    /** Number of images kept; for tests. */
    int getNumPooledImages() const noexcept { return static_cast<int> (entries.size()); }

    /** Drops every kept image. */
    void clear() { entries.clear(); }

private:
    struct Entry
    {
        Image image;
        uint64 lastUse = 0;
    };

    std::vector<Entry> entries;
    uint64 useCounter = 0;
};

} // namespace juce
