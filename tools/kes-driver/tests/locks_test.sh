#!/usr/bin/env bash
# The driver when the lock of one of the program's files can't be had: held by another process, or a
# link, a folder or a pipe in the lock file's place. Every change is then refused with its message and
# exit code 1, nothing is marked done that was not done, and once the lock is free again nothing was
# lost. Natively only: another process's lock is taken with flock(1). Usage: DRIVER [EMULATOR].
source "$(dirname "$0")/prelude.sh"

if [ -n "$emulator" ]; then
    finish "kes-driver locks: natively only"
fi

export KESTRUNE_SIM_ROOT=$work/sim
export USERPROFILE='C:\Users\Bob'
unset LOCALAPPDATA
host_path() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }
data_dir=$(run log INFO "locks test" | tr -d '\r')
folder=$(host_path "$data_dir")
[ -d "$folder" ] || fail "no data folder at $folder"

cant_open="Your undo list couldn't be opened right now, so nothing was changed. Another program may be using it. Please try again in a moment."
explorer='Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced'
hide_ext() { run reg get HKCU "$explorer" HideFileExt | tr -d '\r'; }
pending_ids() { run history pending | tr -d '\r' | grep -o '"id":"[0-9a-f]*"' | sort; }

check_eq "$(run tweak apply file_extensions | tr -d '\r')" "changed" "setup: a change to undo"
applied=$(hide_ext)
run settings set sidebar '"compact"' || fail "setup: settings"
before_ids=$(pending_ids)
[ -n "$before_ids" ] || fail "setup: no pending entry"

# Puts KIND at the lock path: held (by another process), link, folder or pipe in place of the lock
# file the last run left.
damage() {
    local kind=$1 lock=$2
    [ "$kind" == held ] || rm -f "$lock"
    case $kind in
    held)
        # Its own output, so that a holder left over can never keep the test's output open.
        flock -o "$lock" sleep 600 > /dev/null 2>&1 < /dev/null &
        holder=$!
        pids+=("$holder")
        for _ in $(seq 600); do flock -n "$lock" true || return 0; sleep 0.1; done
        fail "$lock: never held"
        ;;
    link) ln -s "$work/elsewhere" "$lock" ;;
    folder) mkdir "$lock" && printf x > "$lock/keep" ;;
    pipe) mkfifo "$lock" ;;
    esac
}
repair() {
    local kind=$1 lock=$2
    if [ "$kind" == held ]; then
        # flock leaves its command running when it is ended: the sleep goes first.
        pkill -P "$holder" sleep
        kill "$holder"
        wait "$holder" 2> /dev/null
    fi
    rm -rf "$lock"
    [ -e "$work/elsewhere" ] && fail "$kind $lock: the link was followed"
    rm -f "$work/elsewhere"
}

for kind in held link folder pipe; do
    # the undo log's lock: undo, switching off, applying and reading the states are refused with the
    # log's message; a held lock may free itself, anything else in its place is named with its path
    lock=$folder/changes.json.lock
    message=$cant_open
    [ "$kind" == held ] || message="Your undo list couldn't be opened, so nothing was changed. Something that isn't a file or folder of this app is in the way: $data_dir\\changes.json.lock. Remove it, then try again."
    damage "$kind" "$lock"
    for road in "undo-all" "tweak off file_extensions" "tweak apply mouse_acceleration" "history pending" \
        "tweak states"; do
        # shellcheck disable=SC2086
        out=$(run $road 2>&1 > /dev/null | tr -d '\r'); code=$?
        check_eq "$code:$(tail -n 1 <<< "$out")" "1:$message" "changes.json.lock as $kind: $road"
    done
    # an optimisation that could record none of its changes made none and says so
    out=$(run optimize 2> /dev/null | tr -d '\r'); code=$?
    check_eq "$code" 1 "changes.json.lock as $kind: optimize exits"
    grep -qxF "  $message" <<< "$out" || fail "changes.json.lock as $kind: optimize notes: $out"
    check_eq "$(hide_ext)" "$applied" "changes.json.lock as $kind: the setting stays changed"
    repair "$kind" "$lock"
    check_eq "$(pending_ids)" "$before_ids" "changes.json.lock as $kind: the entries stay pending"

    # the settings file's lock: the change is refused and the file stays as it was
    lock=$folder/ui.json.lock
    settings_before=$(cat "$folder/ui.json")
    damage "$kind" "$lock"
    run settings set language '"pt-BR"' > /dev/null 2>&1; check_eq $? 1 "ui.json.lock as $kind: settings set"
    check_eq "$(cat "$folder/ui.json")" "$settings_before" "ui.json.lock as $kind: ui.json as it was"
    repair "$kind" "$lock"

    # the simulated PC's lock: no registry write is told as done, and no entry is marked undone
    lock=$KESTRUNE_SIM_ROOT/state.json.lock
    damage "$kind" "$lock"
    out=$(run tweak off file_extensions 2> /dev/null | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:undone 0 failed 1 needs_admin 0" "state.json.lock as $kind: tweak off"
    out=$(run tweak apply mouse_acceleration 2> /dev/null | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:refused" "state.json.lock as $kind: tweak apply"
    check_eq "$(hide_ext)" "$applied" "state.json.lock as $kind: the setting stays changed"
    repair "$kind" "$lock"
    check_eq "$(pending_ids)" "$before_ids" "state.json.lock as $kind: the entries stay pending"
done

# with every lock free again, what was changed is still put back
check_eq "$(run tweak off file_extensions | tr -d '\r')" "undone 1 failed 0 needs_admin 0" "free: tweak off"
[ "$(hide_ext)" != "$applied" ] || fail "free: the setting put back"
run settings set language '"pt-BR"'; check_eq $? 0 "free: settings set"
check_eq "$(run settings get sidebar | tr -d '\r')" '"compact"' "free: the earlier setting kept"

finish "kes-driver locks: all checks passed"
