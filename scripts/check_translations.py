#!/usr/bin/env python3
"""Checks a Qt translation source: well-formed XML, a TS root, and contexts as the tools write them,
each with one name first, no name twice, and every message with one source and one translation."""

import sys
import xml.etree.ElementTree as ElementTree


def problems(path):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        return [f"not well-formed: {error}"]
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


def main(paths):
    failed = False
    for path in paths:
        for problem in problems(path):
            print(f"{path}: {problem}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
