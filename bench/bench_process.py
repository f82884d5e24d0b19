#!/usr/bin/env python3
"""The process-level rows, at 1,000, 8,192 and 65,535 persons, medians of several rounds:

  program start to the window showing the first person, and closing that window, for zandrel
  and for bench_bare (a bare Qt program that reads the file, sorts the names and shows them in a
  QListView), in a real X server (Xvfb) with a window manager (openbox);
  pnx report and pnx dump against abook --convert of the same contacts to CSV, with the peak
  memory of pnx dump; pnx check against bench_bare check (read the file, copy every field);
  pnx duplicates against bench_namehash (the file read plainly, its folded names in a hash map);
  pnx check of an empty document against bench_qtcore (Qt Core reading the file with QFile).

  bench/bench_process.py [BUILD_DIR]

Installs abook, Xvfb, openbox and xdotool from Debian when they are missing (as root).
"""
import os, random, shutil, statistics, subprocess, sys, tempfile, time

ROUNDS = 7
SIZES = (1000, 8192, 65535)


def verdict(met):
    return "met" if met else "NOT met"


def need(cmd, pkg):
    if shutil.which(cmd):
        return
    if os.geteuid() != 0:
        sys.exit(f"bench_process: {cmd} is missing; install the Debian package {pkg}")
    subprocess.run(["apt-get", "install", "-y", pkg], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def median_ms(rounds, run):
    times = []
    for _ in range(rounds):
        times.append(run())
    return statistics.median(times) * 1e3


def paired_ms(rounds, ours, theirs):
    """Medians of both, run in alternating pairs so that both meet the same load."""
    times = ([], [])
    for _ in range(rounds):
        times[0].append(ours())
        times[1].append(theirs())
    return statistics.median(times[0]) * 1e3, statistics.median(times[1]) * 1e3


def timed(cmd, **kw):
    def run():
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, **kw)
        return time.perf_counter() - start
    return run


def peak_kb(cmd):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(out.stderr.strip().splitlines()[-1])


