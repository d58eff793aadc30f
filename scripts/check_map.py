#!/usr/bin/python3
"""Checks that docs/ARCHITECTURE.md still maps the tree: every tracked folder lies in a folder its Layout
table names, every path the map names exists, every file under core/src/ and ui/src/ includes (in either
form, found as the build finds it) only its own row's files and what its row's last column names, Win32
headers only where that column allows them, and declares only into its own module's namespaces; that no
file includes one of a layer after its own in the map's list of Layers; and that the folders that include
each other, round a cycle, are the sets the map lists under Cycles. Prints each breach and exits 1 on any.

Usage: scripts/check_map.py [TREE] (the tree this script lies in by default)."""
import fnmatch
import os
import re
import subprocess
import sys

TREE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
MAP = "docs/ARCHITECTURE.md"
SOURCES = ("core/src/", "ui/src/")
# The targets whose include folders the sources are compiled with, by the CMake file that makes them.
TARGETS = {"core/src/": ("core/CMakeLists.txt", ("kes_core",)),
           "ui/src/": ("ui/CMakeLists.txt", ("kes_ui", "kes_shell_platform"))}
# The Windows SDK's headers: only a row whose last column names Win32 headers may include one.
WIN32_HEADER = re.compile(r"^(windows|win(def|base|nt|user|reg|error|ternl|ver|sock2?|ioctl|http|codec|svc|gdi|nls|crypt|evt|inet|netwk|spool)|shlobj|shellapi|shobjidl|shlwapi|objbase|objidl|ole2|oleauto|"
                          r"commctrl|commdlg|tlhelp32|sddl|aclapi|psapi|pdh|pdhmsg|iphlpapi|ws2tcpip|wtsapi32|"
                          r"dwmapi|dbghelp|userenv|lmcons|ntstatus|propsys|setupapi|cfgmgr32|powrprof|"
                          r"versionhelpers|bcrypt|ncrypt|wbemidl|taskschd|uxtheme|mmsystem)\.h$", re.IGNORECASE)
# Folders whose namespace is not their path: "linux" is a macro of the GNU compiler's, and the UI's OS
# folders implement the one set of interfaces of ui/src/platform/.
FOLDER_NAMESPACES = {"core/src/platform/linux/": "kes::platform::sim",
                     "ui/src/platform/linux/": "kes::ui::platform", "ui/src/platform/win/": "kes::ui::platform"}
# Where the vocabulary every layer speaks lives: these may declare into plain kes.
PLAIN_KES = ("core/src/base/", "core/src/ctx.")
# Specialisations of these libraries' templates are declared in their namespaces.
LIBRARY_NAMESPACES = ("std", "fmt")
# The two trees whose folders each need a row of their own: naming them would cover everything below.
TOO_WIDE = {"core/", "ui/", "core/src/", "ui/src/"}
PATH = re.compile(r"^\.?[A-Za-z0-9_<>*.-]+(/[A-Za-z0-9_<>*.{},-]*)+$|^[A-Za-z0-9_-]+\.(h|cpp|py|sh|md|json|tsv)$|^dev$")


def tracked_files():
    listing = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=TREE,
                             check=True, capture_output=True, text=True).stdout
    return [line for line in listing.splitlines() if os.path.isfile(os.path.join(TREE, line))]


def as_glob(path):
    """A map path as a pattern: <page> and the like stand for one folder."""
    return re.sub(r"<[^>]+>", "*", path)


