#pragma once

#include "shared/kit/QsAnimationFrameSource.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace qs::test
{

/** A frame source that tests step by hand: `frame (ms)` advances the clock and calls every attached
    callback once, whether or not its component has a window. Attachments may be destroyed at any
    time, also inside a callback; message thread. */
class ManualFrameSource final : public juce::QsAnimationFrameSource
{
public:
    std::unique_ptr<Attachment> attach (juce::Component& component, std::function<void()> onFrame) override
    {
        auto subscription = std::make_shared<Subscription>();
        subscription->component = &component;
        subscription->onFrame = std::move (onFrame);
        subscriptions.push_back (subscription);
        return std::make_unique<Handle> (*this, subscription);
    }

    juce::uint32 getMillisecondCounter() const override { return now; }

    /** Advances the clock by ms, then delivers one frame to every attachment alive at that moment. */
    void frame (juce::uint32 ms)
    {
        now += ms;
        const auto current = subscriptions;

        for (const auto& subscription : current)
            if (subscription->attached && subscription->component != nullptr)
                subscription->onFrame();
    }

    /** Steps frames of `ms` until `condition` holds, at most maxFrames; returns whether it held. */
    template <typename Condition>
    bool framesUntil (Condition&& condition, juce::uint32 ms = 16, int maxFrames = 1000)
    {
        for (int i = 0; i < maxFrames && ! condition(); ++i)
            frame (ms);

        return condition();
    }

    int getNumAttachments() const noexcept { return static_cast<int> (subscriptions.size()); }

    juce::uint32 now = 1000;

private:
    struct Subscription
    {
        juce::Component::SafePointer<juce::Component> component;
        std::function<void()> onFrame;
        bool attached = true;
    };

    class Handle final : public Attachment
    {
    public:
        Handle (ManualFrameSource& s, std::shared_ptr<Subscription> sub) : source (s), subscription (std::move (sub)) {}

        ~Handle() override
        {
            subscription->attached = false;
            auto& list = source.subscriptions;
            list.erase (std::remove (list.begin(), list.end(), subscription), list.end());
        }

    private:
        ManualFrameSource& source;
        std::shared_ptr<Subscription> subscription;
    };

    std::vector<std::shared_ptr<Subscription>> subscriptions;
};

} // namespace qs::test
