#!/usr/bin/python3
"""Files shaped like real exports go in and come out again: imported, exported
and imported once more, nothing is lost and nothing invented.

For each vCard file, python3-vobject compares the exported cards with the
original ones property by property: an untouched person's card comes back
whole (a UID may be added); after a person's phone is edited here, by another
program writing the document, exactly its TEL properties differ, and after one
of its e-mails is edited, that e-mail alone. For every
file, vCard or CSV, importing the export gives the same persons again.

usage: check_roundtrip.py PNX VCARD_DIR CSV_FILE..."""
import json
from collections import Counter
import os
import subprocess
import sys
import tempfile

import vobject

PNX, VCARD_DIR, CSV_FILES = sys.argv[1], sys.argv[2], sys.argv[3:]

# The version each vCard file goes out in: its own, or 3.0 for 2.1.
EXPORT_FORMAT = {"2.1": "vcard3", "3.0": "vcard3", "4.0": "vcard4"}
# What export may add to a card that came without it.
MAY_BE_ADDED = {"UID"}
# What only the version of the card decides, when it goes out in another one.
VERSION_ONLY = {"VERSION"}

failures = []


def fail(where, text):
    failures.append(f"{where}: {text}")


def run(*args):
    result = subprocess.run([PNX, *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"pnx {' '.join(args)} failed ({result.returncode}): {result.stderr}")
    return result


def dump(document):
    return json.loads(run("dump", document).stdout)


def read_cards(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(vobject.readComponents(f.read(), allowQP=True))


def version_of(path):
    for line in open(path, encoding="utf-8"):
        if line.upper().startswith("VERSION:"):
            return line.split(":", 1)[1].strip()
    return "3.0"


def card_key(card):
    return card.fn.value if hasattr(card, "fn") else ""


def properties(card):
    """Each property as (NAME, parameters, value), grouped by name; parameter
    names and TYPE values are compared without regard to case and order, the
    way every reader treats them, and values as vobject decodes them."""
    found = {}
    # Apple's labels go with the property of their group ("item1.TEL" and
    # "item1.X-ABLabel"): they are compared as part of it, marked as labels.
    main_of_group = {}
    for line in card.lines():
        if line.group and not line.name.upper().startswith("X-AB"):
            main_of_group.setdefault(line.group.lower(), line.name.upper())
    for line in card.lines():
        name = line.name.upper()
        if line.group and line.group.lower() in main_of_group:
            name = main_of_group[line.group.lower()]
        params = {}
        for key, values in line.params.items():
            key = key.upper()
            if key in ("ENCODING", "CHARSET"):
                continue  # how the value was written, not what it is
            if key == "TYPE":
                values = sorted(v.lower() for value in values for v in value.split(","))
            params[key] = tuple(values)
        # 2.1's bare parameters ("TEL;CELL") are types; vobject keeps them apart.
        value = line.value
        if isinstance(value, bytes):
            value = value.hex()
        label = name != line.name.upper()
        found.setdefault(name, []).append((tuple(sorted(params.items())), str(value), label))
    for values in found.values():
        values.sort()
    return found


def changed_values(before, after):
    """How many values, and how many labels, one list has that the other lacks."""
    lost = Counter(before) - Counter(after)
    come = Counter(after) - Counter(before)
    counts = []
    for side in (lost, come):
        labels = sum(n for entry, n in side.items() if entry[2])
        counts.append((sum(side.values()) - labels, labels))
    return counts


def compare_cards(where, original, exported, allowed_to_differ=None):
    """allowed_to_differ: for each property name, how many of its values may
    differ (None: all of them)."""
    allowed_to_differ = allowed_to_differ or {}
    before, after = properties(original), properties(exported)
    for name in sorted(set(before) | set(after)):
        if name in VERSION_ONLY:
            continue
        if name in allowed_to_differ:
            limit = allowed_to_differ[name]
            if limit is None:
                continue
            for values, labels in changed_values(before.get(name, []), after.get(name, [])):
                if values > limit or labels > limit:
                    fail(where, f"{name}: more than {limit} changed: {before.get(name)} "
                                f"became {after.get(name)}")
                    break
            continue
        if name not in before and name in MAY_BE_ADDED:
            continue
        if before.get(name) != after.get(name):
            fail(where, f"{name}: {before.get(name)} became {after.get(name)}")
    for name in allowed_to_differ:
        if before.get(name) == after.get(name):
            fail(where, f"{name} was edited but went out as it came in")


def persons_without_order(document):
    return sorted(json.dumps(p, sort_keys=True, ensure_ascii=False) for p in document["persons"])


def check_again(where, work, first, exported):
    again = os.path.join(work, "again.pnx")
    run("import", exported, "-o", again)
    if persons_without_order(dump(again)) != persons_without_order(first):
        fail(where, "importing the export gives other persons")


def check_vcard(path, work):
    where = os.path.basename(path)
    version = version_of(path)
    document = os.path.join(work, "doc.pnx")
    run("import", path, "-o", document)
    first = dump(document)
    exported = os.path.join(work, "out.vcf")
    run("export", document, "--format", EXPORT_FORMAT[version], "-o", exported)

    originals = {card_key(c): c for c in read_cards(path)}
    outs = {card_key(c): c for c in read_cards(exported)}
    if sorted(originals) != sorted(outs):
        fail(where, f"cards {sorted(originals)} went out as {sorted(outs)}")
    if version != "2.1":  # 2.1 goes out as 3.0: compared by its own test
        for key in originals.keys() & outs.keys():
            compare_cards(f"{where} [{key}]", originals[key], outs[key])
    check_again(where, work, first, exported)

    for field, edit, differs in EDITS:
        check_edit(where, path, work, first, version, field, edit, differs)


def new_email(notes):
    lines = notes.split("\r\n")
    for i, line in enumerate(lines):
        if line.startswith("E-mail: "):
            lines[i] = "E-mail: new@example.net"
            return "\r\n".join(lines)
    return None


# Edits another program makes to the first person: the field, the edit (None
# when it does not apply) and the only properties that may then differ, with
# how many of their values (None: all). The other e-mails keep their lines.
EDITS = [
    ("phone", lambda phone: "+1 555 0100 (home)", {"TEL": None}),
    ("notes", new_email, {"EMAIL": 1}),
]


def check_edit(where, path, work, first, version, field, edit, differs):
    """The store finds the edited person again by content; only what was
    edited goes out new."""
    edited = json.loads(json.dumps(first))
    value = edit(edited["persons"][0][field])
    if value is None:
        return
    edited["persons"][0][field] = value
    document = os.path.join(work, "edited.pnx")
    run("build", "-o", document, write_json(work, edited))
    os.replace(os.path.join(work, "doc.pnx.cards"), document + ".cards")
    exported = os.path.join(work, "edited.vcf")
    run("export", document, "--format", EXPORT_FORMAT[version], "-o", exported)
    # Export keeps the document's order, which is the file's.
    outs = read_cards(exported)
    original = read_cards(path)[0]
    where = f"{where} {field} edited [{card_key(original)}]"
    if not outs or card_key(outs[0]) != card_key(original):
        fail(where, "the edited person is no longer exported from its card")
    elif version != "2.1":
        compare_cards(where, original, outs[0], allowed_to_differ=differs)
    os.replace(document + ".cards", os.path.join(work, "doc.pnx.cards"))


def write_json(work, document):
    path = os.path.join(work, "edited.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False)
    return path


def check_csv(path, work):
    where = os.path.basename(path)
    document = os.path.join(work, "doc.pnx")
    run("import", path, "-o", document)
    first = dump(document)
    exported = os.path.join(work, "out.vcf")
    run("export", document, "--format", "vcard3", "-o", exported)
    check_again(where, work, first, exported)


vcards = [os.path.join(VCARD_DIR, n) for n in sorted(os.listdir(VCARD_DIR)) if n.endswith(".vcf")]
for path, check in [(p, check_vcard) for p in vcards] + [(p, check_csv) for p in CSV_FILES]:
    with tempfile.TemporaryDirectory() as work:
        check(path, work)

for failure in failures:
    print(failure)
print(f"{len(failures)} differences")
sys.exit(1 if failures else 0)
