#!/usr/bin/env bash
# Installs the build into a scratch root with the prefix /usr, as the package does, and runs the
# installed console from there: --version, and a start on the virtual chip.
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=$1
version=$2
work=$3
IFS=, read -r -a programs <<<"$4"

rm -rf "$work"
mkdir -p "$work"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install: $(cat "$work/install.log")"

for f in "${programs[@]/#/bin/}" $(installed_data_files) $(installed_program_files "${programs[@]}"); do
    [ -f "$root/usr/$f" ] || fail "not installed: /usr/$f"
done
for p in "${programs[@]}"; do
    [ -x "$root/usr/bin/$p" ] || fail "/usr/bin/$p is not executable"
    # An install RPATH into the build tree would make the installed program depend on it.
    if readelf -d "$root/usr/bin/$p" | grep -E 'R(UN)?PATH' | grep -F "$build" >/dev/null; then
        fail "/usr/bin/$p keeps a library path into the build tree"
    fi
done
# The table is data: under share/, where the programs find it from their own folder, and the
# generated one byte for byte.
[ ! -e "$root/usr/bin/GBKToBig5AndUnicode.dat" ] || fail "the conversion table is still installed in /usr/bin"
cmp "$build/bin/GBKToBig5AndUnicode.dat" "$root/usr/share/tqx-console/GBKToBig5AndUnicode.dat" ||
    fail "the installed conversion table differs from the generated one"

export QT_QPA_PLATFORM=offscreen
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

out=$("$root/usr/bin/tqx-console" --version 2>&1) || fail "tqx-console --version: $out"
[[ $out == *"$version"* ]] || fail "tqx-console --version says '$out', expected $version"
echo "installed: $out"

# The installed tqx-say speaks to its virtual chip, in GBK and in Big5, which needs the table
# from ../share/tqx-console/ and the voice module from ../lib/tqx-console/.
if [ -x "$root/usr/bin/tqx-say" ]; then
    for encoding in gbk big5; do
        said=$("$root/usr/bin/tqx-say" --emulator --time-scale 1000 --encoding "$encoding" 你好 2>&1) ||
            fail "the installed tqx-say --encoding $encoding: $said"
        [[ $said == *"4F  芯片空闲"* ]] || fail "the installed tqx-say did not hear the chip idle: $said"
        # Its voice is the module in ../lib/tqx-console/.
        [[ $said != *"无法发声"* && $said != *"无法合成语音"* ]] || fail "the installed tqx-say has no voice: $said"
    done
    echo "the installed tqx-say spoke to its virtual chip in GBK and Big5"
fi

# The console has no way to quit from the command line: still running when timeout ends it
# (exit 124) means it came up and kept going.
wd=$work/workdir
mkdir -p "$wd"
console=("$root/usr/bin/tqx-console" --emulator --workdir "$wd")
# A real X server also proves that the installed console finds its platform plugin.
if command -v xvfb-run >/dev/null; then
    display="Xvfb"
    start=(env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" timeout 5 "${console[@]}")
else
    display="the offscreen platform (xvfb-run is not installed)"
    start=(timeout 5 "${console[@]}")
fi
rc=0
"${start[@]}" >"$work/console.log" 2>&1 || rc=$?
[ "$rc" -eq 124 ] || fail "the installed console ended with $rc before the time was up: $(cat "$work/console.log")"
# Start-up reads the default text and creates it when missing.
[ -f "$wd/初始默认文本.txt" ] || fail "the installed console did not create 初始默认文本.txt in its working folder"
echo "the installed console started on the virtual chip under $display and ran until stopped"

if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net --explain "$root" || fail "appstreamcli validate-tree on the installed files"
else
    echo "appstreamcli is not installed (Debian package appstream): installed tree not validated"
fi
