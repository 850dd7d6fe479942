#include "shared/kit/QsAnimationFrameSource.h"

namespace juce
{

namespace
{

/** JUCE's vertical-blank attachment needs its component to outlive it: its destructor removes its
    listener from the component. This one drops the attachment while the component is being
    deleted, so that it never reaches freed memory, whatever the order of deletion. */
class VBlankFrameAttachment final : public QsAnimationFrameSource::Attachment,
                                    private ComponentListener
{
public:
    VBlankFrameAttachment (Component& c, std::function<void()> onFrame)
        : component (&c)
    {
        c.addComponentListener (this);
        vblank = std::make_unique<VBlankAttachment> (&c, std::move (onFrame));
    }

    ~VBlankFrameAttachment() override
    {
        vblank.reset();

        if (component != nullptr)
            component->removeComponentListener (this);
    }

private:
    void componentBeingDeleted (Component& c) override
    {
        vblank.reset();
        c.removeComponentListener (this);
        component = nullptr;
    }

    Component* component;
    std::unique_ptr<VBlankAttachment> vblank;
};

class DisplayFrameSource final : public QsAnimationFrameSource
{
public:
    std::unique_ptr<Attachment> attach (Component& component, std::function<void()> onFrame) override
    {
        return std::make_unique<VBlankFrameAttachment> (component, std::move (onFrame));
    }

    uint32 getMillisecondCounter() const override { return Time::getMillisecondCounter(); }
};

} // namespace

QsAnimationFrameSource& QsAnimationFrameSource::getDisplayFrames()
{
    static DisplayFrameSource source;
    return source;
}

} // namespace juce
