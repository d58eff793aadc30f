#!/usr/bin/env python3
"""Turns the reference texts' table into the C++ table the catalogue check compiles.

Usage: gen_reference_texts.py REFERENCE.tsv OUTPUT.inc

Each row of REFERENCE.tsv is TABLE<TAB>ENGLISH[<TAB>PORTUGUESE] with TABLE "first" or "second", in the
catalogue's order; "\\n" stands for a line break. Lines starting with "#" are comments. A row without
Portuguese checks the English key only.
"""
import sys
from pathlib import Path

TABLES = ("first", "second")


def text_of(field, where):
    if "\\" in field.replace("\\n", ""):
        sys.exit(f"{where}: only \\n may follow a backslash")
    return field.replace("\\n", "\n")


def read_rows(path):
    """{table: [(English, Portuguese or None)]} in file order."""
    tables = {name: [] for name in TABLES}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        where = f"{path.name}:{number}"
        fields = line.split("\t")
        if len(fields) not in (2, 3) or fields[0] not in tables:
            sys.exit(f"{where}: expected TABLE<TAB>ENGLISH[<TAB>PORTUGUESE] with TABLE one of {TABLES}")
        if not all(fields[1:]):
            sys.exit(f"{where}: an empty text (leave the Portuguese column out where none is given)")
        en = text_of(fields[1], where)
        pt = text_of(fields[2], where) if len(fields) == 3 else None
        tables[fields[0]].append((en, pt))
    return tables


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def cpp_table(name, entries):
    rows = [f"    {{{cpp_string(en)}, {'std::nullopt' if pt is None else cpp_string(pt)}}}," for en, pt in entries]
    return f"constexpr ReferenceText {name}[] = {{\n" + "\n".join(rows) + "\n};\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, output = Path(sys.argv[1]), Path(sys.argv[2])
    tables = read_rows(source)
    text = f"// Generated from {source.name} by scripts/gen_reference_texts.py.\n"
    text += cpp_table("kFirst", tables["first"]) + cpp_table("kSecond", tables["second"])
    output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
