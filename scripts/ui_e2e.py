#!/usr/bin/python3
"""The real program driven end to end as a screen reader drives it: under Xvfb, with its accessibility
bridge on a private D-Bus session, every step finds its control by role and accessible name over AT-SPI
and invokes it; then the simulated PC is checked for what the steps should have left there.

Usage: scripts/ui_e2e.py BIN-FOLDER. Exits 77 (skipped) without Xvfb, dbus-daemon or pyatspi.
"""
import json
import os
import re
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
# run go ahead without administrator rights or a restore point, the pages' controls, and the privacy
# dialog's texts (its note on the documents' language is for English only).
LANGUAGES = {
    "en": {"optimize": "Dureziva Ru VI", "answers": ("Continue without", "Skip"),
           "undo": "Undo what Optimize changed", "startup": "Startup apps",
           "startup-switch": "Start {} with Windows", "advanced": "Advanced settings",
           "extensions": "Show file name extensions", "fixit": "Fix-it tools",
           "memory": ("Free up memory now", "Free memory — Free up memory now"),
           "memory-outcomes": ("Couldn't free memory from any app.",
                               "Done. There was nothing extra to free right now.",
                               "Freed {size} of memory. It fills up again as you use your apps — "
                               "that's normal."),
           "icons": ("Fix blank or wrong icons", "Fix icons — Fix blank or wrong icons", "Fix icons"),
           "icons-outcome": "Icons cleared. Windows is redrawing them now. If something still looks off, "
                            "restart your PC.",
           "release": "Free memory automatically above 85%", "hidden-start": "Start with Windows (hidden)",
           "privacy": "Privacy & license", "privacy-title": "Kestrune — Privacy & license",
           "docs-note": "The legal documents are in Portuguese.",
           "credit": "This app's window is built with Qt.", "close": "Close"},
    "pt-BR": {"optimize": "Duvezara ded UZ", "answers": ("Continuar sem", "Pular"),
              "undo": "Desfazer o que a otimização mudou", "startup": "Aplicativos de inicialização",
              "startup-switch": "Abrir {} com o Windows", "advanced": "Configurações avançadas",
              "extensions": "Mostrar extensões de nomes de arquivos", "fixit": "Ferramentas de reparo",
              "memory": ("Liberar memória agora", "Liberar memória — Liberar memória agora"),
              "memory-outcomes": ("Não foi possível liberar memória de nenhum aplicativo.",
                                  "Concluído. Não havia nada a mais para liberar agora.",
                                  "{size} de memória liberados. Ela volta a encher conforme você usa seus "
                                  "aplicativos — isso é normal."),
              "icons": ("Corrigir ícones em branco ou errados",
                        "Corrigir ícones — Corrigir ícones em branco ou errados", "Corrigir ícones"),
              "icons-outcome": "Ícones limpos. O Windows está redesenhando os ícones agora. Se algo ainda "
                               "parecer estranho, reinicie o PC.",
              "release": "Liberar memória sozinho quando passar de 85%",
              "hidden-start": "Abrir com o Windows (escondido)",
              "privacy": "Privacidade e licença", "privacy-title": "Kestrune — Privacidade e licença",
              "docs-note": None, "credit": "A janela deste aplicativo é feita com Qt.", "close": "Fechar"},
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
    install_program()
    return host(data)


def install_program():
    """The program and its notice copied into the simulated PC's Program Files, where Windows would have
    them, so that its own path is one the Run key may hold."""
    folder = os.path.dirname(installed_program())
    os.makedirs(folder)
    shutil.copy2(os.path.join(BIN, "kestrune"), installed_program())
    notice = os.path.join(BIN, "AVISO-DE-PRIVACIDADE.md")
    if os.path.exists(notice):
        shutil.copy2(notice, folder)


def installed_program():
    return host("C:\\Program Files\\Kestrune\\kestrune.exe")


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
        """The node named NAME of the role ROLE, or of one of the roles when ROLE is a tuple."""
        app = self.application()
        if app is None:
            return None
        roles = role if isinstance(role, tuple) else (role,)
        try:
            return self.pyatspi.findDescendant(
                app, lambda node: node is not None and node.getRole() in roles and node.name == name)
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


def fix_from_fixit_page(screen, data, texts):
    """The Fix-it page: the memory tool run by its button, the icon fix by its button and the question's
    answer, each card then telling its outcome; the icon caches gone from the simulated PC, the
    thumbnails left."""
    pyatspi = screen.pyatspi
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["fixit"])
    if tab is None:
        fail("no page tab named %r" % texts["fixit"])
        return
    screen.press(tab)
    memory_title, memory_button = texts["memory"]
    if not run_tool(screen, memory_button, None):
        return
    patterns = [re.escape(text).replace(re.escape("{size}"), ".+") for text in texts["memory-outcomes"]]
    if not wait_until(lambda: card_says(screen, memory_title, patterns), 60, step=0.5):
        fail("the card %r tells none of the memory tool's outcomes" % memory_title)
    explorer = os.path.join(os.path.dirname(data), "Microsoft", "Windows", "Explorer")
    caches = lambda: sorted(name for name in os.listdir(explorer) if name.lower().startswith("iconcache_"))
    if not caches():
        fail("the simulated PC holds no icon cache in %s" % explorer)
        return
    icons_title, icons_button, icons_answer = texts["icons"]
    if not run_tool(screen, icons_button, icons_answer):
        return
    if not wait_until(lambda: card_says(screen, icons_title, [re.escape(texts["icons-outcome"])]), 90, 0.5):
        fail("the card %r does not tell %r" % (icons_title, texts["icons-outcome"]))
    if caches():
        fail("icon caches left after the icon fix: %r" % caches())
    if not os.path.exists(os.path.join(explorer, "thumbcache_256.db")):
        fail("the icon fix removed the thumbnail cache too")


