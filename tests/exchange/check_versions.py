#!/usr/bin/python3
"""A kept card exported in another vCard version than it was read in changes
only what that version requires. For each row of CASES a real-shaped card is
imported with pnx and exported in the version asked; both cards are read
property by property, the changes of CHANGES are made to the original, and
then the two must be equal: nothing else lost, added or changed. The export
must also import into the same person, and going there and back gives the
original card again.

usage: check_versions.py PNX DATA_DIR"""
import base64
import json
import os
import quopri
import re
import subprocess
import sys
import tempfile

import vobject

PNX, DATA = sys.argv[1], sys.argv[2]

# (card kept, as read from its file; version asked; whether it goes back to
# the version it was read in too: 2.1 is read, never written)
CASES = [
    ("iphone-3.0.vcf", "4.0", True),
    ("android-2.1.vcf", "3.0", False),
    ("android-2.1.vcf", "4.0", False),
    ("nextcloud-4.0.vcf", "3.0", True),
]

# Properties 4.0 no longer has, and those it brought that 3.0 has no place
# for: in the other version they go by X-NAME.
GONE_IN_4 = {"AGENT", "CLASS", "LABEL", "MAILER", "NAME", "PROFILE", "SORT-STRING"}
NEW_IN_4 = {"ANNIVERSARY", "CLIENTPIDMAP", "GENDER", "LANG", "RELATED", "XML"}
STRUCTURED = {"N", "ADR", "ORG"}
LISTS = {"CATEGORIES", "NICKNAME"}
BINARY = {"PHOTO", "LOGO", "SOUND", "KEY"}
UUID = re.compile(r"^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$")


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def split_unquoted(text, separator):
    parts, quoted, start = [], False, 0
    for i, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif c == separator and not quoted:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def split_escaped(text, separator):
    parts, part, i = [], "", 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            part += text[i:i + 2]
            i += 2
            continue
        if text[i] == separator:
            parts.append(part)
            part = ""
        else:
            part += text[i]
        i += 1
    parts.append(part)
    return parts


def unescaped(text):
    return re.sub(r"\\([nN\\,;:])", lambda m: "\n" if m.group(1) in "nN" else m.group(1),
                  text.replace("\r\n", "\n"))


def is_qp(line):
    return "QUOTED-PRINTABLE" in split_unquoted(line, ":")[0].upper()


def logical_lines(text):
    """Folds and quoted-printable soft breaks joined."""
    lines = []
    for line in re.split(r"\r\n|\r|\n", text):
        if lines and is_qp(lines[-1]) and lines[-1].endswith("="):
            lines[-1] = lines[-1][:-1] + (line[1:] if line[:1] in " \t" else line)
        elif lines and line[:1] in " \t":
            lines[-1] += line[1:]
        else:
            lines.append(line)
    return [line for line in lines if line.strip()]


def properties(text):
    """Each property as (group, NAME, params, value): params a sorted tuple of
    (NAME, value) with TYPE lists split, bare 2.1 types as TYPE, case folded,
    encodings undone; value decoded and unescaped as its kind is; inline data
    as ("data", media type, bytes) however the version carries it."""
    cards, current = [], None
    for line in logical_lines(text):
        head = split_unquoted(line, ":")[0]
        value = line[len(head) + 1:]
        parts = split_unquoted(head, ";")
        group, _, name = parts[0].rpartition(".")
        name = name.upper()
        if name == "BEGIN" and value.upper() == "VCARD":
            current = []
            continue
        if name == "END" and value.upper() == "VCARD":
            cards.append(current)
            continue
        params, encoding, charset = [], "", "utf-8"
        for parameter in parts[1:]:
            pname, equals, pvalue = parameter.partition("=")
            if not equals:
                pname, pvalue = "TYPE", pname
            pname, pvalue = pname.strip().upper(), pvalue.strip().strip('"')
            if pname == "TYPE" and pvalue.upper() in ("QUOTED-PRINTABLE", "BASE64", "8BIT"):
                pname = "ENCODING"
            if pname == "ENCODING":
                encoding = pvalue.upper()
            elif pname == "CHARSET":
                charset = pvalue
            else:
                params += [(pname, v.lower()) for v in (pvalue.split(",") if pname == "TYPE"
                                                        else [pvalue])]
        if encoding in ("B", "BASE64") or (name in BINARY and value.startswith("data:")):
            if value.startswith("data:"):
                media, _, data = value[5:].partition(",")
                media = media[:-len(";base64")]
            else:
                types = [v for n, v in params if n == "TYPE"]
                media = (("audio/" if name == "SOUND" else "image/") + types[0]) if types else ""
                params = [p for p in params if p != ("TYPE", types[0])] if types else params
                data = value
            value = ("data", media, base64.b64decode(re.sub(r"\s", "", data)))
        else:
            if encoding == "QUOTED-PRINTABLE":
                value = quopri.decodestring(value.encode("latin-1", "surrogateescape")
                                            if value.isascii() else value.encode()).decode(charset)
            if name in STRUCTURED:
                value = tuple(unescaped(p) for p in split_escaped(value, ";"))
            elif name in LISTS:
                value = tuple(unescaped(p) for p in split_escaped(value, ","))
            else:
                value = unescaped(value)
        current.append((group.lower(), name, tuple(sorted(params)), value))
    return cards


