#!/usr/bin/python3
"""The real program driven end to end as a screen reader drives it: under Xvfb, with its accessibility
bridge on a private D-Bus session, every step finds its control by role and accessible name over AT-SPI
and invokes it; then the simulated PC is checked for what the steps should have left there.

Usage: scripts/ui_e2e.py BIN-FOLDER. Exits 77 (skipped) without Xvfb, dbus-daemon or pyatspi.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else sys.exit("usage: ui_e2e.py BIN-FOLDER")
WORK = tempfile.mkdtemp(prefix="kes-e2e-")
children = []
failures = []
# What a screen reader hears in each language: the Home page's optimize card and the answers that let a
# run go ahead without administrator rights or a restore point; each page's tab with the page's title.
LANGUAGES = {
    "en": {"optimize": "Dureziva Ru VI", "answers": ("Continue without", "Skip"),
           "undo": "Undo what Optimize changed", "startup": "Startup apps",
           "startup-switch": "Start {} with Windows", "advanced": "Advanced settings",
           "extensions": "Show file name extensions", "language": "Language: English",
           "titles": (("Home", "Your PC"), ("Startup apps", "Startup apps"), ("Live monitor", "Live monitor"),
                      ("Apps & updates", "Apps & updates"), ("Fix-it tools", "Fix-it tools"),
                      ("Advanced settings", "Advanced settings")),
           "collapse": "Collapse navigation", "expand": "Expand navigation"},
    "pt-BR": {"optimize": "Duvezara ded UZ", "answers": ("Continuar sem", "Pular"),
              "undo": "Desfazer o que a otimização mudou", "startup": "Aplicativos de inicialização",
              "startup-switch": "Abrir {} com o Windows", "advanced": "Configurações avançadas",
              "extensions": "Mostrar extensões de nomes de arquivos",
              "language": "Idioma: Português (Brasil)",
              "titles": (("Início", "Seu PC"),
                         ("Aplicativos de inicialização", "Aplicativos de inicialização"),
                         ("Monitor ao vivo", "Monitor ao vivo"),
                         ("Apps e atualizações", "Apps e atualizações"),
                         ("Ferramentas de reparo", "Ferramentas de reparo"),
                         ("Configurações avançadas", "Configurações avançadas")),
              "collapse": "Recolher navegação", "expand": "Expandir navegação"},
}
APPROVED_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved"
EXPLORER_ADVANCED = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced"


def fail(message):
    print("FAIL:", message)
    failures.append(message)


def skip(reason):
    print(reason + "; skipped")
    sys.exit(77)


def wait_until(predicate, seconds, step=0.1):
    """The predicate's first true answer within SECONDS, else None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        answer = predicate()
        if answer:
            return answer
        time.sleep(step)
    return None


def start(command, **options):
    child = subprocess.Popen(command, **options)
    children.append(child)
    return child


def read_line_from(fd, seconds=20):
    """One line a child writes to the pipe FD, waiting at most SECONDS."""
    os.set_blocking(fd, False)
    text = b""
    deadline = time.monotonic() + seconds
    while b"\n" not in text and time.monotonic() < deadline:
        try:
            text += os.read(fd, 256)
        except BlockingIOError:
            time.sleep(0.05)
    os.close(fd)
    return text.decode().strip()


def virtual_display():
    """Xvfb on a display it picks itself; returns ':N'."""
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
           "-noreset"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = read_line_from(read_end)
    if not number.isdigit():
        sys.exit("Xvfb gave no display")
    return ":" + number


def private_session_bus():
    """A D-Bus session of our own, so the accessibility bus it starts belongs to this run alone."""
    read_end, write_end = os.pipe()
    start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
          pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    address = read_line_from(read_end)
    if not address:
        sys.exit("dbus-daemon gave no address")
    return address


def host(windows_path):
    """A Windows path of the simulated PC as a path under its root."""
    path = windows_path.replace("\\", "/")
    return os.path.join(os.environ["KESTRUNE_SIM_ROOT"], path[0], path[3:])


def simulated_pc(language):
    """A fresh simulated PC whose program speaks LANGUAGE; returns its data folder."""
    root = os.path.join(WORK, language)
    os.environ["KESTRUNE_SIM_ROOT"] = os.path.join(root, "sim")
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(root, "run")
    os.environ["HOME"] = os.path.join(root, "home")
    for name in ("LOCALAPPDATA", "USERPROFILE"):
        os.environ.pop(name, None)
    os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
    os.makedirs(os.environ["HOME"])
    data = driver("log", "INFO", "end-to-end run").strip()
    driver("settings", "set", "language", json.dumps(language))
    return host(data)


