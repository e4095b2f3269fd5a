#!/bin/bash
# The driver's play-backs as a test tool's agent without a display runs them: a private
# session bus whose environment names no display, the engine server and the controller
# registered on it, and a loopback nginx site with and without a broken link. Then the
# engine server unregistered: the desktop program finds it on a bus of its own; where it
# cannot make one, the driver returns 254 with the reason, and no window comes up on the
# display that is there by then.
#
#   driver_headless.sh BUILD_BIN WINDOW_SHOT ARTIFACT_DIR

set -u
bin=$1
window_shot=$2
artifacts=$3
unset DISPLAY WAYLAND_DISPLAY

source "$(dirname "${BASH_SOURCE[0]}")/driver_peers.sh"
start_peers

# expect_said NAME TEXT: the last command's output holds the text.
expect_said() {
    grep -qF -- "$2" "$T/out" || { fail "$1: the driver did not say \"$2\""; cat "$T/out" >&2; }
}

# The scan settings of the site, written as the editor writes them.
plans=$T/plans
maps=$T/maps
mkdir -p "$plans" "$maps"
cat > "$plans/site.spln" <<PLAN
<?xml version="1.0" encoding="ISO8859-1"?>
<SPLN>
	<startup_parameters>
		<startup_parameters_version>Varlo Software Inc. Startup Parameters Version 1</startup_parameters_version>
		<home_page_type>1</home_page_type>
		<start_URI>$site</start_URI>
		<num_scanning_threads>2</num_scanning_threads>
	</startup_parameters>
</SPLN>
PLAN
cp "$plans/site.spln" "$plans/compare.spln"

# Play-back: 0 for the clean site, 255 with a broken link; each writes its map.
clean_site
expect "playback of the clean site" 0 timeout 300 "$driver" -playback "$plans/site.spln" "$maps/site.vts"
expect_said "playback of the clean site" "playback: the check passed"
[ -s "$maps/site.vts" ] || fail "the clean play-back wrote no site map"
broken_site
expect "playback with a broken link" 255 timeout 300 "$driver" -playback "$plans/site.spln" "$maps/broken.vts"
expect_said "playback with a broken link" "playback: the check failed: the scan found problems"
expect_said "playback with a broken link" "(exit status 255)"
[ -s "$maps/broken.vts" ] || fail "the play-back with a broken link wrote no site map"

# Comparison play-back against the clean site's map: the broken site differs, the clean one
# does not.
expect "compare_playback after a change" 255 timeout 300 \
    "$driver" -compare_playback "$plans/compare.spln" "$maps/site.vts" "$maps/changed.vts"
expect_said "compare_playback after a change" "the site differs from the baseline"
[ -s "$maps/changed.vts" ] || fail "the comparison play-back wrote no site map"
clean_site
expect "compare_playback unchanged" 0 timeout 300 \
    "$driver" -compare_playback "$plans/compare.spln" "$maps/site.vts" "$maps/same.vts"

# The engine server unregistered: the desktop program runs it on a message bus of its own.
"$bin/varlo-crandle" -UnregServer || fail "the engine server did not unregister"
broken_site
expect "playback without a registered engine server" 255 timeout 300 \
    "$driver" -playback "$plans/site.spln" "$maps/unregistered.vts"
[ -s "$maps/unregistered.vts" ] || fail "the play-back without a registered engine server wrote no site map"

# Where the desktop program cannot make that bus either (its temporary folder is gone), the
# driver returns 254 with the reason, within the test's own clock, and no window comes up on
# the display the controller is given now.
start_display
controller_running() {
    busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus NameHasOwner s \
        org.varlo.BrevantController 2>/dev/null | grep -q true
}
# The controller started next takes the new environment; the running one ends when idle.
dbus-update-activation-environment DISPLAY="$DISPLAY" TMPDIR="$T/no-such-folder" ||
    fail "the bus's activation environment could not be changed"
deadline=$((SECONDS + 60))
while controller_running && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
controller_running && fail "the controller did not end when idle"
expect "playback without any engine server" 254 timeout 120 \
    "$driver" -playback "$plans/site.spln" "$maps/none.vts"
expect_said "playback without any engine server" "playback: could not be run: the desktop program failed with exit code 3"
expect_said "playback without any engine server" "no private message bus"
mkdir -p "$artifacts"
if windows=$("$window_shot" --screen "$artifacts/driver-headless-no-engine.png"); then
    [ -z "$windows" ] || fail "windows came up: $windows"
else
    fail "the screen could not be taken"
fi

finish
