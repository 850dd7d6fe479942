/*
 * Moves and fades components over time, with one task per component. A request finds or creates
 * the component's task and gives it a new target; the frame source then ticks the task, which
 * moves the component or its proxy and clears its busy flag at the end. A timer on the animator
 * collects the tasks that are no longer busy, deletes them and sends the end messages. Setting
 * bounds, alpha or visibility runs component callbacks that may cancel animations or delete
 * objects, so weak and safe pointers are tested again after such calls.
 */
#include "shared/kit/QsVBlankComponentAnimator.h"

#include "shared/kit/QsProxyComponent.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace juce
{

namespace
{

// These texts are repeated in getAnimatorMessageKind, which recognises messages by them; change
// both together.
const String startPrefix ("AnimStart");
const String endPrefix ("AnimEnd");
const String cancelledPrefix ("AnimCancelled");

// A component with the ID "panel" gives "AnimStart: panel"; a null component leaves the part after
// the colon empty.
String makeMessage (const String& kind, const Component* component)
{
    return kind + ": " + (component != nullptr ? component->getComponentID() : String());
}

/** Equal within the smallest normal float or within float epsilon relative to the larger operand. */
bool isNearlyEqual (float a, float b) noexcept
{
    const auto difference = std::abs (a - b);
    return difference < std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * jmax (std::abs (a), std::abs (b));
}

/** Movement along curves and arcs: cubic ease in and out over the animation's time share. */
double easeInOut (double f) noexcept
{
    f = jlimit (0.0, 1.0, f);

    // The two halves mirror each other: 0.25 gives 4 * 0.015625 = 0.0625, and 0.75 gives 1 - 0.125
    // / 2 = 0.9375.
    if (f < 0.5)
        return 4.0 * f * f * f;

    const auto rest = 2.0 - 2.0 * f;
    return 1.0 - rest * rest * rest / 2.0;
}

// Beyond this radius an arc is treated as a straight line, both when a path is chosen and in
// computeArc.
constexpr float maxArcRadius = 1.0e6f;

} // namespace

//==============================================================================
/** One animated component. Owned by the animator's task list; at most one per component. */
class QsVBlankComponentAnimator::InternalAnimationTask final : private ComponentListener
{
public:
    InternalAnimationTask (QsAnimationFrameSource& frameSource, Component& c)
        : frames (frameSource),
          component (&c),
          lastFrameTime (frameSource.getMillisecondCounter())
    {
        c.addComponentListener (this);
        frameAttachment = frames.attach (c, [this] { frameTick(); });
    }

    ~InternalAnimationTask() override
    {
        // The frame callback captures this task, so its attachment goes before anything else is
        // taken down. Deleting the proxy then shows the component again.
        frameAttachment.reset();
        deleteProxy();

        if (auto* c = component.getComponent())
            c->removeComponentListener (this);
    }

    Component* getComponent() const noexcept { return component.getComponent(); }

    void resetStraight (const Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy,
                        double startSpeedIn, double endSpeedIn)
    {
        resetCommon (finalBounds, finalAlpha, durationMs, useProxy, startSpeedIn, endSpeedIn);
        mode = straight;
        control = {};
        clearArc();
    }

    void resetBezier (float curve, const Rectangle<int>& finalBounds, float finalAlpha, int durationMs,
                      bool useProxy, double startSpeedIn, double endSpeedIn)
    {
        resetCommon (finalBounds, finalAlpha, durationMs, useProxy, startSpeedIn, endSpeedIn);
        mode = bezier;

        const auto s = startBounds.getPosition().toFloat();
        const auto d = destinationBounds.getPosition().toFloat();
        const auto middle = (s + d) / 2.0f;

        // The left-hand normal of the motion in screen coordinates (y down), scaled to the curve.
        Point<float> normal (s.y - d.y, d.x - s.x);
        const auto length = normal.getDistanceFromOrigin();

        if (length > 0.001f)
            normal = normal * (curve / length);

        // From (0, 0) to (100, 0) with curve 20 the normal becomes (0, 20) and the control point
        // (50, 20). The path passes through (50, 10) halfway, so it bends by half the curve value.
        control = middle + normal;
    }

    void resetArc (float signedRadius, const Rectangle<int>& finalBounds, float finalAlpha, int durationMs,
                   bool useProxy, double startSpeedIn, double endSpeedIn)
    {
        resetCommon (finalBounds, finalAlpha, durationMs, useProxy, startSpeedIn, endSpeedIn);
        control = {};
        computeArc (startBounds.getPosition().toFloat(), destinationBounds.getPosition().toFloat(), signedRadius);
        // When the position does not change there is no arc to follow; straight mode still
        // animates a change of size.
        mode = arcInvalid ? straight : arc;
    }

    bool isBusy() const noexcept { return busy.load(); }
    int getElapsedMs() const noexcept { return elapsedMs; }
    Rectangle<int> getCurrentBounds() const noexcept { return currentBounds; }

private:
    void resetCommon (const Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy,
                      double startSpeedIn, double endSpeedIn)
    {
        auto* c = component.getComponent();
        jassert (c != nullptr); // the animator only re-targets tasks of existing components

        elapsedMs = 0;
        // At least 1 ms, because advance divides by this value.
        totalMs = jmax (1, durationMs);
        lastProgress = 0.0;
        destinationBounds = finalBounds;
        destinationAlpha = static_cast<double> (finalAlpha);

        startBounds = currentBounds = c->getBounds();
        moving = finalBounds != startBounds;
        fading = finalAlpha != c->getAlpha();

        left = startBounds.getX();
        top = startBounds.getY();
        right = startBounds.getRight();
        bottom = startBounds.getBottom();
        alpha = c->getAlpha();

        // Scales the speeds so that progress ends at exactly 1 for speeds that are not negative:
        // the area under the speed curve is (start + 2 * mid + end) / 4. With 0 and 0, k is 2 and
        // the speeds are 0, 2, 0.
        const auto k = 4.0 / (startSpeedIn + endSpeedIn + 2.0);
        startSpeed = jmax (0.0, startSpeedIn * k);
        midSpeed = k;
        endSpeed = jmax (0.0, endSpeedIn * k);

        // Deleting the old proxy shows the component, and its callbacks may delete it, hence the
        // tests below. The old proxy must go before the new one is made, since the new one hides
        // the component only if it finds it visible.
        const Component::SafePointer<Component> safeComponent (c);
        deleteProxy();

        if (useProxy && safeComponent != nullptr)
        {
            // Owned by this task but living in the component's parent, which may delete its
            // children itself: the task keeps a safe pointer and deletes what is left of it.
            proxy = new QsProxyComponent (*safeComponent);
        }

        if (safeComponent != nullptr)
            safeComponent->setVisible (proxy == nullptr);
    }

    void clearArc() noexcept
    {
        arcCentre = {};
        arcRadius = arcStartAngle = arcSweep = 0.0f;
        arcInvalid = true;
    }

    // Finds the circle through both points. From (0, 0) to (60, 0) with radius 50, half the
    // distance is 30, so the centre lies 40 off the middle, at (30, 40), and the path passes
    // through (30, -10). Radius -50 puts the centre at (30, -40) and the path through (30, 10).
    void computeArc (Point<float> s, Point<float> d, float signedRadius)
    {
        clearArc();
        const auto distance = s.getDistanceFrom (d);

        if (distance < 0.0001f || std::abs (signedRadius) > maxArcRadius || std::isinf (signedRadius))
            return;

        arcInvalid = false;
        const auto h = distance / 2.0f;
        // A circle through both points cannot have a radius below half their distance, so a
        // smaller one is raised to that.
        arcRadius = jmax (h, std::abs (signedRadius));
        const auto k = std::sqrt (jmax (0.0f, arcRadius * arcRadius - h * h)) * (signedRadius > 0.0f ? 1.0f : -1.0f);

        arcCentre = (s + d) / 2.0f + Point<float> (-(d.y - s.y) / distance, (d.x - s.x) / distance) * k;

        const auto a0 = std::atan2 (s.y - arcCentre.y, s.x - arcCentre.x);
        const auto a1 = std::atan2 (d.y - arcCentre.y, d.x - arcCentre.x);
        // Brings the sweep into the range from -pi up to pi, so the path takes the shorter way
        // round: a difference of 1.5 pi becomes 2.5 pi, then 0.5 pi, and ends as -0.5 pi.
        auto sweep = std::fmod (a1 - a0 + MathConstants<float>::pi, MathConstants<float>::twoPi);

        if (sweep < 0.0f)
            sweep += MathConstants<float>::twoPi;

        arcStartAngle = a0;
        arcSweep = sweep - MathConstants<float>::pi;
    }

    /** The component that is moved and faded: the snapshot while one exists, else the component. */
    Component* getDrawn() const noexcept
    {
        if (auto* p = proxy.getComponent())
            return p;

        return component.getComponent();
    }

    void frameTick()
    {
        const WeakReference<InternalAnimationTask> self (this);

        const auto now = frames.getMillisecondCounter();
        // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 10 is 16 ms.
        const auto elapsed = now - lastFrameTime; // modulo 2^32
        lastFrameTime = now;

        const auto stillBusy = advance (elapsed);

        // The component's callbacks may have cancelled the animation or deleted the animator.
        if (self == nullptr)
            return;

        busy.store (stillBusy && ! componentDeleted);

        if (auto* c = component.getComponent())
            c->repaint();
    }

    // Turns the time share into the distance share by adding up a speed that runs linearly from
    // start to mid over the first half and from mid to end over the second. With speeds 0, 2, 0, a
    // time share of 0.25 gives 0.125 and 0.5 gives 0.5.
    double progressAt (double p) const noexcept
    {
        if (p < 0.5)
            return p * (startSpeed + p * (midSpeed - startSpeed));

        const auto q = p - 0.5;
        return 0.5 * (startSpeed + 0.5 * (midSpeed - startSpeed)) + q * (midSpeed + q * (endSpeed - midSpeed));
    }

    bool advance (uint32 elapsed)
    {
        if (getDrawn() == nullptr)
        {
            applyFinalState();
            return false;
        }

        // Summed wide, so that a long stall cannot overflow the int.
        const auto total = static_cast<int64> (elapsedMs) + static_cast<int64> (elapsed);
        elapsedMs = static_cast<int> (jmin (total, static_cast<int64> (std::numeric_limits<int>::max())));
        const auto p = static_cast<double> (total) / static_cast<double> (totalMs);

        // Frames keep coming until the timer callback removes the task, so this branch can run
        // more than once and sets the same final values again.
        if (p < 0.0 || p >= 1.0)
        {
            applyFinalState();
            return false;
        }

        const auto q = progressAt (p);
        // The share of the remaining way, not of the whole: going from progress 0.2 to 0.6 gives
        // 0.4 / 0.8 = 0.5, which takes a value on its way from 0 to 100 from 20 to 20 + 80 * 0.5 =
        // 60.
        const auto delta = (q - lastProgress) / (1.0 - lastProgress);
        lastProgress = q;

        if (delta >= 1.0)
        {
            applyFinalState();
            return false;
        }

        const WeakReference<InternalAnimationTask> self (this);
        auto busyNow = false;

        if (moving)
        {
            if (mode == straight)
            {
                left += (destinationBounds.getX() - left) * delta;
                top += (destinationBounds.getY() - top) * delta;
                right += (destinationBounds.getRight() - right) * delta;
                bottom += (destinationBounds.getBottom() - bottom) * delta;
            }
            else
            {
                // Curves and arcs take their timing from the plain time share, so the start and
                // end speeds shape only straight moves and fades.
                const auto e = easeInOut (static_cast<double> (elapsedMs) / static_cast<double> (totalMs));
                const auto s = startBounds.getPosition().toDouble();
                const auto d = destinationBounds.getPosition().toDouble();
                Point<double> position;

                if (mode == arc && ! arcInvalid)
                {
                    const auto angle = static_cast<double> (arcStartAngle) + e * static_cast<double> (arcSweep);
                    position = arcCentre.toDouble() + Point<double> (std::cos (angle), std::sin (angle)) * static_cast<double> (arcRadius);
                }
                else if (mode == arc)
                {
                    position = s + (d - s) * e;
                }
                else
                {
                    position = s * ((1.0 - e) * (1.0 - e)) + control.toDouble() * (2.0 * (1.0 - e) * e) + d * (e * e);
                }

                // The path is that of the top left corner; the size grows from there with the same
                // easing.
                const auto width = startBounds.getWidth() + (destinationBounds.getWidth() - startBounds.getWidth()) * e;
                const auto height = startBounds.getHeight() + (destinationBounds.getHeight() - startBounds.getHeight()) * e;
                left = position.x;
                top = position.y;
                right = position.x + width;
                bottom = position.y + height;
            }

            // The size is rounded from the difference, not from the rounded edges, so that a pure
            // move does not change it: edges at 10.4 and 20.6 give a width of 10, where rounded
            // edges would give 11.
            currentBounds = { roundToInt (left), roundToInt (top), roundToInt (right - left), roundToInt (bottom - top) };

            // Once rounding lands on the destination, the move no longer keeps the task busy;
            // without a fade the animation then ends, even before its time is up.
            if (currentBounds != destinationBounds)
            {
                if (auto* drawn = getDrawn())
                    drawn->setBounds (currentBounds);

                busyNow = true;
            }
        }

        // setBounds may have run a callback that deleted this task, so no member may be read
        // before this test.
        if (self == nullptr)
            return false;

        if (fading)
        {
            alpha += (destinationAlpha - alpha) * delta;

            if (auto* drawn = getDrawn())
                drawn->setAlpha (static_cast<float> (alpha));

            if (self == nullptr)
                return false;

            // A fade stays busy until its time is up, even when the move has already arrived.
            busyNow = true;
        }

        if (busyNow)
            return true;

        // Reached when the move has arrived and nothing fades, or when the target equals the
        // present state; the latter ends on the first frame.
        applyFinalState();
        return false;
    }

    // Sets the target on the component itself, not on the proxy, which stays in place until the
    // task is deleted or given a new target.
    void applyFinalState()
    {
        const WeakReference<InternalAnimationTask> self (this);
        const Component::SafePointer<Component> c (component.getComponent());

        if (c == nullptr)
            return;

        c->setAlpha (static_cast<float> (destinationAlpha));

        if (moving && c != nullptr)
            c->setBounds (destinationBounds);

        // The setters above may have deleted this task, so self is tested before the proxy member.
        // Without a proxy the visibility is left alone.
        if (self != nullptr && proxy != nullptr && c != nullptr)
            c->setVisible (destinationAlpha > 0.0);
    }

    void deleteProxy()
    {
        if (auto* p = proxy.getComponent())
        {
            // Cleared before the delete, because the proxy's destructor shows the component and a
            // callback may lead back here; it then finds nothing to delete.
            proxy = nullptr;
            delete p;
        }
    }

    /** The component goes: it will never get another frame, and its snapshot stands for nothing. The
        attachment is dropped now, while the component still exists. */
    void componentBeingDeleted (Component& c) override
    {
        // The deletion may happen inside a callback during advance; this flag keeps frameTick from
        // marking the task busy again afterwards.
        componentDeleted = true;
        c.removeComponentListener (this);
        frameAttachment.reset();
        deleteProxy();
        // The task stays in the list until the timer callback removes it. The component is gone by
        // then, so the end message carries an empty ID.
        busy.store (false);
    }

    QsAnimationFrameSource& frames;
    AnimationPathMode mode = straight;
    std::unique_ptr<QsAnimationFrameSource::Attachment> frameAttachment;
    Component::SafePointer<Component> component;
    Component::SafePointer<QsProxyComponent> proxy;

    Rectangle<int> startBounds, destinationBounds, currentBounds;
    double destinationAlpha = 1.0;
    int elapsedMs = 0;
    int totalMs = 1;
    double startSpeed = 0.0, midSpeed = 0.0, endSpeed = 0.0, lastProgress = 0.0;
    // Kept as fractions between frames: steps of 0.3 pixels add up here, while whole numbers would
    // round each one away.
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0, alpha = 1.0;
    bool moving = false, fading = false;

    Point<float> control;
    Point<float> arcCentre;
    float arcRadius = 0.0f, arcStartAngle = 0.0f, arcSweep = 0.0f;
    bool arcInvalid = true;

    uint32 lastFrameTime;
    // Starts out true so that the timer does not collect a new task before its first frame.
    std::atomic<bool> busy { true };
    bool componentDeleted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalAnimationTask)
    JUCE_DECLARE_NON_COPYABLE (InternalAnimationTask)
};

