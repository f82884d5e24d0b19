#!/usr/bin/python3
"""Import and export of 65,535 persons as vCard 3.0 and CSV, against peers in
the same run: export against abook's --convert of the same contacts to vCard,
import against `pnx check` of the same persons' .PNX. Best of five runs.

usage: bench_exchange.py BUILD_DIR    (abook is installed from Debian if missing)"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

PERSONS = 65535
RUNS = 5


def ensure_abook():
    if shutil.which("abook"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "abook"], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def make_persons():
    rng = random.Random(65535)
    groups = ["Family", "Friends", "Work", "Club", "Neighbours", "Suppliers"]
    persons = []
    for i in range(PERSONS):
        persons.append({
            "name": f"{rng.choice(['Anna', 'Ben', 'Carla', 'Dmitri', 'Eve', 'Farid'])} "
                    f"{rng.choice(['Smith', 'Okafor', 'Lindqvist', 'Moreau', 'Tanaka'])} {i}",
            "address": f"{rng.randint(100, 9999)} "
                       f"{rng.choice(['Elm Street', 'High Road', 'Rue de la Paix'])}"
                       f"\r\nApartment {rng.randint(1, 80)}",
            "city": rng.choice(["Dayton", "Springfield", "Lyon", "Osaka", "Malmo"]),
            "state": rng.choice(["OH", "IL", "CA", "", "NY"]),
            "zip": str(rng.randint(10100, 19999)),
            "country": rng.choice(["United States", "France", "Japan", "Sweden"]),
            "phone": f"555-{rng.randint(100, 9999)} (home)\r\n555-{rng.randint(100, 9999)} (cell)",
            "notes": f"Met at the {rng.choice(['conference', 'club', 'market'])} in "
                     f"{rng.randint(1990, 2024)}. Prefers calls in the evening; birthday in "
                     "spring.\r\nLikes tea.",
            "groups": sorted({groups[i % 6], groups[(i // 6) % 6]}),
        })
    return groups, persons


def abook_file(persons, path):
    """The same contacts in abook's own format."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("[format]\nprogram=abook\nversion=0.6.1\n\n")
        for i, p in enumerate(persons):
            street, _, line2 = p["address"].partition("\r\n")
            home, _, mobile = p["phone"].partition("\r\n")
            f.write(f"[{i}]\nname={p['name']}\naddress={street}\naddress2={line2}\n"
                    f"city={p['city']}\nstate={p['state']}\nzip={p['zip']}\n"
                    f"country={p['country']}\nphone={home.split(' (')[0]}\n"
                    f"mobile={mobile.split(' (')[0]}\nnotes={p['notes'].replace(chr(13) + chr(10), ' ')}\n"
                    f"groups={','.join(p['groups'])}\n\n")


def best(command, output=None):
    times = []
    for _ in range(RUNS):
        if output and os.path.exists(output):
            os.remove(output)  # abook refuses to overwrite
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pnx = os.path.join(build, "cli", "pnx")
    ensure_abook()
    groups, persons = make_persons()
    with tempfile.TemporaryDirectory() as work:
        def path(name):
            return os.path.join(work, name)
        with open(path("doc.json"), "w", encoding="utf-8") as f:
            json.dump({"groups": groups, "persons": persons}, f)
        subprocess.run([pnx, "build", "-o", path("doc.pnx"), path("doc.json")], check=True)
        abook_file(persons, path("book"))
        abook = best(["abook", "--convert", "--informat", "abook", "--infile", path("book"),
                      "--outformat", "vcard", "--outfile", path("abook.vcf")], path("abook.vcf"))
        check = best([pnx, "check", path("doc.pnx")])
        print(f"{PERSONS} persons; best of {RUNS} runs")
        print(f"  abook --convert to vCard   {abook:7.3f} s")
        print(f"  pnx check                  {check:7.3f} s")
        for fmt, ext in (("vcard3", "vcf"), ("csv", "csv")):
            out = path("export." + ext)
            export = best([pnx, "export", path("doc.pnx"), "--format", fmt, "-o", out])
            imported = best([pnx, "import", out, "-o", path("import.pnx")])
            size = os.path.getsize(out) / 1e6
            print(f"  export {fmt:<7} ({size:5.1f} MB)  {export:7.3f} s   "
                  f"{export / abook:5.2f}x abook (goal <= 1.0x)")
            print(f"  import {fmt:<7}             {imported:7.3f} s   "
                  f"{imported / check:5.2f}x pnx check (goal <= 3x)")


main()
