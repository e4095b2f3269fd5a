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

T=$(mktemp -d)
failures=0
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$T"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect NAME WANTED COMMAND...: runs the command, checks its exit status.
expect() {
    local name=$1 wanted=$2
    shift 2
    "$@" > "$T/out" 2>&1
    local got=$?
    if [ "$got" -ne "$wanted" ]; then
        fail "$name: exit status $got, expected $wanted"
        cat "$T/out" >&2
    else
        echo "ok: $name ($got)"
    fi
}

# Waits (up to two minutes) until the command succeeds.
await() {
    local deadline=$((SECONDS + 120))
    until "$@" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# A private settings store, folders and bus.
for leaf in settings config state data run tmp; do
    mkdir -p "$T/$leaf"
    chmod 700 "$T/$leaf"
done
export VARLO_SETTINGS_DIR=$T/settings XDG_CONFIG_HOME=$T/config XDG_STATE_HOME=$T/state \
    XDG_DATA_HOME=$T/data XDG_RUNTIME_DIR=$T/run TMPDIR=$T/tmp NO_AT_BRIDGE=1
private=$XDG_STATE_HOME/varlo/automation

# Xvfb names its display on the pipe.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$T/display" > /dev/null 2>&1 &
pids+=($!)
await test -s "$T/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$T/display")
await test -e "/tmp/.X11-unix/X${DISPLAY#:}" || { echo "no display socket" >&2; exit 1; }

mkdir -p "$XDG_DATA_HOME/dbus-1/services"
cat > "$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$T/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$XDG_DATA_HOME/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="service_start_timeout">60000</limit>
</busconfig>
CONF
dbus-daemon --config-file="$T/bus.conf" --nofork > "$T/bus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$T/bus
await test -S "$T/bus" || { echo "the bus did not start" >&2; exit 1; }

# The installation: the controller with the desktop program and the templates beside it.
mkdir -p "$T/install/bin"
cp "$bin/varlo-brevant-controller" "$T/install/bin/"
ln -s "$bin/varlo-desktop" "$T/install/bin/varlo-desktop"
ln -s "$bin/template" "$T/install/bin/template"
"$bin/varlo-crandle" -RegServer || { echo "the engine server did not register" >&2; exit 1; }
"$T/install/bin/varlo-brevant-controller" -RegServer || { echo "the controller did not register" >&2; exit 1; }
driver=$bin/varlo-brevant-driver

# The site: two pages that link to each other.
www=$T/www
mkdir -p "$www"
clean_site() {
    printf '<html><head><title>Home</title></head><body><a href="page.html">Page</a></body></html>\n' > "$www/index.html"
    printf '<html><head><title>Page</title></head><body><a href="index.html">Home</a></body></html>\n' > "$www/page.html"
}
broken_site() {
    printf '<html><head><title>Home</title></head><body><a href="page.html">Page</a> <a href="gone.html">Gone</a></body></html>\n' > "$www/index.html"
}
clean_site
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$T/nginx"
# Started by root, nginx would hand its workers to a user that cannot read the private folder.
[ "$(id -u)" -eq 0 ] && echo "user $(id -un) $(id -gn);" > "$T/nginx/nginx.conf"
cat >> "$T/nginx/nginx.conf" <<CONF
daemon off;
pid $T/nginx/nginx.pid;
error_log $T/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $T/nginx/access.log;
  client_body_temp_path $T/nginx; proxy_temp_path $T/nginx; fastcgi_temp_path $T/nginx;
  uwsgi_temp_path $T/nginx; scgi_temp_path $T/nginx;
  server { listen 127.0.0.1:$port; root $www; }
}
CONF
nginx -c "$T/nginx/nginx.conf" -p "$T/nginx" > /dev/null 2>&1 &
pids+=($!)
await python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" ||
    { echo "nginx did not start" >&2; cat "$T/nginx/error.log" >&2; exit 1; }
site=http://127.0.0.1:$port/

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

if [ "$failures" -ne 0 ]; then
    echo "--- bus log" >&2
    cat "$T/bus.log" >&2
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
