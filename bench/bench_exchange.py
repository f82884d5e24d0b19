#!/usr/bin/python3
"""Import and export of 65,535 persons as vCard 3.0 and CSV, against baselines in
the same run, medians of runs that take turns: export against abook's --convert
of the same contacts to vCard; import's time against a plain C++ program that
reads the file and splits its lines (bench_lines), its peak memory against
`pnx check` of the document it writes. Each goal gets a verdict.

usage: bench_exchange.py BUILD_DIR    (abook is installed from Debian if missing)"""
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PERSONS = 65535
RUNS = 7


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


def run(command, output=None):
    """Wall time in seconds and peak resident memory in MiB of one run."""
    if output and os.path.exists(output):
        os.remove(output)  # abook refuses to overwrite
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"failed: {' '.join(command)}")
    return elapsed, usage.ru_maxrss / 1024


def medians(commands):
    """Each command's median time and memory over RUNS runs, the commands taking turns."""
    runs = {name: [] for name in commands}
    for _ in range(RUNS):
        for name, (command, output) in commands.items():
            runs[name].append(run(command, output))
    return {name: (statistics.median(t for t, _ in got), statistics.median(m for _, m in got))
            for name, got in runs.items()}


def verdict(ratio, goal):
    return f"{ratio:5.2f}x (goal <= {goal}x: {'met' if ratio <= goal else 'NOT met'})"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pnx = os.path.join(build, "cli", "pnx")
    lines = os.path.join(build, "bench", "bench_lines")
    ensure_abook()
    groups, persons = make_persons()
    with tempfile.TemporaryDirectory() as work:
        def path(name):
            return os.path.join(work, name)
        with open(path("doc.json"), "w", encoding="utf-8") as f:
            json.dump({"groups": groups, "persons": persons}, f)
        subprocess.run([pnx, "build", "-o", path("doc.pnx"), path("doc.json")], check=True)
        abook_file(persons, path("book"))
        commands = {
            "abook": (["abook", "--convert", "--informat", "abook", "--infile", path("book"),
                       "--outformat", "vcard", "--outfile", path("abook.vcf")], path("abook.vcf")),
        }
        for fmt, ext in (("vcard3", "vcf"), ("csv", "csv")):
            out = path("export." + ext)
            subprocess.run([pnx, "export", path("doc.pnx"), "--format", fmt, "-o", out],
                           check=True, stderr=subprocess.DEVNULL)
            commands["export " + fmt] = ([pnx, "export", path("doc.pnx"), "--format", fmt,
                                          "-o", out], None)
            commands["import " + fmt] = ([pnx, "import", out, "-o", path("import.pnx")],
                                         path("import.pnx"))
            commands["lines " + fmt] = ([lines, out], None)
        subprocess.run(commands["import vcard3"][0], check=True, stderr=subprocess.DEVNULL)
        commands["check"] = ([pnx, "check", path("import.pnx")], None)
        got = medians(commands)
        abook, _ = got["abook"]
        check_time, check_memory = got["check"]
        print(f"{PERSONS} persons; medians of {RUNS} runs taking turns")
        print(f"  abook --convert to vCard       {abook:7.3f} s")
        print(f"  pnx check of the import        {check_time:7.3f} s  {check_memory:6.1f} MiB")
        for fmt, ext, goal in (("vcard3", "vcf", 2.0), ("csv", "csv", 3.0)):
            size = os.path.getsize(path("export." + ext)) / 1e6
            export, _ = got["export " + fmt]
            imported, memory = got["import " + fmt]
            floor, _ = got["lines " + fmt]
            print(f"  export {fmt:<7} ({size:5.1f} MB)    {export:7.3f} s   "
                  f"{verdict(export / abook, 0.8)} abook")
            print(f"  read and split its lines       {floor:7.3f} s")
            print(f"  import {fmt:<7}                {imported:7.3f} s   "
                  f"{verdict(imported / floor, goal)} the lines")
            print(f"    peak memory                  {memory:6.1f} MiB  "
                  f"{verdict(memory / check_memory, 1.2)} pnx check")


main()
