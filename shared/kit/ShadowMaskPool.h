#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace juce
{

/** Keeps the single-channel mask images of the soft shadows between calls, so that a component that
    paints the same shadow at every frame renders into the same image instead of allocating a new
    one. There is one pool, for the message thread, where the editors paint; shadows drawn on any
    other thread get a fresh mask each time. JUCE's shutdown deletes it.

    Images are kept by exact size, at most `maxImages` of them and `maxPooledPixels` pixels in all;
    the least recently used goes first. A mask larger than the whole budget is made fresh each time.
    Message thread only. */
class ShadowMaskPool : private DeletedAtShutdown
{
public:
    static constexpr int maxImages = 8;
    static constexpr int64 maxPooledPixels = 4 * 1024 * 1024;

    ~ShadowMaskPool() override;

    /** The message thread's pool, or null when called on another thread (or without a message
        manager). */
    static ShadowMaskPool* forCallingThread();

    /** A cleared (all zero) single-channel image of the size. The image stays valid until the next
        call on this pool; the caller draws into it and uses it before asking again. */
    Image getClearedMask (int width, int height);

    /** Number of images kept; for tests. */
    int getNumPooledImages() const noexcept { return static_cast<int> (entries.size()); }

    /** Drops every kept image. */
    void clear() { entries.clear(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ShadowMaskPool)

private:
    struct Entry
    {
        Image image;
        uint64 lastUse = 0;
    };

    std::vector<Entry> entries;
    uint64 useCounter = 0;
};

/** A cleared single-channel mask of the size: from the pool on the message thread, else a new one. */
Image makeShadowMask (int width, int height);

} // namespace juce
