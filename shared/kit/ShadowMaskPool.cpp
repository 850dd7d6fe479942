/*
 * Hands out zeroed single-channel images, reusing a kept one of exactly the same size when there
 * is one. makeShadowMask is the way in: it asks forCallingThread for the pool and allocates a
 * separate image when it gets null. An Image is a shared handle, so the result and the kept entry
 * use the same pixels, and the next request for that size wipes them.
 */
#include "shared/kit/ShadowMaskPool.h"

#include <algorithm>
#include <cstring>

namespace juce
{

JUCE_IMPLEMENT_SINGLETON (ShadowMaskPool)

ShadowMaskPool::~ShadowMaskPool()
{
    // Resets the singleton pointer, so it does not dangle once the pool is gone.
    clearSingletonInstance();
}

ShadowMaskPool* ShadowMaskPool::forCallingThread()
{
    if (! MessageManager::existsAndIsCurrentThread())
        return nullptr;

    return getInstance();
}

Image makeShadowMask (int width, int height)
{
    if (auto* pool = ShadowMaskPool::forCallingThread())
        return pool->getClearedMask (width, height);

    return Image (Image::SingleChannel, width, height, true);
}

Image ShadowMaskPool::getClearedMask (int width, int height)
{
    const auto pixels = static_cast<int64> (width) * height;

    if (pixels > maxPooledPixels)
        return Image (Image::SingleChannel, width, height, true);

    ++useCounter;

    for (auto& entry : entries)
    {
        if (entry.image.getWidth() == width && entry.image.getHeight() == height)
        {
            entry.lastUse = useCounter;
            const Image::BitmapData data (entry.image, Image::BitmapData::writeOnly);

            // Cleared row by row because a line's stride can be longer than its pixels.
            for (int y = 0; y < height; ++y)
                std::memset (data.getLinePointer (y), 0, static_cast<size_t> (width * data.pixelStride));

            return entry.image;
        }
    }

    const auto pooledPixels = [this]
    {
        int64 total = 0;

        for (const auto& entry : entries)
            total += static_cast<int64> (entry.image.getWidth()) * entry.image.getHeight();

        return total;
    };

    // Both limits must leave room for the new image. As pixels is at most maxPooledPixels here,
    // emptying the pool is enough in the worst case.
    while (! entries.empty() && (static_cast<int> (entries.size()) >= maxImages || pooledPixels() + pixels > maxPooledPixels))
    {
        const auto oldest = std::min_element (entries.begin(), entries.end(),
                                              [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries.erase (oldest);
    }

    entries.push_back ({ Image (Image::SingleChannel, width, height, true), useCounter });
    return entries.back().image;
}

} // namespace juce
