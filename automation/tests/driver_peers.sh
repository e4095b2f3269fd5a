# The peers of the driver's end-to-end scripts, sourced by them: private folders and
# settings, a private session bus with the engine server and the automation controller
# registered, and a loopback nginx serving a small site the scripts change between scans.
# Expects $bin (the programs) to be set; sets T, private, driver, www, site.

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

# start_display: a private Xvfb display, named by DISPLAY.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$T/display" > /dev/null 2>&1 &
    pids+=($!)
    await test -s "$T/display" || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -1 "$T/display")
    await test -e "/tmp/.X11-unix/X${DISPLAY#:}" || { echo "no display socket" >&2; exit 1; }
}

# start_peers: the bus, the installation and the site; a display started before is in the
# bus's activation environment.
start_peers() {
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
}

# finish: ends the script with its verdict, the bus's log after a failure.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "--- bus log" >&2
        cat "$T/bus.log" >&2
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