def run_tool(screen, name, answer):
    """Presses the usable button NAME and, when given, the question's ANSWER; False after a failure."""
    button = wait_until(lambda: usable_button(screen, name), 60, step=0.25)
    if button is None:
        fail("no usable button named %r" % name)
        return False
    screen.press(button)
    if answer is None:
        return True
    confirm = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, answer)
    if confirm is None:
        fail("no question with the answer %r after %r" % (answer, name))
        return False
    screen.press(confirm)
    return True


def card_says(screen, title, patterns):
    """Whether the tool card TITLE holds a text matching one of PATTERNS whole."""
    card = screen.find(screen.pyatspi.ROLE_LIST_ITEM, title)
    if card is None:
        return False
    try:
        return screen.pyatspi.findDescendant(
            card, lambda node: node is not None and any(re.fullmatch(p, node.name or "") for p in patterns))
    except Exception:  # the card's lines changed while they were walked
        return False


def release_from_fixit_page(screen, data, texts):
    """Automatic memory release turned on from the memory card, then the hidden start with Windows, then
    the release off again: ui.json and the Run value follow each switch."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, texts["fixit"])
    if tab is None:
        fail("no page tab named %r" % texts["fixit"])
        return
    screen.press(tab)
    ui_json = os.path.join(data, "ui.json")
    saved = lambda: read_json(ui_json).get("auto_free_memory") if os.path.exists(ui_json) else None
    run_value = lambda: driver("autostart", "get").strip()
    if run_value() != "none":
        fail("the simulated PC starts the program with Windows before the switch: %r" % run_value())
    if usable_switch(screen, texts["hidden-start"]) is not None:
        fail("%r takes input while the release is off" % texts["hidden-start"])
    steps = ((texts["release"], lambda: saved() is True, "auto_free_memory true in ui.json"),
             (texts["hidden-start"], lambda: run_value().endswith('kestrune.exe" --background'),
              "the Run value with --background"),
             (texts["release"], lambda: saved() is False and run_value() == "none",
              "auto_free_memory false and no Run value"))
    for name, done, what in steps:
        switch = wait_until(lambda: usable_switch(screen, name), 30, step=0.25)
        if switch is None:
            fail("no usable switch named %r on the Fix-it page" % name)
            return
        screen.press(switch)
        if not wait_until(done, 30, step=0.25):
            fail("after %r: not %s (ui.json %r, Run %r)" % (name, what, saved(), run_value()))
            return


def usable_button(screen, name):
    """The button named NAME while it takes input, else None."""
    node = screen.find(screen.pyatspi.ROLE_PUSH_BUTTON, name)
    if node is None or not node.getState().contains(screen.pyatspi.STATE_ENABLED):
        return None
    return node


def read_privacy_dialog(screen, data, texts):
    """The privacy dialog opened from the sidebar, its notes read (the notice itself, the note that the
    legal documents are in Portuguese in English only, the toolkit credit), then closed by its button:
    the keys go back to the sidebar entry."""
    pyatspi = screen.pyatspi
    entry = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
    if entry is None:
        fail("no button named %r in the sidebar" % texts["privacy"])
        return
    screen.press(entry)
    texts_roles = (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_TEXT)
    card = wait_until(lambda: screen.find(pyatspi.ROLE_PANEL, texts["privacy-title"]), 30, 0.25)
    if card is None:
        fail("no dialog named %r after pressing %r" % (texts["privacy-title"], texts["privacy"]))
        return
    notice = screen.find(texts_roles, texts["privacy"])
    if notice is None or not notice.description.startswith("Aviso de privacidade do Kestrune"):
        fail("the notice box does not read out the notice: %r"
             % (notice.description[:80] if notice is not None else None))
    english_note = "The legal documents are in Portuguese."
    note = screen.find(texts_roles, texts["docs-note"] or english_note)
    if (note is None) == bool(texts["docs-note"]):
        fail("the note on the documents' language is %s" % ("missing" if note is None else "there"))
    if screen.find(texts_roles, texts["credit"]) is None:
        fail("no toolkit credit %r" % texts["credit"])
    close = screen.find(pyatspi.ROLE_PUSH_BUTTON, texts["close"])
    if close is None:
        fail("no button named %r in the privacy dialog" % texts["close"])
        return
    screen.press(close)
    gone = lambda: screen.find(pyatspi.ROLE_PANEL, texts["privacy-title"]) is None
    if not wait_until(gone, 30, 0.25):
        fail("the privacy dialog is still there after %r" % texts["close"])
        return
    entry = screen.find(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
    if entry is None or not wait_until(lambda: entry.getState().contains(pyatspi.STATE_FOCUSED), 10, 0.25):
        fail("the keys are not back on %r after the dialog closed" % texts["privacy"])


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
                 fix_from_fixit_page, release_from_fixit_page, read_privacy_dialog):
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
    program = start([installed_program()], stdout=open(output_path, "w"), stderr=subprocess.STDOUT)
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
    print("The Home page's optimisation and its undo, a Startup apps switch, an Advanced page switch, two",
          "Fix-it tools, the automatic release switches and the privacy dialog ran end to end over the",
          "accessibility tree in", " and ".join(LANGUAGES))
