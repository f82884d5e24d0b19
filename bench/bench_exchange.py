#!/usr/bin/python3
"""Import and export of 1,000 and 65,535 persons as vCard 3.0 and CSV, against
peers and floors measured in the same run, medians of several runs taken in
alternating pairs, and a
verdict on each goal:

  export against abook's --convert of the same contacts to vCard or CSV, to a
  file with -o (which pnx syncs to disk before it takes the target's place)
  and to standard output; at 1,000 persons also the instructions both run
  (callgrind), which a loaded machine does not change;
  import against the floor of reading the file (bench_lines: read the bytes,
  cut the lines) and against abook's --convert of the same file;
  the peak memory of import against that of `pnx check` of the document it made.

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

SIZES = (1000, 65535)
RUNS = 11
# Ratio goals: export to abook by size, import to the floor by format, memory to pnx check.
EXPORT_GOAL = {1000: 1.2, 65535: 0.8}
IMPORT_GOAL = {"vcard3": 2.0, "csv": 3.0}
MEMORY_GOAL = 1.2


def ensure_abook():
    if shutil.which("abook"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "abook"], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def make_persons(count):
    rng = random.Random(65535)
    groups = ["Family", "Friends", "Work", "Club", "Neighbours", "Suppliers"]
    persons = []
    for i in range(count):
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


def run_once(command, output=None):
    if output and os.path.exists(output):
        os.remove(output)  # abook refuses to overwrite
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def medians(ours, theirs, theirs_output=None):
    """Medians of RUNS runs of each, in alternating pairs, so that both meet
    the same load of a shared machine."""
    times = ([], [])
    for _ in range(RUNS):
        times[0].append(run_once(ours))
        times[1].append(run_once(theirs, theirs_output))
    return statistics.median(times[0]), statistics.median(times[1])


def instructions(command):
    """The instructions the program runs, counted by callgrind."""
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          *command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True).stderr
    return int(out.split("I   refs:")[1].split()[0].replace(",", ""))


def peak_mb(command):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *command], check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(out.stderr.strip().splitlines()[-1]) / 1024


def verdict(met):
    return "met" if met else "NOT met"


def abook_reads(fmt):
    """Whether this abook reads the format (vCard input is a build option)."""
    out = subprocess.run(["abook", "--formats"], capture_output=True, text=True).stdout
    inputs = out.split("output")[0]
    return any(line.split()[:1] == [fmt] for line in inputs.splitlines())


def measure(build, work, size):
    pnx = os.path.join(build, "cli", "pnx")
    lines = os.path.join(build, "bench", "bench_lines")

    def path(name):
        return os.path.join(work, f"{size}-{name}")

    groups, persons = make_persons(size)
    with open(path("doc.json"), "w", encoding="utf-8") as f:
        json.dump({"groups": groups, "persons": persons}, f)
    subprocess.run([pnx, "build", "-o", path("doc.pnx"), path("doc.json")], check=True)
    abook_file(persons, path("book"))
    print(f"{size} persons; medians of {RUNS} runs, s")
    for fmt, ext, abook_fmt in (("vcard3", "vcf", "vcard"), ("csv", "csv", "csv")):
        out = path("export." + ext)
        abook = ["abook", "--convert", "--informat", "abook", "--infile", path("book"),
                 "--outformat", abook_fmt, "--outfile"]
        goal = EXPORT_GOAL[size]
        export, peer = medians([pnx, "export", path("doc.pnx"), "--format", fmt, "-o", out],
                               abook + [path("abook." + ext)], path("abook." + ext))
        print(f"  export {fmt:<7} ({os.path.getsize(out) / 1e6:5.1f} MB) {export:7.3f}  "
              f"abook --convert {peer:7.3f}  ratio {export / peer:5.2f}  "
              f"goal <= {goal}: {verdict(export / peer <= goal)}  (-o, synced to disk)")
        export, peer = medians([pnx, "export", path("doc.pnx"), "--format", fmt],
                               abook + ["/dev/stdout"])
        print(f"  export {fmt:<7} to stdout    {export:7.3f}  abook --convert {peer:7.3f}  "
              f"ratio {export / peer:5.2f}  goal <= {goal}: {verdict(export / peer <= goal)}")
        if size == SIZES[0] and shutil.which("valgrind"):
            # pnx's own start-up before it hands the command to its helper,
            # as `pnx --help` runs it, and the helper itself.
            helper = os.path.join(build, "libexec", "zandrel", "pnx-export")
            hop = instructions([pnx, "--help"])
            ours = instructions([helper, "export", path("doc.pnx"), "--format", fmt])
            theirs = instructions(abook + ["/dev/stdout"])
            print(f"  export {fmt:<7} instructions {(hop + ours) / 1e6:6.1f} M (pnx start-up "
                  f"{hop / 1e6:4.1f} M + pnx-export {ours / 1e6:4.1f} M)  abook "
                  f"{theirs / 1e6:6.1f} M  ratio {(hop + ours) / theirs:5.2f}  goal <= {goal}: "
                  f"{verdict((hop + ours) / theirs <= goal)}")

        imported, floor = medians([pnx, "import", out, "-o", path("import.pnx")], [lines, out])
        goal = IMPORT_GOAL[fmt]
        print(f"  import {fmt:<7}            {imported:7.3f}  read + cut lines {floor:7.3f}  "
              f"ratio {imported / floor:5.2f}  goal <= {goal}: "
              f"{verdict(imported / floor <= goal)}")
        if abook_reads(abook_fmt):
            imported, peer = medians(
                [pnx, "import", out, "-o", path("import.pnx")],
                ["abook", "--convert", "--informat", abook_fmt, "--infile", out,
                 "--outformat", "abook", "--outfile", path("peer.abook")], path("peer.abook"))
            print(f"  import {fmt:<7}            {imported:7.3f}  abook --convert {peer:7.3f}  "
                  f"ratio {imported / peer:5.2f}  (no goal)")
        else:
            print(f"  import {fmt:<7}            this abook does not read {abook_fmt}")

        if size == SIZES[-1]:
            if os.path.exists(path("import.pnx")):
                os.remove(path("import.pnx"))
            peak = peak_mb([pnx, "import", out, "-o", path("import.pnx")])
            check = peak_mb([pnx, "check", path("import.pnx")])
            print(f"  import {fmt:<7} peak memory {peak:5.0f} MB  pnx check of its document "
                  f"{check:5.0f} MB  ratio {peak / check:5.2f}  goal <= {MEMORY_GOAL}: "
                  f"{verdict(peak / check <= MEMORY_GOAL)}")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    ensure_abook()
    with tempfile.TemporaryDirectory() as work:
        for size in SIZES:
            measure(build, work, size)


main()
