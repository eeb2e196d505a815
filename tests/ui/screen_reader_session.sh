#!/usr/bin/env bash
# Runs a test of the window as a screen reader meets it: on an X server of its own (Xvfb), with a
# session bus of its own on which the accessibility bus (at-spi2-core's launcher and registry)
# starts on demand, as on a desktop. The test turns the screen reader on there and listens on that
# bus, so what it hears is what Qt's own bridge sends. Nothing of the user's session is touched:
# the runtime folder, where the accessibility bus puts its socket, is the run's own.
# Usage: screen_reader_session.sh TEST [ARGS...]
set -uo pipefail

for tool in Xvfb dbus-daemon /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "screen_reader_session: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
bus_pid=
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Each tells on a descriptor when it is ready: the display's number, the bus's address.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 -u "$display_fd" display_number; then
  echo "screen_reader_session: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
exec {display_fd}>&-

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON

exec {bus_fd}<> <(:)
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" --print-address="$bus_fd" \
  >"$work/bus.log" 2>&1 &
bus_pid=$!
if ! read -r -t 20 -u "$bus_fd" address; then
  echo "screen_reader_session: the session bus did not start" >&2
  cat "$work/bus.log" >&2
  exit 1
fi
exec {bus_fd}>&-
export DBUS_SESSION_BUS_ADDRESS="$address"

"$@"
