/*
 * Turns a level range and a frequency range into two cached paths, grid lines and label glyphs,
 * and fills them on request. setSize and markDirty only raise two flags; the next getLabelPath or
 * getGridPath call, directly or through paint, clears its flag and rebuilds. Both builders walk
 * the same steps, so lines and labels stay aligned.
 */
#include "Dialwise/widgets/QsFftRuller.h"

#include "shared/kit/TextOutlines.h"

#include <cmath>

namespace juce::qs::gui_meter
{

QsFftRuller::QsFftRuller() : labelFont (typefaces.getFont (QsTypefaceResolver::Face::regular, 20.0f))
{
}

void QsFftRuller::setSize (int, int, int width, int height)
{
    rulerWidth = static_cast<float> (width);
    rulerHeight = static_cast<float> (height);
    markDirty();
}

void QsFftRuller::markDirty() noexcept
{
    labelsDirty.exchange (true);
    gridDirty.exchange (true);
}

const Path& QsFftRuller::getLabelPath()
{
    // The flag is cleared before building, so a mark arriving meanwhile causes another rebuild.
    // Both flags start false: until the first mark the path is empty.
    if (auto expected = true; labelsDirty.compare_exchange_strong (expected, false))
        buildLabelPath (labelPath);

    return labelPath;
}

const Path& QsFftRuller::getGridPath()
{
    if (auto expected = true; gridDirty.compare_exchange_strong (expected, false))
        buildGridPath (gridPath);

    return gridPath;
}

void QsFftRuller::paint (Graphics& g)
{
    g.setColour (labelColour);
    g.fillPath (getLabelPath());
    g.setColour (gridColour);
    g.fillPath (getGridPath());
}

float QsFftRuller::levelStep() const noexcept
{
    const auto span = maxDb - minDb;
    // The default range of 90 dB gives steps of 10.
    return span < 40.0f ? 5.0f : span < 100.0f ? 10.0f : 20.0f;
}

float QsFftRuller::levelToY (float db) const noexcept
{
    return rulerHeight - (db - minDb) / (maxDb - minDb) * rulerHeight;
}

float QsFftRuller::frequencyToX (float hz) const noexcept
{
    // With the defaults 1000 Hz lands at 1000 * 2 / 3.477, about 575.
    return rulerWidth * std::log10 (hz / minHz) / std::log10 (maxHz / minHz);
}

String QsFftRuller::frequencyLabelText (float hz)
{
    if (hz < 1000.0f)
        return String (roundToInt (hz));

    const auto k = hz / 1000.0f;
    // The tolerance absorbs rounding, as the builders reach their frequencies by repeated
    // addition.
    return (std::abs (k - std::round (k)) < 1.0e-4f ? String (roundToInt (k)) : String (k, 1)) + "k";
}

void QsFftRuller::buildGridPath (Path& path)
{
    path.clear();

    // Written as negated comparisons so that NaN is refused too. An empty range would divide by
    // zero in levelToY or frequencyToX.
    if (! (maxDb > minDb) || ! (minHz > 0.0f) || ! (maxHz > minHz))
        return;

    const auto t = gridLineThickness;
    const auto step = levelStep();

    // Counts down from maxDb, so lines sit at whole steps below it: a top of 3 gives -7, -17.
    // Neither end gets a line.
    for (auto v = maxDb - step; v > minDb; v -= step)
        path.addRectangle (0.0f, levelToY (v) - t / 2.0f, rulerWidth, t);

    // 2, 3, ... 9 times minHz, then the same multiples of each decade reached.
    auto increment = minHz;
    auto counter = 1;

    for (auto f = 2.0f * minHz; f < maxHz;)
    {
        path.addRectangle (frequencyToX (f) - t / 2.0f, 0.0f, t, rulerHeight);
        f += increment;

        // From 10 Hz the lines run 20 to 90; at f = 100 the increment becomes 100 and the counter
        // 0.
        if (++counter == 9)
        {
            increment = f;
            counter = 0;
        }
    }
}

void QsFftRuller::buildLabelPath (Path& path)
{
    path.clear();

    if (! (maxDb > minDb) || ! (minHz > 0.0f) || ! (maxHz > minHz))
        return;

    const auto& box = levelLabelBox;
    addFittedTextToPath (path, labelFont, String (roundToInt (maxDb)), box.getX(), box.getY() + box.getHeight() / 2.0f,
                         box.getWidth(), box.getHeight(), Justification::topRight, 1, 0.0f, false);

    const auto step = levelStep();

    for (auto v = maxDb - step; v > minDb; v -= step)
        addFittedTextToPath (path, labelFont, String (roundToInt (v)), box.getX(), levelToY (v) + box.getY(), box.getWidth(),
                             box.getHeight(), Justification::centredRight, 1, 0.0f, false);

    // Labels at 1, 2 and 5 times each decade.
    auto increment = minHz;
    auto counter = 1;
    const auto& freqBox = frequencyLabelBox;

    for (auto f = 2.0f * minHz; f < maxHz;)
    {
        // The counter is the multiple less one: 0, 1 and 4 mean 1, 2 and 5, as in 100, 200 and
        // 500. minHz itself gets no label.
        if (counter == 0 || counter == 1 || counter == 4)
            addFittedTextToPath (path, labelFont, frequencyLabelText (f), frequencyToX (f) + freqBox.getX(), freqBox.getY(),
                                 freqBox.getWidth(), freqBox.getHeight(), Justification::centred, 1, 0.0f, false);

        f += increment;

        if (++counter == 9)
        {
            increment = f;
            counter = 0;
        }
    }
}

} // namespace juce::qs::gui_meter
