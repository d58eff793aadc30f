#!/usr/bin/python3
"""The real program driven end to end as a screen reader drives it: under Xvfb, with its accessibility
bridge on a private D-Bus session, every step finds its control by role and accessible name over AT-SPI
and invokes it; then the simulated PC is checked for what the steps should have left there.

Usage: scripts/ui_e2e.py BIN-FOLDER. Exits 77 (skipped) without Xvfb, dbus-daemon or pyatspi.
"""
import ctypes
import ctypes.util
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BIN = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else sys.exit("usage: ui_e2e.py BIN-FOLDER")
WORK = tempfile.mkdtemp(prefix="kes-e2e-")
# How often a walk of the accessibility tree is started again after it met a node gone meanwhile or a
# list of children that changed under it.
WALKS = 10
children = []
failures = []
# What a screen reader hears in each language: the Home page's optimize card, the answers that let a run
# go ahead without administrator rights or a restore point and the one that reopens the program as
# administrator, the results view's cards and buttons, the pages' controls, the privacy dialog's texts (its
# note on the documents' language is for English only) and each page's tab with the page's title. The
# English road undoes the run from the results view, the Portuguese one from the Home page.
LANGUAGES = {
    "en": {"optimize": "Dureziva Ru VI", "answers": ("Continue without", "Skip"),
           "reopen": "Reopen as administrator",
           "cards": ("Memory freed", "Junk cleaned", "Speed settings on"), "done": "Done",
           "undo-changes": "Undo settings changes", "undo-from": "results",
           "undo": "Undo what Optimize changed", "startup": "Startup apps", "home": "Home",
           "startup-switch": "Start {} with Windows", "advanced": "Advanced settings",
           "extensions": "Show file name extensions", "power": "High-performance power setting",
           "fixit": "Fix-it tools",
           "memory": ("Free up memory now", "Free memory — Free up memory now"),
           "memory-outcomes": ("Couldn't free memory from any app.",
                               "Done. There was nothing extra to free right now.",
                               "Freed {size} of memory. It fills up again as you use your apps — "
                               "that's normal."),
           "icons": ("Fix blank or wrong icons", "Fix icons — Fix blank or wrong icons", "Fix icons"),
           "icons-outcome": "Icons cleared. Windows is redrawing them now. If something still looks off, "
                            "restart your PC.",
           "release": "Free memory automatically above 85%", "hidden-start": "Start with Windows (hidden)",
           "apps": "Apps & updates", "update": "Update {}", "updated": "Updated", "monitor": "Live monitor",
           "monitor-cards": ("Processor", "Memory"),
           "monitor-lists": ("Using the processor", "Using memory"),
           "tiles": {"memory": "Memory", "storage": "Storage", "graphics": "Graphics", "junk": "Junk files",
                     "private": "Private"},
           "facts": ["No account", "No tracking", "Nothing is sent to the developer"],
           "of": "of", "free": "free", "drives": "{} drives", "number": (",", "."), "language": "en",
           "verdicts": ("Good", "Needs attention", "At risk"),
           "privacy": "Privacy & license", "privacy-title": "Kestrune — Privacy & license",
           "docs-note": "The legal documents are in Portuguese.",
           "credit": "This app's window is built with Qt.", "close": "Close",
           "language-entry": "Language: English",
           "titles": (("Home", "Your PC"), ("Startup apps", "Startup apps"),
                      ("Live monitor", "Live monitor"), ("Apps & updates", "Apps & updates"),
                      ("Fix-it tools", "Fix-it tools"), ("Advanced settings", "Advanced settings")),
           "collapse": "Collapse navigation", "expand": "Expand navigation"},
    "pt-BR": {"optimize": "Duvezara ded UZ", "answers": ("Continuar sem", "Pular"),
              "reopen": "Reabrir como administrador",
              "cards": ("Memória liberada", "Lixo removido", "Ajustes de velocidade ativos"),
              "done": "Concluído", "undo-changes": "Desfazer alterações de configuração", "undo-from": "home",
              "undo": "Desfazer o que a otimização mudou", "startup": "Aplicativos de inicialização",
              "home": "Início",
              "startup-switch": "Abrir {} com o Windows", "advanced": "Configurações avançadas",
              "extensions": "Mostrar extensões de nomes de arquivos",
              "power": "Plano de energia de alto desempenho", "fixit": "Ferramentas de reparo",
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
              "hidden-start": "Abrir com o Windows (escondido)", "apps": "Apps e atualizações",
              "update": "Atualizar {}", "updated": "Atualizado", "monitor": "Monitor ao vivo",
              "monitor-cards": ("Processador", "Memória"),
              "monitor-lists": ("Usando o processador", "Usando memória"),
              "tiles": {"memory": "Memória", "storage": "Armazenamento", "graphics": "Placa de vídeo",
                        "junk": "Arquivos desnecessários", "private": "Privado"},
              "facts": ["Sem conta", "Sem rastreamento", "Nada é enviado ao desenvolvedor"],
              "of": "de", "free": "livres", "drives": "{} discos", "number": (".", ","),
              "language": "pt-BR", "verdicts": ("Boa", "Requer atenção", "Em risco"),
              "privacy": "Privacidade e licença", "privacy-title": "Kestrune — Privacidade e licença",
              "docs-note": None, "credit": "A janela deste aplicativo é feita com Qt.", "close": "Fechar",
              "language-entry": "Idioma: Português (Brasil)",
              "titles": (("Início", "Seu PC"),
                         ("Aplicativos de inicialização", "Aplicativos de inicialização"),
                         ("Monitor ao vivo", "Monitor ao vivo"),
                         ("Apps e atualizações", "Apps e atualizações"),
                         ("Ferramentas de reparo", "Ferramentas de reparo"),
                         ("Configurações avançadas", "Configurações avançadas")),
              "collapse": "Recolher navegação", "expand": "Expandir navegação"},
}
# The program's Run value for the hidden start: its installed copy, in the background.
HIDDEN_START = '"C:\\Program Files\\Kestrune\\kestrune.exe" --background'
HIGH_PERFORMANCE_PLAN = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"
APPROVED_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved"
RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
EXPLORER_ADVANCED = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced"


def fail(message):
    print("FAIL:", message)
    failures.append(message)


def skip(reason):
    print(reason + "; skipped")
    sys.exit(77)


def wait_until(predicate, seconds, step=0.05):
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
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
           "-noreset"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = read_line_from(read_end)
    if not number.isdigit():
        sys.exit("Xvfb gave no display")
    return ":" + number


def private_session_bus():
    """A D-Bus session of our own, so the accessibility bus it starts belongs to this run alone; its
    socket is in the run's work folder."""
    read_end, write_end = os.pipe()
    start(["dbus-daemon", "--session", "--nofork", "--address=unix:dir=" + WORK,
           "--print-address=%d" % write_end],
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


class TreeChanged(Exception):
    """A node's children changed while a walk went through them."""


def matches_under(node, holds):
    """The nodes under NODE that HOLDS, depth first. The children are read by their place, and a page
    that leaves the window shifts every node after it, so a node whose children changed while the walk
    went through them raises TreeChanged: the walk may have stepped over some."""
    count = node.childCount
    for at in range(count):
        child = node.getChildAtIndex(at)
        if child is None:  # gone before it could be read: it has nothing under it either
            continue
        if holds(child):
            yield child
        yield from matches_under(child, holds)
    if count and node.childCount != count:
        raise TreeChanged()


def walked(root, holds, take):
    """TAKE of the matches under ROOT of a walk that met no change: one that met a node gone meanwhile
    (rows made again, readings replaced) or children that changed is walked again, up to WALKS times,
    then None. pyatspi's own searches leave out the rest of a branch where they meet a gone node, and
    step over nodes whose place changed, and say nothing of it."""
    for _ in range(WALKS):
        try:
            return take(matches_under(root, holds))
        except Exception:
            continue
    return None


def first_under(root, holds):
    """The first node under ROOT that HOLDS, else None: none was there."""
    return walked(root, holds, lambda found: next(found, None))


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
        return self.find_where(lambda node: node.getRole() in roles and node.name == name)

    def dialog(self):
        """The dialog or alert on screen, else None. A dialog is layered over the whole window, so it is
        one of the window's own children: looking there takes a few calls, where a walk of the whole tree
        takes hundreds, too slow for a poll on a busy machine."""
        app = self.application()
        if app is None:
            return None
        pyatspi = self.pyatspi
        try:
            for window in app:
                if window is None:
                    continue
                for node in window:
                    if (node is not None and node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
                            and node.getState().contains(pyatspi.STATE_SHOWING)):
                        return node
        except Exception:  # a node went away while the window was looked over: look again next time
            return None
        return None

    def answer_question(self, answers):
        """Presses the first of the ANSWERS that the dialog on screen offers as a button; whether a dialog
        showed."""
        dialog = self.dialog()
        if dialog is None:
            return False
        button = self.pyatspi.ROLE_PUSH_BUTTON
        for answer in answers:
            node = first_under(dialog, lambda n: n.getRole() == button and n.name == answer)
            if node is not None:
                self.press(node)
                return True
        return True

    def find_heard(self, start):
        """The first node whose accessible name starts with START, whatever its role."""
        return self.find_where(lambda node: (node.name or "").startswith(start))

    def tile(self, name):
        """The Home tile NAME: a shown panel of that name, else None."""
        pyatspi = self.pyatspi
        groups = (pyatspi.ROLE_PANEL, getattr(pyatspi, "ROLE_GROUPING", pyatspi.ROLE_PANEL))
        return self.find_where(lambda node: node.getRole() in groups and node.name == name
                               and node.getState().contains(pyatspi.STATE_SHOWING))

    @staticmethod
    def texts_in(node):
        """The names of every element under NODE, in tree order; none while the tree changes under it."""
        return walked(node, lambda child: True, lambda found: [child.name for child in found]) or []

    def find_where(self, holds):
        """The first node of the whole tree that HOLDS, as first_under finds it."""
        app = self.application()
        return None if app is None else first_under(app, holds)

    def wait_for(self, role, name, seconds=30):
        return wait_until(lambda: self.find(role, name), seconds, step=0.1)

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
        screen.answer_question(texts["answers"])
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


def summary_cards(screen, texts):
    """The results view's three cards as a screen reader hears them, "{title}: {figure}. {caption}"."""
    heard = []
    for title in texts["cards"]:
        card = wait_until(lambda: screen.find_heard(title + ": "), 30, step=0.1)
        if card is None:
            fail("the results view has no card that reads %r" % (title + ": …"))
            return None
        heard.append(card.name)
    return heard


def optimize_and_undo(screen, data, texts):
    """The optimisation from the Home page, its results view read, and its undo from the view or Home."""
    before = len(failures)
    optimize_from_home(screen, data, texts)
    cards = summary_cards(screen, texts) if len(failures) == before else None
    if cards is None:
        return
    path = os.path.join(data, "changes.json")
    entries = read_json(path)
    # The speed card's caption counts the settings the run changed: one undo entry each.
    figures = re.findall(r"\d+", cards[2])
    if not figures or int(figures[-1]) != len(entries):
        fail("the speed card says %r, the undo log holds %d entries" % (cards[2], len(entries)))
    for card in cards[:2]:
        if not re.search(r": (\d+([.,]\d)? [MG]B|—)\. ", card):
            fail("a card without its figure: %r" % card)
    check_memory_card(cards[0])
    if texts["undo-from"] == "results":
        pressed = press_named(screen, texts["undo-changes"], "the results view")
    else:
        pressed = press_named(screen, texts["done"], "the results view") and press_named(
            screen, texts["undo"], "the Home page after the results view")
    if not pressed:
        return
    if not wait_until(lambda: all(entry.get("undone") for entry in read_json(path)), 120, step=0.1):
        fail("the undo left entries pending: %r" % [e["title"] for e in read_json(path) if not e["undone"]])
        return
    for op in recorded_registry(entries):
        now = registry_value(op["path"], op["name"])
        if now != held_before(op):
            fail("%s\\%s holds %r after the undo, not %r" % (op["path"], op["name"], now, held_before(op)))


def check_memory_card(card):
    """The memory card's figure and then the number of programs trimmed: with none trimmed (the Linux
    stand-in trims none) nothing was freed, whatever available memory did meanwhile."""
    numbers = re.findall(r"\d+", card)
    if len(numbers) >= 2 and numbers[-1] == "0" and any(number != "0" for number in numbers[:-1]):
        fail("the memory card credits freed memory to no trimmed program: %r" % card)


def press_named(screen, name, where):
    button = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, name)
    if button is None:
        fail("no button named %r on %s" % (name, where))
        return False
    screen.press(button)
    return True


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
        switch = wait_until(lambda: usable_switch(screen, switch_name), 30, step=0.1)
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


class CountingServer(http.server.ThreadingHTTPServer):
    """A local web server that counts the requests it is sent."""

    def __init__(self):
        self.requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests += 1
                self.send_error(404)

            def log_message(self, *arguments):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()


def read_planted_names(screen, data, texts):
    """Two Run values any program could plant: one written as markup with a remote image, one with an
    override that would reverse its end. The Startup apps page reads both as their characters, and the
    window contacts nothing."""
    pyatspi = screen.pyatspi
    server = CountingServer()
    markup = '<img src="http://127.0.0.1:%d/pixel.png" width=300 height=60><b>Tracker</b>' % server.server_port
    planted = {markup: markup, "Evil\u202egpj.exe": "Evilgpj.exe"}
    for name in planted:
        driver("reg", "set", "HKCU", RUN_KEY, name, json.dumps("C:\\Tools\\tracker.exe"))
    try:
        tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["startup"])
        if tab is None:
            fail("no page tab named %r" % texts["startup"])
            return
        screen.press(tab)
        for shown in planted.values():
            if screen.wait_for(pyatspi.ROLE_CHECK_BOX, texts["startup-switch"].format(shown)) is None:
                fail("no switch reads %r" % texts["startup-switch"].format(shown))
        if server.requests:
            fail("the window sent %d request(s) to the address in a planted name" % server.requests)
    finally:
        server.shutdown()
        for name in planted:
            driver("reg", "delete", "HKCU", RUN_KEY, name)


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
        switch = wait_until(lambda: usable_switch(screen, texts["extensions"]), 60, step=0.1)
        if switch is None:
            fail("no usable switch named %r on the Advanced page" % texts["extensions"])
            return
        if switch.getState().contains(screen.pyatspi.STATE_CHECKED) == turn_on:
            fail("the switch %r is already %s" % (texts["extensions"], "on" if turn_on else "off"))
            return
        screen.press(switch)
        if not wait_until(lambda: registry_value(EXPLORER_ADVANCED, "HideFileExt") == expected, 30, 0.1):
            fail("turning %s %r left HideFileExt at %r, not %r" % (
                "on" if turn_on else "off", texts["extensions"],
                registry_value(EXPLORER_ADVANCED, "HideFileExt"), expected))
            return


def switch_power_setting(screen, data, texts):
    """The Advanced page's power setting turned on by its switch, then off: the simulated PC's powercfg
    makes the high-performance plan the active one, then the plan that was active before, and the undo
    log records the change, then its undoing."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, texts["advanced"])
    if tab is None:
        fail("no page tab named %r" % texts["advanced"])
        return
    screen.press(tab)
    before = active_power_plan()
    if before in (None, HIGH_PERFORMANCE_PLAN):
        fail("the simulated PC's active power plan before the switch is %r" % before)
        return
    changes = os.path.join(data, "changes.json")
    recorded = lambda: [e.get("undone") for e in read_json(changes)
                        if e.get("key") == "power_plan" and e.get("source") == "advanced"]
    for turn_on, plan, entries in ((True, HIGH_PERFORMANCE_PLAN, [False]), (False, before, [True])):
        switch = wait_until(lambda: usable_switch(screen, texts["power"]), 60, step=0.1)
        if switch is None:
            fail("no usable switch named %r on the Advanced page" % texts["power"])
            return
        if switch.getState().contains(screen.pyatspi.STATE_CHECKED) == turn_on:
            fail("the switch %r is already %s" % (texts["power"], "on" if turn_on else "off"))
            return
        screen.press(switch)
        if not wait_until(lambda: active_power_plan() == plan and recorded() == entries, 30, 0.1):
            fail("turning %s %r left the active power plan at %r, not %r, and the undo log's entries "
                 "for it undone %r, not %r" % ("on" if turn_on else "off", texts["power"],
                                               active_power_plan(), plan, recorded(), entries))
            return


def active_power_plan():
    """The simulated PC's active power plan as its powercfg reports it to the driver, or None."""
    read = subprocess.run([os.path.join(BIN, "kes-driver"), "power", "status"], capture_output=True, text=True)
    first = read.stdout.splitlines()[0] if read.returncode == 0 and read.stdout else ""
    return first.split(": ", 1)[1] if first.startswith("active scheme: ") else None


def read_live_monitor(screen, data, texts):
    """The Live monitor page: once its readings come the processor and memory cards read numbers, the
    process lists are there by their names; leaving the page stops the readings and coming back starts
    them again, as the app log says."""
    pyatspi = screen.pyatspi
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["monitor"])
    home = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["startup"])
    if tab is None or home is None:
        fail("no page tab named %r or %r" % (texts["monitor"], texts["startup"]))
        return
    said = lambda words: log_count(data, words)
    screen.press(tab)
    for name in texts["monitor-cards"]:
        # A card is a group box; the bridge names its role a panel or a grouping. The Home page has a
        # tile of the same name: only the one on screen counts.
        def reading():
            card = shown_group(screen, name)
            return card.description.split(". ")[0] if card is not None else ""
        if wait_until(lambda: re.fullmatch(r"\d+([.,]\d+)?(%| GB)", reading()), 60, step=0.1) is None:
            fail("the %r card reads %r, not a number" % (name, reading()))
    for name in texts["monitor-lists"]:
        if screen.wait_for(pyatspi.ROLE_LIST, name, 60) is None:
            fail("the Live monitor page has no list named %r" % name)
    # Each program of the memory list is heard as its name and its size.
    memory = screen.find(pyatspi.ROLE_LIST, texts["monitor-lists"][1])
    program = re.compile(r".+, \d+([.,]\d+)? [MG]B")
    rows = lambda: [row for row in Screen.texts_in(memory) if program.fullmatch(row)] if memory else []
    if wait_until(rows, 60, step=0.1) is None:
        fail("the %r list reads no program with its size: %r"
             % (texts["monitor-lists"][1], Screen.texts_in(memory) if memory else None))
    started = said("Live monitor readings started")
    screen.press(home)
    if not wait_until(lambda: said("Live monitor readings stopped") >= 1, 60):
        fail("leaving the Live monitor page did not stop its readings")
    screen.press(tab)
    if not wait_until(lambda: said("Live monitor readings started") > started, 60):
        fail("coming back to the Live monitor page did not start its readings again")