def layout_rows(text):
    """The Layout table's rows as (named paths, allowed paths, the allowed column's text)."""
    section = text.split("## Layout", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        named = re.findall(r"`([^`]+)`", cells[0])
        allowed = [path for path in re.findall(r"`([^`]+)`", cells[2]) if path.startswith(SOURCES)]
        rows.append((named, allowed, cells[2]))
    return rows


def matches(path, named):
    """Whether a file or folder path lies at or under the named path (a folder ends with /)."""
    pattern = as_glob(named)
    if not pattern.endswith("/"):
        return fnmatch.fnmatchcase(path, pattern)
    depth = pattern.count("/")
    head = "/".join(path.split("/")[:depth]) + "/"
    return path.count("/") >= depth and fnmatch.fnmatchcase(head, pattern)


def breaches_of_folders(rows, files):
    named = [path for paths, _, _ in rows for path in paths if path.endswith("/") or path == "dev"]
    folders = {os.path.dirname(file) + "/" for file in files if os.path.dirname(file)}
    found = []
    for folder in sorted(folders):
        inside = any(matches(folder, path) for path in named if path not in TOO_WIDE)
        above = any(as_glob(path).startswith(folder) for path in named)
        if not inside and not above:
            found.append("the folder %s is in no row of the map's Layout table" % folder)
    return found


def expansions(path):
    """A path with a {a,b} choice as each of its paths."""
    choice = re.search(r"\{([^}]*)\}", path)
    if not choice:
        return [path]
    return [out for option in choice.group(1).split(",")
            for out in expansions(path[:choice.start()] + option + path[choice.end():])]


def breaches_of_paths(text, files):
    # A path written short ("bridge/home/run.cpp", "support/") is found at the end of a longer one.
    places = set(files)
    for file in files:
        while "/" in file:
            file = file.rsplit("/", 1)[0]
            places.add(file)
    found = []
    for path in sorted(set(re.findall(r"`([^`\s]+)`", text))):
        if "/" not in path or not PATH.match(path) or path.startswith(("/", "qrc:")) or "::" in path:
            continue
        for one in expansions(path):
            pattern = as_glob(one.rstrip("/"))
            if not any(fnmatch.fnmatchcase(place, pattern) or fnmatch.fnmatchcase(place, "*/" + pattern)
                       for place in places):
                found.append("the map names %s, which is not in the tree" % one)
    return found


def row_of(file, rows):
    """The row a source file belongs to and the concrete folder it matched, by the deepest named path;
    a path written out wins over a <placeholder> one as deep."""
    best = None
    rank = lambda path: (path.count("/"), "<" not in path)
    for index, (named, _, _) in enumerate(rows):
        for path in named:
            if matches(file, path) and (best is None or rank(path) > rank(best[1])):
                best = (index, path)
    if best is None:
        return None, None
    index, path = best
    if path.endswith("/"):
        return index, "/".join(file.split("/")[:path.count("/")]) + "/"
    return index, file


def target_roots(cmake_file, targets):
    """The include folders in the tree that CMake's target_include_directories gives the targets, in order;
    generated folders (a variable) and generator expressions lie outside it."""
    with open(os.path.join(TREE, cmake_file), encoding="utf-8") as text:
        calls = re.findall(r"target_include_directories\(\s*(\w+)([^)]*)\)", text.read())
    here = os.path.dirname(cmake_file)
    roots = []
    for target, arguments in calls:
        if target not in targets:
            continue
        for word in arguments.split():
            if word in ("PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER") or word.startswith("$<"):
                continue
            word = word.replace("${CMAKE_CURRENT_SOURCE_DIR}", here)
            if "${" in word:
                continue
            root = os.path.normpath(word if word.startswith(here + "/") else os.path.join(here, word)) + "/"
            if root not in roots:
                roots.append(root)
    return roots


def include_roots():
    """Where each source tree's includes are looked for: its own targets' folders, then the core's, which
    its targets link."""
    core = target_roots(*TARGETS["core/src/"])
    roots = {"core/src/": core}
    roots["ui/src/"] = target_roots(*TARGETS["ui/src/"]) + [root for root in core if root not in roots]
    return roots


def resolve(file, include, quoted, present, roots):
    """The tracked file an include names, looked for as the compiler does: a quoted one first beside the
    including file, then in the include folders; none for a system or generated header."""
    root = next(root for root in SOURCES if file.startswith(root))
    here = (os.path.normpath(os.path.join(os.path.dirname(file), include)),) if quoted else ()
    for candidate in here + tuple(os.path.normpath(base + include) for base in roots[root]):
        if candidate in present:
            return candidate
    return None


INCLUDE = re.compile(r'\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')


def includes_of(file, present, roots):
    """Each include of a source as (line number, what it names, the tracked file it finds or None)."""
    with open(os.path.join(TREE, file), encoding="utf-8") as source:
        lines = source.read().splitlines()
    found = []
    for number, line in enumerate(lines, 1):
        include = INCLUDE.match(line)
        if include:
            name = include.group(1) or include.group(2)
            found.append((number, name, resolve(file, name, include.group(1) is not None, present, roots)))
    return found


def sources(files):
    return sorted(f for f in files if f.startswith(SOURCES) and f.endswith((".h", ".cpp")))


def breaches_of_includes(rows, files, roots):
    present = set(files)
    found = []
    for file in sources(files):
        index, place = row_of(file, rows)
        if index is None:
            found.append("%s is in no row of the map's Layout table" % file)
            continue
        for number, name, target in includes_of(file, present, roots):
            if not target:
                if WIN32_HEADER.match(os.path.basename(name)) and "Win32" not in rows[index][2]:
                    found.append("%s:%d includes the Win32 header %s, which its row of the map does not allow"
                                 % (file, number, name))
                continue
            target_index, target_place = row_of(target, rows)
            own = target_index == index and (not place.endswith("/") or target.startswith(place) or
                                             "<" not in rows[index][0][0])
            if own or any(matches(target, allowed) for allowed in rows[index][1]):
                continue
            found.append("%s:%d includes %s, which its row of the map does not allow" % (file, number, target))
    return found


def module_namespaces(file):
    """The namespaces a file's module may declare into: its folder's and the one named after the file."""
    stem = os.path.splitext(os.path.basename(file))[0]
    folder = os.path.dirname(file) + "/"
    if folder in FOLDER_NAMESPACES:
        space = FOLDER_NAMESPACES[folder]
    elif folder.startswith("ui/src/"):
        space = "::".join(["kes", "ui"] + folder[len("ui/src/"):].split("/")[:-1])
    else:
        space = "::".join(["kes"] + folder[len("core/src/"):].split("/")[:-1])
    names = {space, space + "::" + stem}
    if folder in SOURCES and folder == "ui/src/":
        names.discard("kes::ui")
    if file.startswith(PLAIN_KES):
        names.add("kes")
    return names


def strip_code(text):
    """The text with comments, strings and characters blanked, keeping its lines."""
    blank = lambda match: re.sub(r"[^\n]", " ", match.group(0))
    token = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                       re.DOTALL)
    return token.sub(blank, text)