def driver(*arguments):
    return subprocess.run([os.path.join(BIN, "kes-driver"), *arguments], check=True, capture_output=True,
                          text=True).stdout


def read_json(path):
    with open(path, encoding="utf-8-sig") as file:
        return json.load(file)


class Screen:
    """The program's accessibility tree as a screen reader sees it."""

    def __init__(self, pyatspi, pid):
        self.pyatspi = pyatspi
        self.pid = pid

    def application(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:  # an application leaving the bus
                continue
        return None

    def find(self, role, name):
        app = self.application()
        if app is None:
            return None
        try:
            return self.pyatspi.findDescendant(
                app, lambda node: node is not None and node.getRole() == role and node.name == name)
        except Exception:  # a node went away while the tree was walked: look again next time
            return None

    def wait_for(self, role, name, seconds=30):
        return wait_until(lambda: self.find(role, name), seconds, step=0.25)

    @staticmethod
    def press(node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        index = names.index("press") if "press" in names else 0
        action.doAction(index)


def optimize_from_home(screen, data, texts):
    """The Home page's optimisation: the card invoked, the start flow's questions answered, the run's end."""
    button = screen.pyatspi.ROLE_PUSH_BUTTON
    card = screen.wait_for(button, texts["optimize"])
    if card is None:
        fail("no button named %r on the Home page" % texts["optimize"])
        return
    screen.press(card)
    ui_json = os.path.join(data, "ui.json")

    def answered_or_done():
        if os.path.exists(ui_json) and "last_optimized" in read_json(ui_json):
            return True
        for answer in texts["answers"]:
            node = screen.find(button, answer)
            if node is not None:
                screen.press(node)
        return False

    if not wait_until(answered_or_done, 120, step=0.5):
        fail("the optimisation did not record its end in ui.json")
        return
    check_undo_log(os.path.join(data, "changes.json"))


def check_undo_log(path):
    """The run's undo entries, each able to put its change back, and the registry changed as they say."""
    if not os.path.exists(path):
        fail("the optimisation wrote no changes.json")
        return
    entries = read_json(path)
    if not isinstance(entries, list) or not entries:
        fail("changes.json holds no entry after the optimisation: %r" % (entries,))
        return
    for entry in entries:
        fields = {key: entry.get(key) for key in ("id", "time", "title", "source", "undone")}
        if not all(fields[key] for key in ("id", "time", "title")) or not entry.get("undo"):
            fail("an undo entry without its identity or its way back: %r" % (entry,))
        if fields["source"] != "optimize" or fields["undone"] is not False:
            fail("an undo entry not pending from the optimisation: %r" % (fields,))
    registry = recorded_registry(entries)
    if not registry:
        fail("the optimisation recorded no registry change to put back")
    for op in registry:
        now = registry_value(op["path"], op["name"])
        if now == held_before(op):
            fail("%s\\%s still holds what it held before: %r" % (op["path"], op["name"], now))


def undo_from_home(screen, data, texts):
    """The undo link on the Home page of a program started again: every entry undone, the registry back."""
    link = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, texts["undo"])
    if link is None:
        fail("no button named %r on the Home page after the optimisation" % texts["undo"])
        return
    path = os.path.join(data, "changes.json")
    entries = read_json(path)
    screen.press(link)
    if not wait_until(lambda: all(entry.get("undone") for entry in read_json(path)), 120, step=0.5):
        fail("the undo left entries pending: %r" % [e["title"] for e in read_json(path) if not e["undone"]])
        return
    for op in recorded_registry(entries):
        now = registry_value(op["path"], op["name"])
        if now != held_before(op):
            fail("%s\\%s holds %r after the undo, not %r" % (op["path"], op["name"], now, held_before(op)))


def switch_startup_program(screen, data, texts):
    """The Startup apps page: one of the user's programs switched off by its switch, then on again."""
    pyatspi = screen.pyatspi
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["startup"])
    if tab is None:
        fail("no page tab named %r" % texts["startup"])
        return
    before = startup_list()
    mine = sorted(name for name, (state, source, _) in before.items()
                  if state == "on" and source.startswith("HKCU"))
    if not mine:
        fail("the simulated PC has no program of the user that starts with Windows")
        return
    target = mine[0]
    screen.press(tab)
    if screen.wait_for(pyatspi.ROLE_LIST, texts["startup"]) is None:
        fail("the Startup apps page shows no list named %r" % texts["startup"])
        return
    switch_name = texts["startup-switch"].format(before[target][2])
    changes = os.path.join(data, "changes.json")
    for turned, entries in (("off", 1), ("on", 2)):
        switch = wait_until(lambda: usable_switch(screen, switch_name), 30, step=0.25)
        if switch is None:
            fail("no usable switch named %r" % switch_name)
            return
        screen.press(switch)
        if not wait_until(lambda: startup_list()[target][0] == turned, 30):
            fail("%s is not %s in the startup list after its switch" % (target, turned))
            return
        recorded = [e for e in read_json(changes) if e.get("source") == "startup"]
        if len(recorded) != entries or target not in recorded[-1].get("key", ""):
            fail("changes.json holds %d startup entries after turning %s %s"
                 % (len(recorded), target, turned))
    hive, approved = before[target][1].split("\\", 1)
    if registry_value(APPROVED_KEY + "\\" + approved, target, hive) is None:
        fail("no StartupApproved value for %s" % target)
    others = lambda entries: {name: entry for name, entry in entries.items() if name != target}
    if others(startup_list()) != others(before):
        fail("other startup programs changed too")