def update_from_apps_page(screen, data, texts):
    """The Apps & updates page: the first update its check finds updated by the row's own button; the
    simulated PC's package manager then holds the newer version of that app and of no other."""
    pyatspi = screen.pyatspi
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["apps"])
    if tab is None:
        fail("no page tab named %r" % texts["apps"])
        return
    before = winget_upgrades()
    if not before:
        fail("the simulated PC's package manager offers no update")
        return
    package, (name, _) = sorted(before.items())[0]
    screen.press(tab)
    button = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["update"].format(name), seconds=90)
    if button is None:
        fail("the Apps page shows no button named %r" % texts["update"].format(name))
        return
    row = button.parent
    while row is not None and row.getRole() != pyatspi.ROLE_LIST_ITEM:
        row = row.parent
    if row is None or row.name != name:
        fail("the button %r is not in a list item named %r" % (button.name, name))
        return
    screen.press(button)
    if not wait_until(lambda: package not in winget_upgrades(), 60, step=0.1):
        fail("%s still has an update after its row's button" % package)
        return
    # Qt names its static texts a label or, in some versions, a static.
    said = lambda: screen.find(pyatspi.ROLE_LABEL, texts["updated"]) or screen.find(
        getattr(pyatspi, "ROLE_STATIC", pyatspi.ROLE_LABEL), texts["updated"])
    if wait_until(said, 30, step=0.1) is None:
        fail("the row of %s does not say %r" % (name, texts["updated"]))
    after = winget_upgrades()
    if {k: v for k, v in before.items() if k != package} != after:
        fail("other packages changed too: %r, then %r" % (before, after))


def winget_upgrades():
    """The updates the simulated PC's package manager offers, as the driver lists them: id -> (name,
    available version)."""
    upgrades = {}
    for line in driver("winget", "upgrades").splitlines():
        fields = line.split("\t")
        if len(fields) >= 4:
            upgrades[fields[1]] = (fields[0], fields[3])
    return upgrades


def read_home_tiles(screen, data, texts):
    """Every Home tile as a screen reader hears it, against what the driver reads on the same PC; then the
    Startup apps tile, pressed, opens its page."""
    language = texts["language"]
    tiles = {}
    for key, name in texts["tiles"].items():
        tiles[key] = wait_until(lambda: screen.tile(name), 30, step=0.1)
        if tiles[key] is None:
            fail("no Home tile named %r" % name)
            return
    heard = {key: (lambda node=node: Screen.texts_in(node)) for key, node in tiles.items()}
    graphics = driver("sysinfo", "--lang", language).split("graphics: ", 1)[1].strip()
    expect(heard["graphics"], lambda said: graphics in said, "the Graphics tile names %r" % graphics)
    expect(heard["private"], lambda said: said == texts["facts"], "the Private tile lists its three facts")
    check_storage_tile(heard["storage"], texts)
    check_memory_tile(heard["memory"], texts)
    check_junk_tile(heard["junk"], texts)
    save_screen("home-simulated-pc-%s.png" % language)
    entries = startup_list()
    on = sum(1 for state, _, _ in entries.values() if state == "on")
    label = "%s: %d %s %d. " % (texts["startup"], on, texts["of"], len(entries))
    button = screen.pyatspi.ROLE_PUSH_BUTTON
    startup = wait_until(lambda: screen.find_where(lambda node: node.getRole() == button
                                                   and node.name.startswith(label)), 60, step=0.1)
    if startup is None:
        fail("no Startup apps tile whose label begins %r" % label)
        return
    screen.press(startup)
    if screen.wait_for(screen.pyatspi.ROLE_LIST, texts["startup"]) is None:
        fail("the Startup apps tile did not open the Startup apps page")


def save_screen(name):
    """The screen as it is now, beside the tests' other screenshots, to be looked at."""
    folder = os.path.join(BIN, "..", "screenshots")
    os.makedirs(folder, exist_ok=True)
    subprocess.run([os.path.join(BIN, "kes-screenshot"), os.path.join(folder, name)], check=False)


def expect(heard, holds, what, seconds=60):
    """HOLDS true of what a tile says within SECONDS, else a failure naming WHAT and what it said."""
    if wait_until(lambda: holds(heard()), seconds, step=0.1) is None:
        fail("%s; it says %r" % (what, heard()))


def check_storage_tile(heard, texts):
    """The Windows drive's health line says the driver's verdict; with two drives or more, the second
    line counts them."""
    windows = driver("drives").split("Windows is on disk ", 1)[1].split()[0]
    report = driver("health", "disks", "--lang", texts["language"]).splitlines()
    disks = [i for i, line in enumerate(report) if line.startswith("disk ")]
    mine = [i for i in disks if report[i].startswith("disk %s (Windows)" % windows)]
    if not mine:
        fail("the driver reports no Windows disk %s: %r" % (windows, report))
        return
    verdict = report[mine[0] + 1].strip().split(" — ")[0]
    if verdict in texts["verdicts"]:
        expect(heard, lambda said: any(text.endswith(": " + verdict) or (": " + verdict + " · ") in text
                                       for text in said), "the Storage tile's health line says %r" % verdict)
    if len(disks) >= 2:
        count = texts["drives"].format(len(disks))
        expect(heard, lambda said: any(count in text for text in said), "the Storage tile counts %r" % count)


def check_memory_tile(heard, texts):
    """The free memory in GB, the share in use, and a health line exactly while the event log was read."""
    free = " GB " + texts["free"]
    expect(heard, lambda said: any(text.endswith(free) and number(text[:-len(free)], texts) is not None
                                   for text in said), "the Memory tile shows the free GB")
    expect(heard, lambda said: any("%" in text for text in said), "the Memory tile shows the share in use")
    report = driver("health", "memory", "--lang", texts["language"])
    verdict = report.split("verdict ", 1)[1].split(",")[0]
    if verdict != "3":
        expect(heard, lambda said: any(text.startswith("RAM: ") for text in said),
               "the Memory tile has a health line for verdict %s" % verdict)


def check_junk_tile(heard, texts):
    """The size a clean-up would free, as the driver measures it, to the tile's precision."""
    total = [line for line in driver("junk", "measure").splitlines() if line.startswith("bytes ")]
    measured = int(total[-1].split()[1])
    gib, mib = measured / 2 ** 30, measured / 2 ** 20

    def agrees(said):
        for text in said:
            value, _, unit = text.partition(" ")
            shown = number(value, texts)
            if shown is not None and unit == "GB" and gib >= 1:
                return abs(shown - gib) <= 0.1
            if shown is not None and unit == "MB" and gib < 1:
                return abs(shown - mib) <= max(2, mib * 0.02)
        return False

    expect(heard, agrees, "the Junk files tile shows the %d bytes the driver measures" % measured)


def number(text, texts):
    """TEXT as a number written in the language's own separators, else None."""
    thousands, decimal = texts["number"]
    try:
        return float(text.replace(thousands, "").replace(decimal, "."))
    except ValueError:
        return None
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
    if not wait_until(lambda: card_says(screen, memory_title, patterns), 60, step=0.1):
        fail("the card %r tells none of the memory tool's outcomes" % memory_title)
    explorer = os.path.join(os.path.dirname(data), "Microsoft", "Windows", "Explorer")
    caches = lambda: sorted(name for name in os.listdir(explorer) if name.lower().startswith("iconcache_"))
    if not caches():
        fail("the simulated PC holds no icon cache in %s" % explorer)
        return
    icons_title, icons_button, icons_answer = texts["icons"]
    if not run_tool(screen, icons_button, icons_answer):
        return
    if not wait_until(lambda: card_says(screen, icons_title, [re.escape(texts["icons-outcome"])]), 90, 0.1):
        fail("the card %r does not tell %r" % (icons_title, texts["icons-outcome"]))
    if caches():
        fail("icon caches left after the icon fix: %r" % caches())
    if not os.path.exists(os.path.join(explorer, "thumbcache_256.db")):
        fail("the icon fix removed the thumbnail cache too")


def run_tool(screen, name, answer):
    """Presses the usable button NAME and, when given, the question's ANSWER; False after a failure."""
    button = wait_until(lambda: usable_button(screen, name), 60, step=0.1)
    if button is None:
        fail("no usable button named %r" % name)
        return False
    screen.press(button)
    return answer is None or press_named(screen, answer, "the question after %r" % name)


def card_says(screen, title, patterns):
    """Whether the tool card TITLE holds a text matching one of PATTERNS whole."""
    card = screen.find(screen.pyatspi.ROLE_LIST_ITEM, title)
    if card is None:
        return False
    return first_under(card, lambda node: any(re.fullmatch(p, node.name or "") for p in patterns)) is not None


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
             (texts["hidden-start"], lambda: run_value() == HIDDEN_START,
              "the Run value %r" % HIDDEN_START),
             (texts["release"], lambda: saved() is False and run_value() == "none",
              "auto_free_memory false and no Run value"))
    for name, done, what in steps:
        switch = wait_until(lambda: usable_switch(screen, name), 30, step=0.1)
        if switch is None:
            fail("no usable switch named %r on the Fix-it page" % name)
            return
        screen.press(switch)
        if not wait_until(done, 30, step=0.1):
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
    card = wait_until(lambda: privacy_card(screen, texts), 30, 0.1)
    if card is None:
        fail("no dialog named %r after pressing %r" % (texts["privacy-title"], texts["privacy"]))
        return
    if not re.fullmatch(r"Kestrune · \S+ \d+\.\d+\.\d+.*", card.description):
        fail("the privacy dialog is described as %r, not by its version line" % card.description)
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
    gone = lambda: privacy_card(screen, texts) is None
    if not wait_until(gone, 30, 0.1):
        fail("the privacy dialog is still there after %r" % texts["close"])
        return
    entry = screen.find(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
    if entry is None or not wait_until(lambda: entry.getState().contains(pyatspi.STATE_FOCUSED), 60, 0.1):
        fail("the keys are not back on %r after the dialog closed" % texts["privacy"])


def switch_language_from_sidebar(screen, data, texts):
    """The sidebar's language entry: the other language stored in ui.json and every page's tab and title
    spoken in it; then the entry, now in that language, switches back."""
    ui_json = os.path.join(data, "ui.json")
    started_in = read_json(ui_json)["language"]
    other = next(code for code in LANGUAGES if code != started_in)
    for speaking, to in ((texts, other), (LANGUAGES[other], started_in)):
        entry = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, speaking["language-entry"])
        if entry is None:
            fail("no button named %r in the sidebar" % speaking["language-entry"])
            return
        screen.press(entry)
        if not wait_until(lambda: read_json(ui_json).get("language") == to, 30, 0.1):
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
        if wait_until(lambda: shown_text(screen, title), 30, step=0.1) is None:
            fail("the page of the tab %r shows no title %r" % (tab_name, title))
            return False
    return True


def shown_group(screen, name):
    """A panel or grouping named NAME that is on screen, else None."""
    pyatspi = screen.pyatspi
    return screen.find_where(lambda node: node.name == name
                             and node.getRole() in (pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING)
                             and node.getState().contains(pyatspi.STATE_SHOWING))


def shown_text(screen, name):
    """A node named NAME that is on screen and is not a page tab, else None."""
    return screen.find_where(lambda node: node.name == name and node.getRole() != screen.pyatspi.ROLE_PAGE_TAB
                             and node.getState().contains(screen.pyatspi.STATE_SHOWING))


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
            if wait_until(lambda: tab_is_narrow(screen, tab_name) == narrow, 60, step=0.1) is None:
                fail("the page tab %r is not %s after %r" % (tab_name, "narrow" if narrow else "wide",
                                                              press_name))
                return
        if not wait_until(lambda: read_json(ui_json).get("sidebar") == stored, 60, step=0.1):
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


# The keyboard road: each page's stops after the sidebar's, in Tab order, as (role, name pattern, how
# many: a number or "+" for one or more), from the pages' focus orders; and the dialogs each page opens,
# as (opener, dialog title, a button in it, a stop where Space and Return answer nothing, its stops).
SIDEBAR_STOPS = {
    "en": [("push button", "Collapse navigation", 1), ("page tab", "Home", 1),
           ("page tab", "Startup apps", 1), ("page tab", "Live monitor", 1),
           ("page tab", "Apps & updates", 1), ("page tab", "Fix-it tools", 1),
           ("page tab", "Advanced settings", 1), ("push button", "Privacy & license", 1),
           ("push button", "Language: English", 1)],
    "pt-BR": [("push button", "Recolher navegação", 1), ("page tab", "Início", 1),
              ("page tab", "Aplicativos de inicialização", 1), ("page tab", "Monitor ao vivo", 1),
              ("page tab", "Apps e atualizações", 1), ("page tab", "Ferramentas de reparo", 1),
              ("page tab", "Configurações avançadas", 1), ("push button", "Privacidade e licença", 1),
              ("push button", "Idioma: Português (Brasil)", 1)],
}
KEYBOARD = {
    "en": {
        "pages": {
            0: [("push button", "Dureziva Ru VI", 1), ("push button", r"Startup apps: \d+ of \d+\. .+", 1)],
            1: [("push button", "Reopen as administrator", 1), ("text", "Search startup programs", 1),
                ("check box", "Start .+ with Windows", "+")],
            2: [("push button", "Drive health: .+", "+"), ("push button", "Memory health", 1)],
            3: [("push button", "Check for updates", 1), ("push button", "Update all", 1),
                ("push button", "Update .+", "+"), ("text", "Search popular apps", 1),
                ("push button", "Install .+", "+")],
            4: [("push button", "Reopen as administrator", 1),
                ("push button", "Restart — Restart File Explorer", 1),
                ("push button", "Fix icons — Fix blank or wrong icons", 1),
                ("push button", "Restart driver — Restart the graphics driver", 1),
                ("push button", "Free memory — Free up memory now", 1),
                ("check box", "Free memory automatically above 85%", 1),
                ("push button", "Empty — Empty the Recycle Bin", 1),
                ("push button", "Check memory — Check memory for errors", 1)],
            5: [("push button", "Reopen as administrator", 1), ("check box", ".+", 5),
                ("check box", r"Also clean programming caches \(npm, pip, Cargo\)", 1),
                ("check box", ".+", "+")],
        },
        "results": [("push button", "Reopen as administrator", "+"), ("push button", "Done", 1),
                    ("push button", "Undo settings changes", 1)],
        "dialogs": {
            2: [("Memory health", "Memory health", "OK", "Memory health",
                 [("panel", "Memory health"), ("push button", "OK")])],
            4: [("Empty — Empty the Recycle Bin", "Empty the Recycle Bin", "Cancel",
                 "Empty the Recycle Bin",
                 [("panel", "Empty the Recycle Bin"), ("push button", "Cancel"), ("push button", "Empty")])],
        },
    },
    "pt-BR": {
        "pages": {
            0: [("push button", "Duvezara ded UZ", 1),
                ("push button", r"Aplicativos de inicialização: \d+ de \d+\. .+", 1)],
            1: [("push button", "Reabrir como administrador", 1),
                ("text", "Pesquisar programas de inicialização", 1),
                ("check box", "Abrir .+ com o Windows", "+")],
            2: [("push button", "Saúde do disco: .+", "+"), ("push button", "Saúde da memória", 1)],
            3: [("push button", "Verificar atualizações", 1), ("push button", "Atualizar tudo", 1),
                ("push button", "Atualizar .+", "+"), ("text", "Pesquisar aplicativos populares", 1),
                ("push button", "Instalar .+", "+")],
            4: [("push button", "Reabrir como administrador", 1),
                ("push button", "Reiniciar — Reiniciar o Explorador de Arquivos", 1),
                ("push button", "Corrigir ícones — Corrigir ícones em branco ou errados", 1),
                ("push button", "Reiniciar driver — Reiniciar o driver de vídeo", 1),
                ("push button", "Liberar memória — Liberar memória agora", 1),
                ("check box", "Liberar memória sozinho quando passar de 85%", 1),
                ("push button", "Esvaziar — Esvaziar a Lixeira", 1),
                ("push button", "Verificar memória — Verificar erros na memória", 1)],
            5: [("push button", "Reabrir como administrador", 1), ("check box", ".+", 5),
                ("check box", r"Também limpar caches de programação \(npm, pip, Cargo\)", 1),
                ("check box", ".+", "+")],
        },
        "results": [("push button", "Reabrir como administrador", "+"), ("push button", "Concluído", 1),
                    ("push button", "Desfazer alterações de configuração", 1)],
        "dialogs": {
            2: [("Saúde da memória", "Saúde da memória", "OK", "Saúde da memória",
                 [("panel", "Saúde da memória"), ("push button", "OK")])],
            4: [("Esvaziar — Esvaziar a Lixeira", "Esvaziar a Lixeira", "Cancelar", "Esvaziar a Lixeira",
                 [("panel", "Esvaziar a Lixeira"), ("push button", "Cancelar"),
                  ("push button", "Esvaziar")])],
        },
    },
}
PRIVACY_STOPS = {
    "en": ("Privacy & license", "Kestrune — Privacy & license", "Close", "Privacy & license",
           [("label", "Privacy & license"), ("push button", "Open license files"), ("push button", "Close")]),
    "pt-BR": ("Privacidade e licença", "Kestrune — Privacidade e licença", "Fechar",
              "Privacidade e licença",
              [("label", "Privacidade e licença"), ("push button", "Abrir arquivos de licença"),
               ("push button", "Fechar")]),
}


class Keyboard:
    """Keys typed into the program's window through the X server, as a keyboard user types them, and the
    accessible that holds the keys after each one, as the accessibility bridge announces it."""

    def __init__(self, screen):
        from gi.repository import GLib
        self.screen = screen
        self.context = GLib.MainContext.default()
        self.heard = []
        self.listener = lambda event: event.detail1 and self.heard.append(event.source)
        screen.pyatspi.Registry.registerEventListener(self.listener, "object:state-changed:focused")
        ids = subprocess.run(["xdotool", "search", "--pid", str(screen.pid)], capture_output=True,
                             text=True).stdout.split()
        self.window = ids[-1] if ids else None
        if self.window:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)

        self.keys = TestKeys()

    def close(self):
        self.screen.pyatspi.Registry.deregisterEventListener(self.listener, "object:state-changed:focused")
        self.keys.close()

    def pump(self):
        while self.context.iteration(False):
            pass

    def type(self, key):
        """KEY typed, where it moves no focus."""
        self.keys.type(key)

    def press(self, key):
        """KEY typed; the accessible that took the keys (None when none said so within a while)."""
        self.pump()
        self.heard.clear()
        self.type(key)

        def settled():
            self.pump()
            return bool(self.heard)
        if not wait_until(settled, 5, step=0.01):
            return None
        return self.heard[0]


