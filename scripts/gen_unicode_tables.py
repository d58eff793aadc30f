#!/usr/bin/env python3
"""Generates the Unicode tables of the core from the Unicode Character Database.

Usage: gen_unicode_tables.py UCD_DIR OUTPUT.inc

Both builds compile the same generated file, so case mapping and character classes answer alike on
Linux and Windows, whatever the C library's locale says.
"""
import sys
from pathlib import Path


def unicode_data(ucd):
    """Yields (code point, fields) for every assigned code point, ranges expanded."""
    first = None
    for line in (ucd / "UnicodeData.txt").read_text(encoding="utf-8").splitlines():
        fields = line.split(";")
        cp = int(fields[0], 16)
        name = fields[1]
        if name.endswith(", First>"):
            first = cp
            continue
        if name.endswith(", Last>"):
            for c in range(first, cp + 1):
                yield c, fields
            first = None
            continue
        yield cp, fields


def full_lower(ucd):
    mapping = {}
    for cp, fields in unicode_data(ucd):
        if fields[13]:
            mapping[cp] = [int(fields[13], 16)]
    for line in (ucd / "SpecialCasing.txt").read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        parts = [p.strip() for p in line.split(";")]
        code, lower, condition = parts[0], parts[1], parts[4]
        if condition:
            continue  # language- or context-dependent mappings are not applied
        cp = int(code, 16)
        target = [int(x, 16) for x in lower.split()]
        if target == [cp]:
            mapping.pop(cp, None)
        else:
            mapping[cp] = target
    return mapping


def ranges(code_points):
    out = []
    for cp in sorted(code_points):
        if out and out[-1][1] + 1 == cp:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def derived_property(ucd, wanted, file_name="DerivedCoreProperties.txt"):
    cps = set()
    for line in (ucd / file_name).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        span, prop = [p.strip() for p in line.split(";")[:2]]
        if prop != wanted:
            continue
        lo, _, hi = span.partition("..")
        cps.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return cps


def property_spans(path):
    """Yields (first, last, value) for each data line of a file of "span; value" lines."""
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        span, value = [p.strip() for p in line.split(";")[:2]]
        lo, _, hi = span.partition("..")
        yield int(lo, 16), int(hi or lo, 16), value


def full_case_folding(ucd):
    """The common (C) and full (F) mappings of CaseFolding.txt."""
    mapping = {}
    for line in (ucd / "CaseFolding.txt").read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        code, status, target = [p.strip() for p in line.split(";")[:3]]
        if status in ("C", "F"):
            mapping[int(code, 16)] = [int(x, 16) for x in target.split()]
    return mapping


def canonical_decompositions(ucd):
    """Each character's full canonical decomposition (applied until nothing decomposes further);
    Hangul syllables are decomposed by their algorithm in code, not listed."""
    direct = {}
    for cp, fields in unicode_data(ucd):
        if fields[5] and not fields[5].startswith("<"):
            direct[cp] = [int(x, 16) for x in fields[5].split()]

    def expand(cp):
        return [d for part in direct[cp] for d in (expand(part) if part in direct else [part])]

    return {cp: expand(cp) for cp in direct}


def combining_class_ranges(ucd):
    """[first, last, class] runs of consecutive code points with the same class other than 0."""
    out = []
    for cp, fields in unicode_data(ucd):
        ccc = int(fields[3])
        if ccc == 0:
            continue
        if out and out[-1][1] + 1 == cp and out[-1][2] == ccc:
            out[-1][1] = cp
        else:
            out.append([cp, cp, ccc])
    return out


def east_asian_wide(ucd):
    cps = set()
    for lo, hi, width in property_spans(ucd / "EastAsianWidth.txt"):
        if width in ("W", "F"):
            cps.update(range(lo, hi + 1))
    return cps


# The blocks whose unassigned code points the bidirectional algorithm takes as right to left.
DEFAULT_RIGHT_TO_LEFT = [(0x0590, 0x08FF), (0xFB1D, 0xFDFF), (0xFE70, 0xFEFF), (0x10800, 0x10FFF),
                         (0x1E800, 0x1EFFF)]


