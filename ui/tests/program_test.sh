#!/usr/bin/env bash
# The program started as a user starts it, on the simulated PC in a temporary root with the
# offscreen platform: usage PROGRAM PANIC-PROBE EXIT-PROBE.
source "$(dirname "$0")/prelude.sh"
program=$1
probe=$2
exit_probe=$3

export QT_QPA_PLATFORM=offscreen
simulated_pc "$program" "program tests"
crash_log=$(host "$data_dir")/crash.log

# A start writes the start line and, once the window is shown, the first-shown record.
"$program" > "$work/first.out" 2>&1 &
first=$!
pids+=($first)
wait_for "$app_log" "Kestrune.window: Window shown in" || fail "start: no first-shown record [$(cat "$work/first.out")]"
grep -qE "INFO \[MainThread\] kestrune.applog: Started Kestrune 2.0.0 \| Windows [0-9.]+ \| admin: (yes|no) \| installed app \| C\+\+ \| pid $first"$'\r'"$" "$app_log" ||
    fail "start: no start line"
grep -qE "Window shown in [0-9]+ ms \([0-9]+ ms since the process started; working set [0-9]+\.[0-9] MB\)"$'\r'"$" "$app_log" ||
    fail "start: first-shown record's figures"

# A second copy hands over: it exits 0 and the first copy shows its window.
timeout 120 "$program" > "$work/second.out" 2>&1
check_eq $? 0 "second copy: exit code"
grep -q "kestrune.instance: Another copy is already open; bringing it to the front."$'\r'"$" "$app_log" ||
    fail "second copy: no hand-over record"
wait_for "$app_log" "Another copy asked for the window; showing it" || fail "second copy: the first copy did not show its window"
check_eq "$(grep -c "Window shown in" "$app_log")" 1 "second copy: a second first-shown record"
kill "$first"
wait "$first" 2> /dev/null
pids=()

# --background with automatic release off ends at once without a window.
timeout 120 "$program" --background > "$work/background.out" 2>&1
check_eq $? 0 "--background: exit code"
grep -q "Kestrune.automem: Started with --background but automatic memory release is off; exiting"$'\r'"$" "$app_log" ||
    fail "--background: no record"
check_eq "$(grep -c "Window shown in" "$app_log")" 1 "--background: a window was shown"
# Such a start ends only once its own Run value is gone: left there, it would start again at every sign-in.
driver=$(dirname "$program")/kes-driver
"$driver" autostart set 'C:\Apps\Kestrune\kestrune.exe' > /dev/null || fail "--background: the Run value not set"
timeout 120 "$program" --background > "$work/background.out" 2>&1
check_eq $? 0 "--background with a Run value: exit code"
check_eq "$("$driver" autostart get | tr -d '\r')" none "--background: the Run value left"
# The readings the start set going may still be running when it ends; ending must never tear down
# what they use (it once aborted in about one start in six).
for run in $(seq 20); do
    timeout 120 "$program" --background > "$work/background.out" 2>&1
    check_eq $? 0 "--background, start $run: exit code [$(tail -3 "$work/background.out")]"
done

# A window back end that cannot start (no display) ends with 1 and the record, not with an abort.
errors=$(grep -c "ERROR" "$app_log")
DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=xcb timeout 120 "$program" > "$work/nodisplay.out" 2>&1
check_eq $? 1 "no display: exit code"
grep -q "ERROR \[MainThread\] Kestrune: The window couldn't start: .*platform plugin" "$app_log" ||
    fail "no display: no record [$(tail -3 "$app_log")]"
check_eq "$(grep -c "ERROR" "$app_log")" $((errors + 1)) "no display: records"
[ -s "$crash_log" ] && fail "no display: a crash.log record"

# An exception on the UI thread ends the process with 101 after the crash records.
timeout 120 "$probe" > "$work/probe.out" 2>&1
check_eq $? 101 "panic on the UI thread: exit code"
grep -q "probe failure on the UI thread" "$crash_log" 2> /dev/null || fail "panic: no crash.log record"
grep -q "CRITICAL \[MainThread\]" "$app_log" || fail "panic: no CRITICAL record"

# --background with automatic release on where there is no notification area: the window is shown.
printf '{"auto_free_memory": true}' > "$(host "$data_dir")/ui.json"
shown=$(grep -c "Window shown in" "$app_log")
"$program" --background > "$work/auto.out" 2>&1 &
auto=$!
pids+=($auto)
wait_for "$app_log" "Kestrune.automem: No notification-area icon; showing the window instead of starting hidden" ||
    fail "--background without a tray: no record [$(cat "$work/auto.out")]"
for _ in $(seq 600); do [ "$(grep -c "Window shown in" "$app_log")" -gt "$shown" ] && break; sleep 0.1; done
check_eq "$(grep -c "Window shown in" "$app_log")" $((shown + 1)) "--background without a tray: the window"
kill "$auto"
wait "$auto" 2> /dev/null
pids=()
printf '{}' > "$(host "$data_dir")/ui.json"

# "Exit" from the icon while a read-only check runs: the check gets half a second, then the program
# ends with 0 without waiting for it.
KES_PROBE_JOB=check timeout 120 "$exit_probe" > "$work/check.out" 2>&1
check_eq $? 0 "exit with a check running: exit code"
grep -q "Kestrune.window: Window closed while a read-only check was running; exiting"$'\r'"$" "$app_log" ||
    fail "exit with a check running: no record [$(cat "$work/check.out")]"

# "Exit" while a change runs keeps the program open and shows its window with the change message;
# the probe then ends the change and chooses "Exit" again, which the program could only hear open.
shown_again=$(grep -c "Kestrune.automem: Window shown again" "$app_log")
KES_PROBE_JOB=change timeout 120 "$exit_probe" > "$work/change.out" 2>&1
check_eq $? 0 "exit after the change ended: exit code"
[ "$(grep -c "Kestrune.automem: Window shown again" "$app_log")" -gt "$shown_again" ] ||
    fail "exit with a change running: the window was not shown [$(cat "$work/change.out")]"
grep -q "^still running; the change ends" "$work/change.out" ||
    fail "exit with a change running: the program ended [$(cat "$work/change.out")]"

finish "program tests passed"