class TestKeys:
    """Keys typed through the X server's test extension, as xdotool types them, over one connection of
    this process rather than a process for each key."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not self.display:
            sys.exit("no connection to the X server at %s" % os.environ["DISPLAY"])

    def type(self, key):
        """KEY, as xdotool names it ("shift+Tab"), down with its modifiers and up again; back once the
        server has taken the events, so that what this process does next comes after them."""
        names = [{"shift": "Shift_L"}.get(name, name) for name in key.split("+")]
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
                 for name in names]
        if 0 in codes:
            sys.exit("the X server has no key %r" % key)
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, True, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, False, 0)
        self.x11.XSync(self.display, False)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def extents(pyatspi, node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.x + box.width, box.y + box.height)


def within(inner, outer):
    return (inner[0] >= outer[0] - 1 and inner[1] >= outer[1] - 1 and inner[2] <= outer[2] + 1
            and inner[3] <= outer[3] + 1 and inner[2] > inner[0] and inner[3] > inner[1])


def stop_of(pyatspi, node, area, what):
    """The stop NODE as (role, name), after checking it can be heard and seen: a role, a name, and its
    box inside AREA (the window, or the dialog card while one is open)."""
    try:
        role, name, box = node.getRoleName(), node.name, extents(pyatspi, node)
    except Exception as error:  # the node went away
        fail("%s: the focused accessible can't be read (%s)" % (what, error))
        return None
    if role in ("unknown", "invalid", "filler", "redundant object") or not name:
        fail("%s: the focused accessible has role %r and name %r" % (what, role, name))
    elif not node.getState().contains(pyatspi.STATE_FOCUSED):
        fail("%s: %r (%s) took the keys but does not say it is focused" % (what, name, role))
    if not within(box, area):
        fail("%s: %r (%s) lies at %r, outside %r" % (what, name, role, box, area))
    return (role, name)


def moved(pyatspi, node, box):
    """Whether NODE no longer lies at BOX: the page under it scrolled."""
    try:
        return extents(pyatspi, node) != box
    except Exception:  # the node went away
        return False


def walk_round(keyboard, area, what, shot=None, most=120):
    """Tab from the current stop until the keys come back to where they started, then Shift+Tab all the
    way back; the stops met going forward, in order, or None after a failure. The first stop that Tab
    brought into view from below the fold is saved as the screenshot SHOT, its focus ring on screen."""
    pyatspi = keyboard.screen.pyatspi
    forward = []
    previous = None
    for count in range(most):
        node = keyboard.press("Tab")
        if node is None:
            fail("%s: Tab %d moved the keys nowhere" % (what, count + 1))
            return None
        stop = stop_of(pyatspi, node, area, "%s, Tab %d" % (what, count + 1))
        if stop is None:
            return None
        if shot and previous and moved(pyatspi, *previous):
            save_screen(shot)
            shot = None
        previous = (node, extents(pyatspi, node))
        if forward and stop == forward[0] and len(forward) > 1:
            break
        forward.append(stop)
    else:
        fail("%s: Tab never came back round after %d stops: %r" % (what, most, forward[-5:]))
        return None
    backward = []
    for count in range(len(forward)):
        node = keyboard.press("shift+Tab")
        stop = node and stop_of(pyatspi, node, area, "%s, Shift+Tab %d" % (what, count + 1))
        if stop is None:
            fail("%s: Shift+Tab %d moved the keys nowhere" % (what, count + 1))
            return None
        backward.append(stop)
    expected_back = [forward[(-i) % len(forward)] for i in range(1, len(forward) + 1)]
    if backward != expected_back:
        fail("%s: Shift+Tab met %r, not Tab's stops in reverse %r" % (what, backward, expected_back))
    return forward


def matches(stops, table):
    """Whether the stops are the table's rows in order: (role, name pattern, how many: 1 or '+')."""
    at = 0
    for role, pattern, count in table:
        seen = 0
        while (at < len(stops) and stops[at][0] == role and re.fullmatch(pattern, stops[at][1])
               and (count == "+" or seen < count)):
            at += 1
            seen += 1
        if seen == 0 or (count != "+" and seen != count):
            return False
    return at == len(stops)


def pc_state(data):
    """What the simulated PC holds that a key could change: the user's registry and the undo log."""
    path = os.path.join(data, "changes.json")
    log = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    return driver("reg", "export", "HKCU", "Software"), log


def walk_by_keyboard(screen, data, texts):
    """Every page walked round with Tab and back with Shift+Tab, its stops checked against the page's
    table; then each dialog walked the same way over the pages it opens on, Space and Return pressed in
    it changing nothing on the simulated PC, and Escape closing it."""
    pyatspi = screen.pyatspi
    keyboard = Keyboard(screen)
    try:
        if keyboard.window is None:
            fail("no X window of the program to type into")
            return
        frame = wait_until(lambda: screen.find(pyatspi.ROLE_FRAME, "Kestrune"), 30, step=0.1)
        if frame is None:
            fail("no frame named 'Kestrune'")
            return
        area = extents(pyatspi, frame)
        before = pc_state(data)
        for page, (tab_name, title) in enumerate(texts["titles"]):
            tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, tab_name)
            if tab is None:
                fail("no page tab named %r" % tab_name)
                return
            screen.press(tab)
            if wait_until(lambda: shown_text(screen, title), 30, step=0.1) is None:
                fail("the page of the tab %r shows no title %r" % (tab_name, title))
                return
            glyphs = glyph_elements(screen)
            if glyphs is None:
                fail("the %s page's tree changed under every walk" % tab_name)
                return
            for node in glyphs:
                fail("the %s page: an element of role %r is named %r" % (tab_name, node[0], node[1]))
            # The switch put the keys on the page's first control; the walk starts from the page's tab.
            if not back_to_tab(keyboard, tab_name):
                return
            stops = walk_round(keyboard, area, "the %s page" % tab_name,
                               "focus-below-the-fold-%d-%s.png" % (page, texts["language"]))
            if stops is None:
                return
            sidebar = SIDEBAR_STOPS[texts["language"]]
            first = (sidebar[0][0], sidebar[0][1])
            if first not in stops:
                fail("the %s page: Tab never reached %r" % (tab_name, first))
                return
            at = stops.index(first)
            sidebar = [(role, re.escape(name), count) for role, name, count in sidebar]
            if not matches(stops[at:] + stops[:at], sidebar + KEYBOARD[texts["language"]]["pages"][page]):
                fail("the %s page: the Tab stops are %r" % (tab_name, stops[at:] + stops[:at]))
            if not walk_dialogs(screen, keyboard, data, texts, page, stops):
                return
        if pc_state(data) != before:
            fail("walking the pages and dialogs by keyboard changed the simulated PC")
            return
        walk_results(screen, keyboard, data, texts, area)
    finally:
        keyboard.close()


def glyph_elements(screen):
    """The (role, name) of every element with no role, or named by a private-use character (an icon
    font's symbol, which says nothing), in the program's tree; None if for a while every walk met the
    tree changing under it."""
    private = re.compile("[\ue000-\uf8ff\U000f0000-\U0010ffff]")
    def read():
        found = walked(screen.application(),
                       lambda node: node.getRoleName() == "invalid" or private.search(node.name or "") is not None,
                       lambda found: [(node.getRoleName(), node.name) for node in found])
        return None if found is None else (found,)
    answer = wait_until(read, 30, step=0.1)
    return None if answer is None else answer[0]


def back_to_tab(keyboard, name):
    """Shift+Tab pressed until the page tab NAME holds the keys; whether it did."""
    for _ in range(60):
        node = keyboard.press("shift+Tab")
        if node is not None and node.name == name and node.getRoleName() == "page tab":
            return True
    fail("Shift+Tab never reached the page tab %r" % name)
    return False


def optimize_to_results(screen, texts):
    """The Home page's run button pressed and every question answered until the results view shows its
    "done" button, which is returned; None, after a failure, when either never comes."""
    button = screen.pyatspi.ROLE_PUSH_BUTTON
    card = screen.wait_for(button, texts["optimize"])
    if card is None:
        fail("no button named %r on the Home page" % texts["optimize"])
        return None
    screen.press(card)

    def results_shown():
        # While a question is up the view behind it takes nothing: answer it and look again.
        if screen.answer_question(texts["answers"]):
            return None
        return screen.find_where(lambda node: node.name == texts["done"] and node.getRole() == button
                                 and node.getState().contains(screen.pyatspi.STATE_SHOWING))
    done = wait_until(results_shown, 120, step=0.5)
    if done is None:
        fail("the optimisation ended in no results view with %r" % texts["done"])
    return done


def walk_results(screen, keyboard, data, texts, area):
    """An optimisation run to its results view: the keys are on the view itself, the view is walked round
    like a page from there, and its "Undo settings changes" pressed from the keyboard leaves the keys on
    the Home page itself, not on the button the view took away with it."""
    pyatspi = screen.pyatspi
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["home"])
    if tab is None:
        fail("no page tab named %r" % texts["home"])
        return
    screen.press(tab)
    if optimize_to_results(screen, texts) is None:
        return

    focused = lambda: focused_node(screen)
    on_view = lambda: (lambda n: n if n is not None and n.getRoleName() == "panel"
                       and (n.name or "").startswith(texts["done"]) else None)(focused())
    holder = wait_until(on_view, 30, step=0.1) or focused()
    if holder is None:
        fail("the results view opened with the keys on nothing")
        return
    opened_on = (holder.getRoleName(), holder.name)
    cycle = walk_round(keyboard, area, "the results view",
                       "focus-below-the-fold-results-%s.png" % texts["language"])
    if cycle is None:
        return
    sidebar = SIDEBAR_STOPS[texts["language"]]
    first = (sidebar[0][0], sidebar[0][1])
    at = cycle.index(first) if first in cycle else 0
    stops = cycle[at:] + cycle[:at]
    table = [(role, re.escape(name), count) for role, name, count in sidebar]
    if not matches(stops, table + KEYBOARD[texts["language"]]["results"]):
        fail("the results view: the Tab stops are %r" % stops)
        return
    if opened_on[0] != "panel" or not opened_on[1].startswith(texts["done"]):
        fail("the results view opened with the keys on %r, not on the view itself" % (opened_on,))
    if go_to(keyboard, cycle, 0, texts["undo-changes"]) is None:
        return
    keyboard.pump()
    keyboard.heard.clear()
    keyboard.type("space")
    if not wait_until(lambda: shown_text(screen, texts["done"]) is None, 120, step=0.1):
        fail("the results view stayed after %r" % texts["undo-changes"])
        return
    node = wait_until(lambda: holder_node(screen, {texts["titles"][0][1]}), 30, step=0.1)
    if node is None:
        held = focused_node(screen)
        fail("after %r the keys are on %r, not the Home page itself"
             % (texts["undo-changes"], held and (held.getRoleName(), held.name)))
        return
    stop_of(pyatspi, node, area, "after %r" % texts["undo-changes"])


def tab_to_name(keyboard, name, most):
    """Tab until the stop named NAME holds the keys; whether it did."""
    for _ in range(most):
        node = keyboard.press("Tab")
        if node is not None and node.name == name:
            return True
    fail("Tab never reached %r" % name)
    return False


def go_to(keyboard, cycle, at, name):
    """From the stop AT of the page's Tab CYCLE to the stop named NAME, the short way round; its index,
    or None when the keys did not land there."""
    target = next((i for i, stop in enumerate(cycle) if stop[1] == name), None)
    if target is None:
        fail("no stop named %r to open a dialog from" % name)
        return None
    ahead = (target - at) % len(cycle)
    key, count = ("Tab", ahead) if ahead <= len(cycle) - ahead else ("shift+Tab", len(cycle) - ahead)
    node = None
    for _ in range(count):
        node = keyboard.press(key)
    if count and (node is None or node.name != name):
        fail("%s %d times from %r reached %r, not %r" % (key, count, cycle[at][1], node and node.name, name))
        return None
    return target


def dialog_card(screen, title, button):
    """The dialog card named TITLE on screen, announced as a dialog (or an alert), the one holding a button
    named BUTTON."""
    pyatspi = screen.pyatspi
    return screen.find_where(lambda node: node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
                             and node.name == title and node.getState().contains(pyatspi.STATE_SHOWING)
                             and button in Screen.texts_in(node))


def keys_within(screen, box):
    """The shown accessible that holds the keys if it lies inside BOX, else None."""
    node = focused_node(screen)
    try:
        return node if node is not None and within(extents(screen.pyatspi, node), box) else None
    except Exception:  # the node went away
        return None


def walk_dialogs(screen, keyboard, data, texts, page, cycle):
    """The dialogs that open on PAGE, each opened from the keyboard and walked round inside its card:
    Space and Return on a stop that answers nothing leave the simulated PC as it was and the dialog
    open, Escape closes it, and the keys go back to the control that opened it."""
    pyatspi = screen.pyatspi
    shown = [PRIVACY_STOPS[texts["language"]]] + KEYBOARD[texts["language"]]["dialogs"].get(page, [])
    at = 0
    for opener, title, button, quiet_stop, stops in shown:
        what = "the dialog %r over the %s page" % (title, texts["titles"][page][0])
        at = go_to(keyboard, cycle, at, opener)
        if at is None:
            return False
        keyboard.press("Return")
        card = wait_until(lambda: dialog_card(screen, title, button), 30, step=0.1)
        if card is None:
            fail("%s did not open from %r" % (what, opener))
            return False
        box = extents(pyatspi, card)
        # The dialog takes the keys a moment after it shows; Tab is pressed once they are seen there, and
        # the news of that move is heard before it, not taken for Tab's.
        if wait_until(lambda: keys_within(screen, box), 30, step=0.1) is None:
            node = focused_node(screen)
            fail("%s: the keys stay on %r, outside it" % (what, node and (node.getRoleName(), node.name)))
            return False
        keyboard.pump()
        met = walk_round(keyboard, box, what)
        if met is None:
            return False
        if sorted(met) != sorted(stops):
            fail("%s: Tab met %r, not %r" % (what, met, stops))
        if not tab_to_name(keyboard, quiet_stop, len(stops)):
            return False
        before = pc_state(data)
        for key in ("space", "Return"):
            keyboard.type(key)
        # The keys are taken in order: once Tab has moved on, Space and Return have been handled.
        if keyboard.press("Tab") is None or dialog_card(screen, title, button) is None:
            fail("%s closed on Space or Return on %r" % (what, quiet_stop))
            return False
        if pc_state(data) != before:
            fail("%s: Space and Return changed the simulated PC" % what)
        back = keyboard.press("Escape")
        if not wait_until(lambda: dialog_card(screen, title, button) is None, 30, step=0.1):
            fail("%s is still open after Escape" % what)
            return False
        if back is None or back.name != opener:
            fail("%s: the keys went to %r after it closed, not back to %r"
                 % (what, back and back.name, opener))
    return True


def act_behind_the_privacy_dialog(screen, data, texts):
    """With the privacy dialog shown over the Advanced, Apps & updates and Startup apps pages, what a
    screen reader, voice control or switch access asks of the controls behind it: the "Show file name
    extensions" switch toggled, an Update button pressed, the Startup search text set and written into, a
    program's switch toggled. Behind the dialog each says it is not enabled and does nothing: the simulated
    PC's registry and undo log stay as they were, and once the dialog closes each control is back as it
    was and takes input again (the search text then takes a screen reader's writing)."""
    pyatspi = screen.pyatspi
    upgrades = winget_upgrades()
    if not upgrades:
        fail("the simulated PC's package manager offers no update")
        return
    update = texts["update"].format(sorted(upgrades.items())[0][1][0])
    mine = sorted(shown for name, (state, source, shown) in startup_list().items()
                  if state == "on" and source.startswith("HKCU"))
    if not mine:
        fail("the simulated PC has no program of the user that starts with Windows")
        return
    pages = ((texts["advanced"], [(pyatspi.ROLE_CHECK_BOX, texts["extensions"])]),
             (texts["apps"], [(pyatspi.ROLE_PUSH_BUTTON, update)]),
             (texts["startup"], [(pyatspi.ROLE_ENTRY, READINGS[texts["language"]]["startup-search"]),
                                 (pyatspi.ROLE_CHECK_BOX, texts["startup-switch"].format(mine[0]))]))
    for tab_name, targets in pages:
        tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, tab_name)
        if tab is None:
            fail("no page tab named %r" % tab_name)
            return
        screen.press(tab)
        controls = [wait_until(lambda: usable_control(screen, role, name), 90, step=0.1)
                    for role, name in targets]
        if None in controls:
            fail("the %s page has no usable %r" % (tab_name, [name for _, name in targets]))
            return
        if not behind_the_dialog(screen, data, texts, tab_name, controls):
            return


def usable_control(screen, role, name):
    """The control of ROLE named NAME (an entry may also answer as a text) while it takes input, else None."""
    pyatspi = screen.pyatspi
    roles = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT) if role == pyatspi.ROLE_ENTRY else role
    node = screen.find(roles, name)
    if node is None or not node.getState().contains(pyatspi.STATE_ENABLED):
        return None
    return node


def control_state(screen, node):
    """What a control shows that an action would change: its name, whether it is checked, its text."""
    try:
        text = node.queryText().getText(0, -1) if node.getRole() in (screen.pyatspi.ROLE_ENTRY,
                                                                     screen.pyatspi.ROLE_TEXT) else None
        return node.name, node.getState().contains(screen.pyatspi.STATE_CHECKED), text
    except Exception as error:  # the control went away
        return "gone: %s" % error


def privacy_card(screen, texts):
    """The privacy dialog on screen, announced as a dialog, else None."""
    pyatspi = screen.pyatspi
    return screen.find_where(lambda node: node.getRole() == pyatspi.ROLE_DIALOG
                             and node.name == texts["privacy-title"]
                             and node.getState().contains(pyatspi.STATE_SHOWING))


def behind_the_dialog(screen, data, texts, tab_name, controls):
    """The privacy dialog opened over the page of TAB_NAME, every action of CONTROLS invoked and their
    text written while it is shown, then the dialog closed; whether the steps could be taken."""
    pyatspi = screen.pyatspi
    what = "behind the privacy dialog over the %s page" % tab_name
    known = [(node.getRole(), node.name) for node in controls]
    shown_before = [control_state(screen, node) for node in controls]
    before = pc_state(data), winget_upgrades()
    entry = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
    if entry is None:
        fail("no button named %r in the sidebar" % texts["privacy"])
        return False
    screen.press(entry)
    if wait_until(lambda: privacy_card(screen, texts), 30, 0.1) is None:
        fail("%s: no dialog named %r opened" % (what, texts["privacy-title"]))
        return False
    for node in controls:
        if node.getState().contains(pyatspi.STATE_ENABLED):
            fail("%s: %r says it is enabled" % (what, node.name))
        try:
            action = node.queryAction()
            for index in range(action.nActions):
                action.doAction(index)
        except NotImplementedError:  # a text input offers no action of its own
            pass
        try:
            editable = node.queryEditableText()
        except NotImplementedError:
            continue
        editable.setTextContents("steam")
        editable.insertText(0, "x", 1)
    if [control_state(screen, node) for node in controls] != shown_before:
        fail("%s: the controls changed to %r from %r" % (what, [control_state(screen, node) for node in controls],
                                                         shown_before))
    close = screen.find(pyatspi.ROLE_PUSH_BUTTON, texts["close"])
    if close is None or privacy_card(screen, texts) is None:
        fail("%s: the dialog closed under the actions, or has no %r" % (what, texts["close"]))
        return False
    screen.press(close)
    if not wait_until(lambda: privacy_card(screen, texts) is None, 30, 0.1):
        fail("%s: the dialog is still open after %r" % (what, texts["close"]))
        return False
    back = [wait_until(lambda: usable_control(screen, role, name), 30, 0.1) for role, name in known]
    if None in back:
        fail("%s: once it closed, %r do not take input" % (what, [name for _, name in known]))
        return False
    if [control_state(screen, node) for node in back] != shown_before:
        fail("%s: once it closed the controls read %r, not %r" % (
            what, [control_state(screen, node) for node in back], shown_before))
    if (pc_state(data), winget_upgrades()) != before:
        fail("%s: the actions changed the simulated PC" % what)
    for node in back:
        try:
            editable = node.queryEditableText()
        except NotImplementedError:
            continue
        # The same writing reaches the search once nothing covers it, and is taken back.
        editable.setTextContents("steam")
        if node.queryText().getText(0, -1) != "steam":
            fail("%s: with the dialog closed, the search reads %r after a screen reader's writing"
                 % (what, node.queryText().getText(0, -1)))
        editable.setTextContents("")
    return True
