#pragma once

/** What a component that holds meter drop targets offers them; a target finds it among its parents.
    The screen view raises its dock when the pointer nears its bottom edge, which must not happen
    while a target's label is being renamed. Message thread only. */
class Dwis_MeterTargetHolder
{
public:
    virtual ~Dwis_MeterTargetHolder() = default;

    /** true when a target's label editor opens, false when it closes; while suspended the holder
        neither shows nor hides anything for the pointer's moves. */
    virtual void setDockTrackingSuspended (bool suspended) = 0;
};
