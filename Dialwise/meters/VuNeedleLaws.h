#pragma once

/** The needle laws of the VU-style meters: a level in dB to the angle of the needle in radians,
    measured clockwise from straight up. A needle tip lies at pivot + radius × (sin a, -cos a) in screen
    coordinates, so only the angle modulo 2π matters.

    The hardware link turns needle values into tips with them and the editor's needle widgets draw
    with the same laws, so both show the same deflection. Pure functions in single precision; any
    thread. A NaN level gives a NaN angle: callers that turn an angle into pixels must check. */

/** Style VU 1. The angle lies near 2π (about 5.54 at the left end of the scale to 7.07 at the right
    end). At -22 dB and below the needle rests at its -20 dB mark and at +3.2 dB and above at its +3 dB
    mark; in between it follows 10^(x/20) piece by piece. */
float vuNeedleAngleA (float decibels) noexcept;

/** Style VU 2: as vuNeedleAngleA with the pieces of the second scale (about 5.50 to 7.11). */
float vuNeedleAngleB (float decibels) noexcept;

/** Style PPM: linear in dB, -0.7853982 (-45°) at -22.5 dB and below, 0.81382966 at +6 dB and above. */
float vuNeedleAnglePpm (float decibels) noexcept;

/** Style dBFS: linear in dB, -0.8545132 at -40 dB and below, 0.8733628 at +6 dB and above. */
float vuNeedleAngleDbfs (float decibels) noexcept;
