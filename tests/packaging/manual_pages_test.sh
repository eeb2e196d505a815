#!/usr/bin/env bash
# Every option that a program's --help names is described in its manual page, and the page is
# that of this version.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bin=$1
pages=$2
version=$3
IFS=, read -r -a programs <<<"$4"

command -v man >/dev/null || skip "man is not installed (Debian package man-db)"
export QT_QPA_PLATFORM=offscreen
for p in "${programs[@]}"; do
    page=$pages/$p.1
    [ -f "$page" ] || fail "no manual page $page"
    grep -q "^\.TH .*\"tqx-console $version\"" "$page" || fail "$page is not the page of version $version"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>"$pages.err.$$" | col -bx) || true
    [ -s "$pages.err.$$" ] && fail "man -l $page: $(cat "$pages.err.$$")"
    rm -f "$pages.err.$$"
    help=$("$bin/$p" --help) || fail "$p --help failed"
    options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "$p --help names no option"
    for o in $options; do
        grep -qE -- "(^|[^a-z0-9-])$o([^a-z0-9-]|\$)" <<<"$text" || fail "$p --help names $o, its manual page does not"
    done
    echo "$p: $(wc -w <<<"$options") options of --help, all in the manual page"
done
