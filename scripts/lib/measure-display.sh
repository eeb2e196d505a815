# Sourced by scripts/measure-idle and scripts/measure-startup: builds what they run, names the
# consoles to measure ($console, and $baseline from BASELINE=), and starts a display of their own
# (Xvfb names it on a descriptor once it is ready). $work is a folder removed at the end; the
# consoles keep their settings under it, never the user's own.
scripts/setup
cmake --preset default >/dev/null
cmake --build --preset default --target tqx-console bench_measure_idle bench_bare_window >/dev/null
bin=build/default/bin
console=$(realpath "${CONSOLE:-$bin/tqx-console}")
baseline=${BASELINE:+$(realpath "$BASELINE")}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$display_fd" display_number
exec {display_fd}>&-
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/console"
