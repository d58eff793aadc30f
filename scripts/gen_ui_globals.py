#!/usr/bin/env python3
"""Generates the C++ class of one UI global from its table (ui/globals/<Global>.tsv).

Table rows, tab-separated; '#' starts a comment line:
  property  <kebab-name>  <type>  <initial value>  write | constant | follows <bool property> | model
  callback  <kebab-name>  <arguments: name:type,... or ->  <result type or ->
  record    <RecordName>
  field     <kebab-name>  <type>  [<start value>]          (a field of the record above it)

A writable property is written from code through write<Name> (set<Name> is left to callbacks such as
set-live). A "follows" property is the initial value while the named bool property is true and its type's
empty value otherwise; nothing writes it. A record is a value type with equality; a property may hold
one ("empty": its start values). A "model" property is the global's own row model of a record, typed
model:<RecordName>, starting "empty" or with "one-row" of start values. A field typed list:<RecordName>
holds a list of records; an "image" is the source of an image ("" when there is none).

usage: gen_ui_globals.py TABLE OUT_DIR     writes OUT_DIR/<snake>_global.{h,cpp}
       gen_ui_globals.py --self-check
"""

import math
import os
import re
import sys
from fractions import Fraction

# type word -> (C++ type, empty value, how a setter takes it)
TYPES = {
    "bool": ("bool", "false", "bool"),
    "int": ("int", "0", "int"),
    "float": ("double", "0.0", "double"),
    "length": ("double", "0.0", "double"),
    "duration": ("int", "0", "int"),
    "page": ("quint8", "0", "quint8"),
    "string": ("QString", "QString()", "const QString&"),
    "styled": ("QString", "QString()", "const QString&"),
    "colour": ("QColor", "QColor(Qt::transparent)", "const QColor&"),
    "DialogView": ("kes::ui::globals::DialogView", "kes::ui::globals::DialogView()",
                   "const kes::ui::globals::DialogView&"),
    "strings": ("QStringList", "QStringList()", "const QStringList&"),
    "image": ("QString", "QString()", "const QString&"),
}

# field type word -> C++ type (records and list:<Record> are added per table)
FIELD_TYPES = {"string": "QString", "image": "QString", "int": "int", "float": "double", "bool": "bool",
               "path": "QPainterPath"}
NAMESPACE = "kes::ui::globals"


def camel(kebab):
    """The one rule: drop each hyphen and capitalise the letter after it."""
    return re.sub(r"-([a-z0-9])", lambda m: m.group(1).upper(), kebab)


def upper_first(name):
    return name[:1].upper() + name[1:]


def snake(global_name):
    return re.sub(r"(?<!^)([A-Z])", r"_\1", global_name).lower()


def alpha_byte(alpha):
    """alpha x 255 to the nearest whole number; an exact half goes down."""
    scaled = Fraction(alpha) * 255
    return max(0, min(255, math.ceil(scaled - Fraction(1, 2))))


def colour_literal(value):
    match = re.fullmatch(r"#([0-9a-fA-F]{6})(?:/([0-9.]+))?", value)
    if not match:
        raise ValueError(f"not a colour: {value}")
    alpha = alpha_byte(match.group(2)) if match.group(2) else 255
    return f"QColor::fromRgba(0x{alpha:02x}{match.group(1).lower()}u)"


RECORD_TYPES = set()


def field_literal(type_word, value):
    if value is None:
        return None
    if type_word in ("string", "image"):
        return value_literal("string", value)
    return value_literal(type_word, value)


def value_literal(type_word, value):
    if type_word == "colour":
        return colour_literal(value)
    if type_word in ("string", "styled"):
        if not (value.startswith('"') and value.endswith('"')):
            raise ValueError(f"a string value is quoted: {value}")
        return f"QStringLiteral({value})"
    if type_word in ("DialogView", "strings") or type_word in RECORD_TYPES:
        if value != "empty":
            raise ValueError(f"a {type_word} starts empty")
        return TYPES[type_word][1]
    if type_word == "bool":
        if value not in ("true", "false"):
            raise ValueError(f"not a bool: {value}")
        return value
    if type_word in ("float", "length"):
        return repr(float(value))
    return str(int(value))


def read_record(cells, where, records):
    if cells[0] == "record" and len(cells) == 2:
        records.append(dict(name=cells[1], fields=[]))
        RECORD_TYPES.add(cells[1])
        TYPES[cells[1]] = (f"{NAMESPACE}::{cells[1]}", f"{NAMESPACE}::{cells[1]}()",
                           f"const {NAMESPACE}::{cells[1]}&")
        return True
    if cells[0] == "field" and len(cells) in (3, 4):
        if not records:
            raise ValueError(f"{where}: a field before any record")
        type_word = cells[2]
        listed = type_word[len("list:"):] if type_word.startswith("list:") else None
        if listed:
            if listed not in RECORD_TYPES:
                raise ValueError(f"{where}: no record {listed} above")
        elif type_word not in FIELD_TYPES:
            raise ValueError(f"{where}: unknown field type {type_word}")
        records[-1]["fields"].append(dict(name=cells[1], camel=camel(cells[1]), type=type_word,
                                          listed=listed,
                                          init=field_literal(type_word, cells[3] if len(cells) == 4 else None)))
        return True
    return False