# What the cases of the keys kept on the page press and read: the Recycle Bin's button, its card's title,
# its question's answer and what the card says once the bin is empty, and the Apps page's "Update all" and
# "Check for updates".
KEYS_KEPT = {
    "en": {"bin": "Empty — Empty the Recycle Bin", "bin-title": "Empty the Recycle Bin", "bin-answer": "Empty",
           "bin-empty": "The Recycle Bin is empty.", "update-all": "Update all", "check": "Check for updates"},
    "pt-BR": {"bin": "Esvaziar — Esvaziar a Lixeira", "bin-title": "Esvaziar a Lixeira", "bin-answer": "Esvaziar",
              "bin-empty": "A Lixeira está vazia.", "update-all": "Atualizar tudo",
              "check": "Verificar atualizações"},
}


def focused_node(screen):
    """The shown accessible that holds the keys, or None."""
    pyatspi = screen.pyatspi
    return screen.find_where(lambda node: node.getState().contains(pyatspi.STATE_FOCUSED)
                             and node.getState().contains(pyatspi.STATE_SHOWING))


def holder_node(screen, titles):
    """The focused accessible when it is the shown page or view itself: a panel named one of TITLES."""
    node = focused_node(screen)
    try:
        return node if node is not None and node.getRoleName() == "panel" and node.name in titles else None
    except Exception:  # the node went away
        return None


def log_count(data, words):
    """How many times app.log says WORDS; none before it is written."""
    path = os.path.join(data, "app.log")
    if not os.path.exists(path):
        return 0
    with open(path, encoding="utf-8", errors="replace") as log:
        return log.read().count(words)


def relaunches(data):
    """How many times app.log says the program asked to be started again as administrator."""
    return log_count(data, 'verb "runas"')


def acted(data):
    """What a press on a control that acts changes: the user's registry, the undo log, ui.json and the
    relaunch lines of app.log."""
    return pc_state(data), settings_state(data), relaunches(data)


# The control the last check's Tab took the keys to: the user put them there.
tabbed_to = []


def nothing_acts(screen, data, what, work_under_way=False):
    """Space then Return where the keys are, then Tab, whose move shows both were handled: nothing a
    control that acts changes has changed, unless WORK_UNDER_WAY changes it meanwhile. False after a
    failure."""
    before = None if work_under_way else acted(data)
    keyboard = Keyboard(screen)
    try:
        keyboard.type("space")
        keyboard.type("Return")
        moved = keyboard.press("Tab")
    finally:
        keyboard.close()
    if moved is None:
        fail("after %s, Space and Return, Tab moved the keys nowhere" % what)
        return False
    tabbed_to[:] = [moved.name]
    if before is not None and acted(data) != before:
        fail("after %s, Space then Return changed the simulated PC, ui.json or app.log" % what)
        return False
    return True


def keys_on_the_page(screen, data, texts, what, titles, also=(), work_under_way=False):
    """After WHAT the keys settle on the shown page or view itself (named one of TITLES), or on a control
    named in ALSO (the control the user pressed, which keeps them while it works); where the page has
    them, Space then Return change nothing. The node, or None after a failure."""
    def held():
        node = holder_node(screen, titles)
        if node is not None:
            return node
        node = focused_node(screen)
        try:
            return node if node is not None and node.name in also else None
        except Exception:  # the node went away
            return None
    node = wait_until(held, 30, step=0.1)
    if node is None:
        node = focused_node(screen)
        fail("after %s the keys are on %r, not the page %r itself%s" % (
            what, node and (node.getRoleName(), node.name), titles, " nor %r" % (also,) if also else ""))
        return None
    if node.getRoleName() == "panel" and not nothing_acts(screen, data, what, work_under_way):
        return None
    return node


def tab_to_named(screen, name):
    """Tab pressed until the control named NAME holds the keys, read by name: a list makes its rows again
    as the keys move through it. False, with a failure, if it never does."""
    def named(node):
        try:
            return node is not None and node.name == name
        except Exception:  # the row went away: ask again what holds the keys
            return False

    keyboard = Keyboard(screen)
    try:
        for _ in range(80):
            # Between a row's going and its remaking nothing holds the keys for a moment.
            held = wait_until(lambda: focused_node(screen), 1, step=0.05)
            if named(held):
                return True
            if named(keyboard.press("Tab")):
                return True
        if named(focused_node(screen)):
            return True
    finally:
        keyboard.close()
    fail("Tab never reached %r" % name)
    return False


def first_stop_of(texts, page):
    """The rows of the page's Tab stops table that may come first, as (role, name pattern): the first, or
    on the Apps & updates page, whose buttons are off while its check runs, any of them."""
    rows = KEYBOARD[texts["language"]]["pages"][page]
    return [(role, pattern) for role, pattern, _ in (rows if page == 3 else rows[:1])]


def keys_follow_a_page_switch(screen, data, texts):
    """Keys: the window opens with the keys on the Home page itself, and the first Tab takes them to the
    page's first control. A pointer click on the Home page's Startup apps tile, Return on the tile, and the
    tile pressed through its accessible action while the keys are on the Home page's run button each leave
    the keys on the Startup apps page itself, where Space then Return change nothing (no relaunch as
    administrator, no switch); the simulated PC stays as it was."""
    pyatspi = screen.pyatspi
    if not focus_window(screen):
        return
    before = pc_state(data)
    home_title, startup_title = texts["titles"][0][1], texts["titles"][1][1]
    if wait_until(lambda: holder_node(screen, {home_title}), 30, step=0.1) is None:
        held = focused_node(screen)
        fail("the window opened with the keys on %r, not the Home page itself"
             % (held and (held.getRoleName(), held.name),))
        return
    keyboard = Keyboard(screen)
    try:
        first = keyboard.press("Tab")
    finally:
        keyboard.close()
    firsts = first_stop_of(texts, 0)
    if first is None or not any(first.getRoleName() == role and re.fullmatch(pattern, first.name or "")
                                for role, pattern in firsts):
        fail("the first Tab after the window opened went to %r, not %r"
             % (first and (first.getRoleName(), first.name), firsts))
        return
    tile = wait_until(lambda: screen.find_where(
        lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and (n.name or "").startswith(texts["startup"] + ":")),
        30, step=0.1)
    run = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["optimize"])
    if tile is None or run is None:
        fail("the Home page shows no Startup apps tile or no %r button" % texts["optimize"])
        return
    roads = (("a click on the Startup apps tile", None, lambda: click_on(screen, tile)),
             ("Return on the Startup apps tile", tile, lambda: keys("Return")),
             ("the Startup apps tile pressed with the keys on %r" % texts["optimize"], run,
              lambda: screen.press(tile)))
    for what, holder, road in roads:
        home = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["home"])
        screen.press(home)
        if wait_until(lambda: shown_text(screen, home_title), 30, step=0.1) is None:
            fail("the Home page did not come back before %s" % what)
            return
        if holder is not None and not tab_to(screen, holder, repr(holder.name)):
            return
        road()
        if wait_until(lambda: shown_text(screen, startup_title), 30, step=0.1) is None:
            fail("%s shows no page titled %r" % (what, startup_title))
            return
        if keys_on_the_page(screen, data, texts, what, {startup_title}) is None:
            return
    if pc_state(data) != before:
        fail("a page switch changed the simulated PC")


def program_window(screen):
    """The X window of the program, or None with a failure."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(screen.pid)],
                           capture_output=True, text=True, timeout=30).stdout.split()
    if not found:
        fail("xdotool finds no window of the program")
        return None
    return found[0]


def settings_state(data):
    """The program's own settings as stored, so a key that switches one shows."""
    path = os.path.join(data, "ui.json")
    return open(path, encoding="utf-8").read() if os.path.exists(path) else None


def click_on(screen, node):
    """A pointer click in the middle of NODE, as the mouse makes it."""
    left, top, right, bottom = extents(screen.pyatspi, node)
    # The X server takes one client's requests in order, so the button goes down where the pointer was
    # moved; --sync would wait seconds for a pointer already there to move.
    subprocess.run(["xdotool", "mousemove", str((left + right) // 2), str((top + bottom) // 2),
                    "click", "1"], check=True, timeout=30)


def scroll_page_to_end(screen, texts, page):
    """The shown page's view scrolled down by the wheel until it moves no more."""
    title = shown_text(screen, texts["titles"][page][1])
    if title is None:
        return
    left, top, right, _ = extents(screen.pyatspi, title)
    # The wheel turns where the pointer was moved, as in click_on.
    subprocess.run(["xdotool", "mousemove", str((left + right) // 2), str(top + 200),
                    "click", "--repeat", "40", "--delay", "20", "5"], check=True, timeout=60)


def keys_on(screen, name, seconds=30):
    """The focused node once it is the one named NAME, else None."""
    return wait_until(lambda: (lambda n: n if n is not None and n.name == name else None)(focused_node(screen)),
                      seconds, step=0.1)


def open_from_sidebar(screen, tab, road):
    """TAB opened by ROAD: a pointer click, Space or Return with the keys moved onto it by Tab, or its
    accessible action. False, with a failure, if the keys never reach it for a key road."""
    if road == "click":
        click_on(screen, tab)
    elif road == "press":
        screen.press(tab)
    else:
        if not tab_to(screen, tab, repr(tab.name)):
            return False
        keys(road)
    return True


# The sidebar's roads to a page, the pages in the order they are opened, and the window's sizes.
SIDEBAR_ROADS = ("click", "space", "Return", "press")
SIDEBAR_PAGES = (1, 2, 3, 4, 5, 0)
WINDOW_SIZES = ((1400, 900), (1000, 640))
# The window size, the page's state (its first visit since the program started, or scrolled to its end
# just before) and the language of each road to a page: the four rows of an orthogonal array of strength
# 2 over these three two-valued factors. A page's four roads take the four rows, shifted by one row from
# page to page, so every road meets every page once, and every page and every road meets every size,
# state and language and every pair of their values; each language opens each page once on its first
# visit and once scrolled.
ROAD_CONDITIONS = ((0, "first", "en"), (0, "scrolled", "pt-BR"), (1, "first", "pt-BR"), (1, "scrolled", "en"))


def sidebar_cases(language):
    """The cases of LANGUAGE as (state, size, page, road), every first visit before any page is scrolled."""
    cases = [(state, size, page, road) for at, page in enumerate(SIDEBAR_PAGES)
             for turn, road in enumerate(SIDEBAR_ROADS)
             for size, state, spoken in [ROAD_CONDITIONS[(at + turn) % len(ROAD_CONDITIONS)]]
             if spoken == language]
    return sorted(cases, key=lambda case: case[0] != "first")


def sidebar_roads_leave_the_keys_on_the_tab(screen, data, texts):
    """Keys: every page opened from the sidebar by a click, Space, Return and the tab's accessible
    action, over both window sizes, on a first visit and after the page was scrolled to its end, leaves
    the keys on the tab, on screen. Space then opens the same page again and acts on nothing: the
    simulated PC and ui.json stay as they were and the keys stay on the tab. Then, at each size, the Home
    page's Startup apps tile opens its page, left scrolled to its end, with the keys on the page itself
    and the page still scrolled."""
    pyatspi = screen.pyatspi
    window = program_window(screen)
    if window is None or not focus_window(screen):
        return
    keyboard = Keyboard(screen)
    try:
        before = (pc_state(data), settings_state(data))
        cases = sidebar_cases(texts["language"])
        for at, (state, size, page, road) in enumerate(cases):
            width, height = WINDOW_SIZES[size]
            if at == 0 or cases[at - 1][1] != size:
                subprocess.run(["xdotool", "windowsize", "--sync", window, str(width), str(height)],
                               check=False, timeout=30)
                area = extents(pyatspi, screen.application().getChildAtIndex(0))
            if state == "scrolled" and not scrolled_to_end(screen, texts, page):
                return
            if not road_keeps_the_keys_on_the_tab(screen, keyboard, data, texts, page, road,
                                                  "%dx%d" % (width, height), area, before):
                return
            if at + 1 == len(cases) or cases[at + 1][1] != size:
                if not tile_leaves_the_keys_on_the_page(screen, texts, area, width, height):
                    return
    finally:
        keyboard.close()
        subprocess.run(["xdotool", "windowsize", "--sync", window] + [str(n) for n in WINDOW_SIZES[0]],
                       check=False, timeout=30)


def scrolled_to_end(screen, texts, page):
    """The page shown and scrolled down to its end; False, with a failure, if it does not show."""
    tab_name, title = texts["titles"][page]
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, tab_name)
    if tab is None:
        fail("no page tab named %r" % tab_name)
        return False
    screen.press(tab)
    if wait_until(lambda: shown_text(screen, title), 30, step=0.1) is None:
        fail("the tab %r shows no page titled %r" % (tab_name, title))
        return False
    scroll_page_to_end(screen, texts, page)
    return True


def road_keeps_the_keys_on_the_tab(screen, keyboard, data, texts, page, road, size, area, before):
    """The page opened from another by ROAD with the keys on its tab, on screen; then Space, which the
    keys' next move shows handled, leaves them there and the simulated PC and ui.json as BEFORE. False
    after a failure."""
    pyatspi = screen.pyatspi
    name, title = texts["titles"][page]
    what = "%s on %r at %s" % (road, name, size)
    other = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["titles"][5 if page == 0 else 0][0])
    if other is not None:
        screen.press(other)
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, name)
    if other is None or tab is None or not open_from_sidebar(screen, tab, road):
        fail("%s: the sidebar shows no such tab" % what)
        return False
    if wait_until(lambda: shown_text(screen, title), 30, step=0.1) is None:
        fail("%s shows no page titled %r" % (what, title))
        return False
    held = keys_on(screen, name)
    if held is None:
        node = focused_node(screen)
        fail("after %s the keys are on %r, not the tab" % (what, node and (node.getRoleName(), node.name)))
        return False
    stop_of(pyatspi, held, area, what)
    sidebar = [(role, stop) for role, stop, _ in SIDEBAR_STOPS[texts["language"]]]
    after = sidebar[(sidebar.index(("page tab", name)) + 1) % len(sidebar)]
    keyboard.pump()
    keyboard.heard.clear()
    keyboard.type("space")
    keyboard.type("Tab")
    # The keys are taken in order: where Tab takes them from the tab shows where Space left them.
    def moved_on():
        keyboard.pump()
        return next((node for node in keyboard.heard if node.name != name), None)
    node = wait_until(moved_on, 30, step=0.01)
    if node is None or (node.getRoleName(), node.name) != after:
        fail("after %s Space moved the keys to %r" % (what, node and (node.getRoleName(), node.name)))
        return False
    if shown_text(screen, title) is None:
        fail("after %s Space left the page titled %r" % (what, title))
        return False
    if (pc_state(data), settings_state(data)) != before:
        fail("Space after %s changed the simulated PC or ui.json" % what)
        return False
    return True


def page_text(screen, name):
    """The shown page's own text NAME, scrolled out of view or not, not its tab nor the page holder named
    after it, else None; a page not shown leaves the tree."""
    pyatspi = screen.pyatspi
    return screen.find_where(lambda node: node.name == name
                             and node.getRole() not in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PANEL))


def tile_leaves_the_keys_on_the_page(screen, texts, area, width, height):
    """The Startup apps page left scrolled to its end, then its tile on the Home page reached by Tab and
    pressed with Return: the keys are on the page itself, in view, and the page is still scrolled where
    it was left. False after a failure."""
    pyatspi = screen.pyatspi
    title = texts["titles"][1][1]
    if not scrolled_to_end(screen, texts, 1):
        return False
    heading = page_text(screen, title)
    left_at = heading and extents(pyatspi, heading)
    screen.press(screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["home"]))
    tile = wait_until(lambda: screen.find_where(
        lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and (n.name or "").startswith(texts["startup"] + ":")),
        30, step=0.1)
    if tile is None or not tab_to(screen, tile, repr(tile.name)):
        fail("the Home page shows no Startup apps tile to reach by Tab")
        return False
    keys("Return")
    held = wait_until(lambda: holder_node(screen, {title}), 30, step=0.1)
    if held is None:
        node = focused_node(screen)
        fail("after the tile at %dx%d the keys are on %r, not the page itself"
             % (width, height, node and (node.getRoleName(), node.name)))
        return False
    stop_of(pyatspi, held, area, "the Startup apps tile at %dx%d" % (width, height))
    heading = page_text(screen, title)
    if left_at is None or heading is None or extents(pyatspi, heading) != left_at:
        fail("the tile at %dx%d opened the Startup apps page with its title at %r, not scrolled as it was "
             "left (%r)" % (width, height, heading and extents(pyatspi, heading), left_at))
        return False
    return True


def switch_states(screen, leaving):
    """The shown switches but LEAVING, by name: whether each is on; None if none could be read."""
    pyatspi = screen.pyatspi
    def read():
        return walked(screen.application(), lambda n: n.getRole() == pyatspi.ROLE_CHECK_BOX and n.name != leaving
                      and n.getState().contains(pyatspi.STATE_SHOWING),
                      lambda found: {node.name: node.getState().contains(pyatspi.STATE_CHECKED) for node in found})
    return wait_until(read, 30, step=0.1)


def changed_switches(before, after):
    """The switches shown in both readings whose state differs, by name; a scroll shows others."""
    return {name: (on, after[name]) for name, on in before.items() if name in after and after[name] != on}


def shown_titles(screen, texts):
    """The titles of the pages on screen, one fading out included; None while the tree changes under the walk."""
    pyatspi = screen.pyatspi
    titles = {title for _, title in texts["titles"]}
    return walked(screen.application(), lambda n: n.name in titles and n.getRole() != pyatspi.ROLE_PAGE_TAB
                  and n.getState().contains(pyatspi.STATE_SHOWING), lambda found: {node.name for node in found})


def hold_lock(path):
    """Another process holding the lock file PATH until it is ended; None with a failure if it never has it."""
    # Without a fork the holder is the process that holds the lock, so ending it frees the lock.
    holder = start(["flock", "--no-fork", path, "sleep", "600"])
    if not wait_until(lambda: subprocess.run(["flock", "-n", path, "true"]).returncode != 0, 30, step=0.05):
        holder.kill()
        fail("no lock on %s" % path)
        return None
    return holder


