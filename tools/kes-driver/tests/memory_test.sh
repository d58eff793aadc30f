#!/usr/bin/env bash
# kes-driver health memory: usage DRIVER [EMULATOR]. Natively the simulated PC's wevtutil.exe answers
# from the events kept in its state, and the modules are this machine's when its SMBIOS table can be
# read; under Wine whatever Wine has.
source "$(dirname "$0")/prelude.sh"
memory() { run health memory "$@" 2>&1 | tr -d '\r'; }

run health memory --lang fr > /dev/null 2>&1; [ $? == 2 ] || fail "health memory: unknown language"
run health memory extra > /dev/null 2>&1; [ $? == 2 ] || fail "health memory: extra argument"

if [ -n "$emulator" ]; then
    out=$(memory); grep -qE '^verdict [0-3], ' <<< "$out" || fail "health memory under Wine: $out"
    grep -qE '^Modules: [0-9]+ · ' <<< "$out" || fail "health memory under Wine: modules line"
    finish "health memory: all checks passed"
fi

export KESTRUNE_SIM_ROOT=$work/sim
# A fresh simulated PC has an empty event log: no test yet and nothing logged.
out=$(memory)
grep -qx 'verdict 0, last test 2, corrected 0, not corrected 0' <<< "$out" || fail "fresh PC: verdict [$out]"
grep -qx "Windows hasn't logged any memory errors in the last 30 days." <<< "$out" || fail "fresh PC: text"
grep -qx 'Last full test: Never' <<< "$out" || fail "fresh PC: last test"
if [ -r /sys/firmware/dmi/tables/DMI ]; then
    grep -qE '^Modules: [1-9][0-9]* · [0-9.,]+ GB$' <<< "$out" || fail "this machine's modules [$out]"
else
    grep -qx 'SMBIOS table not readable: no SMBIOS table' <<< "$out" || fail "no SMBIOS table said plainly"
    grep -qx 'Modules: 0 · 0 GB' <<< "$out" || fail "no modules"
fi

# Events in the state: a passed test now, an older failed one, a corrected and an uncorrected error.
python3 - "$KESTRUNE_SIM_ROOT/state.json" <<'PY'
import datetime, json, sys
path = sys.argv[1]
state = json.load(open(path))
ns = "http://schemas.microsoft.com/win/2004/08/events/event"
def at(days_ago):
    t = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=days_ago)
    return t.strftime("%Y-%m-%dT%H:%M:%S.0000000Z")
def event(provider, event_id, time, data=""):
    return (f"<Event xmlns='{ns}'><System><Provider Name='{provider}'/><EventID>{event_id}</EventID>"
            f"<TimeCreated SystemTime='{time}'/><Channel>System</Channel></System>{data}</Event>")
def record(severity):
    header = bytearray(128); header[0:4] = b"CPER"; header[10] = 1; header[12] = severity
    section = bytearray(72); section[16:32] = bytes.fromhex("1411BCA5646FDE4EB8633E83ED7C83B1"); section[48] = severity
    return (bytes(header) + bytes(section)).hex().upper()
def whea(days_ago, severity):
    return event("Microsoft-Windows-WHEA-Logger", 47, at(days_ago),
                 f"<EventData><Data Name='RawData'>{record(severity)}</Data></EventData>")
diag = "Microsoft-Windows-MemoryDiagnostics-Results"
state["event_log"] = {"System": [event(diag, 1202, at(3)), whea(40, 0), whea(2, 2), event(diag, 1201, at(1)),
                                 whea(1, 2)]}
json.dump(state, open(path, "w"))
PY
out=$(memory --lang pt-BR)
grep -qx 'verdict 1, last test 1, corrected 2, not corrected 0' <<< "$out" || fail "events: verdict [$out]"
grep -qE '^Último teste completo: [0-9/]+ · sem erros$' <<< "$out" || fail "events: last test [$out]"
grep -qx 'Erros em 30 dias: 2 com correção' <<< "$out" || fail "events: errors [$out]"
grep -qx 'O Windows corrigiu sozinho alguns erros de memória. Se isso continuar, faça um teste completo de memória em Ferramentas de reparo.' <<< "$out" || fail "events: text"

# A log the tool cannot find is unreadable.
python3 - "$KESTRUNE_SIM_ROOT/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
state["event_log"] = {}
json.dump(state, open(sys.argv[1], "w"))
PY
out=$(memory)
grep -qx 'verdict 3, last test 2, corrected 0, not corrected 0' <<< "$out" || fail "no System log: verdict [$out]"
grep -qx "Windows' event log couldn't be read." <<< "$out" || fail "no System log: text"

finish "health memory: all checks passed"