def read_property(cells, where):
    _, name, type_word, value, access = cells
    follows, model = None, None
    if access.startswith("follows "):
        follows = access[len("follows "):]
    elif access == "model":
        model = type_word[len("model:"):] if type_word.startswith("model:") else None
        if model not in RECORD_TYPES or value not in ("empty", "one-row"):
            raise ValueError(f"{where}: a model holds a record above and starts empty or with one row")
        return dict(name=name, camel=camel(name), type=type_word, model=model, init=value,
                    access="model", follows=None)
    elif access not in ("write", "constant"):
        raise ValueError(f"{where}: unknown access {access}")
    if type_word not in TYPES:
        raise ValueError(f"{where}: unknown type {type_word}")
    return dict(name=name, camel=camel(name), type=type_word, model=None,
                init=value_literal(type_word, value), access="follows" if follows else access,
                follows=follows)


def read_table(path):
    props, callbacks, records = [], [], []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            where = f"{path}:{number}"
            if read_record(cells, where, records):
                continue
            if cells[0] == "property" and len(cells) == 5:
                props.append(read_property(cells, where))
            elif cells[0] == "callback" and len(cells) == 4:
                _, name, args, result = cells
                arguments = []
                if args != "-":
                    for arg in args.split(","):
                        arg_name, arg_type = arg.split(":")
                        arguments.append((camel(arg_name), arg_type))
                callbacks.append(dict(name=name, camel=camel(name), args=arguments,
                                      result=None if result == "-" else result))
            else:
                raise ValueError(f"{where}: not a property, callback, record or field row")
    names = [p["camel"] for p in props] + [c["camel"] for c in callbacks]
    if len(set(names)) != len(names):
        raise ValueError(f"{path}: two entries have the same name")
    for record in records:
        fields = [f["camel"] for f in record["fields"]]
        if not fields or len(set(fields)) != len(fields):
            raise ValueError(f"{path}: record {record['name']} has no fields or two of one name")
    for prop in props:
        if prop["follows"]:
            leader = next((p for p in props if p["name"] == prop["follows"]), None)
            if not leader or leader["type"] != "bool" or leader["access"] != "write":
                raise ValueError(f"{path}: {prop['name']} follows no writable bool")
    return props, callbacks, records


def field_cpp(field):
    return f"QList<{field['listed']}>" if field["listed"] else FIELD_TYPES[field["type"]]


def record_header(record):
    name = record["name"]
    out = [f"struct {name} {{", "    Q_GADGET", f"    QML_VALUE_TYPE({name[:1].lower() + name[1:]})"]
    for f in record["fields"]:
        if f["listed"]:
            out.append(f"    Q_PROPERTY(QVariantList {f['camel']} READ {f['camel']}List)")
        else:
            out.append(f"    Q_PROPERTY({field_cpp(f)} {f['camel']} MEMBER {f['camel']})")
    out += ["", "public:"]
    for f in record["fields"]:
        init = f" = {f['init']}" if f["init"] is not None else ("" if f["listed"] else "{}")
        out.append(f"    {field_cpp(f)} {f['camel']}{init};")
    for f in record["fields"]:
        if f["listed"]:
            out.append(f"    QVariantList {f['camel']}List() const;")
    if has_path(record):
        # Paths are told apart by their ends before the toolkit's comparison, which first works out
        # the bounds of one of them: that costs a chart's write more than the rest of it.
        out += [f"    friend bool operator==(const {name}&, const {name}&);", "};", ""]
    else:
        out += [f"    friend bool operator==(const {name}&, const {name}&) = default;", "};", ""]
    return out


def is_path(field):
    return field["type"] == "path" and not field["listed"]


def has_path(record):
    return any(is_path(f) for f in record["fields"])


# The same path: the toolkit's comparison, which knows copies of one path at once but first works out
# the bounds of any other, is left for paths whose ends agree; a chart's path that moved most often
# moved at its end, so most differ at their last element.
SAME_PATH = ["namespace {", "", "bool same_path(const QPainterPath& a, const QPainterPath& b) {",
             "    const int count = a.elementCount();", "    if (count != b.elementCount()) return false;",
             "    if (count > 0) {", "        const QPainterPath::Element e = a.elementAt(count - 1);",
             "        const QPainterPath::Element f = b.elementAt(count - 1);",
             "        if (e.type != f.type || e.x != f.x || e.y != f.y) return false;", "    }",
             "    return a == b;", "}", "", "} // namespace", ""]


