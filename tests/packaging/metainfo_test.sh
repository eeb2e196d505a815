#!/usr/bin/env bash
# The AppStream metainfo passes appstreamcli validate, launches our .desktop file, names the
# project's version as its newest release and the program's licence (GPL-3.0-or-later, as
# libespeak-ng, which it links, requires).
set -euo pipefail
. "$(dirname "$0")/common.sh"
src=$1
version=$2
meta=$src/org.example.tqx_console.metainfo.xml

grep -q '<launchable type="desktop-id">tqx-console.desktop</launchable>' "$meta" ||
    fail "the metainfo does not launch tqx-console.desktop"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$meta" ||
    fail "the metainfo does not give the project's licence as GPL-3.0-or-later"
newest=$(grep -o '<release version="[^"]*"' "$meta" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] ||
    fail "newest release in the metainfo is '$newest', the project is $version: add a <release> entry"

command -v appstreamcli >/dev/null || skip "appstreamcli is not installed (Debian package appstream)"
appstreamcli validate --no-net --explain "$meta" || fail "appstreamcli validate"