def presses_on_a_busy_control(screen, data, texts):
    """Keys: Space twice on a Startup apps switch and on an Advanced settings switch, with the undo log's
    lock held by another process until both presses are in and with it free, then Return twice on the
    Fix-it page's memory tool: each changes that control alone. The other switches and startup programs
    stay as they were, the program is not reopened, and the control keeps the keys while it works and its
    place in the Tab chain: Shift+Tab from it goes to the page's control before it, not to the sidebar,
    and Tab comes back. Once the memory tool is done it takes no keys back from the control the user
    moved them to."""
    pyatspi = screen.pyatspi
    if not focus_window(screen):
        return
    mine = sorted(name for name, (state, source, _) in startup_list().items() if source.startswith("HKCU"))
    if not mine:
        fail("the simulated PC has no program of the user that starts with Windows")
        return
    switches = ((texts["startup"], texts["startup-switch"].format(startup_list()[mine[0]][2])),
                (texts["advanced"], texts["extensions"]))
    lock = os.path.join(data, "changes.json.lock")
    for held in (True, False):
        for tab_name, name in switches:
            what = "Space twice on %r with the lock %s" % (name, "held" if held else "free")
            screen.press(screen.wait_for(pyatspi.ROLE_PAGE_TAB, tab_name))
            # The page left fades out with its switches still shown.
            title = dict(texts["titles"])[tab_name]
            if wait_until(lambda: shown_titles(screen, texts) == {title}, 30, step=0.1) is None:
                fail("the tab %r shows the pages %r, not its own alone" % (tab_name, shown_titles(screen, texts)))
                return
            switch = wait_until(lambda: usable_switch(screen, name), 60, step=0.1)
            if switch is None:
                fail("no usable switch named %r" % name)
                return
            if not tab_to(screen, switch, repr(name)):
                return
            others, programs = switch_states(screen, name), startup_list()
            if not others:
                fail("no switch shown beside %r" % name)
                return
            holder = hold_lock(lock) if held else None
            if held and holder is None:
                return
            settings = settings_state(data)
            keys("space", "space")
            if holder is not None and not tab_away_and_back(screen, texts, name, what):
                return
            if holder is not None:
                holder.kill()
                holder.wait()
            if settings_state(data) != settings:
                fail("%s changed ui.json" % what)
            if wait_until(lambda: usable_switch(screen, name), 60, step=0.1) is None:
                fail("after %s the switch never takes input again" % what)
                return
            now = switch_states(screen, name)
            if now is None:
                fail("after %s no switch beside it can be read" % what)
            elif changed_switches(others, now):
                fail("%s changed other switches (before, after): %r" % (what, changed_switches(others, now)))
            unchanged = lambda entries: {k: v for k, v in entries.items() if k != mine[0]}
            if unchanged(startup_list()) != unchanged(programs):
                fail("%s changed other startup programs" % what)
            if keys_on(screen, name) is None:
                node = focused_node(screen)
                fail("after %s the keys are on %r" % (what, node and (node.getRoleName(), node.name)))
    shown = program_shown_count(data)
    screen.press(screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["fixit"]))
    _, memory = texts["memory"]
    button = wait_until(lambda: usable_button(screen, memory), 60, step=0.1)
    if button is None or not tab_to(screen, button, repr(memory)):
        fail("no usable button named %r to reach by Tab" % memory)
        return
    relaunched = relaunches(data)
    keys("Return", "Return")
    moved = page_stop_after_tab(screen, texts, "Return twice on %r" % memory)
    if moved is None:
        return
    if wait_until(lambda: usable_button(screen, memory), 60, step=0.1) is None:
        fail("%r never takes input again" % memory)
        return
    if program_shown_count(data) != shown or relaunches(data) != relaunched:
        fail("Return twice on %r reopened the program" % memory)
    if keys_on(screen, moved) is None:
        node = focused_node(screen)
        fail("after %r was done the keys are on %r, not %r where Tab took them"
             % (memory, node and (node.getRoleName(), node.name), moved))


def page_stop_after_tab(screen, texts, what, key="Tab"):
    """KEY (Tab or Shift+Tab) pressed: the name of the control of the page it took the keys to; None, with
    a failure, when it took them to the sidebar or nowhere."""
    sidebar = {name for _, name, _ in SIDEBAR_STOPS[texts["language"]]}
    keyboard = Keyboard(screen)
    try:
        node = keyboard.press(key)
    finally:
        keyboard.close()
    name = node and node.name
    if node is None or name in sidebar or node.getRoleName() == "page tab":
        fail("after %s %s took the keys to %r, not the page's control beside it" % (what, key, name))
        return None
    return name


def tab_away_and_back(screen, texts, name, what):
    """From the busy control NAME, Shift+Tab goes to the page's control before it (the switches here are
    the last of their page) and Tab comes back to NAME; False after a failure."""
    if page_stop_after_tab(screen, texts, what, "shift+Tab") is None:
        return False
    keyboard = Keyboard(screen)
    try:
        node = keyboard.press("Tab")
    finally:
        keyboard.close()
    if node is None or node.name != name:
        fail("after %s Tab took the keys to %r, not back to %r" % (what, node and node.name, name))
        return False
    return True


def keys_stay_after_emptying_the_bin(screen, data, texts):
    """Keys: the Recycle Bin emptied from the keyboard, its button reached by Tab and pressed with Return,
    then its question's answer reached by Tab and pressed twice, with Return or Space 30 or 80 ms apart as
    the table's run has it: the bin is emptied once, and the second press acts on nothing (the automatic
    release stays off in ui.json);
    the keys are on the Fix-it page itself, not back at the sidebar nor on another control."""
    pyatspi = screen.pyatspi
    words = KEYS_KEPT[texts["language"]]
    bin_folder = host("C:\\$Recycle.Bin")
    for turn in (0, 2):
        key, delay = double_press(turn)
        plant_in_the_bin()
        # The page reads the bin again each time it is opened.
        for name in (texts["home"], texts["fixit"]):
            tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, name)
            if tab is None:
                fail("no page tab named %r" % name)
                return
            screen.press(tab)
        what = "%s twice %d ms apart on %r" % (key, delay, words["bin-answer"])
        button = wait_until(lambda: usable_button(screen, words["bin"]), 60, step=0.1)
        if button is None:
            fail("no usable button named %r" % words["bin"])
            return
        if not focus_window(screen) or not tab_to_named(screen, words["bin"]):
            return
        keys("Return")
        answer = wait_until(lambda: usable_button(screen, words["bin-answer"]), 30, step=0.1)
        if answer is None:
            fail("%r opened no question with %r" % (words["bin"], words["bin-answer"]))
            return
        # The keys go round the question once: the answer's press follows a Tab, so it is a press of its
        # own, not the opener's made twice, however soon it comes.
        if not handled(screen, "the question's opening") or not tab_to_named(screen, words["bin-answer"]):
            return
        settings = settings_state(data)
        press_twice(key, delay)
        emptied = lambda: (not os.listdir(bin_folder) and usable_button(screen, words["bin"]) is None
                           and card_says(screen, words["bin-title"], [re.escape(words["bin-empty"])]))
        if not wait_until(emptied, 60, step=0.1):
            fail("the Recycle Bin was not emptied, or its card does not say %r" % words["bin-empty"])
            return
        if keys_on_the_page(screen, data, texts, what, {texts["titles"][4][1]}) is None:
            return
        if settings_state(data) != settings:
            fail("%s changed ui.json: %r" % (what, settings_state(data)))
            return


def update_buttons(screen, texts):
    """The names of the shown Update buttons of the rows, in the page's order."""
    pattern = "^" + re.escape(texts["update"]).replace(re.escape("{}"), ".+") + "$"
    everything = KEYS_KEPT[texts["language"]]["update-all"]
    return walked(screen.application(), lambda n: n.getRole() == screen.pyatspi.ROLE_PUSH_BUTTON
                  and re.match(pattern, n.name or "") and n.name != everything
                  and n.getState().contains(screen.pyatspi.STATE_SHOWING), lambda found: [node.name for node in found])


def keys_stay_after_updates(screen, data, texts):
    """Keys: a row's Update reached by Tab and pressed twice, with Return or Space 30 or 80 ms apart as the
    table's run has it: the button
    goes away with the first press and hands the keys to the Apps page itself, not to the next row's
    Update, so one app is updated each time. Then "Update all" from the keyboard, pressed twice the same
    way, updates every app once and installs nothing; it keeps the keys while it runs and leaves them on
    it or on the page."""
    pyatspi = screen.pyatspi
    words = KEYS_KEPT[texts["language"]]
    title = texts["titles"][3][1]
    tabbed_to.clear()
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["apps"])
    if tab is None:
        fail("no page tab named %r" % texts["apps"])
        return
    screen.press(tab)
    for turn in (0, 2):
        key, delay = double_press(turn)
        # The rows are made again when the page's check ends; their buttons are the ones to use.
        if wait_until(lambda: usable_button(screen, words["check"]), 90, step=0.1) is None:
            fail("the Apps page's check never ended")
            return
        shown = wait_until(lambda: (lambda names: names if names and len(names) >= 2 else None)(
            update_buttons(screen, texts)), 90, step=0.1)
        if shown is None:
            fail("the Apps page shows fewer than two Update buttons: %r" % update_buttons(screen, texts))
            return
        pending = len(winget_upgrades())
        what = "%s twice %d ms apart on %r" % (key, delay, shown[0])
        if not focus_window(screen) or not tab_to_named(screen, shown[0]):
            return
        press_twice(key, delay)
        if keys_on_the_page(screen, data, texts, what, {title}, work_under_way=True) is None:
            return
        if not wait_until(lambda: len(winget_upgrades()) < pending and shown[0] not in (
                update_buttons(screen, texts) or [shown[0]]), 60, step=0.1):
            fail("%s updated nothing" % what)
            return
        # Both updates would be under way by now: the second row's has its own button yet.
        if len(winget_upgrades()) != pending - 1 or shown[1] not in (update_buttons(screen, texts) or []):
            fail("%s updated %d apps, not one (buttons now %r)" % (
                what, pending - len(winget_upgrades()), update_buttons(screen, texts)))
            return
    everything = wait_until(lambda: usable_button(screen, words["update-all"]), 30, step=0.1)
    if everything is None:
        fail("no usable %r button" % words["update-all"])
        return
    if not tab_to_named(screen, words["update-all"]):
        return
    key, delay = double_press(1)
    what = "%s twice %d ms apart on %r" % (key, delay, words["update-all"])
    apps = installed_apps()
    press_twice(key, delay)
    keys_on_the_page(screen, data, texts, what, {title}, also=(words["update-all"],), work_under_way=True)
    if not wait_until(lambda: not winget_upgrades(), 120, step=0.1):
        fail("%s left updates: %r" % (what, winget_upgrades()))
        return
    if installed_apps() != apps or screen.dialog() is not None:
        fail("%s installed %r or showed %r" % (what, sorted(installed_apps() - apps),
                                               screen.dialog() and screen.dialog().name))
        return
    keys_on_the_page(screen, data, texts, "every update done", {title},
                     also=(words["update-all"],) + tuple(tabbed_to))


def keys_stay_after_undo_from_home(screen, data, texts):
    """Keys: after an optimisation the results view opens with the keys on the view itself, where Space then
    Return change nothing; its "Done" pressed twice from the keyboard closes it with the keys on the Home
    page itself, where the second press acts on nothing. Then "Undo what Optimize changed" pressed twice;
    the link keeps the keys while the undo runs and is gone after it, and the keys are then on the Home
    page itself."""
    pyatspi = screen.pyatspi
    button = pyatspi.ROLE_PUSH_BUTTON
    tabbed_to.clear()
    screen.press(screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["home"]))
    if optimize_to_results(screen, texts) is None or not focus_window(screen):
        return
    on_view = lambda: (lambda n: n if n is not None and n.getRoleName() == "panel"
                       and (n.name or "").startswith(texts["done"]) else None)(focused_node(screen))
    if wait_until(on_view, 30, step=0.1) is None:
        node = focused_node(screen)
        fail("the results view opened with the keys on %r, not the view itself"
             % (node and (node.getRoleName(), node.name),))
        return
    if not nothing_acts(screen, data, "the results view opening") or not tab_to_named(screen, texts["done"]):
        return
    key, delay = double_press(1)
    home = {texts["titles"][0][1]}
    press_twice(key, delay)
    if not wait_until(lambda: shown_text(screen, texts["done"]) is None, 60, step=0.1):
        fail("the results view stayed after %s twice on %r" % (key, texts["done"]))
        return
    if keys_on_the_page(screen, data, texts, "%s twice %d ms apart on %r" % (key, delay, texts["done"]),
                        home) is None:
        return
    link = wait_until(lambda: usable_button(screen, texts["undo"]), 60, step=0.1)
    if link is None:
        fail("no usable %r on the Home page after the run" % texts["undo"])
        return
    if not tab_to_named(screen, texts["undo"]):
        return
    key, delay = double_press(3)
    press_twice(key, delay)
    if keys_on_the_page(screen, data, texts, "%s twice %d ms apart on %r" % (key, delay, texts["undo"]), home,
                        also=(texts["undo"],), work_under_way=True) is None:
        return
    path = os.path.join(data, "changes.json")
    # What the user switched by hand on other pages stays; the optimisation's own entries are put back.
    put_back = lambda: all(entry.get("undone") for entry in read_json(path) if entry.get("source") == "optimize")
    if not wait_until(put_back, 120, step=0.1):
        fail("the undo from Home left the optimisation's entries pending")
        return
    if not wait_until(lambda: screen.find(button, texts["undo"]) is None, 30, step=0.1):
        fail("%r is still shown after the undo" % texts["undo"])
    stop = keys_on_the_page(screen, data, texts, "the undo from Home", home, also=tuple(tabbed_to))
    if stop is not None and shown_text(screen, texts["titles"][0][1]) is None:
        fail("after the undo from Home the Home page is no longer shown")


def grab_targets(screen, texts):
    """What a screen reader, voice control or switch access may ask to focus, one of each kind: the page it
    is on (its tab's name), the role and the name; the Startup apps switch is a program of the user's."""
    pyatspi = screen.pyatspi
    mine = sorted(shown for name, (state, source, shown) in startup_list().items()
                  if state == "on" and source.startswith("HKCU"))
    if not mine:
        fail("the simulated PC has no program of the user that starts with Windows")
        return None
    return [(texts["home"], pyatspi.ROLE_PUSH_BUTTON, texts["optimize"]),
            (texts["home"], pyatspi.ROLE_PAGE_TAB, texts["advanced"]),
            (texts["home"], pyatspi.ROLE_PUSH_BUTTON, sidebar_toggle(screen, texts)),
            (texts["startup"], pyatspi.ROLE_ENTRY, READINGS[texts["language"]]["startup-search"]),
            (texts["startup"], pyatspi.ROLE_CHECK_BOX, texts["startup-switch"].format(mine[0])),
            (texts["advanced"], pyatspi.ROLE_CHECK_BOX, texts["extensions"]),
            (texts["fixit"], pyatspi.ROLE_PUSH_BUTTON, texts["memory"][1])]


def sidebar_toggle(screen, texts):
    """The name of the sidebar's toggle as shown: a narrow window collapses the sidebar by itself."""
    return texts["collapse"] if screen.find(screen.pyatspi.ROLE_PUSH_BUTTON, texts["collapse"]) else texts["expand"]


def shown_page_control(screen, page, role, name):
    """The usable control of ROLE named NAME once the page whose tab is PAGE is shown; None, with a failure,
    if there is none."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, page)
    if tab is None:
        fail("no page tab named %r" % page)
        return None
    screen.press(tab)
    node = wait_until(lambda: usable_control(screen, role, name), 90, step=0.1)
    if node is None:
        fail("the %s page has no usable %r" % (page, name))
    return node


def grab_focus_on_every_kind(screen, data, texts):
    """A focus request over AT-SPI (grabFocus, as screen readers, voice control and switch access ask for
    focus) on each kind of control: a button, a page tab, the sidebar's toggle, a search, a switch, a tool
    button. Each answers that it took the focus, holds the keys, and nothing on the simulated PC changed."""
    targets = grab_targets(screen, texts)
    if targets is None or not focus_window(screen):
        return
    before = pc_state(data)
    for page, role, name in targets:
        node = shown_page_control(screen, page, role, name)
        if node is None:
            return
        if not node.queryComponent().grabFocus():
            fail("%r (%s) refused a focus request" % (name, node.getRoleName()))
            continue
        if not node.getState().contains(screen.pyatspi.STATE_FOCUSED):
            fail("%r (%s) took a focus request but does not hold the keys" % (name, node.getRoleName()))
    if pc_state(data) != before:
        fail("focus requests changed the simulated PC")


def grab_focus_behind_dialogs(screen, data, texts):
    """With the privacy dialog shown over the Startup apps page, then the Memory health message over the
    Live monitor page, a focus request on each kind of control behind the dialog, and on the page's title:
    each control refuses it, and the dialog's button keeps the keys (the title, a label the toolkit answers
    for, says it took the request)."""
    pyatspi = screen.pyatspi
    targets = grab_targets(screen, texts)
    if targets is None:
        return
    startup = shown_page_control(screen, texts["startup"], pyatspi.ROLE_ENTRY,
                                 READINGS[texts["language"]]["startup-search"])
    if startup is None:
        return
    # The sidebar's tab and toggle, the Startup search (an entry or a text) and switch.
    # Each looked for until it is seen, as the controls shown_page_control waits for are.
    behind = [screen.wait_for((role, pyatspi.ROLE_TEXT) if role == pyatspi.ROLE_ENTRY else role, name)
              for page, role, name in targets[1:5]]
    privacy = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
    if not refused_behind(screen, texts, privacy, texts["privacy-title"], texts["close"], behind,
                          texts["titles"][1][1]):
        return
    opener, title, button = KEYBOARD[texts["language"]]["dialogs"][2][0][:3]
    health = shown_page_control(screen, texts["monitor"], pyatspi.ROLE_PUSH_BUTTON, opener)
    if health is None:
        return
    refused_behind(screen, texts, health, title, button, behind[:2], texts["titles"][2][1])


def refused_behind(screen, texts, opener, title, button, behind, label):
    """The dialog TITLE opened from OPENER with the keys on its BUTTON, a focus request made on each node
    of BEHIND and on the page's title LABEL, then the dialog closed by its button; False after a failure."""
    pyatspi = screen.pyatspi
    heading = screen.wait_for((pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_HEADING), label)
    if None in behind or opener is None or heading is None:
        fail("behind %r, one of %r is missing" % (title, [node and node.name for node in behind + [opener, heading]]))
        return False
    screen.press(opener)
    if wait_until(lambda: dialog_card(screen, title, button), 30, 0.1) is None:
        fail("no dialog named %r opened from %r" % (title, opener.name))
        return False
    held = screen.find(pyatspi.ROLE_PUSH_BUTTON, button)
    if held is None or not wait_until(lambda: held.getState().contains(pyatspi.STATE_FOCUSED), 30, 0.1):
        fail("the dialog %r opened without the keys on %r" % (title, button))
        return False
    for node in behind:
        if node.queryComponent().grabFocus():
            fail("%r (%s) behind the dialog %r took a focus request" % (node.name, node.getRoleName(), title))
    heading.queryComponent().grabFocus()
    # Each request is answered in turn, so the keys are where the last one left them.
    if not held.getState().contains(pyatspi.STATE_FOCUSED) or dialog_card(screen, title, button) is None:
        fail("focus requests behind the dialog %r took the keys from %r" % (title, button))
    screen.press(held)
    if not wait_until(lambda: dialog_card(screen, title, button) is None, 30, 0.1):
        fail("the dialog %r is still open after %r" % (title, button))
        return False
    return True


# The window sizes of the keys table, one start of the program at each, and the keys and the time
# between them of a double press: each control meets every one of them over the table's four runs (two
# languages, two sizes), one in each run.
KEYS_SIZES = ((1000, 640), (1400, 900))
DOUBLE_PRESSES = (("Return", 30), ("Return", 80), ("space", 30), ("space", 80))
# The run of the keys table under way: its language's place in LANGUAGES times two, plus its size's.
keys_run = [0]


def double_press(turn):
    """The key and the delay of the double press TURN of the case, in this run of the table."""
    return DOUBLE_PRESSES[(turn + keys_run[0]) % len(DOUBLE_PRESSES)]


def press_twice(key, delay):
    subprocess.run(["xdotool", "key", "--delay", str(delay), key, key], check=True, timeout=60)