def record_equality(record):
    name = record["name"]
    # The other fields first: they cost less to compare, and a chart that moved mostly moved its dot.
    terms = [f"a.{f['camel']} == b.{f['camel']}" for f in record["fields"] if not is_path(f)]
    terms += [f"same_path(a.{f['camel']}, b.{f['camel']})" for f in record["fields"] if is_path(f)]
    return [f"bool operator==(const {name}& a, const {name}& b) {{",
            "    return " + " &&\n           ".join(terms) + ";", "}", ""]


def record_source(record):
    out = record_equality(record) if has_path(record) else []
    for f in record["fields"]:
        if not f["listed"]:
            continue
        out += [f"QVariantList {record['name']}::{f['camel']}List() const {{", "    QVariantList list;",
                f"    list.reserve({f['camel']}.size());",
                f"    for (const auto& row : {f['camel']}) list << QVariant::fromValue(row);",
                "    return list;", "}", ""]
    return out


def signature(callback):
    result = TYPES[callback["result"]][0] if callback["result"] else "void"
    params = ", ".join(TYPES[t][2] for _, t in callback["args"])
    return result, params


def header(global_name, props, callbacks, records):
    out = ["#pragma once",
           f"// Generated by scripts/gen_ui_globals.py from ui/globals/{global_name}.tsv; do not edit.",
           "", "#include <QColor>", "#include <QList>", "#include <QObject>", "#include <QPainterPath>", "#include <QString>",
           "#include <QStringList>", "#include <QVariantList>", "#include <QtQml/qqmlregistration.h>", "",
           '#include "globals/dialog_view.h"', '#include "globals/handler_slot.h"',
           '#include "globals/row_model.h"', "", "class QQmlEngine;", "class QJSEngine;", "",
           "namespace kes::ui::globals {", "", "class SharedGlobals;", ""]
    for record in records:
        out += record_header(record)
    out += [f"class {global_name} final : public QObject {{", "    Q_OBJECT",
           f"    QML_NAMED_ELEMENT({global_name})", "    QML_SINGLETON"]
    for p in props:
        cpp = TYPES.get(p["type"], ("",))[0]
        n = p["camel"]
        if p["access"] == "model":
            out.append(f"    Q_PROPERTY(QAbstractItemModel* {n} READ {n} CONSTANT)")
        elif p["access"] == "constant":
            out.append(f"    Q_PROPERTY({cpp} {n} READ {n} CONSTANT)")
        elif p["access"] == "follows":
            out.append(f"    Q_PROPERTY({cpp} {n} READ {n} NOTIFY {n}Changed)")
        else:
            out.append(f"    Q_PROPERTY({cpp} {n} READ {n} WRITE write{upper_first(n)} NOTIFY {n}Changed)")
    for c in callbacks:
        n = c["camel"]
        out.append(f"    Q_PROPERTY(int {n}Marker READ {n}Marker NOTIFY {n}MarkerChanged)")
    out += ["", "    // Only a record makes its globals: a global QML could build by itself would be one no code",
            "    // writes or answers.",
            f"    {global_name}();", "    friend class SharedGlobals;", "",
            "public:", "    // The engine's instance: the global of the record attached to that engine.",
            f"    static {global_name}* create(QQmlEngine* qml, QJSEngine* js);", "",
            "    // Gives the initial values; the first record linked stays linked.",
            "    void init(SharedGlobals* record);",
            "    SharedGlobals* record() const { return record_; }", ""]
    for p in props:
        n = p["camel"]
        if p["access"] == "model":
            out.append(f"    QAbstractItemModel* {n}() {{ return &{n}_; }}")
            out.append(f"    RowModel<{p['model']}>& {n}Rows() {{ return {n}_; }}")
            continue
        cpp, _, param = TYPES[p["type"]]
        if p["access"] == "follows":
            leader = camel(p["follows"])
            out.append(f"    {cpp} {n}() const {{ return {leader}_ ? {p['init']} : {TYPES[p['type']][1]}; }}")
        else:
            out.append(f"    {cpp} {n}() const {{ return {n}_; }}")
        if p["access"] == "write":
            out.append(f"    void write{upper_first(n)}({param} value);")
    for c in callbacks:
        n = c["camel"]
        result, params = signature(c)
        named = ", ".join(f"{TYPES[t][2]} {a}" for a, t in c["args"])
        out += ["",
                f"    // The shell's handler of {c['name']}; installing one marks the callback changed.",
                f"    void install{upper_first(n)}(HandlerSlot<{result}({params})>::Handler handler);",
                f"    // {result == 'void' and 'Does nothing' or 'Answers the empty value'} while no handler is installed.",
                f"    Q_INVOKABLE {result} {n}({named});",
                f"    int {n}Marker() const {{ return {n}Marker_; }}"]
    out += ["", "signals:"]
    for p in props:
        if p["access"] not in ("constant", "model"):
            out.append(f"    void {p['camel']}Changed();")
    for c in callbacks:
        out.append(f"    void {c['camel']}MarkerChanged();")
    out += ["", "private:", "    SharedGlobals* record_ = nullptr;"]
    for p in props:
        if p["access"] == "model":
            out.append(f"    RowModel<{p['model']}> {p['camel']}_;")
        elif p["access"] != "follows":
            cpp, empty, _ = TYPES[p["type"]]
            out.append(f"    {cpp} {p['camel']}_ = {empty};")
    for c in callbacks:
        result, params = signature(c)
        out.append(f"    HandlerSlot<{result}({params})> {c['camel']}_;")
        out.append(f"    int {c['camel']}Marker_ = 0;")
    out += ["};", "", "} // namespace kes::ui::globals", ""]
    return "\n".join(out)


