#!/usr/bin/python3
"""Drives the real program as a screen reader would, on a fresh simulated PC.

The program runs under a private virtual display and a private session bus with Qt's accessibility
bridge on. Controls are found by role and accessible name and worked through their accessibility
actions; what they did is then read back from the simulated PC with the windowless driver.

Usage: scripts/ui_e2e.py [BIN_DIR]   (default build/linux/bin; exits 77 when a tool is missing)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
APPROVED_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=30.0):
    """The first true answer of probe, polled until the time is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        answer = probe()
        if answer:
            return answer
        time.sleep(0.2)
    fail("gave up waiting for " + what)


def driver(bin_dir, *args):
    done = subprocess.run([os.path.join(bin_dir, "kes-driver"), *args], capture_output=True, text=True,
                          check=False)
    if done.returncode != 0:
        fail("kes-driver {} failed: {}".format(" ".join(args), done.stderr.strip()))
    return done.stdout


def startup_list(bin_dir):
    """The startup entries as the driver lists them: name -> (on|off, source, name shown)."""
    entries = {}
    for line in driver(bin_dir, "startup", "list").splitlines():
        fields = line.split("\t")
        entries[fields[2]] = (fields[0], fields[1], fields[3] or fields[2])
    return entries


def data_folder(bin_dir, sim_root):
    """The host folder of the program's data folder on the simulated PC."""
    windows = driver(bin_dir, "log", "INFO", "End-to-end run").strip().replace("\\", "/")
    return os.path.join(sim_root, windows[0], windows[3:])


def find(root, role, name):
    import pyatspi

    def matches(node):
        return node is not None and node.getRole() == role and node.name == name

    try:
        return pyatspi.findDescendant(root, matches, breadth_first=True)
    except Exception:  # the tree changes while it is walked; the caller asks again
        return None


def do_action(node):
    action = node.queryAction()
    if action.nActions < 1:
        fail("{!r} offers no action".format(node.name))
    action.doAction(0)


def startup_switch_changes(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8-sig") as file:
        changes = json.load(file)
    entries = changes.get("entries", changes) if isinstance(changes, dict) else changes
    return [e for e in entries if isinstance(e, dict) and e.get("source") == "startup"]


def inner(bin_dir, sim_root):
    import pyatspi

    program = subprocess.Popen([os.path.join(bin_dir, "kestrune")], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in desktop:
                if app is not None and app.name in ("kestrune", "Kestrune"):
                    return app
            return None

        app = wait_for("the program on the accessibility bus", application)
        tab = wait_for("the Startup apps entry", lambda: find(app, pyatspi.ROLE_PAGE_TAB, "Startup apps"))
        before = startup_list(bin_dir)
        on = sorted(name for name, (state, source, _) in before.items()
                    if state == "on" and source.startswith("HKCU"))
        if not on:
            fail("the simulated PC has no program of the user that starts with Windows")
        target = on[0]
        do_action(tab)
        wait_for("the Startup apps list", lambda: find(app, pyatspi.ROLE_LIST, "Startup apps"))

        def switch():
            node = find(app, pyatspi.ROLE_CHECK_BOX, "Start {} with Windows".format(before[target][2]))
            return node if node is not None and node.getState().contains(pyatspi.STATE_ENABLED) else None

        changes_path = os.path.join(data_folder(bin_dir, sim_root), "changes.json")
        do_action(wait_for("the switch of " + target, switch))
        wait_for(target + " off in the startup list", lambda: startup_list(bin_dir)[target][0] == "off")
        source = before[target][1]
        hive, approved = source.split("\\", 1)
        value = driver(bin_dir, "reg", "get", hive, APPROVED_KEY + "\\" + approved, target)
        changes = startup_switch_changes(changes_path)
        if len(changes) != 1 or target not in changes[0].get("key", ""):
            fail("changes.json holds {} startup entries, not the one for {}".format(len(changes), target))
        print("{} turned off: {}".format(target, value.strip()))

        do_action(wait_for("the switch of " + target + " again", switch))
        wait_for(target + " on again", lambda: startup_list(bin_dir)[target][0] == "on")
        if len(startup_switch_changes(changes_path)) != 2:
            fail("turning it on again wrote no second change")
        others = {k: v for k, v in startup_list(bin_dir).items() if k != target}
        if others != {k: v for k, v in before.items() if k != target}:
            fail("other startup programs changed too")
        print("{} turned on again".format(target))
    finally:
        program.terminate()
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--inner":
        inner(sys.argv[2], os.environ["KESTRUNE_SIM_ROOT"])
        return
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/linux/bin")
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            print("skipped: {} is missing".format(tool))
            sys.exit(SKIP)
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("skipped: python3-pyatspi is missing")
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory(prefix="kes-e2e-") as scratch:
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        display = 90
        def taken(number):
            return os.path.exists("/tmp/.X11-unix/X{}".format(number)) or \
                os.path.exists("/tmp/.X{}-lock".format(number))

        while taken(display):
            display += 1
        xvfb = subprocess.Popen(["Xvfb", ":{}".format(display), "-screen", "0", "1220x740x24", "-nolisten",
                                 "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for("the virtual display", lambda: os.path.exists("/tmp/.X11-unix/X{}".format(display)), 10)
            env = dict(os.environ, DISPLAY=":{}".format(display), XDG_RUNTIME_DIR=runtime,
                       KESTRUNE_SIM_ROOT=os.path.join(scratch, "sim"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
            done = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                                   "--inner", bin_dir], env=env, check=False)
            sys.exit(done.returncode)
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