FORWARD = re.compile(r"^(\s*(template\s*<[^>]*>\s*)?(class|struct|union|enum(\s+(class|struct))?)\s+\w+"
                     r"(\s*:\s*[\w:]+)?\s*;)*\s*$")


def namespace_blocks(text):
    """Each named namespace block as (line, full name, whether it lies in an anonymous one, whether it
    holds forward declarations only)."""
    code = strip_code(text)
    stack = []  # (name or None for another brace or "" for an anonymous namespace, line, body start)
    blocks = []
    for match in re.finditer(r"\b(?:inline\s+)?namespace\s+([A-Za-z_][\w:]*)?\s*\{|[{}]", code):
        if match.group(0) == "{":
            stack.append((None, 0, match.end()))
        elif match.group(0) == "}":
            if not stack:
                continue
            name, line, start = stack.pop()
            if name:
                names = [entry[0] for entry in stack if entry[0] is not None]
                anonymous = "" in names
                full = "::".join([n for n in names if n] + [name])
                blocks.append((line, full, anonymous, bool(FORWARD.match(code[start:match.start()]))))
        else:
            stack.append((match.group(1) or "", code.count("\n", 0, match.start()) + 1, match.end()))
    return sorted(blocks)


def breaches_of_namespaces(files, roots):
    """A file declares into its module's namespaces (and a detail one inside them); inside them a source
    may keep namespaces of its own that no header declares into; the platform folders also declare into
    the modules whose headers they implement. Blocks of forward declarations are not declarations of the
    file's."""
    present = set(files)
    blocks_of = {}
    for file in sources(files):
        with open(os.path.join(TREE, file), encoding="utf-8") as source:
            blocks_of[file] = namespace_blocks(source.read())
    # A source's own namespace is one no header declares into.
    in_headers = {full for file, blocks in blocks_of.items() if file.endswith(".h") for _, full, _, _ in blocks}
    found = []
    for file in sources(files):
        allowed = module_namespaces(file)
        if "/platform/" in file:
            parent = os.path.dirname(os.path.dirname(file))
            if os.path.basename(parent) == "platform":
                allowed |= module_namespaces(parent + "/" + os.path.basename(file))
            for _, _, target in includes_of(file, present, roots):
                if target:
                    allowed |= module_namespaces(target)
        for line, full, anonymous, forward in blocks_of[file]:
            if anonymous or forward or full.split("::")[0] in LIBRARY_NAMESPACES or full in allowed:
                continue
            parent, _, last = full.rpartition("::")
            if last == "detail" and parent in allowed:
                continue
            own = file.endswith(".cpp") and full not in in_headers
            if own and any(full.startswith(space + "::") for space in allowed if space != "kes"):
                continue
            found.append("%s:%d declares into %s, not its module's namespace (%s)"
                         % (file, line, full, " or ".join(sorted(allowed))))
    return found