def switch_from_advanced_page(screen, data, texts):
    """One setting turned on from the Advanced page by its switch, then off: the registry value is set,
    then put back as it was."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, texts["advanced"])
    if tab is None:
        fail("no page tab named %r" % texts["advanced"])
        return
    screen.press(tab)
    before = registry_value(EXPLORER_ADVANCED, "HideFileExt")
    for turn_on, expected in ((True, 0), (False, before)):
        switch = wait_until(lambda: usable_switch(screen, texts["extensions"]), 60, step=0.25)
        if switch is None:
            fail("no usable switch named %r on the Advanced page" % texts["extensions"])
            return
        if switch.getState().contains(screen.pyatspi.STATE_CHECKED) == turn_on:
            fail("the switch %r is already %s" % (texts["extensions"], "on" if turn_on else "off"))
            return
        screen.press(switch)
        if not wait_until(lambda: registry_value(EXPLORER_ADVANCED, "HideFileExt") == expected, 30, 0.25):
            fail("turning %s %r left HideFileExt at %r, not %r" % (
                "on" if turn_on else "off", texts["extensions"],
                registry_value(EXPLORER_ADVANCED, "HideFileExt"), expected))
            return


def switch_language_from_sidebar(screen, data, texts):
    """The sidebar's language entry: the other language stored in ui.json and every page's tab and title
    spoken in it; then the entry, now in that language, switches back."""
    ui_json = os.path.join(data, "ui.json")
    started_in = read_json(ui_json)["language"]
    other = next(code for code in LANGUAGES if code != started_in)
    for speaking, to in ((texts, other), (LANGUAGES[other], started_in)):
        entry = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, speaking["language"])
        if entry is None:
            fail("no button named %r in the sidebar" % speaking["language"])
            return
        screen.press(entry)
        if not wait_until(lambda: read_json(ui_json).get("language") == to, 30, 0.25):
            fail("the language entry left ui.json's language at %r, not %r"
                 % (read_json(ui_json).get("language"), to))
            return
        if not every_page_speaks(screen, LANGUAGES[to]):
            return


def every_page_speaks(screen, texts):
    """Each page opened by its tab shows its title in the language of TEXTS."""
    pyatspi = screen.pyatspi
    for tab_name, title in texts["titles"]:
        tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, tab_name)
        if tab is None:
            fail("no page tab named %r" % tab_name)
            return False
        screen.press(tab)
        if wait_until(lambda: shown_text(screen, title), 30, step=0.25) is None:
            fail("the page of the tab %r shows no title %r" % (tab_name, title))
            return False
    return True


def shown_text(screen, name):
    """A node named NAME that is on screen and is not a page tab, else None."""
    def shown(node):
        return (node is not None and node.name == name and node.getRole() != screen.pyatspi.ROLE_PAGE_TAB
                and node.getState().contains(screen.pyatspi.STATE_SHOWING))
    app = screen.application()
    try:
        return app and screen.pyatspi.findDescendant(app, shown)
    except Exception:  # a node went away while the tree was walked
        return None


def collapse_and_expand_sidebar(screen, data, texts):
    """The sidebar's toggle: collapsed, every page tab keeps its name in a narrow entry and ui.json keeps
    the choice for the next start; expanded, the entries are wide again and so is the stored choice."""
    pyatspi = screen.pyatspi
    ui_json = os.path.join(data, "ui.json")
    steps = ((texts["collapse"], True, "compact"), (texts["expand"], False, "wide"))
    for press_name, narrow, stored in steps:
        toggle = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, press_name)
        if toggle is None:
            fail("no button named %r in the sidebar" % press_name)
            return
        screen.press(toggle)
        for tab_name, _ in texts["titles"]:
            if wait_until(lambda: tab_is_narrow(screen, tab_name) == narrow, 10, step=0.1) is None:
                fail("the page tab %r is not %s after %r" % (tab_name, "narrow" if narrow else "wide",
                                                              press_name))
                return
        if not wait_until(lambda: read_json(ui_json).get("sidebar") == stored, 10, step=0.1):
            fail("ui.json holds sidebar %r after %r, not %r" % (read_json(ui_json).get("sidebar"), press_name,
                                                                 stored))
            return


def tab_is_narrow(screen, name):
    """Whether the page tab NAME is the collapsed sidebar's 40 px entry; None while it isn't there."""
    tab = screen.find(screen.pyatspi.ROLE_PAGE_TAB, name)
    if tab is None:
        return None
    return tab.queryComponent().getExtents(screen.pyatspi.DESKTOP_COORDS).width <= 40


def usable_switch(screen, name):
    """The switch named NAME while it takes input, else None."""
    node = screen.find(screen.pyatspi.ROLE_CHECK_BOX, name)
    if node is None or not node.getState().contains(screen.pyatspi.STATE_ENABLED):
        return None
    return node


def startup_list():
    """The startup entries as the driver lists them: name -> (on|off, source, name shown)."""
    entries = {}
    for line in driver("startup", "list").splitlines():
        fields = line.split("\t")
        entries[fields[2]] = (fields[0], fields[1], fields[3] or fields[2])
    return entries


def recorded_registry(entries):
    """The HKCU values the entries say they changed, with what each held before."""
    operations = [op for entry in entries for op in entry.get("undo", [])]
    return [op for op in operations if op.get("op") == "reg" and op.get("hive") == "HKCU"]


def held_before(op):
    return op["value"] if op["existed"] else None


def registry_value(path, name, hive="HKCU"):
    """A value of the simulated PC's registry as the driver reads it, or None where there is none."""
    read = subprocess.run([os.path.join(BIN, "kes-driver"), "reg", "get", hive, path, name],
                          capture_output=True, text=True)
    return json.loads(read.stdout)["data"] if read.returncode == 0 else None


