#pragma once

#include "framework/commands/QsCommand.h"

namespace juce
{

/** Takes commands from a `juce::CommandManager`. Message thread. */
class CommandListener
{
public:
    virtual ~CommandListener() = default;

    /** Returns true when the listener consumed the command; the command stays owned by the manager,
        which deletes it afterwards. */
    virtual bool handleCommand (QsCommand& command) = 0;
};

} // namespace juce
