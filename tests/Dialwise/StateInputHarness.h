#pragma once

#include "tests/Dialwise/QuietProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/*  The harness for state blocks and preset files that come from outside, shared by the seeded
    randomized test of the suite and the fuzz target. A processor with a varied state takes each
    input as a host's state block or as a preset file, and every answer is checked:

    - an input that holds no state of this plug-in (no value tree, a damaged one, one of another
      root type, one larger than any state) changes nothing: the saved state is the same bytes as
      before, no load is pending, and only a readable tree of another type raises the alert;
    - an accepted input's load ends once its values arrived, leaves every persisted value of its
      id's kind and the snapshots within their parameter's range, and the state then saved loads
      again to the same bytes.

    No time passes for the processor but the inputs': its clocks are manual and its timers and
    delayed calls run only when the harness runs them (calls posted for now, never later ones), so
    that nothing but an input changes its state, at any speed. On real time, a stopwatch that one
    input started ticked on and rewrote its saved alarm while a later input was checked.

    Message thread. */

namespace qs::test
{

class StateInputHarness
{
public:
    StateInputHarness();
    ~StateInputHarness();

    /** The bytes as a host's state block. Returns an empty text when every check held, else what
        went wrong first. */
    std::string tryStateBlock (const void* data, std::size_t size);

    /** The bytes as the content of a preset file that the user loads. */
    std::string tryPresetFile (const void* data, std::size_t size);

    /** The fuzz input's whole road. The first byte picks one of four: the rest taken as it is as a
        state block, or as a preset file; patches of the rest over a valid state (with a
        truncation); or a valid state tree edited by decisions read from the rest (values of every
        kind in settings, snapshots and identity, children added, removed or renamed). */
    std::string exerciseFuzzInput (const std::uint8_t* data, std::size_t size);

    /** A valid state of the harness's processor, with non-default values and varied snapshots. */
    const juce::MemoryBlock& validState() const noexcept { return valid; }

    Dwis_PluginInstance& getProcessor() noexcept { return *processor; }

private:
    juce::MemoryBlock savedState();
    bool applyPendingValues();
    bool finishLoad();
    void drainMessagesNowAndThen();
    std::string checkAccepted();

    // On manual time: it goes only when the harness moves it.
    std::unique_ptr<QuietProcessor> processor;
    juce::MemoryBlock valid;
    juce::MemoryBlock current; // the processor's saved state since the last accepted input
    juce::File presetFolder;
    int alerts = 0;
    int inputs = 0;
};

} // namespace qs::test
