# shellcheck shell=bash
# Sourced by tools/dialwise.sh and tools/stress-tests.sh, which set `here` to the checkout.
: "${here:?}"

# The X server of the tests that need one (native windows, popup menus, vertical blanks): Xvfb on a
# display number it picks itself, with twm (JUCE aborts on bare Xvfb). The tests find it through
# QS_TEST_DISPLAY; every other test runs headless. The script that sources this file calls
# stop_test_display when it exits.
xvfb_pid=""
twm_pid=""
stop_test_display() {
    [ -n "$twm_pid" ] && kill "$twm_pid" 2>/dev/null && wait "$twm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    twm_pid=""
    xvfb_pid=""
}

start_test_display() {
    [ -z "$xvfb_pid" ] || return 0
    local number_file
    number_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$number_file" ] && break
        sleep 0.1
    done
    local display
    display=":$(tr -d '[:space:]' < "$number_file")"
    rm -f "$number_file"
    if [ "$display" = ":" ]; then
        echo "Xvfb did not start; the X tests need it." >&2
        exit 1
    fi
    # twm wants core fonts for the C locale; it is ready once it has made its windows. Its own
    # settings: a window that comes without a position is placed at once (twm's default asks the
    # user to place it and holds the whole display meanwhile), and twm never grabs the server.
    local twm_settings="$here/tools/test-display.twmrc"
    DISPLAY="$display" LC_ALL=C twm -f "$twm_settings" >/dev/null 2>&1 &
    twm_pid=$!
    for _ in $(seq 1 100); do
        DISPLAY="$display" xwininfo -root -children 2>/dev/null | grep -q '[1-9][0-9]* child' && break
        sleep 0.1
    done
    if ! kill -0 "$twm_pid" 2>/dev/null; then
        echo "twm did not start on Xvfb $display; the X tests need a window manager." >&2
        exit 1
    fi
    export QS_TEST_DISPLAY="$display"
    echo "X tests run on Xvfb $display."
}