//==============================================================================
QsVBlankComponentAnimator::QsVBlankComponentAnimator (QsAnimationFrameSource& frameSource)
    : frames (frameSource)
{
}

QsVBlankComponentAnimator::~QsVBlankComponentAnimator()
{
    cancelAllAnimations();
}

QsVBlankComponentAnimator::InternalAnimationTask* QsVBlankComponentAnimator::findTask (const Component* component) const
{
    // Without this test, null would match a task whose component has been deleted, as its safe
    // pointer also gives null.
    if (component == nullptr)
        return nullptr;

    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->getComponent() == component)
            return tasks.getUnchecked (i);

    return nullptr;
}

void QsVBlankComponentAnimator::animateComponent (Component* component, const Rectangle<int>& finalBounds,
                                                  float finalAlpha, int durationMs, bool useProxy,
                                                  double startSpeed, double endSpeed, float curve, bool bezier)
{
    if (component == nullptr)
        return;

    auto* task = findTask (component);

    if (task == nullptr)
    {
        task = tasks.add (new InternalAnimationTask (frames, *component));
        // Sent for a new task only; giving a running animation a new target sends no second start
        // message.
        sendActionMessage (makeMessage (startPrefix, component));
    }

    // The flag decides what the curve value means: the sideways offset of the control point, or
    // the signed radius of an arc.
    if (bezier)
    {
        if (isNearlyEqual (curve, 0.0f))
            task->resetStraight (finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed);
        else
            task->resetBezier (curve, finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed);
    }
    else
    {
        const auto h = component->getPosition().toFloat().getDistanceFrom (finalBounds.getPosition().toFloat()) / 2.0f;
        // The radius is at least half the distance, so a curve of 0 gives a half circle here, not
        // a straight line: 60 pixels apart gives radius 30. The sign picks the side.
        const auto radius = jmax (h, std::abs (curve)) * (curve < 0.0f ? -1.0f : 1.0f);

        if (std::abs (radius) > maxArcRadius || std::isinf (radius))
            task->resetStraight (finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed);
        else
            task->resetArc (radius, finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed);
    }

    // Starting a running timer again would reset its countdown, and frequent requests could then
    // keep putting off the collection of finished tasks.
    if (! isTimerRunning())
        startTimer (timerCheckMs);
}

