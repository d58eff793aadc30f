#!/usr/bin/env bash
# The window cover watch under a virtual display, hearing events of the server's making and of another
# client's. Usage TESTS (the UI test program); exits 77 (skipped) without Xvfb.
source "$(dirname "$0")/prelude.sh"
command -v Xvfb > /dev/null || {
    echo "Xvfb is missing; skipped"
    exit 77
}
virtual_display 95
"$1" WindowCoverTest || fail "the window cover suite"
finish "the window cover suite passed"
