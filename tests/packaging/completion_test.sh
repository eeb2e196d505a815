#!/usr/bin/env bash
# The bash completion of each program offers exactly the options of its --help, and values
# where an option takes one of a few.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bin=$1
scripts=$2
IFS=, read -r -a programs <<<"$3"

completion=/usr/share/bash-completion/bash_completion
[ -f "$completion" ] || skip "bash-completion is not installed (Debian package bash-completion)"
export QT_QPA_PLATFORM=offscreen

# What the completion of program $1 offers for the command line "$@" (the last word is the one
# being completed), one a line, sorted.
complete_words() {
    local program=$1
    shift
    bash -c '
        . "$1"
        . "$2"
        program=$3
        shift 3
        compopt() { :; } # only the shell itself can set options of a completion in progress
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        fn=$(complete -p "$program" | sed -E "s/.*-F ([^ ]+).*/\1/")
        "$fn" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"
    ' _ "$completion" "$scripts/$program" "$program" "$@" | sed "/^$/d" | LC_ALL=C sort -u
}

for p in "${programs[@]}"; do
    [ -f "$scripts/$p" ] || fail "no completion for $p"
    help=$("$bin/$p" --help) || fail "$p --help failed"
    expected=$(grep -oE -- "--[a-z][a-z0-9-]*" <<<"$help" | LC_ALL=C sort -u)
    offered=$(complete_words "$p" "$p" --)
    [ "$offered" = "$expected" ] || fail "$p: completion offers
$offered
but --help names
$expected"
    echo "$p: completion offers the $(wc -l <<<"$offered") options of --help"
done

# Values, and the serial devices for --port (each one a device that exists).
check_values() {
    local want=$1
    shift
    local got
    got=$(complete_words "$@" | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "completing '$*' offers '$got', expected '$want'"
}
if [[ " ${programs[*]} " == *" tqx-say "* ]]; then
    check_values "115200 4800 57600 9600 " tqx-say tqx-say --baud ""
    check_values "big5 gb2312 gbk utf16be utf16le " tqx-say tqx-say --encoding ""
    check_values "accepted idle " tqx-say tqx-say --wait ""
    check_values "1 10 " tqx-say tqx-say --volume 1
    check_values "c hex " tqx-say tqx-say --print-frame ""
    for device in $(complete_words tqx-say tqx-say --port /dev/tty); do
        [ -e "$device" ] || fail "tqx-say --port offers $device, which does not exist"
    done
fi
if [[ " ${programs[*]} " == *" tqx-chip-sim "* ]]; then
    check_values "115200 19200 38400 4800 57600 9600 " tqx-chip-sim tqx-chip-sim --baud ""
    for device in $(complete_words tqx-chip-sim tqx-chip-sim --device /dev/tty); do
        [ -e "$device" ] || fail "tqx-chip-sim --device offers $device, which does not exist"
    done
fi
if [[ " ${programs[*]} " == *" tqx-console "* ]]; then
    entries=$(complete_words tqx-console tqx-console --port COM | wc -l)
    [ "$entries" -eq 20 ] || fail "tqx-console --port offers $entries entries, expected COM1= to COM20="
    check_values "COM7= " tqx-console tqx-console --port COM7
fi
echo "values and devices completed"