def run_in(language, pyatspi):
    """One fresh simulated PC in LANGUAGE; each step a start of the program, a user's task, an exit."""
    data = simulated_pc(language)
    for step in (optimize_from_home, undo_from_home, switch_startup_program, switch_from_advanced_page,
                 collapse_and_expand_sidebar, switch_language_from_sidebar):
        before = len(failures)
        output_path = os.path.join(WORK, language, step.__name__ + ".out")
        with_program(language, data, pyatspi, output_path, step)
        if len(failures) > before:
            said = open(output_path).read()[-2000:]
            print("%s, %s; the program said: %s" % (language, step.__name__, said))
            return


def with_program(language, data, pyatspi, output_path, step):
    app_log = os.path.join(data, "app.log")
    shown = program_shown_count(app_log) + 1
    program = start([os.path.join(BIN, "kestrune")], stdout=open(output_path, "w"), stderr=subprocess.STDOUT)
    if not wait_until(lambda: program_shown_count(app_log) >= shown, 60):
        fail("%s: the window was not shown" % language)
        return
    screen = Screen(pyatspi, program.pid)
    if wait_until(screen.application, 30, step=0.25) is None:
        fail("%s: the program is not on the accessibility bus" % language)
        return
    step(screen, data, LANGUAGES[language])
    if program.poll() is not None:
        fail("the program ended during %s (status %s)" % (step.__name__, program.returncode))
    program.terminate()
    program.wait(30)


def program_shown_count(app_log):
    if not os.path.exists(app_log):
        return 0
    return open(app_log, encoding="utf-8", errors="replace").read().count("Window shown in")


def main():
    for tool in ("Xvfb", "dbus-daemon"):
        if shutil.which(tool) is None:
            skip(tool + " is missing")
    os.environ["DISPLAY"] = virtual_display()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = private_session_bus()
    os.environ.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    try:
        import pyatspi  # reads the session bus address when imported
    except ImportError:
        skip("pyatspi is missing")
    for language in LANGUAGES:
        run_in(language, pyatspi)


if __name__ == "__main__":
    try:
        main()
    finally:
        for child in reversed(children):
            child.terminate()
        for child in children:
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(WORK, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("The Home page's optimisation and its undo, a Startup apps switch, an Advanced page switch, the",
          "sidebar's collapse and its language switch ran end to end over the accessibility tree in",
          " and ".join(LANGUAGES))
