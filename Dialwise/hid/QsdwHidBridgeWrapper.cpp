/*
 * Holds one factory for the whole process in a function-local static; wrappers are created through
 * it without naming the concrete class, and an empty factory yields null.
 */
#include "Dialwise/hid/QsdwHidBridgeWrapper.h"

namespace
{

// Message thread only, like every use of it.
QsdwHidBridgeWrapper::Factory& installedFactory()
{
    static QsdwHidBridgeWrapper::Factory factory;
    return factory;
}

} // namespace

void QsdwHidBridgeWrapper::setFactory (Factory factory)
{
    installedFactory() = std::move (factory);
}

std::unique_ptr<QsdwHidBridgeWrapper> QsdwHidBridgeWrapper::create (Dwis_PluginInstance& processor)
{
    const auto& factory = installedFactory();
    return factory != nullptr ? factory (processor) : nullptr;
}
