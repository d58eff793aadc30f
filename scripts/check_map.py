#!/usr/bin/python3
"""Checks that docs/ARCHITECTURE.md still maps the tree: every tracked folder lies in a folder its Layout
table names, every path the map names exists, and every file under core/src/ and ui/src/ includes only
its own row's files and what its row's last column names. Prints each breach and exits 1 on any.

Usage: scripts/check_map.py [TREE] (the tree this script lies in by default)."""
import fnmatch
import os
import re
import subprocess
import sys

TREE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
MAP = "docs/ARCHITECTURE.md"
SOURCES = ("core/src/", "ui/src/")
# Where an include written relative to a source root is looked for, after the including file's folder.
INCLUDE_ROOTS = {"core/src/": ("core/src/",), "ui/src/": ("ui/src/", "core/src/")}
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
    """The Layout table's rows as (named paths, allowed paths)."""
    section = text.split("## Layout", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        named = re.findall(r"`([^`]+)`", cells[0])
        allowed = [path for path in re.findall(r"`([^`]+)`", cells[2]) if path.startswith(SOURCES)]
        rows.append((named, allowed))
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
    named = [path for paths, _ in rows for path in paths if path.endswith("/") or path == "dev"]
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
    for index, (named, _) in enumerate(rows):
        for path in named:
            if matches(file, path) and (best is None or rank(path) > rank(best[1])):
                best = (index, path)
    if best is None:
        return None, None
    index, path = best
    if path.endswith("/"):
        return index, "/".join(file.split("/")[:path.count("/")]) + "/"
    return index, file


def resolve(file, include, present):
    root = next(root for root in SOURCES if file.startswith(root))
    here = os.path.normpath(os.path.join(os.path.dirname(file), include))
    for candidate in (here,) + tuple(base + include for base in INCLUDE_ROOTS[root]):
        if candidate in present:
            return candidate
    return None  # a system or generated header


def breaches_of_includes(rows, files):
    present = set(files)
    found = []
    for file in sorted(f for f in files if f.startswith(SOURCES) and f.endswith((".h", ".cpp"))):
        index, place = row_of(file, rows)
        if index is None:
            found.append("%s is in no row of the map's Layout table" % file)
            continue
        with open(os.path.join(TREE, file), encoding="utf-8") as source:
            lines = source.read().splitlines()
        for number, line in enumerate(lines, 1):
            include = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            target = include and resolve(file, include.group(1), present)
            if not target:
                continue
            target_index, target_place = row_of(target, rows)
            own = target_index == index and (not place.endswith("/") or target.startswith(place) or
                                             "<" not in rows[index][0][0])
            if own or any(matches(target, allowed) for allowed in rows[index][1]):
                continue
            found.append("%s:%d includes %s, which its row of the map does not allow" % (file, number, target))
    return found


def main():
    with open(os.path.join(TREE, MAP), encoding="utf-8") as doc:
        text = doc.read()
    files = tracked_files()
    rows = layout_rows(text)
    if not rows:
        print("%s has no Layout table" % MAP)
        return 1
    found = breaches_of_folders(rows, files) + breaches_of_paths(text, files) + breaches_of_includes(rows, files)
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
