#pragma once

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/link/LiveSecondMain.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs::test
{

/** The node's loudness auto play (node NA 38). */
inline bool nodeAutoPlayOf (LiveNodeRig& rig)
{
    return static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay));
}

/** The user of another main plug-in shows the node on a loudness screen (whose AUTO gives the node
    its auto play) and turns its AUTO off there; that main goes again. */
inline void anotherMainsUserTurnsNodeAutoPlayOff (LufsLiveScreenRig& rig)
{
    LiveSecondMain other (rig);
    other.params().selectScreenMeterType (0, 7);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<ManualDelayedCalls>());
    QSDW_LufsScr screen (*other.main, animator, 7, 0, std::make_unique<ManualDelayedCalls>());
    other.params().setNaParam (nullptr, DwisNa::lufsEntryALeft, LiveNodeRig::entryFor (rig.nodeId()));
    ASSERT_TRUE (rig.silenceUntil ([&rig] { return nodeAutoPlayOf (rig); })) << "given by the screen";

    LufsLiveScreenRig::click (screen.getAutoButton());
    ASSERT_TRUE (rig.silenceUntil ([&rig] { return ! nodeAutoPlayOf (rig); }));
}

/** The project opened again: the node goes and a node is made from its state, as a host makes it
    (the state set before the node is prepared). */
inline void reopenNodeFromState (LiveNodeRig& rig, const juce::MemoryBlock& state)
{
    LiveNodeRig::removeNode (rig.node);

    auto n = std::make_unique<DwisNodePluginInstance> (qs::platform::systemSharedMemory(), rig.segmentClock);
    n->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    n->setPlayConfigDetails (2, 2, LiveNodeRig::sampleRate, LiveNodeRig::samplesPerFrame);
    n->prepareToPlay (LiveNodeRig::sampleRate, LiveNodeRig::samplesPerFrame);
    n->getMeterWorker().setEnabled (false);
    n->getShmWriter().stopTimer();
    pumpPendingMessages();
    rig.node = std::move (n);
}

} // namespace qs::test
