#!/usr/bin/env bash
# The .desktop file passes desktop-file-validate, and the icon and program it names are ours.
set -euo pipefail
. "$(dirname "$0")/common.sh"
src=$1
entry=$src/tqx-console.desktop

[ "$(desktop_key "$entry" Icon)" = tqx-console ] || fail "Icon is not tqx-console"
[ -f "$src/tqx-console.svg" ] || fail "no icon tqx-console.svg beside the desktop file"
exec_line=$(desktop_key "$entry" Exec)
[ "${exec_line%% *}" = tqx-console ] || fail "Exec does not start tqx-console: $exec_line"
if command -v xmllint >/dev/null; then
    xmllint --noout "$src/tqx-console.svg" || fail "the icon is not well-formed XML"
fi

command -v desktop-file-validate >/dev/null ||
    skip "desktop-file-validate is not installed (Debian package desktop-file-utils)"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
# It exits 0 on hints and warnings too; only a silent run is clean.
[ -z "$out" ] || fail "desktop-file-validate: $out"
echo "desktop-file-validate: tqx-console.desktop is valid"
