#!/usr/bin/python3
"""Real clients read what pnx export writes: python3-vobject reads every field
back equal from vCard 3.0 and 4.0, and khard lists the cards from a vdir.

usage: check_clients.py PNX"""
import json
import os
import subprocess
import sys
import tempfile

import vobject

PNX = sys.argv[1]

NOTE = "Line one; with a semicolon\nline two, with a comma \\ and a backslash " + "x" * 2048
PERSONS = [
    {"name": "José Müller", "address": "12 Elm St\r\nApt 4", "city": "Saint-Étienne",
     "state": "Loire", "zip": "42000", "country": "France",
     "phone": "555,1234 (home)\r\n+33 4 77 00 00 00 (cell, voice)",
     "notes": NOTE.replace("\n", "\r\n") + "\r\nE-mail: jose@example.com\r\nBirthday: 1980-01-02",
     "groups": ["Work", "Family, close"]},
    {"name": "Smith, Anna", "address": "", "city": "", "state": "", "zip": "", "country": "",
     "phone": "", "notes": "", "groups": []},
]
EXPECTED = {
    "José Müller": {
        "n": ("Müller", "José"),
        "adr": ("12 Elm St\nApt 4", "Saint-Étienne", "Loire", "42000", "France"),
        "tel": [("555,1234", ["home"]), ("+33 4 77 00 00 00", ["cell", "voice"])],
        "note": NOTE,
        "email": "jose@example.com",
        "bday": "1980-01-02",
        "categories": ["Work", "Family, close"],
    },
    "Smith, Anna": {"n": ("Smith", "Anna")},
}


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def check_equal(what, got, expected):
    if got != expected:
        fail(f"{what}: {got!r} != {expected!r}")


def check_card(card, version):
    name = card.fn.value
    if name not in EXPECTED:
        fail(f"{version}: unexpected card {name!r}")
    want = EXPECTED[name]
    check_equal(f"{version} {name} N", (card.n.value.family, card.n.value.given), want["n"])
    if "uid" not in card.contents:
        fail(f"{version} {name}: no UID")
    if "adr" in want:
        a = card.adr.value
        check_equal(f"{version} {name} ADR", (a.street, a.city, a.region, a.code, a.country),
                    want["adr"])
        tels = [(t.value, [x.lower() for x in t.params.get("TYPE", [])])
                for t in card.contents["tel"]]
        check_equal(f"{version} {name} TEL", tels, want["tel"])
        check_equal(f"{version} {name} NOTE", card.note.value, want["note"])
        check_equal(f"{version} {name} EMAIL", card.email.value, want["email"])
        check_equal(f"{version} {name} BDAY", card.bday.value, want["bday"])
        check_equal(f"{version} {name} CATEGORIES", card.categories.value, want["categories"])


def main():
    with tempfile.TemporaryDirectory() as work:
        doc_json = os.path.join(work, "doc.json")
        with open(doc_json, "w", encoding="utf-8") as f:
            json.dump({"groups": ["Work", "Family, close"], "persons": PERSONS}, f)
        doc = os.path.join(work, "doc.pnx")
        run(PNX, "build", "-o", doc, doc_json)
        for fmt, version in (("vcard3", "3.0"), ("vcard4", "4.0")):
            text = run(PNX, "export", doc, "--format", fmt).stdout.decode("utf-8")
            cards = list(vobject.readComponents(text))
            check_equal(f"{version} card count", len(cards), 2)
            for card in cards:
                check_equal("VERSION", card.version.value, version)
                check_card(card, version)
            # khard: one card to a file in a vdir.
            vdir = os.path.join(work, "vdir-" + fmt)
            os.makedirs(vdir)
            for i, card in enumerate(text.split("BEGIN:VCARD")[1:]):
                with open(os.path.join(vdir, f"{i}.vcf"), "w", encoding="utf-8",
                          newline="") as f:
                    f.write("BEGIN:VCARD" + card)
            config = os.path.join(work, f"khard-{fmt}.conf")
            with open(config, "w", encoding="utf-8") as f:
                f.write(f"[addressbooks]\n[[test]]\npath = {vdir}\n\n[general]\n"
                        "default_action = list\n\n[vcard]\npreferred_version = " + version + "\n")
            env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work)
            listing = run("khard", "-c", config, "list", "--parsable", env=env).stdout.decode()
            if "José Müller" not in listing or "Anna" not in listing:
                fail(f"khard {version} listing lacks a card:\n{listing}")
            if len([l for l in listing.splitlines() if l.strip()]) != 2:
                fail(f"khard {version} lists other than two cards:\n{listing}")
    print("vobject and khard read the exports")


main()
