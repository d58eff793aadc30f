# Adds to a simulated PC STARTUP more Run entries and UPDATES more apps with a newer version; every added
# program exists and says who made it. Usage: python3 bench/long_pc.py SIM_ROOT STARTUP [UPDATES]
import json, os, sys

sim, startup = sys.argv[1], int(sys.argv[2])
updates = int(sys.argv[3]) if len(sys.argv) > 3 else 0
path = os.path.join(sim, "state.json")
with open(path, encoding="utf-8-sig") as file:
    state = json.load(file)
run = state["registry"]["HKCU"]["keys"]["Software"]["keys"]["Microsoft"]["keys"]["Windows"]["keys"][
    "CurrentVersion"]["keys"]["Run"].setdefault("values", {})
words = ["Sync", "Helper", "Updater", "Tray", "Agent", "Launcher", "Monitor", "Assistant"]
for i in range(startup):
    name = f"{words[i % len(words)]} {i:04d}"
    exe = f"C:\\Program Files\\Maker {i % 37:02d}\\{words[i % len(words)].lower()}{i:04d}.exe"
    run[name] = {"type": 1, "data": f"\"{exe}\" /background"}
    state["programs"][exe] = {"description": f"{name} Service", "company": f"Maker {i % 37:02d} Software",
                              "version": "1.0.0.0"}
    host = os.path.join(sim, "C", exe[3:].replace("\\", "/"))
    os.makedirs(os.path.dirname(host), exist_ok=True)
    open(host, "wb").close()
apps = state["apps"]
for i in range(updates):
    package = f"Maker{i % 37:02d}.Tool{i:04d}"
    apps["installed"].append({"name": f"Tool {i:04d}", "id": package, "version": "1.0", "source": "winget"})
    apps["catalog"].append({"name": f"Tool {i:04d}", "id": package, "version": "2.0"})
with open(path + ".new", "w", encoding="utf-8") as file:
    json.dump(state, file, ensure_ascii=False, indent=1)
os.replace(path + ".new", path)