def sized(screen, width, height):
    """The program's window made WIDTH by HEIGHT; its frame's box, or None with a failure."""
    window = program_window(screen)
    if window is None:
        return None
    subprocess.run(["xdotool", "windowsize", "--sync", window, str(width), str(height)], check=False, timeout=30)
    frame = screen.application().getChildAtIndex(0)
    box = wait_until(lambda: (lambda b: b if b[2] - b[0] == width and b[3] - b[1] == height else None)(
        extents(screen.pyatspi, frame)), 30, step=0.1)
    if box is None:
        fail("the window never took the size %dx%d (it is %r)" % (width, height, extents(screen.pyatspi, frame)))
    return box


def keys_table(size):
    """The step that runs the cases of the keys table in one start of the program at KEYS_SIZES[SIZE]."""
    def step(screen, data, texts):
        width, height = KEYS_SIZES[size]
        keys_run[0] = 2 * list(LANGUAGES).index(texts["language"]) + size
        if sized(screen, width, height) is None:
            return
        for case in KEYS_CASES:
            before = len(failures)
            began = time.monotonic()
            case(screen, data, texts)
            print("%s at %dx%d, %s: %.1f s" % (texts["language"], width, height, case.__name__,
                                               time.monotonic() - began), flush=True)
            if len(failures) > before:
                fail("the keys table at %dx%d stopped at %s" % (width, height, case.__name__))
                return
    step.__name__ = "keys_table_%dx%d" % KEYS_SIZES[size]
    return step


def forget_admin_offer(data):
    """The run button's question on administrator rights made unanswered in ui.json, so that the next start
    of the program asks it once again."""
    settings = read_settings(data)
    settings.pop("admin_offer_answered", None)
    with open(os.path.join(data, "ui.json"), "w", encoding="utf-8") as file:
        json.dump(settings, file)


def state_path():
    return os.path.join(os.environ["KESTRUNE_SIM_ROOT"], "state.json")


def saved_apps():
    """The simulated PC's installed apps, updates and catalogue, as the keys table found them."""
    return json.loads(json.dumps(read_json(state_path()).get("apps")))


def restore_apps(apps):
    """The apps APPS put back on the simulated PC, so that its updates and installs can be made again."""
    state = read_json(state_path())
    state["apps"] = apps
    with open(state_path(), "w", encoding="utf-8") as file:
        json.dump(state, file)


def control_named(screen, role, pattern):
    """The shown control of ROLE whose name matches PATTERN, while it takes input; else None."""
    pyatspi = screen.pyatspi
    return screen.find_where(lambda node: node.getRole() == role and re.fullmatch(pattern, node.name or "")
                             and node.getState().contains(pyatspi.STATE_SHOWING)
                             and node.getState().contains(pyatspi.STATE_ENABLED))


def switch_settled(screen, role, name, on):
    """The shown switch of ROLE named NAME once it reads ON and is no longer busy storing; else None."""
    pyatspi = screen.pyatspi
    node = control_named(screen, role, re.escape(name))
    if node is None:
        return None
    state = node.getState()
    return node if state.contains(pyatspi.STATE_CHECKED) == on and not state.contains(pyatspi.STATE_BUSY) else None


def double_press_cases(screen, texts):
    """Every kind of control that acts, from each page's Tab stops (KEYBOARD), as (page tab, role, name
    pattern, kind): a "dialog" opens a dialog, a "switch" flips, a "setting" flips a setting of ui.json
    and renames itself, "relaunch" asks for the program again as administrator, "install" installs one
    app, "page" opens another page."""
    pyatspi = screen.pyatspi
    words, stops = KEYS_KEPT[texts["language"]], KEYBOARD[texts["language"]]
    mine = sorted(shown for name, (state, source, shown) in startup_list().items() if source.startswith("HKCU"))
    admin = re.escape(stops["pages"][1][0][1])
    button, switch = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX
    return [(texts["home"], button, re.escape(texts["optimize"]), "run"),
            (texts["home"], button, re.escape(texts["startup"]) + ":.+", "page"),
            (texts["home"], button, re.escape(texts["privacy"]), "dialog"),
            (texts["home"], button, re.escape(sidebar_toggle(screen, texts)), "setting"),
            (texts["home"], button, re.escape(texts["language-entry"]), "setting"),
            (texts["startup"], button, admin, "relaunch"),
            (texts["startup"], switch, re.escape(texts["startup-switch"].format(mine[0])), "switch"),
            (texts["monitor"], button, stops["pages"][2][0][1], "page"),
            (texts["monitor"], button, re.escape(stops["dialogs"][2][0][0]), "dialog"),
            (texts["apps"], button, re.escape(words["check"]), "page"),
            (texts["apps"], button, stops["pages"][3][4][1], "install"),
            (texts["fixit"], button, stops["pages"][4][1][1], "dialog"),
            (texts["fixit"], button, stops["pages"][4][2][1], "dialog"),
            (texts["fixit"], button, stops["pages"][4][3][1], "dialog"),
            (texts["fixit"], switch, re.escape(texts["release"]), "switch"),
            (texts["fixit"], button, re.escape(words["bin"]), "dialog"),
            (texts["fixit"], button, stops["pages"][4][7][1], "dialog"),
            (texts["advanced"], button, admin, "relaunch"),
            (texts["advanced"], switch, re.escape(texts["extensions"]), "switch")]


def installed_apps():
    return {line.split("\t")[1] for line in driver("winget", "list").splitlines() if "\t" in line}


def handled(screen, what):
    """Tab pressed and its move heard: the keys typed before it have been handled. False with a failure."""
    keyboard = Keyboard(screen)
    try:
        moved = keyboard.press("Tab")
    finally:
        keyboard.close()
    if moved is None:
        fail("after %s Tab moved the keys nowhere" % what)
        return False
    return True


def dialog_gone(screen, what):
    """The dialog on screen closed by Escape; False with a failure if it stays."""
    if screen.dialog() is None:
        return True
    keys("Escape")
    if not wait_until(lambda: screen.dialog() is None, 30, step=0.1):
        fail("after %s the dialog does not close on Escape" % what)
        return False
    return True


def pressed_once(screen, texts, role, name, key):
    """The control of ROLE named NAME reached by Tab and pressed once with KEY; False with a failure."""
    node = wait_until(lambda: control_named(screen, role, re.escape(name)), 60, step=0.1)
    if node is None:
        fail("no usable %r to press once" % name)
        return False
    if not tab_to_named(screen, name):
        return False
    keys(key)
    return True


def double_presses_act_once(screen, data, texts):
    """Keys: every kind of control that acts, on every page, reached by Tab and pressed twice with Return or
    Space 30 or 80 ms apart, changes what one press changes: a dialog opens and stays open, a switch or a
    setting flips once, the program asks once to be reopened as administrator, one app is installed, a page
    opens and nothing else happens; the registry, the undo log, ui.json and app.log's relaunch lines say
    the same. Each change is then put back by one press."""
    pyatspi = screen.pyatspi
    if not focus_window(screen):
        return
    for turn, (tab_name, role, pattern, kind) in enumerate(double_press_cases(screen, texts)):
        key, delay = double_press(turn)
        tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, tab_name)
        if tab is None:
            fail("no page tab named %r" % tab_name)
            return
        screen.press(tab)
        if kind == "dialog" and pattern == re.escape(KEYS_KEPT[texts["language"]]["bin"]):
            plant_in_the_bin()
            screen.press(screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["home"]))
            screen.press(tab)
        node = wait_until(lambda: control_named(screen, role, pattern), 90, step=0.1)
        if node is None:
            fail("the %s page has no usable control named like %r" % (tab_name, pattern))
            return
        name = node.name
        what = "%s twice %d ms apart on %r" % (key, delay, name)
        checked = node.getState().contains(pyatspi.STATE_CHECKED)
        if not tab_to_named(screen, name):
            return
        before, apps, settings = acted(data), installed_apps() if kind == "install" else None, read_settings(data)
        press_twice(key, delay)
        if not handled(screen, what):
            return
        if kind == "run" and screen.dialog() is None:
            if not one_run(screen, data, texts, what, before):
                return
            continue
        kind = "dialog" if kind == "run" else kind
        if kind in ("dialog", "page", "relaunch", "install") and not one_press_shown(screen, data, texts, what, kind,
                                                                                   before, apps):
            return
        if kind == "switch":
            flipped = wait_until(lambda: switch_settled(screen, role, name, not checked), 60, step=0.1)
            if flipped is None or not wait_until(lambda: acted(data)[:2] != before[:2], 60, step=0.1):
                fail("%s did not flip the switch once (it reads %s)" % (what, "unchanged" if flipped is None else
                                                                         "flipped with nothing stored"))
                return
            if not pressed_once(screen, texts, role, name, "space"):
                return
            # A switch shows its new state at once and stores it meanwhile: the next case's "before" is
            # read once it is no longer busy, so the store does not land inside that case.
            if not wait_until(lambda: switch_settled(screen, role, name, checked), 60, step=0.1):
                fail("after %s one press did not put the switch back" % what)
                return
        if kind == "setting" and not setting_flipped_once(screen, data, texts, what, name, settings):
            return


# The Fix-it tools the table starts by keys, as their places in the page's Tab stops (KEYBOARD): the
# graphics driver's restart, freeing memory and the memory check, which end within the time of a double
# press on the simulated PC (File Explorer's restart and the icons' fix outlast it, their buttons busy).
# Freeing memory starts at once; the others ask first, their answer named as their button's action.
FIXIT_TOOLS = (3, 4, 7)
GPU_TOOL = 3


def tools_started(data):
    """How many times app.log says a Fix-it tool started."""
    return log_count(data, "Started the Fix-it tool ")


def key_chords():
    """How many restart signals the simulated PC's graphics driver was sent."""
    return len(read_json(state_path()).get("input", {}).get("key_chords", []))


def double_presses_on_tools_act_once(screen, data, texts):
    """Keys: "Free memory" pressed twice, and the questions of "Restart driver" and "Check memory", asked
    by a press on their button, answered by a double press on their answer, with Return or Space 30 or 80
    ms apart: app.log says the tool started once, no question comes again once it ends, and the graphics
    driver is sent one restart signal."""
    pyatspi = screen.pyatspi
    button = pyatspi.ROLE_PUSH_BUTTON
    if not focus_window(screen):
        return
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["fixit"])
    if tab is None:
        fail("no page tab named %r" % texts["fixit"])
        return
    screen.press(tab)
    for turn, index in enumerate(FIXIT_TOOLS):
        key, delay = double_press(turn)
        name = KEYBOARD[texts["language"]]["pages"][4][index][1]
        node = wait_until(lambda: control_named(screen, button, re.escape(name)), 90, step=0.1)
        if node is None:
            fail("the %s page has no usable %r" % (texts["fixit"], name))
            return
        answer = name.split(" — ")[0] if index != 4 else None
        if answer is not None:
            # Asked from the keyboard, so that the keys go back to the tool's button when the question
            # closes; with the other key than the answer's, so that the two are not one press made twice.
            if not tab_to_named(screen, name):
                return
            keys("space" if key == "Return" else "Return")
            if wait_until(lambda: (lambda dialog: dialog and first_under(
                    dialog, lambda n: n.getRole() == button and n.name == answer))(screen.dialog()),
                    30, 0.1) is None:
                fail("%r asked no question with %r" % (name, answer))
                return
        what = "%s twice %d ms apart on %r" % (key, delay, answer or name)
        if not tab_to_named(screen, answer or name):
            return
        started, chords = tools_started(data), key_chords()
        press_twice(key, delay)
        if not handled(screen, what):
            return
        # Once the tool has ended its button takes presses again: a second press that reached it would
        # have asked again, or started it again, by then.
        if not wait_until(lambda: tools_started(data) > started, 30, step=0.1):
            fail("%s started no tool" % what)
            return
        if wait_until(lambda: screen.dialog() or control_named(screen, button, re.escape(name)), 120,
                      step=0.1) is None:
            fail("%s: the tool never ended, or its page went away" % what)
            return
        if tools_started(data) != started + 1 or screen.dialog() is not None:
            fail("%s started the tool %d times and left %r" % (what, tools_started(data) - started,
                                                                screen.dialog() and screen.dialog().name))
            return
        if index == GPU_TOOL and key_chords() != chords + 1:
            fail("%s sent the graphics driver %d restart signals" % (what, key_chords() - chords))
            return


def opened_files(data):
    """How many times app.log says the program opened, or would not open, a file, folder or link."""
    return log_count(data, "system.open: ")


def double_presses_in_dialogs_act_once(screen, data, texts):
    """Keys: the buttons that act inside a dialog or a view, reached by Tab and pressed twice with Return
    or Space 30 or 80 ms apart, act once: "Open license files" opens the folder once and the privacy dialog
    stays; the start flow's question, answered by keys, "Reopen as administrator" asks once to reopen the
    program and starts no run, "Continue without" starts one run, whose "Undo settings changes" puts the
    registry back once with no word of anything else. The question comes once a start of the program:
    the table makes it unanswered before each, and each answer has one language at each size."""
    pyatspi = screen.pyatspi
    if not focus_window(screen):
        return
    entry = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
    if entry is None:
        fail("no button named %r" % texts["privacy"])
        return
    screen.press(entry)
    if wait_until(lambda: privacy_card(screen, texts), 30, 0.1) is None:
        fail("no privacy dialog after %r" % texts["privacy"])
        return
    license_files = PRIVACY_STOPS[texts["language"]][4][1][1]
    key, delay = double_press(0)
    what = "%s twice %d ms apart on %r" % (key, delay, license_files)
    if not tab_to_named(screen, license_files):
        return
    before, opened = acted(data), opened_files(data)
    press_twice(key, delay)
    if not handled(screen, what):
        return
    if not wait_until(lambda: opened_files(data) > opened, 30, step=0.1) or opened_files(data) != opened + 1:
        fail("%s opened the license files %d times" % (what, opened_files(data) - opened))
        return
    if privacy_card(screen, texts) is None or acted(data) != before:
        fail("%s closed the privacy dialog or changed the simulated PC, ui.json or app.log" % what)
        return
    if not dialog_gone(screen, what):
        return
    question_answered_by_keys(screen, data, texts, run_question_answer(texts))


def run_question_answer(texts):
    """The answer of the run button's question this run of the keys table presses twice: "Reopen as
    administrator" in English at the first size and in Portuguese at the second, else "Continue without"."""
    return texts["reopen"] if keys_run[0] in (0, 3) else texts["answers"][0]


def question_answered_by_keys(screen, data, texts, answer):
    """The run button pressed once by keys and its question answered by a double press on ANSWER: with
    "Continue without" one run; with "Reopen as administrator" one request to reopen the program and no
    run, then one press on the run button starts one run without asking again; then the run's undo. False
    with a failure."""
    pyatspi = screen.pyatspi
    key, delay = double_press(1)
    screen.press(screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["home"]))
    # The question opens with the keys on its default answer: pressed with the same key as the answer, the
    # run button's press and the answer's first would be one press made twice when the question is quick.
    opener = "space" if key == "Return" else "Return"
    if not pressed_once(screen, texts, pyatspi.ROLE_PUSH_BUTTON, texts["optimize"], opener):
        return False
    if wait_until(lambda: (lambda dialog: dialog and first_under(
            dialog, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == answer))(screen.dialog()),
            30, 0.1) is None:
        fail("the run button asked no question with %r" % answer)
        return False
    what = "%s twice %d ms apart on the answer %r" % (key, delay, answer)
    if not tab_to_named(screen, answer):
        return False
    before = acted(data)
    press_twice(key, delay)
    if not handled(screen, what):
        return False
    if answer == texts["reopen"]:
        if not reopened_once(screen, data, texts, what, before):
            return False
        if not pressed_once(screen, texts, pyatspi.ROLE_PUSH_BUTTON, texts["optimize"], "Return"):
            return False
    done = wait_until(lambda: screen.dialog() or usable_button(screen, texts["done"]), 120, step=0.5)
    if done is None or screen.dialog() is not None or acted(data)[0] == before[0]:
        fail("%s ended in no results view, or a dialog %r" % (what, screen.dialog() and screen.dialog().name))
        return False
    return undone_once(screen, data, texts, before[0], done)


def reopened_once(screen, data, texts, what, before):
    """After a double press on the question's "Reopen as administrator", where the simulated PC cannot
    reopen the program: one relaunch line more in app.log, the question gone, and the run button shown and
    taking input with the registry and the undo log as BEFORE (acted before the presses) holds them, so
    the second press started no run. False with a failure."""
    if not wait_until(lambda: relaunches(data) > before[2], 30, step=0.1) or relaunches(data) != before[2] + 1:
        fail("%s asked %d times to reopen the program" % (what, relaunches(data) - before[2]))
        return False
    run = control_named(screen, screen.pyatspi.ROLE_PUSH_BUTTON, re.escape(texts["optimize"]))
    if screen.dialog() is not None or run is None or pc_state(data) != before[0]:
        fail("%s left %s" % (what, "the dialog %r" % screen.dialog().name if screen.dialog() is not None else
                             "no usable run button" if run is None else "the registry or the undo log changed"))
        return False
    return True


def undone_once(screen, data, texts, before, done):
    """The results view's "Undo settings changes" pressed twice by keys: every entry the run added to the
    undo log undone, the user's registry back to what BEFORE (pc_state before the run) holds, no dialog;
    then the view closed by its DONE button. False with a failure."""
    undo = texts["undo-changes"]
    key, delay = double_press(2)
    what = "%s twice %d ms apart on %r" % (key, delay, undo)
    if not tab_to_named(screen, undo):
        return False
    press_twice(key, delay)
    if not handled(screen, what):
        return False
    path = os.path.join(data, "changes.json")
    earlier = {entry["id"] for entry in json.loads(before[1])} if before[1] else set()
    if not wait_until(lambda: all(entry.get("undone") for entry in read_json(path) if entry["id"] not in earlier),
                      120, step=0.1):
        fail("%s left entries pending" % what)
        return False
    if screen.dialog() is not None or pc_state(data)[0] != before[0]:
        fail("%s showed %r or left the registry changed" % (what, screen.dialog() and screen.dialog().name))
        return False
    screen.press(done)
    if not wait_until(lambda: shown_text(screen, texts["done"]) is None, 60, step=0.1):
        fail("the results view stayed after %r" % texts["done"])
        return False
    return True


def one_run(screen, data, texts, what, before):
    """After a double press on the run button with its questions answered before (they are asked once):
    one optimisation that ends in its results view, with no word of another change under way, closed by
    its "done" button. False with a failure."""
    pyatspi = screen.pyatspi
    done = wait_until(lambda: screen.dialog() or screen.find_where(
        lambda node: node.name == texts["done"] and node.getRole() == pyatspi.ROLE_PUSH_BUTTON
        and node.getState().contains(pyatspi.STATE_SHOWING)), 120, step=0.5)
    if done is None or screen.dialog() is not None:
        fail("%s ended in no results view, or a dialog %r" % (what, screen.dialog() and screen.dialog().name))
        return False
    if acted(data)[0] == before[0]:
        fail("%s ran an optimisation that changed nothing" % what)
        return False
    screen.press(done)
    if not wait_until(lambda: shown_text(screen, texts["done"]) is None, 60, step=0.1):
        fail("the results view stayed after %r" % texts["done"])
        return False
    return True


def read_settings(data):
    path = os.path.join(data, "ui.json")
    return read_json(path) if os.path.exists(path) else {}


