#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its files and control fields with dpkg-deb, then
# installs and removes it in a throwaway root.
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=$1
version=$2
work=$3
IFS=, read -r -a programs <<<"$4"
src=$5

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed: no Debian package can be built here"
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps is not installed (Debian package dpkg-dev)"

rm -rf "$work"
mkdir -p "$work/out"
export QT_QPA_PLATFORM=offscreen
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
# True when the comma-separated relation list $1 names package $2.
names() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/[ (].*//; s/|.*//' | grep -x "$2" >/dev/null; }

[ "$(field Package)" = tqx-console ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "version is '$(field Version)', expected $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is '$(field Architecture)'"
[ "$(field Section)" = electronics ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries come from dpkg-shlibdeps; the platform plugins, Qt's translations and the voice data are
# loaded, not linked.
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libpulse0 libhidapi-hidraw0 libicu72 \
    libespeak-ng1 libc6 qt6-qpa-plugins qt6-translations-l10n espeak-ng-data; do
    names "$depends" "$p" || fail "Depends lacks $p"
done
names "$(field Recommends)" fonts-noto-cjk || fail "Recommends lacks fonts-noto-cjk"

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
for f in "${programs[@]/#/bin/}" $(installed_data_files) $(installed_program_files "${programs[@]}"); do
    grep -qx "/usr/$f" "$work/contents" || fail "the package lacks /usr/$f"
done

# The changelog's newest entry is this very version.
mkdir -p "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
gzip -dc "$work/unpacked/usr/share/doc/tqx-console/changelog.Debian.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$logged" = "$version-1" ] || fail "the changelog's newest entry is $logged, the package $version-1"
# "man tqx-say" after installing: the packaged pages are what man reads.
if command -v man >/dev/null; then
    for p in "${programs[@]}"; do
        LC_ALL=C.UTF-8 man -l "$work/unpacked/usr/share/man/man1/$p.1.gz" 2>&1 | grep -q "^NAME" ||
            fail "man cannot read the packaged page of $p"
    done
fi
grep -qx 'License: GPL-3.0-or-later' "$work/unpacked/usr/share/doc/tqx-console/copyright" ||
    fail "the copyright file does not state GPL-3.0-or-later"

# Debian's own checker: no error and no warning.
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian.log" >/dev/null; then
        fail "lintian: $(grep -E '^[EW]: ' "$work/lintian.log")"
    fi
    echo "lintian: no error, no warning"
else
    echo "lintian is not installed (Debian package lintian): the package was not checked by it"
fi
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -x './postinst' >/dev/null || fail "the package has no postinst"

# A throwaway root with an empty dpkg database. The maintainer scripts run outside a chroot with
# DPKG_ROOT set, which the postinst honours by leaving the machine's udev alone.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-depends
    --force-script-chrootless)
if "${dpkg_root[@]}" -i "$deb" >"$work/dpkg-install.log" 2>&1; then
    status=$(dpkg-query --root="$root" -W -f='${Status}' tqx-console)
    [ "$status" = "install ok installed" ] || fail "dpkg reports '$status' after installing"
    cmp "$src/60-tqx2740-bridge.rules" "$root/usr/lib/udev/rules.d/60-tqx2740-bridge.rules" ||
        fail "the installed udev rule differs from the packaged one"
    "$root/usr/bin/tqx-console" --version >/dev/null 2>&1 ||
        fail "the console installed by dpkg does not run"
    "${dpkg_root[@]}" -r tqx-console >"$work/dpkg-remove.log" 2>&1 ||
        fail "dpkg -r: $(cat "$work/dpkg-remove.log")"
    [ ! -e "$root/usr/bin/tqx-console" ] || fail "dpkg -r left /usr/bin/tqx-console behind"
    echo "installed and removed with dpkg --root"
else
    echo "dpkg --root could not install here ($(tail -n 1 "$work/dpkg-install.log")); unpacking with dpkg -x"
    rm -rf "$root"
    dpkg -x "$deb" "$root"
    cmp "$src/60-tqx2740-bridge.rules" "$root/usr/lib/udev/rules.d/60-tqx2740-bridge.rules" ||
        fail "the unpacked udev rule differs from the packaged one"
    "$root/usr/bin/tqx-console" --version >/dev/null 2>&1 || fail "the unpacked console does not run"
fi
