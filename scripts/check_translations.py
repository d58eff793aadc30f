#!/usr/bin/env python3
"""Checks the markup's translations.

Usage: check_translations.py TS_FILE QML_DIR
       check_translations.py --self-check

TS_FILE must be a Qt translation source as the tools write it: well-formed XML, a TS root, contexts each
with one name first, no name twice, and every message with one source and one translation. Every text the
markup under QML_DIR translates (qsTr, whose context is the file's name) must have a finished, non-empty
translation in that context; a message no markup asks for is reported too, since it is most often a
mistyped source or context that leaves the English on screen.
"""

import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

IDENTIFIER_CHAR = re.compile(r"[A-Za-z0-9_$]")
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


class MarkupError(Exception):
    pass


def skip_space_and_comments(text, i):
    while i < len(text):
        if text[i].isspace():
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = len(text) if end < 0 else end + 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise MarkupError("a comment is not closed")
            i = end + 2
        else:
            break
    return i


def read_escape(text, i):
    """The character of the escape whose letter is at text[i], and the index after it."""
    ch = text[i] if i < len(text) else ""
    if ch == "\n":
        return "", i + 1
    if ch in SIMPLE_ESCAPES:
        return SIMPLE_ESCAPES[ch], i + 1
    if ch == "x":
        return chr(int(text[i + 1:i + 3], 16)), i + 3
    if ch == "u" and text.startswith("{", i + 1):
        end = text.index("}", i)
        return chr(int(text[i + 2:end], 16)), end + 1
    if ch == "u":
        return chr(int(text[i + 1:i + 5], 16)), i + 5
    return ch, i + 1


def read_string(text, i):
    """The value of the string literal at text[i] and the index after it."""
    quote = text[i]
    out = []
    i += 1
    while i < len(text):
        ch = text[i]
        if ch == quote:
            return "".join(out), i + 1
        if quote == "`" and text.startswith("${", i):
            raise MarkupError("a template with a substitution is no fixed text")
        if ch == "\n" and quote != "`":
            break
        if ch == "\\":
            value, i = read_escape(text, i + 1)
            out.append(value)
            continue
        out.append(ch)
        i += 1
    raise MarkupError("a string is not closed")


def skip_code(text, i):
    """The index after the string literal, comment or character at text[i]."""
    if text[i] in "\"'`":
        return read_string(text, i)[1]
    if text.startswith("//", i) or text.startswith("/*", i):
        return skip_space_and_comments(text, i)
    return i + 1


def calls_translation(text, i):
    if not text.startswith("qsTr", i):
        return False
    before = text[i - 1] if i > 0 else " "
    after = text[i + 4] if i + 4 < len(text) else " "
    return not IDENTIFIER_CHAR.match(before) and not IDENTIFIER_CHAR.match(after)


def read_argument(text, j, line):
    """The first argument of a qsTr call, string literals joined by +, and the index after it."""
    parts = []
    while True:
        if text[j:j + 1] not in ('"', "'", "`"):
            raise MarkupError(f"line {line}: qsTr of something other than fixed text")
        value, j = read_string(text, j)
        parts.append(value)
        j = skip_space_and_comments(text, j)
        if text[j:j + 1] != "+":
            break
        j = skip_space_and_comments(text, j + 1)
    if text[j:j + 1] not in (")", ","):
        raise MarkupError(f"line {line}: qsTr of something other than fixed text")
    return "".join(parts), j


def translated_texts(text):
    """Yields (line, text) for every qsTr call of a markup file."""
    i = 0
    while i < len(text):
        if not calls_translation(text, i):
            i = skip_code(text, i)
            continue
        line = text.count("\n", 0, i) + 1
        j = skip_space_and_comments(text, i + 4)
        if text[j:j + 1] != "(":
            raise MarkupError(f"line {line}: qsTr not called")
        source, i = read_argument(text, skip_space_and_comments(text, j + 1), line)
        yield line, source


def markup_texts(qml_dir):
    """{(context, source): [places]} for every text the markup translates, and the problems met."""
    wanted = {}
    found = []
    for path in sorted(Path(qml_dir).rglob("*.qml")):
        try:
            for line, source in translated_texts(path.read_text(encoding="utf-8")):
                wanted.setdefault((path.stem, source), []).append(f"{path}:{line}")
        except MarkupError as error:
            found.append(f"{path}: {error}")
    return wanted, found