def source(global_name, props, callbacks, records):
    file = snake(global_name)
    member = global_name[:1].lower() + global_name[1:]
    out = [f"// Generated by scripts/gen_ui_globals.py from ui/globals/{global_name}.tsv; do not edit.",
           f'#include "{file}_global.h"', "", "#include <QQmlEngine>", "",
           '#include "globals/shared_globals.h"', "", "namespace kes::ui::globals {", ""]
    if any(has_path(record) for record in records):
        out += SAME_PATH
    for record in records:
        out += record_source(record)
    out += [f"{global_name}::{global_name}() = default;", "",
           f"{global_name}* {global_name}::create(QQmlEngine* qml, QJSEngine*) {{",
           f"    return SharedGlobals::instance_for(qml, &SharedGlobals::{member});", "}", "",
           f"void {global_name}::init(SharedGlobals* record) {{",
           "    if (!record_) record_ = record;"]
    for p in props:
        if p["access"] == "model":
            out.append(f"    QJSEngine::setObjectOwnership(&{p['camel']}_, QJSEngine::CppOwnership);")
            if p["init"] == "one-row":
                out.append(f"    {p['camel']}_.sync_rows({{{p['model']}()}});")
        elif p["access"] != "follows":
            out.append(f"    {p['camel']}_ = {p['init']};")
    out += ["}", ""]
    for p in props:
        if p["access"] != "write":
            continue
        n = p["camel"]
        out += [f"void {global_name}::write{upper_first(n)}({TYPES[p['type']][2]} value) {{",
                f"    if ({n}_ == value) return;", f"    {n}_ = value;", f"    emit {n}Changed();"]
        for f in props:
            if f["follows"] == p["name"]:
                out.append(f"    emit {f['camel']}Changed();")
        out += ["}", ""]
    for c in callbacks:
        n = c["camel"]
        result, params = signature(c)
        named = ", ".join(f"{TYPES[t][2]} {a}" for a, t in c["args"])
        passed = ", ".join(a for a, _ in c["args"])
        out += [f"void {global_name}::install{upper_first(n)}(HandlerSlot<{result}({params})>::Handler handler) {{",
                f"    {n}_.install(std::move(handler));", f"    ++{n}Marker_;", f"    emit {n}MarkerChanged();",
                "}", "",
                f"{result} {global_name}::{n}({named}) {{", f"    return {n}_.call({passed});", "}", ""]
    out += ["} // namespace kes::ui::globals", ""]
    return "\n".join(out)


def self_check():
    assert alpha_byte("0.12") == 31 and alpha_byte("0.38") == 97
    assert alpha_byte("0.5") == 127  # 127.5 and 25.5: the half goes down
    assert alpha_byte("0.1") == 25 and alpha_byte("1") == 255 and alpha_byte("0") == 0
    assert camel("on-tone-bad-container") == "onToneBadContainer" and camel("text") == "text"
    assert colour_literal("#DEE3EA/0.12") == "QColor::fromRgba(0x1fdee3eau)"
    print("gen_ui_globals: self-check passed")


def main(argv):
    if argv[1:] == ["--self-check"]:
        self_check()
        return 0
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    table, out_dir = argv[1], argv[2]
    global_name = os.path.splitext(os.path.basename(table))[0]
    props, callbacks, records = read_table(table)
    os.makedirs(out_dir, exist_ok=True)
    base = os.path.join(out_dir, f"{snake(global_name)}_global")
    for path, text in ((base + ".h", header(global_name, props, callbacks, records)),
                       (base + ".cpp", source(global_name, props, callbacks, records))):
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