void QsVBlankComponentAnimator::cancelAnimation (Component* component)
{
    auto* task = findTask (component);

    if (task == nullptr)
        return;

    // Built before the task goes, because removing it may show the component, whose callbacks may
    // delete it. The target is not applied on cancelling.
    const auto message = makeMessage (cancelledPrefix, component);
    tasks.removeObject (task);

    if (tasks.isEmpty())
        stopTimer();

    sendActionMessage (message);
}

// Drops the tasks without applying their targets and without sending messages.
void QsVBlankComponentAnimator::cancelAllAnimations()
{
    tasks.clear();
    stopTimer();
}

bool QsVBlankComponentAnimator::isAnimating (Component* component) const
{
    // Stays true after the last frame until the timer callback has removed the task.
    return findTask (component) != nullptr;
}

int QsVBlankComponentAnimator::getElapsedMs (Component* component) const
{
    if (const auto* task = findTask (component))
        return task->getElapsedMs();

    return 0;
}

Rectangle<int> QsVBlankComponentAnimator::getCurrentBounds (Component* component) const
{
    if (const auto* task = findTask (component))
        return task->getCurrentBounds();

    return {};
}

int QsVBlankComponentAnimator::getAnimatorMessageKind (const String& message)
{
    // The position in this list is the value returned, so "AnimEnd: panel" gives 1. Reordering the
    // entries changes the results.
    static const StringArray prefixes { "AnimStart", "AnimEnd", "AnimCancelled", "AnimAllCancelled",
                                        "AnimSequenceStart", "AnimSequenceEnd" };

    for (int i = 0; i < prefixes.size(); ++i)
        if (message.startsWith (prefixes[i]))
            return i;

    return otherMessage;
}

void QsVBlankComponentAnimator::timerCallback()
{
    // A copy of the pointers, since the list may change during the loop. Tasks added meanwhile
    // wait for the next call.
    const Array<InternalAnimationTask*> snapshot (tasks.begin(), tasks.size());

    for (auto* task : snapshot)
    {
        // Deleting a task shows a hidden component again, whose callbacks may cancel other tasks.
        if (! tasks.contains (task) || task->isBusy())
            continue;

        const auto message = makeMessage (endPrefix, task->getComponent());
        tasks.removeObject (task);
        sendActionMessage (message);
    }

    if (tasks.isEmpty())
        stopTimer();
}

} // namespace juce
