# shellcheck shell=bash disable=SC2154,SC2034
# Shell pieces of the loopback crawl benchmarks (bench/crawl, bench/realsites), sourced by
# their scripts: the packages they need, a private folder removed on exit, a private nginx
# on 127.0.0.1, and crawler runs measured with /usr/bin/time -v and the server's access log.
# The sourcing script sets bench_name (its messages' prefix) and here (the checkout).

# Installs, through apt-get, the packages whose probe fails. Each argument is PROBE=PACKAGE:
# a probe starting with / is a path that must exist, any other a command on the PATH.
bench_install_missing() {
  local pair probe missing=()
  for pair in "$@"; do
    probe="${pair%%=*}"
    if [[ "$probe" == /* ]]; then
      [ -e "$probe" ] || missing+=("${pair#*=}")
    else
      command -v "$probe" >/dev/null || missing+=("${pair#*=}")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "$bench_name: installing ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures $build when needed, then brings the named targets up to date (a no-op when they are).
bench_build_targets() {
  if [ ! -f "$build/build.ninja" ]; then
    local launcher=()
    if command -v ccache >/dev/null; then
      launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache" "-DCMAKE_C_COMPILER_LAUNCHER=ccache")
    fi
    cmake -S "$here" -B "$build" -G Ninja "${launcher[@]}" >/dev/null
  fi
  cmake --build "$build" --target "$@" >/dev/null
}

# Makes the private folder $tmp (removed on every exit unless KEEP=1) with a home of the
# scanner's own inside: the scanner keeps settings and a folder for every site it scans in
# the user's store, and a private home leaves the user's store as it was and lets no earlier
# setting change the runs. varlo_env is the environment prefix that selects it.
bench_private_folder() {
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/varlo-$1.XXXXXX")"
  # linkchecker started by root changes to the user nobody, who must read its configuration.
  chmod 755 "$tmp"
  bench_scanner_home "$tmp/home"
  mkdir -p "$tmp/temp"
  nginx_pid=""
  trap bench_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Sets varlo_env to select the scanner's home $1 (made here).
bench_scanner_home() {
  varlo_env=(env HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_DATA_HOME="$1/.local/share"
    XDG_STATE_HOME="$1/.local/state" XDG_CACHE_HOME="$1/.cache")
  mkdir -p "$1"
}

bench_cleanup() {
  if [ -n "$nginx_pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$nginx_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  if [ "${KEEP:-0}" = 1 ]; then echo "$bench_name: kept $tmp" >&2; else rm -rf "$tmp"; fi
}

bench_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
    echo $((20000 + RANDOM % 40000))
}

# The head of $tmp/nginx.conf up to the servers: keep-alive on, the access log that records
# each request's connection, the open-file cache ($1 entries). Started by root, nginx would
# hand its workers to an unprivileged user that cannot read the private folder: they stay
# the current user.
bench_nginx_config_head() {
  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then user_line="user $(id -un) $(id -gn);"; fi
  cat <<EOF
$user_line
daemon off;
worker_processes ${NGINX_WORKERS:-4};
pid $tmp/nginx.pid;
error_log $tmp/error.log warn;
events { worker_connections 4096; }
http {
    log_format bench '\$status \$request_method \$request_uri \$connection';
    access_log $tmp/access.log bench buffer=256k;
    client_body_temp_path $tmp/temp/body;
    proxy_temp_path $tmp/temp/proxy;
    fastcgi_temp_path $tmp/temp/fastcgi;
    uwsgi_temp_path $tmp/temp/uwsgi;
    scgi_temp_path $tmp/temp/scgi;
    keepalive_timeout 120s;
    keepalive_requests 1000000;
    open_file_cache max=$1 inactive=600s;
EOF
}

# Starts nginx on two free ports, $port and $base_port, with the configuration that the
# function named $1 writes to $tmp/nginx.conf from them; $2 is a path that must answer.
bench_start_nginx() {
  local started=0
  for _ in 1 2 3 4 5; do
    port="$(bench_free_port)"
    base_port="$(bench_free_port)"
    [ "$base_port" != "$port" ] || continue
    "$1" >"$tmp/nginx.conf"
    /usr/sbin/nginx -p "$tmp" -c "$tmp/nginx.conf" -e "$tmp/error.log" &
    nginx_pid=$!
    for _ in $(seq 100); do
      if curl -s -o /dev/null "http://127.0.0.1:$port$2"; then started=1; break; fi
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.1
    done
    ((started)) && return 0
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  echo "$bench_name: nginx did not start" >&2
  cat "$tmp/error.log" >&2 || true
  exit 1
}

# Fetches every file below folder $1 once from http://127.0.0.1:$port/$2, $workers at a
# time, so that each crawler meets the same warm server: otherwise the first one alone pays
# for nginx opening every file (its open-file cache) and its run looks slower than it is.
bench_warm_up() {
  (cd "$1" && find -L . -type f | sed "s|^\./\(.*\)|url = \"http://127.0.0.1:$port/$2\1\"\noutput = \"/dev/null\"|") >"$tmp/warm-up.curl"
  # (curl shows its parallel progress meter even when silenced: its messages go to a file.)
  if ! curl -s --parallel --parallel-max "$workers" -K "$tmp/warm-up.curl" 2>"$tmp/warm-up.err"; then
    echo "$bench_name: the warm-up fetch failed" >&2
    tail -5 "$tmp/warm-up.err" >&2
  fi
}

# Access-log lines so far; nginx buffers its log, so reload it to write the buffer out.
bench_log_lines() {
  kill -USR1 "$nginx_pid"
  sleep 0.5
  wc -l <"$tmp/access.log"
}

# Runs one crawler under /usr/bin/time -v and sets: wall seconds, CPU seconds (user +
# system), peak resident memory, requests the server saw, distinct connections they came
# on, and how many distinct pages (.html) it answered with 200; m_row holds them as one
# line, m_load the one-minute load average at the start. $1 names the run, $2 is the pages
# a complete crawl sees.
bench_measure() {
  local tool=$1 site_pages=$2
  shift 2
  local before start end rc=0 seconds cpu rss requests conns seen
  before="$(bench_log_lines)"
  m_load="$(cut -d' ' -f1 /proc/loadavg)"
  echo "$bench_name: $tool: $*" >&2
  start="$(date +%s.%N)"
  /usr/bin/time -v -o "$tmp/time.$tool" "$@" >"$tmp/out.$tool" 2>&1 || rc=$?
  end="$(date +%s.%N)"
  bench_log_lines >/dev/null
  seconds="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')"
  rss="$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$tmp/time.$tool")"
  cpu="$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.2f", t }' "$tmp/time.$tool")"
  read -r requests conns seen < <(tail -n +"$((before + 1))" "$tmp/access.log" |
    awk '{ n++; c[$4] = 1; if ($1 == 200 && $3 ~ /\.html$/) seen[$3] = 1 } END { print n + 0, length(c), length(seen) }')
  if ((seen < site_pages)); then
    echo "$bench_name: $tool reached $seen of $site_pages pages (exit code $rc); its output:" >&2
    tail -5 "$tmp/out.$tool" >&2
  fi
  m_seconds=$seconds m_seen=$seen m_rss=${rss:-0} m_cpu=$cpu
  m_row="$tool $seconds $cpu ${rss:-0} $requests $conns $seen $rc"
}

# a / b to two places, "-" without b.
bench_ratio() { awk -v a="$1" -v b="${2:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
