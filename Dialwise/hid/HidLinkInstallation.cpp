/*
 * Registers two factories and builds no link itself: HidManagerHolder runs the first when its
 * manager is first needed, creating a fresh hidraw backend for it, while the second assembles a
 * processor's report blocks and bridges through makeHidLinkParts.
 */
#include "Dialwise/hid/HidLinkInstallation.h"

#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "platform/HidrawBackend.h"

void installHidLink()
{
    HidManagerHolder::setManagerFactory ([]
    {
        return std::make_unique<Dwis_HidDeviceManager> (std::make_unique<qs::platform::HidrawBackend>(),
                                                        qs::platform::systemEngineClock());
    });

    QsdwHidBridgeWrapper::setFactory ([] (Dwis_PluginInstance& processor) -> std::unique_ptr<QsdwHidBridgeWrapper>
    {
        return std::make_unique<QsdwUnitBridgeWrapper> (processor, qs::platform::systemEngineClock(),
                                                        makeHidLinkParts (processor));
    });
}