def plant_in_the_bin():
    folder = host("C:\\$Recycle.Bin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "old-letter.txt"), "w", encoding="utf-8") as file:
        file.write("deleted long ago")


def one_press_shown(screen, data, texts, what, kind, before, apps):
    """What one press of a control of KIND shows, after a double press: the dialog still open and nothing
    changed; one relaunch line more; one app more; the other page opened and nothing changed. False with a
    failure."""
    if kind == "dialog":
        if screen.dialog() is None:
            fail("%s: the dialog it opens is not open once the presses are handled" % what)
            return False
        if acted(data) != before:
            fail("%s changed the simulated PC, ui.json or app.log" % what)
            return False
        return dialog_gone(screen, what)
    if kind == "relaunch":
        # While a job is at work the program says it is almost done instead, and reopens nothing.
        if (not wait_until(lambda: relaunches(data) > before[2] or screen.dialog(), 30, step=0.1)
                or relaunches(data) > before[2] + 1 or (relaunches(data) == before[2] and screen.dialog() is None)):
            fail("%s asked %d times to reopen the program" % (what, relaunches(data) - before[2]))
            return False
        return dialog_gone(screen, what)
    if kind == "install":
        if not wait_until(lambda: len(installed_apps()) > len(apps), 120, step=0.2):
            fail("%s installed nothing" % what)
            return False
        # The second install would be under way by now, its row's button gone.
        if len(installed_apps() - apps) != 1:
            fail("%s installed %r, not one app" % (what, sorted(installed_apps() - apps)))
            return False
        return True
    if acted(data) != before:
        fail("%s changed the simulated PC, ui.json or app.log" % what)
        return False
    return dialog_gone(screen, what)


def setting_flipped_once(screen, data, texts, what, name, settings):
    """After a double press on the sidebar's toggle or language entry NAME: the control renamed once (the
    window's state) and ui.json agreeing with it; then one press puts it back. False with a failure."""
    pyatspi = screen.pyatspi
    other = [lang for lang in LANGUAGES if lang != texts["language"]][0]
    # Expanding a sidebar the narrow window collapsed by itself leaves the stored setting as it was.
    flips = {texts["collapse"]: (texts["expand"], "sidebar"), texts["expand"]: (texts["collapse"], None),
             texts["language-entry"]: (LANGUAGES[other]["language-entry"], "language")}
    renamed, field = flips[name]
    if screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, renamed) is None or screen.find(pyatspi.ROLE_PUSH_BUTTON, name):
        fail("%s: the control is not renamed %r once the presses are handled" % (what, renamed))
        return False
    if field and not wait_until(lambda: read_settings(data).get(field) not in (None, settings.get(field)), 30,
                                step=0.1):
        fail("%s left ui.json's %s at %r" % (what, field, read_settings(data).get(field)))
        return False
    if not pressed_once(screen, texts, pyatspi.ROLE_PUSH_BUTTON, renamed, "space"):
        return False
    if screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, name) is None:
        fail("after %s one press did not put %r back" % (what, name))
        return False
    return True


# The programs planted for the far rows' case: machine-wide, so that their switches want administrator
# rights, and enough of them that most rows of the list are not made; the ones asked for lie far below.
FAR_PROGRAMS = 2000
FAR_ASKED = ("Vendor 0792", "Vendor 0992", "Vendor 1500", "Vendor 1999")
MACHINE_RUN = ("SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "Run")


def plant_far_programs(planted):
    """FAR_PROGRAMS machine-wide Run values planted in the simulated PC's state (PLANTED true), or taken
    out again."""
    state = read_json(state_path())
    key = state["registry"]["HKLM"]
    for name in MACHINE_RUN:
        key = key.setdefault("keys", {}).setdefault(name, {})
    values = key.setdefault("values", {})
    for at in range(FAR_PROGRAMS):
        name = "Vendor %04d" % at
        if planted:
            values[name] = {"type": 1, "data": "\"C:\\Program Files\\Vendor %04d\\agent.exe\" /tray" % at}
        else:
            values.pop(name, None)
    with open(state_path(), "w", encoding="utf-8") as file:
        json.dump(state, file)


def far_rows(language, data, pyatspi):
    """The far rows' case, in a start of the program of its own over a simulated PC with FAR_PROGRAMS more
    startup programs, which are taken out again after it."""
    plant_far_programs(True)
    try:
        output_path = os.path.join(WORK, language, "far_rows.out")
        before = len(failures)
        with_program(language, data, pyatspi, output_path, grab_focus_on_far_rows, "grab_focus_on_far_rows")
        if len(failures) > before:
            print("%s, grab_focus_on_far_rows; the program said: %s" % (language, open(output_path).read()[-2000:]))
    finally:
        plant_far_programs(False)


def startup_rows(screen, texts, count):
    """The Startup apps list, once it holds COUNT rows or more; None with a failure."""
    pyatspi = screen.pyatspi
    name = texts["startup"]
    def listed():
        node = screen.find_where(lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == name)
        return node if node is not None and node.childCount >= count else None
    found = wait_until(listed, 120, step=0.5)
    if found is None:
        fail("the Startup apps page lists fewer than %d programs" % count)
    return found


def row_box(pyatspi, node):
    """The box of the row NODE; none once it has gone."""
    try:
        return extents(pyatspi, node)
    except Exception:  # the row went away
        return None


def grab_focus_on_far_rows(screen, data, texts):
    """Keys: with more than two thousand startup programs, a focus request (AT-SPI grabFocus) on far rows
    whose switches want administrator rights, at both window sizes, with the keys on the page's tab: the
    row is brought into view and holds the keys itself, or the request is refused and the keys stay on
    the tab; never another row's control. Space and Return then switch nothing: the driver's startup list
    and the registry stay as they were."""
    pyatspi = screen.pyatspi
    if not focus_window(screen):
        return
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["startup"])
    if tab is None:
        fail("no page tab named %r" % texts["startup"])
        return
    screen.press(tab)
    programs, registry = startup_list(), pc_state(data)
    listing = startup_rows(screen, texts, FAR_PROGRAMS)
    if listing is None:
        return
    names = [listing.getChildAtIndex(at).name for at in range(listing.childCount)]
    for width, height in KEYS_SIZES:
        area = sized(screen, width, height)
        if area is None:
            return
        for value in FAR_ASKED:
            asked = programs[value][2] if value in programs else value
            what = "a focus request on the far row %r at %dx%d" % (asked, width, height)
            if asked not in names:
                fail("%s: the list has no such row" % what)
                return
            screen.press(tab)
            if keys_on(screen, texts["startup"]) is None:
                fail("%s: the keys are not on the page's tab before it" % what)
                return
            row = listing.getChildAtIndex(names.index(asked))
            keyboard = Keyboard(screen)
            try:
                keyboard.pump()
                keyboard.heard.clear()
                taken = row.queryComponent().grabFocus()
                if taken:
                    def moved():
                        keyboard.pump()
                        return keyboard.heard[-1] if keyboard.heard else None
                    held = wait_until(moved, 30, step=0.05)
            finally:
                keyboard.close()
            if not taken:
                if not tab.getState().contains(pyatspi.STATE_FOCUSED):
                    fail("%s was refused, but the keys left the tab" % what)
                    return
            elif held is None or held.getRoleName() != "list item" or held.name != asked:
                fail("%s put the keys on %r" % (what, held and (held.getRoleName(), held.name)))
                return
            elif row_box(pyatspi, held) is None or not within(row_box(pyatspi, held), area):
                fail("%s left the row at %r, outside the window %r" % (what, row_box(pyatspi, held), area))
                return
            if not nothing_acts(screen, data, what):
                return
            if startup_list() != programs or pc_state(data) != registry:
                fail("after %s Space and Return switched a startup program" % what)
                return


# The cases of the keys table, in the order each start of the program runs them: the first reads where
# the keys are as the window opens; the updates and installs are made again at each size.
KEYS_CASES = (keys_follow_a_page_switch, grab_focus_on_every_kind, grab_focus_behind_dialogs,
              presses_on_a_busy_control, keys_stay_after_emptying_the_bin, double_presses_act_once,
              double_presses_on_tools_act_once, double_presses_in_dialogs_act_once,
              keys_stay_after_updates, keys_stay_after_undo_from_home)


def run_in(language, pyatspi):
    """One fresh simulated PC in LANGUAGE; each step a start of the program, a user's task, an exit."""
    data = simulated_pc(language)
    keys_steps = [keys_table(size) for size in range(len(KEYS_SIZES))]
    apps = None
    for step in (read_home_tiles, optimize_and_undo, switch_startup_program, read_planted_names,
                 switch_from_advanced_page,
                 switch_power_setting, fix_from_fixit_page, release_from_fixit_page, update_from_apps_page,
                 read_privacy_dialog, collapse_and_expand_sidebar, switch_language_from_sidebar, read_live_monitor,
                 walk_by_keyboard, act_behind_the_privacy_dialog, sidebar_roads_leave_the_keys_on_the_tab,
                 *keys_steps):
        if step in keys_steps:
            # The updates and installs of the table's cases are there again at each size.
            apps = saved_apps() if apps is None else restore_apps(apps) or apps
            forget_admin_offer(data)
        before = len(failures)
        output_path = os.path.join(WORK, language, step.__name__ + ".out")
        with_program(language, data, pyatspi, output_path, step, step.__name__)
        if len(failures) > before:
            said = open(output_path).read()[-2000:]
            print("%s, %s; the program said: %s" % (language, step.__name__, said))
            return
    far_rows(language, data, pyatspi)
    keyboard_and_readings(language, data, pyatspi)


# What the keyboard and the readings steps hear in each language: the two search inputs, the popular
# apps' list and its note for no match, the Home gauge's captions, the system files repair's button, its
# question's answer, its progress bar and its card.
READINGS = {
    "en": {"startup-search": "Search startup programs", "apps-search": "Search popular apps",
           "popular": "Popular apps", "no-match": "No apps match “{}”.", "load": "Processor load",
           "step": "Current step", "repair": "Start repair — Repair Windows system files",
           "repair-answer": "Start repair", "repair-bar": "Repair Windows system files progress",
           "repair-card": "Repair Windows system files", "admin": "Running as administrator"},
    "pt-BR": {"startup-search": "Pesquisar programas de inicialização",
              "apps-search": "Pesquisar aplicativos populares", "popular": "Aplicativos populares",
              "no-match": "Nenhum aplicativo corresponde a “{}”.", "load": "Uso do processador",
              "step": "Etapa atual", "repair": "Iniciar reparo — Reparar arquivos do sistema do Windows",
              "repair-answer": "Iniciar reparo", "repair-bar": "Progresso: Reparar arquivos do sistema do Windows",
              "repair-card": "Reparar arquivos do sistema do Windows",
              "admin": "Executando como administrador"},
}


def keyboard_and_readings(language, data, pyatspi):
    """The searches typed from the keyboard and set by a screen reader, the Home gauge and the system
    files repair's bar read while they move. The simulated PC lets the program run as administrator and
    paces the repair tools and the power settings tool, so that a repair's progress and an optimisation's
    steps can be followed as a user follows them: an optimisation sets the power plan in its next-to-last
    step, which then shows long enough to be read on a busy machine too."""
    with open(os.path.join(os.environ["KESTRUNE_SIM_ROOT"], "state.json"), encoding="utf-8") as file:
        state = json.load(file)
    state.setdefault("machine", {})["is_admin"] = True
    state.setdefault("repair_tools", {})["pace_ms"] = 25
    state.setdefault("power", {})["pace_ms"] = 500
    with open(os.path.join(os.environ["KESTRUNE_SIM_ROOT"], "state.json"), "w", encoding="utf-8") as file:
        json.dump(state, file)
    for step in (search_startup_by_keyboard, search_apps_by_keyboard_and_reader, read_gauge_while_it_moves,
                 read_repair_progress, grab_the_admin_label_behind_a_dialog, hear_a_run_to_its_results,
                 hear_the_repair_bar_from_its_first_number):
        before = len(failures)
        output_path = os.path.join(WORK, language, step.__name__ + ".out")
        with_program(language, data, pyatspi, output_path,
                     lambda screen, data, texts: step(screen, data, texts, READINGS[language]), step.__name__)
        if len(failures) > before:
            print("%s, %s; the program said: %s" % (language, step.__name__, open(output_path).read()[-2000:]))
            return


def grab_the_admin_label_behind_a_dialog(screen, data, texts, heard):
    """Running as administrator with the sidebar wide, at the sizes of the keys table that keep it wide (1080
    wide or more; a narrower window collapses it, label and all): the privacy dialog opened, a focus
    request on the sidebar's "Running as administrator" label behind it leaves the keys on the dialog's
    button."""
    pyatspi = screen.pyatspi
    wide = [size for size in KEYS_SIZES if size[0] >= 1080]
    if not wide:
        fail("no size of the keys table keeps the sidebar wide")
    for width, height in wide:
        if sized(screen, width, height) is None:
            return
        # The keys table's cases may have left the sidebar collapsed by hand.
        if sidebar_toggle(screen, texts) == texts["expand"]:
            screen.press(screen.find(pyatspi.ROLE_PUSH_BUTTON, texts["expand"]))
            if screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["collapse"]) is None:
                fail("the sidebar does not widen from %r" % texts["expand"])
                return
        label = wait_until(lambda: shown_text(screen, heard["admin"]), 30, step=0.1)
        privacy = screen.wait_for(pyatspi.ROLE_PUSH_BUTTON, texts["privacy"])
        if label is None or privacy is None:
            fail("the sidebar shows no %r label or no %r entry" % (heard["admin"], texts["privacy"]))
            return
        screen.press(privacy)
        held = wait_until(lambda: (lambda n: n if n is not None and n.getState().contains(pyatspi.STATE_FOCUSED)
                                   else None)(screen.find(pyatspi.ROLE_PUSH_BUTTON, texts["close"])), 30, step=0.1)
        if held is None:
            fail("the privacy dialog opened without the keys on %r" % texts["close"])
            return
        label.queryComponent().grabFocus()
        if not wait_until(lambda: held.getState().contains(pyatspi.STATE_FOCUSED)
                          and focused_node(screen) is not None and focused_node(screen).name == texts["close"],
                          30, step=0.1):
            node = focused_node(screen)
            fail("a focus request on %r behind the privacy dialog at %dx%d left the keys on %r"
                 % (heard["admin"], width, height, node and (node.getRoleName(), node.name)))
            return
        screen.press(held)
        if not wait_until(lambda: privacy_card(screen, texts) is None, 30, step=0.1):
            fail("the privacy dialog is still open after %r" % texts["close"])
            return


def focus_window(screen):
    """The program's window given the X input focus, so that xdotool's keys reach it; False if not."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(screen.pid)],
                           capture_output=True, text=True, timeout=30).stdout.split()
    if not found:
        fail("xdotool finds no window of the program")
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=False, timeout=30)
    return True


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True, timeout=60)


def tab_to(screen, node, what):
    """Tab pressed until NODE has the keyboard focus, each press followed until the bus says where the
    keys went; False, with a failure, if the chain never reaches it."""
    focused = lambda: node.getState().contains(screen.pyatspi.STATE_FOCUSED)
    keyboard = Keyboard(screen)
    try:
        for _ in range(80):
            if focused():
                return True
            keyboard.press("Tab")
        if focused():
            return True
    finally:
        keyboard.close()
    fail("Tab never reached %s" % what)
    return False


def search_entry(screen, name):
    """The search input NAME, an editable text a screen reader can write (Qt names its role an entry or a
    text)."""
    entry = screen.wait_for((screen.pyatspi.ROLE_ENTRY, screen.pyatspi.ROLE_TEXT), name)
    if entry is None:
        fail("no text entry named %r" % name)
        return None
    try:
        entry.queryEditableText()
    except NotImplementedError:
        fail("the entry %r offers no editable text" % name)
        return None
    return entry


def startup_switches(screen, texts):
    """The display names of the Startup apps page's switches now in the tree; None while it changes under
    every walk."""
    pattern = re.compile("^" + re.escape(texts["startup-switch"]).replace(re.escape("{}"), "(.+)") + "$")
    names = walked(screen.application(), lambda n: n.getRole() == screen.pyatspi.ROLE_CHECK_BOX,
                   lambda found: [node.name or "" for node in found])
    return None if names is None else sorted(m.group(1) for m in map(pattern.match, names) if m)


def search_startup_by_keyboard(screen, data, texts, heard):
    """Tab reaches the Startup apps search, the keys typed there leave the programs that match, and
    deleting them brings every program back."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, texts["startup"])
    if tab is None:
        fail("no page tab named %r" % texts["startup"])
        return
    screen.press(tab)
    entry = search_entry(screen, heard["startup-search"])
    if entry is None or not focus_window(screen) or not tab_to(screen, entry, "the Startup apps search"):
        return
    save_screen("startup-search-by-tab-%s.png" % texts["language"])
    programs = startup_list()
    everyone = sorted(shown for _, _, shown in programs.values())
    if wait_until(lambda: startup_switches(screen, texts) == everyone, 30, step=0.1) is None:
        fail("the Startup apps page shows %r, not every program %r" % (startup_switches(screen, texts), everyone))
        return
    target = next((shown for shown in everyone if re.fullmatch(r"[A-Za-z]{4,}", shown)), None)
    if target is None:
        fail("no program with a plain name to search for among %r" % everyone)
        return
    needle = target.lower()
    subprocess.run(["xdotool", "type", "--delay", "60", needle], check=True, timeout=60)
    matching = sorted(shown for name, (_, _, shown) in programs.items()
                      if needle in shown.lower() or needle in name.lower())
    # A publisher may match too; every program whose name holds the text shows, and some do not.
    shown = wait_until(lambda: (lambda now: now if now and set(matching) <= set(now) and len(now) < len(everyone)
                                else None)(startup_switches(screen, texts)), 30, step=0.1)
    if shown is None:
        fail("typing %r left %r, not the programs that match %r" % (needle, startup_switches(screen, texts),
                                                                     matching))
        return
    if entry.queryText().getText(0, -1) != needle:
        fail("the search reads %r after typing %r" % (entry.queryText().getText(0, -1), needle))
    keys(*["BackSpace"] * len(needle))
    if wait_until(lambda: startup_switches(screen, texts) == everyone, 30, step=0.1) is None:
        fail("deleting the search left %r, not every program" % startup_switches(screen, texts))


def popular_rows(screen, heard):
    """The names of the popular apps' rows now in the tree; an empty list while the list is gone."""
    listing = screen.find(screen.pyatspi.ROLE_LIST, heard["popular"])
    if listing is None:
        return []
    return walked(listing, lambda n: n.getRole() == screen.pyatspi.ROLE_LIST_ITEM,
                  lambda found: [node.name for node in found])


