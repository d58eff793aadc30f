#!/usr/bin/env bash
# The driver and the program's own files when something else is going on: two copies writing at once,
# a file that can't be written, and (natively) files that are no files. Usage: DRIVER [EMULATOR].
source "$(dirname "$0")/prelude.sh"

if [ -n "$emulator" ]; then
    host_path() { winepath -u "$1" 2>/dev/null; }
else
    export KESTRUNE_SIM_ROOT=$work/sim
    export USERPROFILE='C:\Users\Bob'
    unset LOCALAPPDATA
    host_path() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }
fi
data_dir=$(run log INFO "files test" | tr -d '\r')
folder=$(host_path "$data_dir")
[ -d "$folder" ] || fail "no data folder at $folder"
undo_log=$folder/changes.json
settings_file=$folder/ui.json
rm -f "$undo_log" "$undo_log".bad-* "$settings_file"

# two copies recording undo entries at once, again and again: every entry of both lands
records() {
    for i in $(seq 12); do
        run history record --title "$1" --group tweaks --source optimize \
            --op '{"op": "spi", "set": 4115, "value": true}' > /dev/null || echo "record $1 $i failed (exit $?)"
    done
}
records a > "$work/a.out" 2>&1 &
a=$!
records b > "$work/b.out" 2>&1 &
b=$!
pids+=("$a" "$b")
wait "$a"; wait "$b"
check_eq "$(cat "$work/a.out" "$work/b.out")" "" "two writers: every record succeeded"
pending=$(run history pending | tr -d '\r')
check_eq "$(grep -c '"title":"a"' <<< "$pending")" 12 "two writers: the first copy's entries"
check_eq "$(grep -c '"title":"b"' <<< "$pending")" 12 "two writers: the second copy's entries"
check_eq "$(ls "$folder" | grep -c '^changes-.*\.tmp$')" 0 "two writers: no temporary file left"

# settings set: each save writes a temporary file of its own, so a folder left at a temporary name
# blocks none, and stays
printf '{}' > "$settings_file"
mkdir -p "$settings_file.tmp" && printf x > "$settings_file.tmp/keep"
run settings set language '"en"'; check_eq $? 0 "settings set with a folder at ui.json.tmp"
check_eq "$(run settings get language | tr -d '\r')" '"en"' "settings after a folder at ui.json.tmp"
[ -f "$settings_file.tmp/keep" ] || fail "settings set: the folder at ui.json.tmp kept"
check_eq "$(ls "$folder" | grep -c '^ui-.*\.tmp$')" 0 "settings set: no temporary file left"
rm -rf "$settings_file.tmp"

# a folder at ui.json can't be read: set and get are errors naming the file, and the folder stays
rm -f "$settings_file"
mkdir -p "$settings_file/inside"
out=$(run settings set sidebar '"compact"' 2>&1); code=$?
check_eq "$code" 1 "settings set: exit code with a folder at ui.json"
[[ "$(tr -d '\r' <<< "$out")" == *"ui.json can't be read, so nothing was changed: "* ]] ||
    fail "settings set: the error's text with a folder at ui.json [$out]"
out=$(run settings get sidebar 2>&1); code=$?
check_eq "$code" 1 "settings get: exit code with a folder at ui.json"
[[ "$(tr -d '\r' <<< "$out")" == *"ui.json can't be read: "* ]] ||
    fail "settings get: the error's text with a folder at ui.json [$out]"
[ -d "$settings_file/inside" ] || fail "settings set: the folder at ui.json kept"
rm -rf "$settings_file"

# a damaged ui.json is set aside, bytes unchanged, before the change is written
printf '{"language": "pt-BR", ' > "$settings_file"
run settings set sidebar '"compact"'; check_eq $? 0 "settings set over a damaged ui.json"
check_eq "$(ls "$folder" | grep -c '^ui\.json\.bad-')" 1 "a damaged ui.json set aside"
check_eq "$(cat "$folder"/ui.json.bad-*)" '{"language": "pt-BR", ' "a damaged ui.json: its bytes kept"
check_eq "$(run settings get sidebar | tr -d '\r')" '"compact"' "settings after a damaged ui.json"
rm -f "$folder"/ui.json.bad-*

if [ -z "$emulator" ]; then
    # pipes in place of the program's files are refused at once, never waited on
    rm -f "$undo_log" "$settings_file"
    mkfifo "$undo_log" "$settings_file"
    notice=$(run history pending 2>&1 > /dev/null | tr -d '\r'); code=$?
    check_eq "$code:$notice" "1:Your undo list couldn't be opened, so nothing was changed. Something that isn't a file or folder of this app is in the way: $data_dir\\changes.json. Remove it, then try again." \
        "a pipe as changes.json"
    run settings get language > /dev/null 2>&1; check_eq $? 1 "a pipe as ui.json: settings get"
    run settings set language '"pt-BR"' > /dev/null 2>&1; check_eq $? 1 "a pipe as ui.json: settings set"
    [ -p "$settings_file" ] || fail "a pipe as ui.json: left in place"
    rm -f "$undo_log" "$settings_file"
    run settings set language '"pt-BR"'; check_eq $? 0 "settings set once the pipe is gone"
    check_eq "$(run settings get language | tr -d '\r')" '"pt-BR"' "settings after the pipe"

    # the simulated PC's state as a link loop or a pipe: set aside and reseeded, with a log record
    state=$KESTRUNE_SIM_ROOT/state.json
    for kind in loop pipe; do
        rm -rf "$state" "$state".bad-*
        if [ "$kind" == loop ]; then ln -s state.json "$state"; else mkfifo "$state"; fi
        out=$(run tweak states 2>&1 > /dev/null); code=$?
        check_eq "$code" 0 "state as a $kind: the driver runs [$out]"
        [ -f "$state" ] && [ ! -L "$state" ] || fail "state as a $kind: no fresh state file"
        check_eq "$(ls "$KESTRUNE_SIM_ROOT" | grep -c '^state\.json\.bad-')" 1 "state as a $kind: set aside"
        grep -q "Simulated PC state .* was damaged (.*); set aside as state\.json\.bad-" "$folder/app.log" ||
            fail "state as a $kind: no log record"
    done
fi

finish "kes-driver files: all checks passed"