class Desktop:
    def __init__(self, tmp):
        self.display = f":{random.randint(200, 999)}"
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        HOME=f"{tmp}/home", XDG_CONFIG_HOME=f"{tmp}/config",
                        XDG_DATA_HOME=f"{tmp}/data", XDG_CACHE_HOME=f"{tmp}/cache",
                        XDG_RUNTIME_DIR=f"{tmp}/run")
        for d in ("home", "config", "data", "cache", "run"):
            os.makedirs(f"{tmp}/{d}", mode=0o700, exist_ok=True)
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        time.sleep(0.8)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    # The visible window of the process whose title matches; --all makes xdotool
    # ask for both, not either (the splash screen shares the pid, not the title).
    def window(self, pid, title):
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                              "--name", title], env=self.env, capture_output=True,
                             text=True).stdout
        return out.split()[0] if out.split() else None

    # Seconds from the start to the window being visible, and from Alt+F4 to the exit.
    def start_and_close(self, cmd, title):
        start = time.perf_counter()
        app = subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        win = None
        while win is None:
            if app.poll() is not None:
                sys.exit(f"bench_process: {cmd[0]} ended before showing its window")
            win = self.window(app.pid, title)
        shown = time.perf_counter() - start
        time.sleep(2.5)  # past the splash screen, the window idle
        for _ in range(5):
            subprocess.run(["xdotool", "windowactivate", "--sync", win], env=self.env,
                           capture_output=True)
            time.sleep(0.2)
            start = time.perf_counter()
            subprocess.run(["xdotool", "key", "alt+F4"], env=self.env, capture_output=True)
            try:
                app.wait(timeout=5)
                return shown, time.perf_counter() - start
            except subprocess.TimeoutExpired:
                pass  # the key went elsewhere; once more
        app.kill()
        sys.exit(f"bench_process: {cmd[0]} did not close on Alt+F4")

    def close(self):
        self.wm.terminate()
        self.xvfb.terminate()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    for cmd, pkg in (("abook", "abook"), ("Xvfb", "xvfb"), ("openbox", "openbox"),
                     ("xdotool", "xdotool")):
        need(cmd, pkg)
    zandrel, pnx = f"{build}/app/zandrel", f"{build}/cli/pnx"
    bare, makedoc = f"{build}/bench/bench_bare", f"{build}/bench/bench_makedoc"
    qtcore = f"{build}/bench/bench_qtcore"
    namehash = f"{build}/bench/bench_namehash"
    tmp = tempfile.mkdtemp(prefix="zandrel-bench-")
    desktop = Desktop(tmp)
    rows = {}

    def row(name, size, now, base, goal):
        rows.setdefault(name, {"goal": goal})[size] = (now, base)

    try:
        for size in SIZES:
            doc, book = f"{tmp}/{size}.pnx", f"{tmp}/{size}.abook"
            subprocess.run([makedoc, str(size), doc, book], check=True)
            # The title names the file once it is open and its first person shown.
            title = f"^{size}.pnx - Zandrel$"
            ours = [desktop.start_and_close([zandrel, doc], title) for _ in range(ROUNDS)]
            theirs = [desktop.start_and_close([bare, "window", doc], "Bare list")
                      for _ in range(ROUNDS)]
            med = lambda runs, i: statistics.median(r[i] for r in runs) * 1e3
            row("process start to the window showing", size, med(ours, 0), med(theirs, 0), 1.5)
            row("close the window", size, med(ours, 1), med(theirs, 1), 1.2)
            abook = median_ms(ROUNDS, timed(["abook", "--convert", "--informat", "abook",
                                             "--infile", book, "--outformat", "csv",
                                             "--outfile", "/dev/null"], env=desktop.env))
            row("pnx report (vs abook --convert to CSV)", size,
                median_ms(ROUNDS, timed([pnx, "report", doc])), abook, 0.7)
            row("pnx dump (vs abook --convert to CSV)", size,
                median_ms(ROUNDS, timed([pnx, "dump", doc])), abook, 1.5)
            row("pnx duplicates (vs a hash of folded names)", size,
                *paired_ms(ROUNDS, timed([pnx, "duplicates", doc]), timed([namehash, doc])), 1.5)
            row("pnx check (vs read + copy every field)", size,
                median_ms(ROUNDS, timed([pnx, "check", doc])),
                median_ms(ROUNDS, timed([bare, "check", doc])), 1.2)
            if size == SIZES[-1]:
                dump_peak = peak_kb([pnx, "dump", doc]) / 1024
                file_mb = os.path.getsize(doc) / (1024 * 1024)
                check_peak = peak_kb([pnx, "check", doc]) / 1024
        # Start-up alone: an empty document against Qt Core reading the file with QFile.
        empty = f"{tmp}/empty.pnx"
        with open(empty, "wb") as f:
            f.write(bytes(4))
        empty_check = median_ms(ROUNDS, timed([pnx, "check", empty]))
        empty_base = median_ms(ROUNDS, timed([qtcore, empty]))
    finally:
        desktop.close()
        shutil.rmtree(tmp, ignore_errors=True)

    print(f"medians of {ROUNDS} rounds, ms: now, baseline, ratio and the goal's verdict at "
          "each size")
    print(f"{'operation':44s} | {'1,000':31s} | {'8,192':31s} | {'65,535':31s} | goal")
    for name, sizes in rows.items():
        goal = sizes["goal"]
        cells = " | ".join(
            f"{sizes[s][0]:8.1f} {sizes[s][1]:8.1f} {sizes[s][0] / sizes[s][1]:5.2f} "
            f"{verdict(sizes[s][0] / sizes[s][1] <= goal):7s}" for s in SIZES)
        print(f"{name:44s} | {cells} | <= {goal:.1f}")
    print(f"{'pnx check, empty document (vs QFile read)':44s} | {empty_check:8.1f} "
          f"{empty_base:8.1f} {empty_check / empty_base:5.2f} "
          f"{verdict(empty_check / empty_base <= 1.5):7s} | <= 1.5")
    print(f"pnx dump peak memory at 65,535: {dump_peak:.0f} MB; the file {file_mb:.1f} MB, "
          f"file + document (pnx check's peak) {check_peak:.0f} MB; goal under 2x that: "
          f"{verdict(dump_peak < 2 * check_peak)}")


if __name__ == "__main__":
    main()
