#!/usr/bin/env python3
"""Generates the test that holds the text catalogue to the reference texts.

Usage: gen_reference_texts.py REFERENCE_DIR OUTPUT.cpp [--report]

The reference texts list every catalogue key in table order, and elsewhere pair many English keys with
their Brazilian Portuguese text (in tables, or written next to the English as "E" ("P"), "E" / "P" and
a few other forms). The generated test compares every key byte for byte and every Portuguese text that
the reference texts give. --report prints each key whose Portuguese the reference texts give, with the
places, so a key given two ways shows up.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

QUOTED = r'"([^"]*)"'
IDENTIFIER = re.compile(r"[a-z][a-z_.]*")

# Where the reference texts give one key two Portuguese forms, the one of the screen the text appears on.
CHOSEN = {}

# Prose forms that put a Portuguese text right after its English key; group 1 English, group 2 Portuguese.
NEXT_TO = [
    re.compile(QUOTED + r' \((?:[^"()]*Portuguese:? |pt-BR )' + QUOTED + r"\)"),
    re.compile(QUOTED + r" \(" + QUOTED + r"\)"),
    re.compile(QUOTED + r" / " + QUOTED),
    re.compile(QUOTED + r" " + QUOTED),
    re.compile(QUOTED + r" \(English\), " + QUOTED + r" \(Brazilian Portuguese\)"),
    re.compile(QUOTED + r" in English, " + QUOTED + r" in Brazilian Portuguese"),
    re.compile(QUOTED + r" with English active and " + QUOTED + r" with Portuguese active"),
    re.compile(r"replaces " + QUOTED + r" by " + QUOTED),
]
# Two English keys followed by their two Portuguese texts: "E1" / "E2" ("P1" / "P2"), "E1" for n = 1,
# else "E2" ("P1" / "P2"), "E1" and "E2" change to "P1" and "P2", … forms are "P1" and "P2".
TWO_BY_TWO = [
    re.compile(QUOTED + r'[^"]{1,40}' + QUOTED + r'[^"]{0,200}?\(' + QUOTED + r" / " + QUOTED + r"\)"),
    re.compile(QUOTED + r" and " + QUOTED + r" change to " + QUOTED + r" and " + QUOTED),
    re.compile(QUOTED + r'[^"]{1,40}' + QUOTED + r'[^"]{1,200}Portuguese forms are ' + QUOTED + r" and "
               + QUOTED),
]


def text_of(quoted):
    return quoted.replace("\\n", "\n")


def catalogue_entries(reference):
    """The catalogue's two tables as lists of (English, Portuguese or None), in order."""
    lines = (reference / "piece-01.md").read_text(encoding="utf-8").splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("# Part 1.114"))
    end = next(i for i, line in enumerate(lines) if i > start and line.startswith("# Part "))
    tables = {"First": [], "Second": []}
    current = None
    expected = {}
    for line in lines[start:end]:
        group = re.match(r"(First|Second) table, entries (\d+) to (\d+): .* \((\d+)\)\.$", line)
        if group:
            current = tables[group.group(1)]
            expected[group.group(1), len(current)] = int(group.group(2)) - 1
            continue
        entry = re.fullmatch(r'- "(.*?)"(?: \(Portuguese "(.*)"\))?', line)
        if entry and current is not None:
            pt = entry.group(2)
            current.append((text_of(entry.group(1)), None if pt is None else text_of(pt)))
    for (name, index), first in expected.items():
        if index != first:
            sys.exit(f"{name} table: a group starts at entry {index + 1}, not {first + 1}")
    return tables["First"], tables["Second"]


def table_columns(cells):
    """(English column, Portuguese column) of a table header, or None."""
    pt = [i for i, c in enumerate(cells) if "Portuguese" in c and "/" not in c]
    if not pt:
        return None
    base = re.sub(r",? *\(?(Brazilian )?Portuguese\)?( text)?", "", cells[pt[0]]).strip(" ,")
    for i, c in enumerate(cells):
        if i != pt[0] and ("English" in c and "Portuguese" not in c or base and c == base):
            return i, pt[0]
    return None


