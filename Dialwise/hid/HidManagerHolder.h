#pragma once

#include "Dialwise/hid/Dwis_HidManager.h"

#include <functional>
#include <memory>

/** The process-wide home of the one `Dwis_HidManager`: every main-plug-in instance of the host
    process shares it. The holder and its manager are created at the first access and deleted when
    the last processor that counted itself goes away; the next access creates them anew.

    The manager is built by a factory that the HID link installs. While none is installed the holder
    exists and counts processors but holds no manager, and every access yields none; the first access
    after a factory is installed builds it.

    One global lock guards creation, deletion and the processor count. A creation flag refuses an
    access that happens while the manager is being built (the manager's construction reaching back
    into the holder on the same thread): that access yields no holder and no manager.

    Message thread (the processor's construction and destruction, the editor, timer 0); the lock
    makes the count safe where a host creates or deletes processors on other threads. */
class HidManagerHolder final
{
public:
    using ManagerFactory = std::function<std::unique_ptr<Dwis_HidManager>()>;

    /** Installs the factory that builds the manager (an empty one removes it). An existing manager
        stays. */
    static void setManagerFactory (ManagerFactory factory);

    /** Holder access: the manager, creating holder and manager when they do not exist. Null while no
        factory is installed, when the factory built nothing, or during a creation in progress. The
        editor and the menu bar use this without counting themselves. */
    static Dwis_HidManager* getManager();

    /** A processor's constructor: obtains the holder (creating it) and adds 1 to its processor count.
        Returns false, counting nothing, when no holder could be obtained (a creation in progress);
        the processor then must not release a reference. */
    static bool addProcessorReference();

    /** A processor's destructor, after it released its unit: subtracts 1 from the count; the last
        processor deletes the manager and the holder. */
    static void releaseProcessorReference();

    /** Whether a holder exists now. */
    static bool exists();

    /** The number of counted processors (0 without a holder). */
    static int getProcessorCount();

private:
    HidManagerHolder() = default;

    /** Caller holds the global lock. */
    static HidManagerHolder* obtainLocked();

    std::unique_ptr<Dwis_HidManager> manager; // null while no factory has built one
    int processorCount = 0;                   // under the global lock
};