def right_to_left(ucd):
    """Characters of bidirectional class R, AL or AN, and the default right-to-left blocks."""
    cps = {cp for cp, f in unicode_data(ucd) if f[4] in ("R", "AL", "AN")}
    for lo, hi in DEFAULT_RIGHT_TO_LEFT:
        cps.update(range(lo, hi + 1))
    return cps


def right_to_left_letters(ucd):
    """Assigned letters of bidirectional class R or AL: what makes a text read right to left."""
    return {cp for cp, f in unicode_data(ucd) if f[2].startswith("L") and f[4] in ("R", "AL")}


def decomposition_lines(decompositions):
    lines = ["", "constexpr char32_t kDecompositionData[] = {"]
    entries = []
    at = 0
    for cp in sorted(decompositions):
        parts = decompositions[cp]
        lines.append("    %s," % ", ".join("0x%X" % d for d in parts))
        entries.append("    {0x%X, %d, %d}," % (cp, at, len(parts)))
        at += len(parts)
    lines.append("};")
    lines.append("")
    lines.append("constexpr DecompositionEntry kDecompositionTable[] = {")
    lines.extend(entries)
    lines.append("};")
    return lines


def main():
    ucd, out = Path(sys.argv[1]), Path(sys.argv[2])
    lower = full_lower(ucd)
    numeric = {cp for cp, f in unicode_data(ucd) if f[2] in ("Nd", "Nl", "No")}
    alphabetic = derived_property(ucd, "Alphabetic")
    white_space = derived_property(ucd, "White_Space", "PropList.txt")
    cased = derived_property(ucd, "Cased")
    case_ignorable = derived_property(ucd, "Case_Ignorable")

    lines = ["// Generated by scripts/gen_unicode_tables.py; do not edit.", ""]
    lines.append("constexpr LowerEntry kLowerTable[] = {")
    for cp in sorted(lower):
        units = lower[cp] + [0] * (3 - len(lower[cp]))
        lines.append("    {0x%X, {0x%X, 0x%X, 0x%X}}," % (cp, *units))
    lines.append("};")
    for name, cps in (("kAlphabeticRanges", alphabetic), ("kNumericRanges", numeric),
                      ("kWhiteSpaceRanges", white_space), ("kCasedRanges", cased),
                      ("kCaseIgnorableRanges", case_ignorable)):
        lines.append("")
        lines.append("constexpr CodeRange %s[] = {" % name)
        for lo, hi in ranges(cps):
            lines.append("    {0x%X, 0x%X}," % (lo, hi))
        lines.append("};")
    lines.append("")
    lines.append("constexpr LowerEntry kFoldTable[] = {")
    for cp, folded in sorted(full_case_folding(ucd).items()):
        units = folded + [0] * (3 - len(folded))
        lines.append("    {0x%X, {0x%X, 0x%X, 0x%X}}," % (cp, *units))
    lines.append("};")
    lines.extend(decomposition_lines(canonical_decompositions(ucd)))
    lines.append("")
    lines.append("constexpr ClassRange kCombiningClassRanges[] = {")
    for lo, hi, ccc in combining_class_ranges(ucd):
        lines.append("    {0x%X, 0x%X, %d}," % (lo, hi, ccc))
    lines.append("};")
    for name, cps in (("kEastAsianWideRanges", east_asian_wide(ucd)), ("kRightToLeftRanges", right_to_left(ucd)),
                      ("kRightToLeftLetterRanges", right_to_left_letters(ucd))):
        lines.append("")
        lines.append("constexpr CodeRange %s[] = {" % name)
        for lo, hi in ranges(cps):
            lines.append("    {0x%X, 0x%X}," % (lo, hi))
        lines.append("};")
    out.parent.mkdir(parents=True, exist_ok=True)
    text = "\n".join(lines) + "\n"
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