def changed(prop, kept, asked):
    """The property as the asked version has it, or None where it has none."""
    group, name, params, value = prop
    params = list(params)
    if asked == "4.0":
        if name in GONE_IN_4:
            name = "X-" + name
        elif name[2:] in NEW_IN_4:
            name = name[2:]
        elif name == "X-ABSHOWAS" and value.upper() == "COMPANY":
            name, value = "KIND", "org"
        elif name == "X-ADDRESSBOOKSERVER-KIND":
            name, value = "KIND", value.lower()
        elif name == "X-ADDRESSBOOKSERVER-MEMBER":
            name = "MEMBER"
        if ("TYPE", "pref") in params:
            params = [p for p in params if p != ("TYPE", "pref")] + [("PREF", "1")]
        params = [("VALUE", "uri") if p == ("VALUE", "url") else p for p in params]
        if name == "UID" and UUID.match(value):
            value = "urn:uuid:" + value
    else:
        if name in NEW_IN_4:
            name = "X-" + name
        elif name[2:] in GONE_IN_4:
            name = name[2:]
        elif name == "KIND":
            if value.lower() == "individual":
                return None
            name, value = {"org": ("X-ABSHOWAS", "COMPANY"),
                           "group": ("X-ADDRESSBOOKSERVER-KIND", "group")}.get(
                               value.lower(), ("X-KIND", value))
        elif name == "MEMBER":
            name = "X-ADDRESSBOOKSERVER-MEMBER"
        if any(n == "PREF" for n, _ in params):
            params = [p for p in params if p[0] != "PREF"] + [("TYPE", "pref")]
        if name == "TEL" and value.startswith("tel:"):
            params, value = [p for p in params if p[0] != "VALUE"], value[4:]
        if name == "UID" and value.startswith("urn:uuid:") and UUID.match(value[9:]):
            value = value[9:]
        if name in BINARY and not isinstance(value, tuple) and ("VALUE", "uri") not in params:
            params.append(("VALUE", "uri"))
    return (group, name, tuple(sorted(params)), value)


def compare(what, got, want):
    got_list = sorted(map(repr, got))
    want_list = sorted(map(repr, want))
    if got_list != want_list:
        lost = [p for p in want_list if p not in got_list]
        added = [p for p in got_list if p not in want_list]
        fail(f"{what}:\n  lost or changed: {lost}\n  added or changed: {added}")


def check_lines(what, text, asked):
    lines = text.split("\r\n")
    if lines[:2] != ["BEGIN:VCARD", "VERSION:" + asked]:
        fail(f"{what}: begins {lines[:2]}")
    for line in lines:
        if len(line.encode()) > 75:
            fail(f"{what}: a line longer than 75 octets: {line!r}")
    for form in ("QUOTED-PRINTABLE", "CHARSET="):
        if form in text.upper():
            fail(f"{what}: still has {form}")
    if asked == "4.0" and "ENCODING=" in text.upper():
        fail(f"{what}: 4.0 carries inline data as data: URIs")
    # Standard names in upper case, as the versions write them.
    for line in logical_lines(text):
        name = split_unquoted(line, ":")[0].split(";")[0].rpartition(".")[2]
        if not name.upper().startswith("X-") and name != name.upper():
            fail(f"{what}: {name} not in upper case")
    # A real client reads it.
    card = vobject.readOne(text)
    if card.version.value != asked:
        fail(f"{what}: vobject reads version {card.version.value}")


def exported(work, source, asked, tag):
    doc = os.path.join(work, tag + ".pnx")
    run(PNX, "import", source, "-o", doc)
    text = run(PNX, "export", doc, "--format", "vcard" + asked[0]).decode("utf-8")
    path = os.path.join(work, tag + ".vcf")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return doc, path, text


def persons(doc):
    return json.loads(run(PNX, "dump", doc))["persons"]


def main():
    with tempfile.TemporaryDirectory() as work:
        for number, (name, asked, and_back) in enumerate(CASES):
            what = f"{name} as {asked}"
            source = os.path.join(DATA, name)
            with open(source, encoding="utf-8", newline="") as f:
                original_text = f.read()
            kept = re.search(r"VERSION:(\S+)", original_text).group(1)
            doc, path, text = exported(work, source, asked, f"there{number}")
            check_lines(what, text, asked)
            [original] = properties(original_text)
            [export] = properties(text)
            want = [changed(p, kept, asked) for p in original if p[1] != "VERSION"]
            got = [p for p in export if p[1] != "VERSION"]
            if not any(p[1] == "UID" for p in original):
                # A card without a UID goes out with the one the store gave it.
                uids = [p for p in got if p[1] == "UID"]
                if len(uids) != 1:
                    fail(f"{what}: {len(uids)} UIDs")
                got.remove(uids[0])
            compare(what, got, [p for p in want if p is not None])
            # Read again, the export is the same person.
            again = os.path.join(work, f"again{number}.pnx")
            run(PNX, "import", path, "-o", again)
            if persons(again) != persons(doc):
                fail(f"{what}: imports as {persons(again)}, not {persons(doc)}")
            if not and_back:
                continue
            # And back to the version it was read in: the card as it was, but
            # for what the version asked could not hold (PREF=2, a tel: URI).
            _, _, back = exported(work, path, kept, f"back{number}")
            check_lines(what + " and back", back, kept)
            [back_props] = properties(back)
            there = [p for p in want if p is not None]
            compare(what + " and back", [p for p in back_props if p[1] != "VERSION"],
                    [b for b in (changed(p, asked, kept) for p in there) if b is not None])
    print("kept cards change only what the version asked requires")


main()
