#pragma once

#include <juce_core/juce_core.h>

namespace juce
{

/** A user action that is not a parameter change ("copy", "paste", "showDeviceSelector", ...), posted
    to a `juce::CommandManager`. Created on the heap by the poster; posting passes its ownership to
    the manager. */
class QsCommand
{
public:
    explicit QsCommand (const juce::Identifier& commandId) : id (commandId) {}
    virtual ~QsCommand() = default;

    const juce::Identifier& getId() const noexcept { return id; }

private:
    const juce::Identifier id;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsCommand)
};

} // namespace juce
