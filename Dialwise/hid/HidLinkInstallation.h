#pragma once

/** Installs the real hardware link: the process-wide HID device manager on the hidraw backend and the
    bridge wrapper of every processor, both timed by the system clock. The plug-in's entry point calls
    it before it creates a processor; tests install their own factories instead. Message thread;
    calling it again changes nothing. */
void installHidLink();
