#!/usr/bin/env bash
# End-to-end checks of kes-driver winget: usage DRIVER [EMULATOR]. Without an emulator the driver
# runs the simulated PC's winget.exe in a temporary root; under Wine there is no winget at all.
source "$(dirname "$0")/prelude.sh"

run winget > /dev/null 2>&1; check_eq $? 2 "winget: no subcommand"
run winget upgrade > /dev/null 2>&1; check_eq $? 2 "winget upgrade: no id"
run winget list --lang fr > /dev/null 2>&1; check_eq $? 2 "winget: unknown language"

if [ -n "$emulator" ]; then
    out=$(run winget version | tr -d '\r'); code=$?
    check_eq "$code:$(echo "$out" | head -n 2)" "1:code -1
available: no" "winget version without winget"
    out=$(run winget upgrades --lang pt-BR 2>&1 | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:O instalador de aplicativos do Windows não está disponível neste PC." "winget upgrades without winget"
    out=$(run winget install VideoLAN.VLC | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:code -1
outcome: failed
message: Windows' app installer isn't available." "winget install without winget"
    finish "all winget driver checks passed"
fi

export KESTRUNE_SIM_ROOT=$work/sim
export USERPROFILE='C:\Users\Bob'
unset LOCALAPPDATA
state=$KESTRUNE_SIM_ROOT/state.json
# Changes the simulated PC's "apps" section with a Python statement over `apps`.
set_apps() {
    python3 - "$state" "$1" <<'PY'
import json, sys
path, statement = sys.argv[1], sys.argv[2]
state = json.load(open(path))
apps = state["apps"]
exec(statement)
json.dump(state, open(path, "w"))
PY
}

out=$(run winget version | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x00000000 (0)
available: yes
v1.7.10861" "winget version"
alias=$KESTRUNE_SIM_ROOT/C/Users/Bob/AppData/Local/Microsoft/WindowsApps/winget.exe
[ -x "$alias" ] || fail "winget: no simulated alias at $alias"
raw=$("$alias" upgrade --accept-source-agreements --disable-interactivity | od -c | head -n 2 | tr -s ' ')
[[ "$raw" == *'\b'*'\r'* ]] || fail "winget upgrade: no spinner drawn with CR and backspaces [$raw]"

firefox='Mozilla Firefox (x64 en-US)|Mozilla.Firefox|120.0.1|121.0|winget'
vcredist='Microsoft Visual C++ 2015-2022 Redi…|Microsoft.VCRedist.2015+.x64|14.36.32532.0|14.38.33135.0|winget'
netease='网易云音乐|NetEase.CloudMusic|2.10.6.200601|3.0.1.201234|winget'
notepad='Notepad++ (64-bit x64)|Notepad++.Notepad++|8.5.8|8.6|winget'
check_eq "$(run winget upgrades | tabbed)" "$firefox
$vcredist
$netease
$notepad" "winget upgrades: the outdated apps, without the pinned one"
check_eq "$(run winget list | tabbed | grep -c .)" 9 "winget list: every installed app"
check_eq "$(run winget list | tabbed | grep '^NVIDIA')" \
    'NVIDIA Graphics Driver 546.33|{B2FE1952-0186-46C3-BAEC-A80AA35AC5B8}_Display.Driver|546.33||' \
    "winget list: an app without a source"

out=$(run winget upgrade Mozilla.Firefox winget | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x00000000 (0)
outcome: succeeded" "winget upgrade Mozilla.Firefox"
check_eq "$(run winget upgrades | tabbed)" "$vcredist
$netease
$notepad" "winget upgrades after the update"
out=$(run winget upgrade Microsoft.Edge | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x8A15002B (2316632107)
outcome: succeeded
message: Already up to date." "winget upgrade of an up-to-date app"
out=$(run winget upgrade -x | tr -d '\r'); code=$?
check_eq "$code:$out" "1:code -1
outcome: failed
message: This app can't be updated this way. Update it from inside the app." "winget upgrade: an id like an option"

# Portuguese: winget follows the display language, the outcome the program's language
run reg set HKCU 'Control Panel\Desktop' PreferredUILanguages '["pt-BR"]' > /dev/null || fail "reg set language"
"$alias" upgrade | tr -d '\r' | grep -q '^Nome  *ID  *Versão  *Disponível  *Origem$' || fail "winget: no Portuguese header"
check_eq "$(run winget upgrades --lang pt-BR | tabbed)" "$vcredist
$netease
$notepad" "winget upgrades in Portuguese"
out=$(run winget upgrade Notepad++.Notepad++ --lang pt-BR | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x00000000 (0)
outcome: succeeded" "winget upgrade in Portuguese"
check_eq "$(run winget upgrades --lang pt-BR | tabbed)" "$vcredist
$netease" "winget upgrades in Portuguese after the update"
set_apps 'apps["fail"] = {"NetEase.CloudMusic": 0x8A150107}'
out=$(run winget upgrade NetEase.CloudMusic --lang pt-BR | tr -d '\r'); code=$?
check_eq "$code:$out" "1:code 0x8A150107 (2316632327)
outcome: failed
message: Sem conexão com a internet." "winget upgrade told to fail"
check_eq "$(run winget upgrades | tabbed | grep -c NetEase)" 1 "winget: a failed update changes nothing"
out=$(run winget install VideoLAN.VLC --lang pt-BR | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x00000000 (0)
outcome: succeeded" "winget install"
check_eq "$(run winget list | tabbed | grep VideoLAN)" "VLC media player|VideoLAN.VLC|3.0.20||winget" "winget list after the install"
out=$(run winget install VideoLAN.VLC --lang pt-BR | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x8A15002B (2316632107)
outcome: succeeded
message: Já está instalado." "winget install of an installed app"
out=$(run winget install Contoso.Nothing | tr -d '\r'); code=$?
check_eq "$code:$out" "1:code 0x8A150014 (2316632084)
outcome: failed
message: Couldn't find it in Windows' app catalog." "winget install of an unknown package"

# An older winget rejects "--disable-interactivity": the listing asks once more without it
set_apps 'apps["version"] = "1.2.10271"'
check_eq "$(run winget upgrades | tabbed)" "$vcredist
$netease" "winget upgrades with an older winget"
# … and so do installs and updates
set_apps 'apps["version"] = "1.3.2"'
out=$(run winget upgrade Microsoft.VCRedist.2015+.x64 | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x00000000 (0)
outcome: succeeded" "winget upgrade with winget 1.3.2"
out=$(run winget install Google.Chrome | tr -d '\r'); code=$?
check_eq "$code:$out" "0:code 0x00000000 (0)
outcome: succeeded" "winget install with winget 1.3.2"
check_eq "$(run winget list | tabbed | grep -c 'Google.Chrome')" 1 "winget list after the install with winget 1.3.2"

finish "all winget driver checks passed"
