#!/usr/bin/env python3
"""pnx duplicates as a user runs it, at 1,000 and 65,535 persons, against bench_namehash (the
file read with a plain loop, its folded names in a hash map), run in alternating pairs so that
both meet the same load: medians of the wall time and of the CPU time (user + system), the
instructions each executes (callgrind, when valgrind is installed: the same on a busy machine;
for pnx the helper's, which does all but the exec),
what the dynamic loader maps and relocates, and whether the phone number module was loaded.

  bench/bench_pnx_duplicates.py [BUILD_DIR] [ROUNDS]
"""
import os, re, shutil, statistics, subprocess, sys, tempfile, time

SIZES = (1000, 65535)
GOAL = 1.5


def verdict(met):
    return "met" if met else "NOT met"


def run_once(cmd, env=None):
    """Wall and CPU seconds of one run, its output thrown away."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench_pnx_duplicates: {' '.join(cmd)} failed")
    return wall, usage.ru_utime + usage.ru_stime


def paired(rounds, ours, theirs):
    times = {"ours": ([], []), "theirs": ([], [])}
    for _ in range(rounds):
        for name, cmd in (("ours", ours), ("theirs", theirs)):
            wall, cpu = run_once(cmd)
            times[name][0].append(wall)
            times[name][1].append(cpu)
    med = lambda name, i: statistics.median(times[name][i]) * 1e3
    return med("ours", 0), med("theirs", 0), med("ours", 1), med("theirs", 1)


def instructions(cmd):
    if not shutil.which("valgrind"):
        return None
    # The helper pnx execs: what pnx ran before the exec is not reported.
    out = subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                          "--callgrind-out-file=/dev/null", *cmd],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    found = re.findall(r"Collected : (\d+)", out)
    return sum(int(n) for n in found) if found else None


def loader(cmd):
    """Objects the loader mapped, its relocations, and whether the phone module came."""
    env = dict(os.environ, LD_DEBUG="files,statistics")
    err = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                         env=env).stderr
    mapped = {m for m in re.findall(r"file=(\S+) \[0\];  generating link map", err)}
    relocations = [int(n) for n in re.findall(r"final number of relocations: (\d+)", err)]
    relocations = relocations or [int(n) for n in re.findall(r"number of relocations: (\d+)", err)]
    return len(mapped), relocations[-1] if relocations else 0, "zandrel-phone.so" in err


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    pnx, makedoc = f"{build}/cli/pnx", f"{build}/bench/bench_makedoc"
    namehash = f"{build}/bench/bench_namehash"
    tmp = tempfile.mkdtemp(prefix="zandrel-bench-")
    rows = []
    try:
        for size in SIZES:
            doc = f"{tmp}/{size}.pnx"
            subprocess.run([makedoc, str(size), doc, f"{tmp}/{size}.abook"], check=True,
                           stdout=subprocess.DEVNULL)
            ours, theirs = [pnx, "duplicates", doc], [namehash, doc]
            for cmd in (ours, theirs):  # warm the page cache
                run_once(cmd)
            wall, wall_base, cpu, cpu_base = paired(rounds, ours, theirs)
            ir, ir_base = instructions(ours), instructions(theirs)
            # pnx execs the helper, so the loader's figures are the helper's.
            objects, relocations, module = loader(ours)
            objects_base, relocations_base, _ = loader(theirs)
            rows.append((size, wall, wall_base, cpu, cpu_base, ir, ir_base, objects, relocations,
                         module, objects_base, relocations_base))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    print(f"pnx duplicates against a hash of folded names (bench_namehash); medians of {rounds} "
          f"alternating pairs; goal: at most {GOAL}x")
    for (size, wall, wall_base, cpu, cpu_base, ir, ir_base, objects, relocations, module,
         objects_base, relocations_base) in rows:
        print(f"{size:,} persons:")
        print(f"  wall {wall:8.1f} ms, baseline {wall_base:8.1f} ms, ratio "
              f"{wall / wall_base:5.2f}: {verdict(wall / wall_base <= GOAL)}")
        print(f"  CPU  {cpu:8.1f} ms, baseline {cpu_base:8.1f} ms, ratio "
              f"{cpu / cpu_base:5.2f}: {verdict(cpu / cpu_base <= GOAL)}")
        if ir and ir_base:
            print(f"  instructions (the helper's) {ir / 1e6:8.1f} M, baseline {ir_base / 1e6:8.1f} M, ratio "
                  f"{ir / ir_base:5.2f}: {verdict(ir / ir_base <= GOAL)}")
        else:
            print("  instructions: not counted (valgrind is not installed)")
        print(f"  loader: {objects} objects mapped, {relocations} relocations (baseline "
              f"{objects_base}, {relocations_base}); phone number module loaded: "
              f"{'yes' if module else 'no'}")


if __name__ == "__main__":
    main()