def pairs_in(path, keys):
    """Yields (English, Portuguese, place) for every pairing of a catalogue key in one file."""
    part = path.stem
    columns = None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("# Part "):
            part = line[len("# Part "):].split(":")[0]
        place = f"{path.name}:{number} ({part})"
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if all(re.fullmatch(r":?-+:?", c) for c in cells):
                continue
            header = table_columns(cells)
            if header:
                columns = header
                continue
            if columns and len(cells) > max(columns):
                en = re.fullmatch(QUOTED, cells[columns[0]])
                pt = re.fullmatch(QUOTED, cells[columns[1]])
                if en and pt:
                    yield text_of(en.group(1)), text_of(pt.group(1)), place
        else:
            columns = None
        for pattern in NEXT_TO:
            for m in pattern.finditer(line):
                yield text_of(m.group(1)), text_of(m.group(2)), place
        for pattern in TWO_BY_TWO:
            for m in pattern.finditer(line):
                yield text_of(m.group(1)), text_of(m.group(3)), place
                yield text_of(m.group(2)), text_of(m.group(4)), place


def reference_portuguese(reference, keys):
    """English key → {Portuguese text: [places]} for every key the reference texts pair."""
    found = defaultdict(lambda: defaultdict(list))
    for path in sorted(reference.glob("piece-*.md")):
        for en, pt, place in pairs_in(path, keys):
            # A second English text (a plural, the next item) or a button identifier is no translation.
            if en not in keys or (pt in keys and pt != en) or IDENTIFIER.fullmatch(pt):
                continue
            found[en][pt].append(place)
    return found


def chosen_portuguese(found):
    chosen = {}
    for en, forms in found.items():
        if len(forms) == 1:
            chosen[en] = next(iter(forms))
        elif en in CHOSEN and CHOSEN[en] in forms:
            chosen[en] = CHOSEN[en]
        else:
            places = "; ".join(f"{pt!r} at {', '.join(p)}" for pt, p in forms.items())
            sys.exit(f"{en!r} has more than one Portuguese text and no choice: {places}")
    return chosen


def cpp_string(text):
    out = []
    for ch in text:
        if ch == "\n":
            out.append("\\n")
        elif ch in '"\\':
            out.append("\\" + ch)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def cpp_table(name, entries, chosen):
    rows = []
    for en, _ in entries:
        pt = chosen.get(en)
        rows.append(f"    {{{cpp_string(en)}, {'std::nullopt' if pt is None else cpp_string(pt)}}},")
    return f"constexpr ReferenceText {name}[] = {{\n" + "\n".join(rows) + "\n};\n"


TEST_SOURCE = """\
// Generated by scripts/gen_reference_texts.py from the reference texts. Do not edit; run the script.
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kes::i18n {{
namespace {{

struct ReferenceText {{
    std::string_view en;
    std::optional<std::string_view> pt; // empty where the reference texts give no Portuguese
}};

// clang-format off
{first}
{second}// clang-format on

void expect_table(std::span<const TextPair> table, std::span<const ReferenceText> reference) {{
    ASSERT_EQ(table.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {{
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].en, reference[i].en);
        if (reference[i].pt) {{
            EXPECT_EQ(table[i].pt, *reference[i].pt) << table[i].en;
        }}
    }}
}}

TEST(ReferenceTexts, FirstTableHoldsTheReferenceKeysAndTexts) {{ expect_table(first_table(), kFirst); }}

TEST(ReferenceTexts, SecondTableHoldsTheReferenceKeysAndTexts) {{ expect_table(second_table(), kSecond); }}

}} // namespace
}} // namespace kes::i18n
"""


def main():
    args = [a for a in sys.argv[1:] if a != "--report"]
    if len(args) != 2:
        sys.exit(__doc__)
    reference, output = Path(args[0]), Path(args[1])
    first, second = catalogue_entries(reference)
    keys = {en for en, _ in first + second}
    found = reference_portuguese(reference, keys)
    for en, pt in first + second:
        if pt is not None:
            found[en][pt].append("catalogue list")
    chosen = chosen_portuguese(found)
    if "--report" in sys.argv:
        for en, forms in found.items():
            print(repr(en))
            for pt, places in forms.items():
                print(f"    {pt!r}: {', '.join(places)}")
    output.write_text(TEST_SOURCE.format(first=cpp_table("kFirst", first, chosen),
                                         second=cpp_table("kSecond", second, chosen)), encoding="utf-8")
    print(f"{len(first)} + {len(second)} keys, {len(chosen)} with a reference Portuguese text", file=sys.stderr)


if __name__ == "__main__":
    main()
