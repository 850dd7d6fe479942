#pragma once

namespace juce::qs::dsp_meter
{

/** The display ballistics of one meter kind over its data record `Data`.

    The worker calls merge() (each processed frame into the accumulated record) and advance() (the
    accumulated record by the time since the previous publish); only those two may change the
    response's own state (hold timers and the like). Reader threads call interpolate() and getOutput()
    concurrently, which is why both are const: they change nothing but their arguments.

    The base behaviour: merge copies, advance does nothing, interpolate shows the newest record,
    getOutput copies. Kinds override what they need; blendFactor() and blend() give them the shared
    interpolation rule. */
template <int NumChannels, typename Data>
class MResponse
{
public:
    /** Readers show the records as they were this long before "now" (s), so that a reader polling
        faster than the engine publishes moves smoothly between two published records. */
    static constexpr double renderDelaySeconds = 0.011;

    virtual ~MResponse() = default;

    /** Worker: merges the record of a new frame into the accumulated record. */
    virtual void merge (const Data& newData, Data& accumulated) { accumulated = newData; }

    /** Worker: `pass` holds the raw records of earlier frames of one publish pass combined, `newer`
        the raw record of the pass's next frame. Afterwards `pass` stands for both: the newer record,
        except that each value a display holds as a peak (levels, needles, bands, flags that stick)
        keeps the higher of the two. Changes no state of the response. The base takes the newer
        record. */
    virtual void combineFrames (Data& pass, const Data& newer) const { pass = newer; }

    /** Worker (or the owner of a standalone response): moves `data` forward by `dt` seconds (holds, falls). */
    virtual void advance (Data& data, double dt)
    {
        static_cast<void> (data);
        static_cast<void> (dt);
    }

    /** Reader thread: what a reader shows at `now` (s), from its previous output `prev` (shown for
        the record stamped `tPrev`) towards the newest record `next` (stamped `tNext`). Afterwards
        `prev` holds `out` and `tPrev` its stamp (see stampAfterBlend). */
    virtual void interpolate (Data& prev, double& tPrev, const Data& next, double tNext, Data& out, double now) const
    {
        static_cast<void> (now);
        out = next;
        prev = out;
        tPrev = tNext;
    }

    /** Any thread: the record as a reader without ballistics of its own sees it. */
    virtual void getOutput (const Data& src, Data& dst) const { dst = src; }

    /** The shared blend factor in [0, 1]: 0 while the previous output is not older than the render
        time (now - renderDelay), 1 once the render time has reached the newest record (or the two
        stamps coincide), linear in between. */
    static double blendFactor (double tPrev, double tNext, double now, double renderDelay = renderDelaySeconds) noexcept
    {
        const auto render = now - renderDelay;

        if (tPrev >= render)
            return 0.0;

        if (render >= tNext || tNext - tPrev <= 1.0e-12)
            return 1.0;

        return (render - tPrev) / (tNext - tPrev);
    }

    /** The stamp a reader keeps after blending from `tPrev` towards `tNext` by `f`: `tNext` once it
        moved, else `tPrev`. A reader that showed its previous output unchanged (f = 0) keeps that
        output's stamp, so that a reader polling faster than the render delay, while records arrive
        faster than it too, still moves once its output is older than the render time. */
    static double stampAfterBlend (double f, double tPrev, double tNext) noexcept { return f > 0.0 ? tNext : tPrev; }

    /** prev + (next - prev) × f, in single precision. */
    static float blend (float prev, float next, double f) noexcept
    {
        return static_cast<float> (prev + (static_cast<double> (next) - prev) * f);
    }
};

} // namespace juce::qs::dsp_meter
