# Helpers shared by the packaging tests.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# Files every install of the console holds, relative to the prefix; the executables come as
# arguments because the build decides which of them exist.
installed_data_files() {
    printf '%s\n' \
        share/tqx-console/GBKToBig5AndUnicode.dat \
        share/doc/tqx-console/copyright \
        share/doc/tqx-console/changelog.Debian.gz \
        share/applications/tqx-console.desktop \
        share/icons/hicolor/scalable/apps/tqx-console.svg \
        share/metainfo/org.example.tqx_console.metainfo.xml \
        lib/udev/rules.d/60-tqx2740-bridge.rules \
        lib/tqx-console/tqx-voice.so
}

# The manual page and the bash completion of each program named in the arguments.
installed_program_files() {
    local p
    for p in "$@"; do
        printf '%s\n' "share/man/man1/$p.1.gz" "share/bash-completion/completions/$p"
    done
}

# The value of KEY in the [Desktop Entry] group of a .desktop file.
desktop_key() {
    awk -F= -v key="$2" '/^\[/ { main = ($0 == "[Desktop Entry]") } main && $1 == key { print substr($0, length(key) + 2); exit }' "$1"
}