def structure_problems(root):
    if root.tag != "TS":
        return [f"the root is <{root.tag}>, not <TS>"]
    found = []
    seen = set()
    for number, context in enumerate(root, start=1):
        if context.tag != "context":
            found.append(f"element {number} is <{context.tag}>, not <context>")
            continue
        names = context.findall("name")
        if len(names) != 1 or len(context) == 0 or context[0].tag != "name":
            found.append(f"context {number} has {len(names)} names; it needs exactly one, first")
            continue
        name = names[0].text or ""
        if name in seen:
            found.append(f"context {name} appears twice")
        seen.add(name)
        messages = context.findall("message")
        if not messages:
            found.append(f"context {name} has no message")
        for message in messages:
            source = message.findall("source")
            translation = message.findall("translation")
            if len(source) != 1 or len(translation) != 1:
                text = source[0].text if source else "?"
                found.append(f"context {name}: message {text!r} needs one source and one translation")
    return found


def translations(root):
    """{(context, source): translation, or None where it is empty or unfinished}."""
    table = {}
    for context in root.iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            translation = message.find("translation")
            text = translation.text or "" if translation.get("type") is None else ""
            table[name, message.findtext("source") or ""] = text if text.strip() else None
    return table


def problems(ts_path, qml_dir):
    try:
        root = ElementTree.parse(ts_path).getroot()
    except ElementTree.ParseError as error:
        return [f"{ts_path}: not well-formed: {error}"]
    found = [f"{ts_path}: {problem}" for problem in structure_problems(root)]
    if found:
        return found
    table = translations(root)
    wanted, found = markup_texts(qml_dir)
    for (context, source), places in wanted.items():
        if (context, source) not in table:
            found.append(f"{places[0]}: {source!r} has no translation in context {context}")
        elif table[context, source] is None:
            found.append(f"{places[0]}: {source!r} has an empty or unfinished translation in context {context}")
    for context, source in table:
        if (context, source) not in wanted:
            found.append(f"{ts_path}: context {context}: no markup translates {source!r}")
    return found


TS_HEAD = '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="pt_BR">\n'
PAGE = """import QtQuick
Text {
    // qsTr("In a comment") is no call
    property string label: "qsTr(\\"in a string\\")"
    text: qsTr("Two " +
               'parts\\u2026')
    property string tip: qsTr("Live")
}
"""
# (what the case shows, the translation source, the page, a text every problem found holds or None)
SELF_CHECK_CASES = [
    ("a translated page passes",
     "<context><name>Page</name><message><source>Two parts…</source><translation>Duas partes…</translation>"
     "</message><message><source>Live</source><translation>Ao vivo</translation></message></context>",
     PAGE, None),
    ("an empty translation fails",
     "<context><name>Page</name><message><source>Two parts…</source><translation>Duas partes…</translation>"
     "</message><message><source>Live</source><translation></translation></message></context>",
     PAGE, "empty or unfinished"),
    ("an unfinished translation fails",
     "<context><name>Page</name><message><source>Two parts…</source><translation>Duas partes…</translation>"
     '</message><message><source>Live</source><translation type="unfinished">Ao vivo</translation></message>'
     "</context>",
     PAGE, "empty or unfinished"),
    ("a mistyped source fails",
     "<context><name>Page</name><message><source>Two parts...</source><translation>Duas partes…</translation>"
     "</message><message><source>Live</source><translation>Ao vivo</translation></message></context>",
     PAGE, "Two parts"),
    ("a mistyped context fails",
     "<context><name>Page</name><message><source>Two parts…</source><translation>Duas partes…</translation>"
     "</message></context><context><name>Pgae</name><message><source>Live</source>"
     "<translation>Ao vivo</translation></message></context>",
     PAGE, "Live"),
    ("a text built at run time cannot be checked",
     "<context><name>Page</name><message><source>Live</source><translation>Ao vivo</translation></message>"
     "</context>",
     "import QtQuick\nText { text: qsTr(\"Live\"); property string x: qsTr(label) }\n", "fixed text"),
    ("a context named twice fails",
     "<context><name>Page</name><name>Page</name><message><source>Live</source><translation>Ao vivo"
     "</translation></message></context>",
     "import QtQuick\nText { text: qsTr(\"Live\") }\n", "names"),
]


def self_check():
    failed = False
    for what, contexts, page, expected in SELF_CHECK_CASES:
        with tempfile.TemporaryDirectory() as folder:
            ts = Path(folder) / "t.ts"
            ts.write_text(TS_HEAD + contexts + "</TS>\n", encoding="utf-8")
            (Path(folder) / "Page.qml").write_text(page, encoding="utf-8")
            found = problems(ts, folder)
        right = not found if expected is None else found and all(expected in problem for problem in found)
        if not right:
            print(f"self-check: {what}: found {found}")
            failed = True
    return 1 if failed else 0


def main(args):
    if args == ["--self-check"]:
        return self_check()
    if len(args) != 2:
        sys.exit(__doc__)
    found = problems(*args)
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
