#!/bin/bash
# The driver program end to end, as the test-management tool runs it: a private Xvfb display,
# a private session bus that starts the engine server and the automation controller, and a
# loopback nginx serving a small site that the script changes between scans.
#
#   driver_end_to_end.sh BUILD_BIN RECORD_TEST WINDOW_SHOT ARTIFACT_DIR
#
# BUILD_BIN holds the programs; RECORD_TEST is the dialogs' test program, which records the
# settings through the editor and the compare-sites dialog (the dialogs live in a window
# toolkit that a shell cannot drive); WINDOW_SHOT keeps the desktop's picture in ARTIFACT_DIR.

set -u
bin=$1
record_test=$2
window_shot=$3
artifacts=$4

source "$(dirname "${BASH_SOURCE[0]}")/driver_peers.sh"
start_display
start_peers

# Record: the settings of the site and of the comparison, and the baseline's map, through the
# dialogs.
rec=$T/rec
mkdir -p "$rec"
VARLO_RECORD_ADDRESS=$site VARLO_RECORD_FOLDER=$rec "$record_test" --gtest_filter='RecordDialogsTest.*' > "$T/record.log" 2>&1 ||
    { fail "recording through the dialogs"; cat "$T/record.log" >&2; }
for f in site.spln compare.spln baseline.vts; do
    [ -s "$rec/$f" ] || fail "the record left no $f"
done
grep -q "<start_URI>$site</start_URI>" "$rec/site.spln" || fail "site.spln does not start at $site"

maps=$T/maps
mkdir -p "$maps"
# Play-back: 0 for a clean site, 255 with a broken link, 254 without the desktop program.
expect "playback of the clean site" 0 "$driver" -playback "$rec/site.spln" "$maps/site.vts"
[ -s "$maps/site.vts" ] || fail "the play-back wrote no site map"
broken_site
expect "playback with a broken link" 255 "$driver" /PLAYBACK "$rec/site.spln" "$maps/broken.vts"
mv "$T/install/bin/varlo-desktop" "$T/install/bin/varlo-desktop.away"
expect "playback without the desktop program" 254 "$driver" -playback "$rec/site.spln" "$maps/none.vts"
mv "$T/install/bin/varlo-desktop.away" "$T/install/bin/varlo-desktop"
expect "no operation word" 254 "$driver"

# Comparison play-back against the recorded baseline: the changed site differs (255, reports
# in the private folder), the site as recorded does not (0).
expect "compare_playback after a change" 255 "$driver" -compare_playback "$rec/compare.spln" "$rec/baseline.vts" "$maps/changed.vts"
ls "$private/Compare/"*.htm* > /dev/null 2>&1 || fail "no comparison report in $private/Compare"
clean_site
expect "compare_playback unchanged" 0 "$driver" -compare_playback "$rec/compare.spln" "$rec/baseline.vts" "$maps/same.vts"

# Open: the desktop program shows the site map.
desktop_pid() {
    local p
    for p in /proc/[0-9]*; do
        if { tr '\0' '\n' < "$p/cmdline"; } 2>/dev/null | grep -qx -- "$1"; then
            echo "${p#/proc/}"
            return 0
        fi
    done
    return 1
}
# started_desktop NAME ARGUMENT WANTED: waits for the desktop program whose command line
# holds ARGUMENT, sets pid to it and checks its whole command line; false when none came.
# The program is compared by the file it resolves to: each desktop run registers its own
# folder (the build's, through the link in the installation), and a controller started
# after that, once the previous one ended for the idle time, launches the desktop from there.
started_desktop() {
    pid=
    if ! await desktop_pid "$2" > /dev/null; then
        fail "$1 started no desktop program"
        return 1
    fi
    pid=$(desktop_pid "$2")
    pids+=("$pid")
    local args
    args=$(tr '\0' ' ' < "/proc/$pid/cmdline")
    [ "$(readlink -f "${args%% *}") ${args#* }" = "$(readlink -f "${3%% *}") ${3#* }" ] ||
        fail "$1 started: $args"
}
rm -f "$XDG_DATA_HOME/varlo/views/spln.xml"  # left by the play-backs' runs
expect "open" 0 "$driver" -open "$maps/site.vts"
if started_desktop open "$maps/site.vts" "$T/install/bin/varlo-desktop -nodialog -showproblems $maps/site.vts "; then
    # The desktop shows the map's scan parameters in its first view, from this file; the
    # picture is taken once its start-up is over (the tip of the day of a new user shows).
    await grep -qF "$maps/site.vts" "$XDG_DATA_HOME/varlo/views/spln.xml" || fail "the desktop did not show the map"
    mkdir -p "$artifacts"
    title=$("$window_shot" site.vts "$artifacts/driver-open-site-map.png" 120 "Tip of the Day") || fail "the desktop showed no window for site.vts"
    [ "$title" = "site.vts - VARLO Tessarine" ] || fail "the desktop's window is titled \"$title\""
    echo "the desktop shows: $title"
    kill "$pid"
fi
expect "compare_open" 0 "$driver" -compare_open "$rec/baseline.vts" "$maps/same.vts"
started_desktop compare_open "-compare:$maps/same.vts" \
    "$T/install/bin/varlo-desktop -baseline:$rec/baseline.vts -compare:$maps/same.vts " && kill "$pid"

# No settings copy is left in the private folder; the bus lists the controller's interface.
left=$(find "$private" -name '*.spln' 2>/dev/null)
[ -z "$left" ] || fail "settings copies left: $left"
busctl --user introspect org.varlo.BrevantController /org/varlo/BrevantController 2>&1 |
    grep -q '^org.varlo.Brevant.IAutomateBrevant' || fail "busctl does not list org.varlo.Brevant.IAutomateBrevant"

finish