def include_folder(file):
    """The folder a source counts under for the layers: a folder of core/src/ or ui/src/, the OS folders
    of platform/ and the pages of ui/src/bridge/ each on their own, the top of each tree as one."""
    parts = file.split("/")
    sub = parts[2:-1]
    if not sub:
        return "/".join(parts[:2]) + "/"
    if len(sub) > 1 and (sub[0] == "platform" or (file.startswith("ui/") and sub[0] == "bridge")):
        return "/".join(parts[:4]) + "/"
    return "/".join(parts[:3]) + "/"


def cycles_of(files, roots):
    """The strongly connected sets of more than one folder in the graph of includes between folders."""
    present = set(files)
    graph = {}
    for file in sources(files):
        here = include_folder(file)
        for _, _, target in includes_of(file, present, roots):
            if target and include_folder(target) != here:
                graph.setdefault(here, set()).add(include_folder(target))
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph.get(node, ())):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(frozenset(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def listed_cycles(text):
    """The sets of folders the map's list of cycles names, one per item."""
    section = text.split("## Cycles", 1)
    if len(section) < 2:
        return []
    items = section[1].split("\n## ", 1)[0].split("\n- ")[1:]
    return [frozenset(re.findall(r"`([^`]+/)`", item.split(":", 1)[0])) for item in items]


def breaches_of_cycles(text, files, roots):
    found = []
    listed = listed_cycles(text)
    actual = cycles_of(files, roots)
    for cycle in actual:
        if cycle not in listed:
            found.append("the folders %s include each other round a cycle the map's Cycles do not list"
                         % " ".join(sorted(cycle)))
    for cycle in listed:
        if cycle not in actual:
            found.append("the map's Cycles list %s, which no longer include each other as one set"
                         % " ".join(sorted(cycle)))
    return found


def listed_layers(text):
    """The folders of each layer the map's list of Layers names, in order, one item per layer."""
    section = text.split("## Layers", 1)
    if len(section) < 2:
        return []
    items = re.findall(r"^\d+\. (.*)$", section[1].split("\n## ", 1)[0], re.MULTILINE)
    return [[path for path in re.findall(r"`([^`]+/)`", item)] for item in items]


def layer_of(file, layers):
    """The index of the layer a file lies in, by the deepest folder named; none outside every layer."""
    best = None
    for index, folders in enumerate(layers):
        for folder in folders:
            if file.startswith(folder) and (best is None or len(folder) > best[1]):
                best = (index, len(folder))
    return None if best is None else best[0]


def breaches_of_layers(text, files, roots):
    """Each source lies in a layer and includes only files of its own layer and the layers before it."""
    layers = listed_layers(text)
    if not layers:
        return ["%s has no list of Layers" % MAP]
    present = set(files)
    found = []
    for file in sources(files):
        own = layer_of(file, layers)
        if own is None:
            found.append("%s is in no layer of the map's Layers" % file)
            continue
        for number, _, target in includes_of(file, present, roots):
            layer = layer_of(target, layers) if target else None
            if layer is not None and layer > own:
                found.append("%s:%d includes %s, of a layer after its own" % (file, number, target))
    return found


def main():
    with open(os.path.join(TREE, MAP), encoding="utf-8") as doc:
        text = doc.read()
    files = tracked_files()
    rows = layout_rows(text)
    if not rows:
        print("%s has no Layout table" % MAP)
        return 1
    roots = include_roots()
    found = (breaches_of_folders(rows, files) + breaches_of_paths(text, files) +
             breaches_of_includes(rows, files, roots) + breaches_of_namespaces(files, roots) +
             breaches_of_layers(text, files, roots) + breaches_of_cycles(text, files, roots))
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
