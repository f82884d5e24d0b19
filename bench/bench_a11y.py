#!/usr/bin/python3
"""The group click and "***All Groups***" at 65,535 persons with the
accessibility bus on, against the same with it off, in a real X server.

  bench_a11y.py BUILD/bench/bench_a11y

"On" is as with a screen reader running: the program's own session bus and
accessibility bus, and a listener registered for the events a screen reader
asks for, which it counts. "Off" is the same program without a bus.
Goal: on within 1.2x of off. BENCH_EVENTS="focus: ..." names the events the
listener asks for instead; BENCH_DETAIL=1 counts them by the role they come
from.
"""
import os
import subprocess
import sys
import tempfile
import time

RUNS = 3

EVENTS = ["object:children-changed", "object:state-changed", "object:property-change",
          "object:selection-changed", "object:active-descendant-changed", "focus:"]

LISTENER = r"""
import collections, os, signal, sys, pyatspi
DETAIL = bool(os.environ.get("BENCH_DETAIL"))
counts = collections.Counter()
def seen(event):
    counts[event.type + "@" + (event.source.getRoleName() if DETAIL else "")] += 1
def stop(*_):
    pyatspi.Registry.stop()
signal.signal(signal.SIGTERM, stop)
for name in sys.argv[1:]:
    pyatspi.Registry.registerEventListener(seen, name)
print("listening", flush=True)
pyatspi.Registry.start()
print(" ".join(f"{k}={v}" for k, v in sorted(counts.items())), flush=True)
"""


def start_x():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write_fd],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd, "rb") as pipe:
        number = pipe.readline().strip().decode()
    if not number:
        sys.exit("Xvfb did not start")
    return xvfb, f":{number}"


def run_bench(bench, env):
    out = subprocess.run([bench], env=env, capture_output=True, text=True, check=True).stdout
    times = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        times[key] = value
    return times


def inner(bench):
    """Inside the session bus: the listener, then the program with the bridge on."""
    events = os.environ.get("BENCH_EVENTS", " ".join(EVENTS)).split()
    listener = subprocess.Popen([sys.executable, "-c", LISTENER, *events],
                                stdout=subprocess.PIPE, text=True)
    listener.stdout.readline()
    time.sleep(1.0)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    times = run_bench(bench, env)
    listener.terminate()
    counts = listener.stdout.read().strip()
    listener.wait()
    print(f"accessibility {times.get('accessibility')}")
    print(f"group {times['group']}")
    print(f"all {times['all']}")
    print(f"events {counts}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        inner(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = os.path.abspath(sys.argv[1])
    xvfb, display = start_x()
    tmp = tempfile.mkdtemp(prefix="bench-a11y-")
    base = {k: v for k, v in os.environ.items()
            if not k.startswith("DBUS_") and k not in ("AT_SPI_BUS_ADDRESS",
                                                       "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}
    base.update(DISPLAY=display, HOME=tmp, XDG_RUNTIME_DIR=tmp)
    # Off and on take turns; each keeps its best median, so a busy moment of
    # the machine falls on neither alone.
    offs, ons = [], []
    try:
        for _ in range(RUNS):
            offs.append(run_bench(bench, dict(base, QT_QPA_PLATFORM="xcb")))
            out = subprocess.run(["dbus-run-session", "--", sys.executable,
                                  os.path.abspath(__file__), "--inner", bench], env=base,
                                 capture_output=True, text=True, check=True).stdout
            on = {}
            for line in out.splitlines():
                key, _, value = line.partition(" ")
                on[key] = value
            ons.append(on)
    finally:
        xvfb.terminate()
        xvfb.wait()
    off = {key: min(float(run[key]) for run in offs) for key in ("group", "all")}
    on = dict(ons[-1])
    on.update({key: min(float(run[key]) for run in ons) for key in ("group", "all")})
    print(f"accessibility off: {offs[0].get('accessibility')}, on: {on.get('accessibility')}; "
          f"best of {RUNS} runs each")
    print(f"{'65,535 persons':32} {'off ms':>9} {'on ms':>9} {'on/off':>7} {'goal':>5}")
    worst = 0.0
    for key, name in (("group", "click one group of 200"), ("all", 'click "***All Groups***"')):
        a, b = float(off[key]), float(on[key])
        worst = max(worst, b / a)
        print(f"{name:32} {a:9.1f} {b:9.1f} {b / a:7.2f} {1.2:5.1f}")
    print(f"events the listener received in one run: {on.get('events', '')}")
    print("goal met" if worst <= 1.2 else "goal NOT met")


if __name__ == "__main__":
    main()