def search_apps_by_keyboard_and_reader(screen, data, texts, heard):
    """Tab reaches the Apps & updates search; typed keys, then a text a screen reader writes, leave the
    popular apps that match; a text nothing matches leaves the note that says so."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, texts["apps"])
    if tab is None:
        fail("no page tab named %r" % texts["apps"])
        return
    screen.press(tab)
    entry = search_entry(screen, heard["apps-search"])
    if entry is None or not focus_window(screen) or not tab_to(screen, entry, "the Apps & updates search"):
        return
    save_screen("apps-search-by-tab-%s.png" % texts["language"])
    everyone = wait_until(lambda: popular_rows(screen, heard), 60, step=0.1)
    if not everyone:
        fail("the Apps & updates page lists no popular app")
        return
    subprocess.run(["xdotool", "type", "--delay", "60", "zip"], check=True, timeout=60)
    some = lambda word: (lambda now: now if now and len(now) < len(everyone)
                         and any(word in name.lower() for name in now) else None)(popular_rows(screen, heard))
    if wait_until(lambda: some("zip"), 30, step=0.1) is None:
        fail("typing zip left %r of %r" % (popular_rows(screen, heard), everyone))
        return
    entry.queryEditableText().setTextContents("power")
    if wait_until(lambda: some("power"), 30, step=0.1) is None:
        fail("writing power through the editable text left %r" % popular_rows(screen, heard))
        return
    if entry.queryText().getText(0, -1) != "power":
        fail("the search reads %r after a screen reader wrote power" % entry.queryText().getText(0, -1))
    entry.queryEditableText().setTextContents("qqqq")
    note = heard["no-match"].format("qqqq")
    if wait_until(lambda: shown_text(screen, note) and not popular_rows(screen, heard), 30, step=0.1) is None:
        fail("a search nothing matches shows no note %r (rows %r)" % (note, popular_rows(screen, heard)))
        return
    entry.queryEditableText().setTextContents("")
    if wait_until(lambda: popular_rows(screen, heard) == everyone, 30, step=0.1) is None:
        fail("clearing the search left %r of %r" % (popular_rows(screen, heard), everyone))


def gauge_reading(screen, name):
    """The progress indicator named NAME as (node, value, minimum, maximum), or None while there is none."""
    gauge = screen.find(screen.pyatspi.ROLE_PROGRESS_BAR, name)
    return reading_of(gauge)


def bar_in(screen, node, name):
    """The progress indicator named NAME inside NODE as gauge_reading reads one, or None."""
    pyatspi = screen.pyatspi
    return reading_of(first_under(node, lambda n: n.getRole() == pyatspi.ROLE_PROGRESS_BAR and n.name == name))


class ValueEvents:
    """The values a screen reader is told of, by the bus's value-change events, for the progress
    indicators named NAME while it listens, each read with its name and description as one reading when
    the event is handled (the event names the indicator, not its value); pump() delivers what has
    arrived."""

    KIND = "object:property-change:accessible-value"

    def __init__(self, pyatspi, name):
        from gi.repository import GLib
        self.registry, self.name, self.told, self.described = pyatspi.Registry, name, [], []
        self.context = GLib.MainContext.default()
        self.registry.registerEventListener(self.heard, self.KIND)

    def heard(self, event):
        reading = named_reading(event.source)
        if reading is not None and reading[0] == self.name:
            self.told.append(reading[1])
            self.described.append(reading[2])

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def close(self):
        self.registry.deregisterEventListener(self.heard, self.KIND)


def reading_of(node):
    if node is None:
        return None
    try:
        value = node.queryValue()
        return node, value.currentValue, value.minimumValue, value.maximumValue
    except Exception:  # the node went away, or it has no value
        return None


def named_reading(node):
    """NODE's name, value, description, minimum and maximum as one reading: the others read between two
    askings of the name, each asked afresh; None when the name changed across them, as a run's end
    renames the gauge, or the node went away."""
    if node is None:
        return None
    try:
        node.clear_cache()
        name = node.name
        reading = reading_of(node)
        description = node.description
        node.clear_cache()
        if reading is None or node.name != name:
            return None
        return (name, reading[1], description, reading[2], reading[3])
    except Exception:  # the node went away meanwhile
        return None


class MachineLoad:
    """The share of the processors' time spent busy since the last reading, from /proc/stat, as the
    program's own processor reading counts it."""

    def __init__(self):
        self.last = self.times()

    @staticmethod
    def times():
        with open("/proc/stat") as stat:
            # user nice system idle iowait irq softirq steal; guest time is already in user.
            fields = [int(field) for field in stat.readline().split()[1:9]]
        return sum(fields), fields[3] + fields[4]

    def load(self):
        total, idle = self.times()
        spent, rested = total - self.last[0], idle - self.last[1]
        self.last = (total, idle)
        return 100.0 * (spent - rested) / spent if spent > 0 else 0.0


def read_gauge_while_it_moves(screen, data, texts, heard):
    """The Home gauge over the accessibility bus: a progress indicator from 0 to 100 named by its caption,
    its value moving with the processor load; during an optimisation it is named for the step and its
    value climbs with the steps."""
    seen = set()
    first = []
    gauge = []
    told = ValueEvents(screen.pyatspi, heard["load"])

    def two_loads():
        told.pump()
        # Once found, the gauge is watched itself, read only while it is named for the load.
        named = named_reading(gauge[0]) if gauge else None
        if named is None:
            reading = gauge_reading(screen, heard["load"])
        elif named[0] == heard["load"]:
            reading = (gauge[0], named[1], named[3], named[4])
        else:
            reading = None
        if reading is not None:
            node, value, low, high = reading
            if (low, high) != (0, 100) or not 0 <= value <= 100:
                fail("the gauge reads %r from %r to %r" % (value, low, high))
                return True
            gauge[:] = [node]
            seen.add(value)
            first[:] = first or [value]
            # Busy processes started once the load at rest is read make it move, unless the machine's
            # cores were all busy already.
            if not burners:
                burners.extend(start([sys.executable, "-c", "while True: pass"]) for _ in range(2))
        # Told of a change: a value other than the first one read.
        if len(seen) >= 2 and any(value != first[0] for value in told.told):
            return True
        # A machine whose cores are all busy already never moves: there the gauge must read what the
        # machine itself reads, full, every time both were read.
        pinned.append(machine.load())
        return len(pinned) >= 6 and all(load >= 99 for load in pinned) and seen == {100}

    burners = []
    pinned = []
    machine = MachineLoad()
    try:
        moved = wait_until(two_loads, 90, step=0.5)
    finally:
        told.close()
        for burner in burners:
            burner.terminate()
    if not moved:
        fail("the gauge %r never read two loads, or was never heard to change: read %r, told %r, "
             "the machine read %r" % (heard["load"], sorted(seen), told.told, pinned))
        return
    card = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, texts["optimize"])
    if card is None:
        fail("no button named %r on the Home page" % texts["optimize"])
        return
    ui_json = os.path.join(data, "ui.json")
    last_run = lambda: read_json(ui_json).get("last_optimized") if os.path.exists(ui_json) else None
    earlier = last_run()
    # A quick run can pass between two readings of the gauge: the values a screen reader is told of
    # while it runs count as well.
    told_steps = ValueEvents(screen.pyatspi, heard["step"])
    screen.press(card)
    steps = []

    # The gauge found above is watched itself: walking the whole tree each time would miss a quick run.
    heard_during = []

    described = []

    def run_over():
        told_steps.pump()
        reading = named_reading(gauge[0])
        if reading is not None:
            heard_during.append(reading[:2])
            described.append(reading[2])
        if reading is not None and reading[0] == heard["step"]:
            if not steps or steps[-1] != reading[1]:
                steps.append(reading[1])
        elif not steps:
            screen.answer_question(texts["answers"])
        return last_run() not in (None, earlier)

    try:
        ended = wait_until(run_over, 180, step=0.05)
        told_steps.pump()
    finally:
        told_steps.close()
    if not ended:
        fail("the optimisation did not record its end in ui.json")
        return
    if len(set(steps)) < 2:
        steps = [value for i, value in enumerate(told_steps.told) if i == 0 or told_steps.told[i - 1] != value]
    if len(set(steps)) < 2 or steps != sorted(steps) or not all(0 <= value <= 100 for value in steps):
        fail("during the run the gauge %r read %r, not a climb within 0..100 (heard %r, told %r)"
             % (heard["step"], steps, sorted(set(heard_during)), told_steps.told))
    # The step count as the gauge shows it ("2/6") reaches a screen reader as the gauge's description,
    # in the readings above or in those it was told of.
    described += told_steps.described
    if not any(re.fullmatch(r"\d+/\d+", text or "") for text in described):
        fail("during the run the gauge was described as %r, never by its step count" % sorted(set(described)))


def read_repair_progress(screen, data, texts, heard):
    """The system files repair run from its card: while it runs its bar reads a value that rises, and
    the bar goes when the repair ends."""
    tab = screen.wait_for(screen.pyatspi.ROLE_PAGE_TAB, texts["fixit"])
    if tab is None:
        fail("no page tab named %r" % texts["fixit"])
        return
    screen.press(tab)
    card = wait_until(lambda: screen.find(screen.pyatspi.ROLE_LIST_ITEM, heard["repair-card"]), 30, step=0.1)
    if card is None:
        fail("the Fix-it page has no card named %r" % heard["repair-card"])
        return
    if not run_tool(screen, heard["repair"], heard["repair-answer"]):
        return
    values = []
    bar = []
    # A screen reader hears of each new value by an event: listen as one does.
    told = ValueEvents(screen.pyatspi, heard["repair-bar"])

    # The bar is looked for in its card, not the whole tree, so the poll keeps up on a busy machine; once
    # found it is watched itself, until it leaves the tree with the run's end.
    def ended():
        told.pump()
        if not bar:
            found = bar_in(screen, card, heard["repair-bar"])
            if found is not None:
                bar.append(found[0])
            return False
        reading = reading_of(bar[0])
        showing = reading is not None and bar[0].getState().contains(screen.pyatspi.STATE_SHOWING)
        if not showing:
            return True
        if not values or values[-1] != reading[1]:
            values.append(reading[1])
        return False

    try:
        over = wait_until(ended, 180, step=0.1)
    finally:
        told.close()
    if not over:
        fail("the repair's bar %r never came and went: %r" % (heard["repair-bar"], values))
        return
    if len(set(values)) < 2 or values != sorted(values) or max(values) <= 0:
        fail("the repair's bar read %r, not a rising value" % values)
    if len(set(told.told)) < 2:
        fail("a screen reader was told of the repair's bar values %r only" % told.told)


# What the Home gauge is named while it measures, when it shows "—", and the name of the optimisation's
# step bar, in each language.
MEASURING = {"en": "Measuring…", "pt-BR": "Medindo…"}
STEP_BAR = {"en": "Progress", "pt-BR": "Progresso"}


class ReadingEvents:
    """What a screen reader is told of the progress indicators, in the order the bus brings it: each
    name, value and description change as (kind, the node's path, what it reads when the change is
    handled, as a reader reads it then, the node's name then). A name change reads the name; a value
    change the value and the description, or None where the node is there but has no value (a reader
    hears 0); a description change the description. A node gone meanwhile reads GONE. pump() delivers
    what has arrived."""

    KINDS = {"object:property-change:accessible-name": "name",
             "object:property-change:accessible-value": "value",
             "object:property-change:accessible-description": "description"}
    GONE = "gone"

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.pyatspi, self.heard = pyatspi, []
        self.context = GLib.MainContext.default()
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self.told, kind)

    def told(self, event):
        node = event.source
        try:
            node.clear_cache()
            if node.getRole() != self.pyatspi.ROLE_PROGRESS_BAR:
                return
            path, name = node.path, node.name
        except Exception:  # gone before it could be read
            return
        kind = self.KINDS[event.type]
        if kind == "name":
            self.heard.append((kind, path, name, name))
            return
        try:
            description = node.description
        except Exception:
            self.heard.append((kind, path, self.GONE, name))
            return
        if kind == "description":
            self.heard.append((kind, path, description, name))
            return
        reading = reading_of(node)
        if reading is None and self.gone(node):
            self.heard.append((kind, path, self.GONE, name))
            return
        self.heard.append((kind, path, None if reading is None else (reading[1], description), name))

    @staticmethod
    def gone(node):
        try:
            node.clear_cache()
            node.name
            return False
        except Exception:
            return True

    def of(self, path):
        return [(kind, what) for kind, at, what, _ in self.heard if at == path]

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def close(self):
        for kind in self.KINDS:
            self.pyatspi.Registry.deregisterEventListener(self.told, kind)


def percent_of(text):
    found = re.fullmatch(r"(\d+)%", text or "")
    return int(found.group(1)) if found else None


def hear_a_run_to_its_results(screen, data, texts, heard):
    """An optimisation from the Home page, heard as a screen reader hears it: the step bar's value changes
    reach it while the run goes, each with the percentage the bar shows, and once the run is over the
    gauge, renamed to measure, shows "—" and tells no value (a reader would hear 0) until it shows the
    processor load again, once the results view is closed."""
    gauge = wait_until(lambda: gauge_reading(screen, heard["load"]), 60, step=0.1)
    card = screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, texts["optimize"])
    if gauge is None or card is None:
        fail("no gauge named %r reading the load, or no button %r" % (heard["load"], texts["optimize"]))
        return
    gauge = gauge[0]
    ui_json = os.path.join(data, "ui.json")
    last_run = lambda: read_json(ui_json).get("last_optimized") if os.path.exists(ui_json) else None
    earlier = last_run()
    told = ReadingEvents(screen.pyatspi)
    screen.press(card)
    ended = []

    # The gauge measures the load again once the results view is closed.
    def load_again():
        told.pump()
        if not ended:
            if last_run() in (None, earlier):
                screen.answer_question(texts["answers"])
                return False
            ended.append(screen.wait_for(screen.pyatspi.ROLE_PUSH_BUTTON, texts["done"]))
            if ended[0] is None:
                return True
            screen.press(ended[0])
        reading = named_reading(gauge)
        return reading is not None and reading[0] == heard["load"] and reading[1] is not None

    try:
        over = wait_until(load_again, 180, step=0.05)
        told.pump()
    finally:
        told.close()
    if not over or ended[0] is None:
        fail("the optimisation did not end, its results view had no %r, or the gauge did not read the load "
             "again after it" % texts["done"])
        return
    bar = STEP_BAR[texts["language"]]
    # A reader hears nothing of a change it comes to once the run's card has gone with its bar.
    steps = [what for kind, at, what, name in told.heard
             if kind == "value" and name == bar and what != ReadingEvents.GONE]
    if not steps or any(what is None or percent_of(what[1]) != what[0] for what in steps):
        fail("the step bar %r was heard with %r, not its percentage with each value change" % (bar, steps))
    events = told.of(gauge.path)
    measuring_name = MEASURING[texts["language"]]
    renamed = [at for at, (kind, what) in enumerate(events) if kind == "name" and what == measuring_name]
    if not renamed:
        fail("the gauge was never heard renamed %r once the run ended: %r" % (measuring_name, events))
        return
    measuring = []
    for kind, what in events[renamed[-1] + 1:]:
        if kind == "name":
            break
        if kind == "value":
            measuring.append(what)
    if any(what is None or not what[1] for what in measuring):
        fail("while it measured the gauge told a reader of %r, a value where it shows none" % measuring)


def hear_the_repair_bar_from_its_first_number(screen, data, texts, heard):
    """The system files repair run from its card, heard as a screen reader hears it: no value while its
    bar sweeps, the first percentage it shows told as soon as it shows it, and each value told with the
    percentage the bar shows. The simulated PC paces the repair so that a reader keeps up with it."""
    state_path = os.path.join(os.environ["KESTRUNE_SIM_ROOT"], "state.json")
    with open(state_path, encoding="utf-8") as file:
        state = json.load(file)
    pace = state["repair_tools"]["pace_ms"]
    state["repair_tools"]["pace_ms"] = 60
    with open(state_path, "w", encoding="utf-8") as file:
        json.dump(state, file)
    try:
        hear_the_repair_bar(screen, texts, heard)
    finally:
        with open(state_path, encoding="utf-8") as file:
            state = json.load(file)
        state["repair_tools"]["pace_ms"] = pace
        with open(state_path, "w", encoding="utf-8") as file:
            json.dump(state, file)


def hear_the_repair_bar(screen, texts, heard):
    pyatspi = screen.pyatspi
    tab = screen.wait_for(pyatspi.ROLE_PAGE_TAB, texts["fixit"])
    if tab is None:
        fail("no page tab named %r" % texts["fixit"])
        return
    screen.press(tab)
    card = wait_until(lambda: screen.find(pyatspi.ROLE_LIST_ITEM, heard["repair-card"]), 30, step=0.1)
    if card is None:
        fail("the Fix-it page has no card named %r" % heard["repair-card"])
        return
    told = ReadingEvents(pyatspi)
    bar = []

    def gone():
        told.pump()
        if not bar:
            found = first_under(card, lambda n: n.getRole() == pyatspi.ROLE_PROGRESS_BAR
                                and n.name == heard["repair-bar"])
            bar.extend([found] if found is not None else [])
            return False
        try:
            return not bar[0].getState().contains(pyatspi.STATE_SHOWING)
        except Exception:  # gone with the run's end
            return True

    try:
        if not run_tool(screen, heard["repair"], heard["repair-answer"]):
            return
        over = wait_until(gone, 180, step=0.02)
        told.pump()
    finally:
        told.close()
    if not over:
        fail("the repair's bar %r never came and went" % heard["repair-bar"])
        return
    events = [(kind, what) for kind, what in told.of(bar[0].path) if what != ReadingEvents.GONE]
    shown = [at for at, (kind, what) in enumerate(events) if kind == "description" and what]
    values = [what for kind, what in events if kind == "value"]
    if not shown or not values:
        fail("the repair's bar was heard with %r" % events)
        return
    if any(kind == "value" for kind, what in events[:shown[0]]):
        fail("the repair's bar told a value while it swept, before it showed a number: %r" % events[:shown[0]])
    if any(what is None or percent_of(what[1]) != what[0] for what in values):
        fail("the repair's bar told values %r, not each with the percentage it shows" % values)
    first = percent_of(events[shown[0]][1])
    then = next((what for kind, what in events[shown[0] + 1:] if kind == "value"), None)
    if then is None or then[0] != first:
        fail("the repair's bar showed %r first but a reader was told %r next" % (events[shown[0]][1], then))
    numbers = [what[0] for what in values]
    if len(set(numbers)) < 2 or numbers != sorted(numbers):
        fail("the repair's bar told %r, not a rising value" % numbers)


def with_program(language, data, pyatspi, output_path, step, name):
    shown = program_shown_count(data) + 1
    launched = time.monotonic()
    program = start([installed_program()], stdout=open(output_path, "w"), stderr=subprocess.STDOUT)
    if not wait_until(lambda: program_shown_count(data) >= shown, 60):
        fail("%s: the window was not shown" % language)
        return
    screen = Screen(pyatspi, program.pid)
    if wait_until(screen.application, 30, step=0.1) is None:
        fail("%s: the program is not on the accessibility bus" % language)
        return
    began = time.monotonic()
    step(screen, data, LANGUAGES[language])
    print("%s, %s: %.1f s after %.1f s to start" % (language, name, time.monotonic() - began, began - launched),
          flush=True)
    if program.poll() is not None:
        fail("the program ended during %s (status %s)" % (step.__name__, program.returncode))
    program.terminate()
    program.wait(30)


def program_shown_count(data):
    return log_count(data, "Window shown in")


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
    print("Every page and dialog walked round by Tab and Shift+Tab,",
          "the Home page's tiles, its optimisation, its results view and its undo, a Startup apps switch, an",
          "Advanced page switch, the power setting, two Fix-it tools, the automatic release switches, an update",
          "from the Apps",
          "page, the privacy dialog and the actions refused behind it, the sidebar's collapse and its language",
          "switch and the Live monitor's readings ran end to end over the accessibility tree in",
          " and ".join(LANGUAGES))
