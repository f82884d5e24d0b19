#!/usr/bin/python3
"""pnx sync against Radicale on loopback, beside the standard syncer vdirsyncer
(a local vdir with the same server) and curl in a loop, in the same run:
10,000 cards of realistic size, seeded by writing Radicale's storage folder.

  first download into an empty document   >= 5x faster than vdirsyncer's first sync
  a sync with nothing changed              <= 1.0 s (median of alternating runs, beside the
                                           server's own answer to the CTag question: the floor)
  100 edits here + 100 there               within 2x of 100 PUTs with curl
  first upload of 1,000 new persons        within 1.2x of 1,000 PUTs with curl

usage: bench_sync.py BUILD_DIR"""
import json
import os
import random
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PNX = os.path.join(BUILD, "cli", "pnx")
CARDS = 10000
ROUNDS = 7  # alternating runs of a sync with nothing changed and its floor
USER, PASSWORD = "alice", "wonderland"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def card(i, rng):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\n"
            f"UID:seed-{i}\r\nFN:{rng.choice(['Anna', 'Ben', 'Carla', 'Dmitri'])} "
            f"{rng.choice(['Smith', 'Okafor', 'Moreau', 'Tanaka'])} {i}\r\n"
            f"N:Person {i};Seed;;;\r\n"
            f"TEL;TYPE=CELL:+1 555 {i % 10000:04d}\r\nTEL;TYPE=HOME:+1 555 9{i % 1000:03d}\r\n"
            f"EMAIL;TYPE=WORK:person{i}@example.com\r\n"
            f"ADR;TYPE=HOME:;;{rng.randint(1, 999)} Elm Street;Springfield;IL;6270{i % 10};USA\r\n"
            f"ORG:Company {i % 97}\r\nNOTE:Met at the conference in {2000 + i % 20}\r\n"
            f"CATEGORIES:{rng.choice(['Family', 'Work', 'Club'])}\r\nEND:VCARD\r\n")


class Radicale:
    def __init__(self, work, seed):
        self.work = work
        self.port = free_port()
        book = os.path.join(work, "store", "collection-root", USER, "contacts")
        os.makedirs(book)
        with open(os.path.join(book, ".Radicale.props"), "w") as f:
            f.write('{"D:displayname": "Contacts", "tag": "VADDRESSBOOK"}')
        rng = random.Random(7)
        for i in range(seed):
            with open(os.path.join(book, f"seed-{i}.vcf"), "w", newline="") as f:
                f.write(card(i, rng))
        users = os.path.join(work, "users")
        with open(users, "w") as f:
            f.write(f"{USER}:{PASSWORD}\n")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "radicale", "--server-hosts", f"127.0.0.1:{self.port}",
             "--storage-filesystem-folder", os.path.join(work, "store"), "--auth-type", "htpasswd",
             "--auth-htpasswd-filename", users, "--auth-htpasswd-encryption", "plain",
             "--rights-type", "owner_only", "--logging-level", "warning"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(400):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        self.url = f"http://127.0.0.1:{self.port}/{USER}/contacts/"
        # Radicale works out its cache of the seeded cards at the first listing: not ours to time.
        subprocess.run(["curl", "-s", "-u", f"{USER}:{PASSWORD}", "-X", "PROPFIND", "-H",
                        "Depth: 1", self.url, "-o", "/dev/null"], check=True)

    def stop(self):
        os.kill(self.process.pid, signal.SIGTERM)
        self.process.wait()


def timed(*command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def vdirsyncer_setup(work, url):
    vdir = os.path.join(work, "vdir")
    os.makedirs(vdir)
    config = os.path.join(work, "vdirsyncer.conf")
    with open(config, "w") as f:
        f.write(f'[general]\nstatus_path = "{work}/status/"\n\n'
                '[pair book]\na = "local"\nb = "remote"\ncollections = null\n\n'
                f'[storage local]\ntype = "filesystem"\npath = "{vdir}/"\nfileext = ".vcf"\n\n'
                f'[storage remote]\ntype = "carddav"\nurl = "{url}"\n'
                f'username = "{USER}"\npassword = "{PASSWORD}"\n')
    subprocess.run(["vdirsyncer", "-c", config, "discover"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return config


def verdict(name, ours, theirs, goal, speedup=False):
    """ours / theirs against goal; with speedup, how many times faster ours is."""
    ratio = (theirs / ours if speedup else ours / theirs) if ours and theirs else float("inf")
    met = ratio >= goal if speedup else ratio <= goal
    print(f"{name:<44} ours {ours:8.2f} s  baseline {theirs:8.2f} s  "
          f"{'speed-up' if speedup else 'ratio'} {ratio:6.2f}  goal {'>=' if speedup else '<='} "
          f"{goal}  {'met' if met else 'NOT met'}")


def curl_ctag(url):
    """The least a client can ask to learn whether anything changed there, and that the book
    is still one: the request pnx sync sends."""
    body = ('<?xml version="1.0"?><d:propfind xmlns:d="DAV:" '
            'xmlns:cs="http://calendarserver.org/ns/"><d:prop><d:resourcetype/><cs:getctag/>'
            '</d:prop></d:propfind>')
    return timed("curl", "-s", "-o", "/dev/null", "-u", f"{USER}:{PASSWORD}", "-X", "PROPFIND",
                 "-H", "Depth: 0", "-H", "Content-Type: application/xml", "--data-binary", body,
                 url)


def curl_puts(url, count, prefix):
    start = time.perf_counter()
    for i in range(count):
        subprocess.run(["curl", "-s", "-o", "/dev/null", "-u", f"{USER}:{PASSWORD}", "-X", "PUT",
                        "-H", "Content-Type: text/vcard", "-H", "If-None-Match: *",
                        "--data-binary", card(100000 + i, random.Random(i)).replace(
                            f"seed-{100000 + i}", f"{prefix}-{i}"),
                        f"{url}{prefix}-{i}.vcf"], check=True)
    return time.perf_counter() - start


def import_floor(server, work):
    """pnx import of the book's cards from one file: what a first download approaches."""
    book = os.path.join(server.work, "store", "collection-root", USER, "contacts")
    cards = os.path.join(work, "book.vcf")
    with open(cards, "wb") as out:
        for name in sorted(os.listdir(book)):
            if name.endswith(".vcf"):
                with open(os.path.join(book, name), "rb") as f:
                    out.write(f.read())
    return timed(PNX, "import", cards, "-o", os.path.join(work, "imported.pnx"))


def main():
    env = dict(os.environ, PNX_PASSWORD=PASSWORD)
    with tempfile.TemporaryDirectory() as work:
        server = Radicale(os.path.join(work, "a"), CARDS)
        try:
            doc = os.path.join(work, "doc.pnx")
            with open(doc, "wb") as f:
                f.write(b"\0\0\0\0")
            ours = timed(PNX, "sync", doc, "--url", server.url, "--user", USER, env=env)
            os.makedirs(os.path.join(work, "v"))
            config = vdirsyncer_setup(os.path.join(work, "v"), server.url)
            theirs = timed("vdirsyncer", "-c", config, "sync")
            print(f"{CARDS} cards on Radicale")
            verdict("first download (vs vdirsyncer's first sync)", ours, theirs, 5.0, speedup=True)
            print(f"{'  floor: an import of the same cards':<44} ours {import_floor(server, work):8.2f} s")
            theirs = timed("vdirsyncer", "-c", config, "sync")
            ours, floor = [], []
            for _ in range(ROUNDS):
                ours.append(timed(PNX, "sync", doc, env=env))
                floor.append(curl_ctag(server.url))
            ours, floor = statistics.median(ours), statistics.median(floor)
            print(f"{'nothing changed (vdirsyncer: ' + format(theirs, '.2f') + ' s)':<44} "
                  f"ours {ours:8.3f} s  floor   {floor:8.3f} s  "
                  f"(the server's CTag answer, medians of {ROUNDS})  goal <= 1.0 s  "
                  f"{'met' if ours <= 1.0 else 'NOT met'}")

            # 100 edits here (through JSON) and 100 there (curl), then one sync.
            dump = json.loads(subprocess.run([PNX, "dump", doc], check=True,
                                             capture_output=True).stdout)
            for person in dump["persons"][:100]:
                person["phone"] += "\r\n+1 555 0000 (work)"
            edited = os.path.join(work, "edited.json")
            with open(edited, "w") as f:
                json.dump(dump, f)
            subprocess.run([PNX, "build", "-o", doc, edited], check=True)
            book = os.path.join(server.work, "store", "collection-root", USER, "contacts")
            rng = random.Random(9)
            for i in range(5000, 5100):
                with open(os.path.join(book, f"seed-{i}.vcf"), "w", newline="") as f:
                    f.write(card(i, rng).replace("NOTE:Met", "NOTE:Edited there. Met"))
            ours = timed(PNX, "sync", doc, env=env)
            theirs = curl_puts(server.url, 100, "curl-edit")
            verdict("100 edits here + 100 there (vs 100 curl PUTs)", ours, theirs, 2.0)
        finally:
            server.stop()

        # First upload of 1,000 new persons into an empty book.
        server = Radicale(os.path.join(work, "b"), 0)
        try:
            persons = [{"name": f"New Person {i}", "address": f"{i} Oak Road", "city": "Dayton",
                        "state": "OH", "zip": "45402", "country": "USA",
                        "phone": f"+1 937 555 {i:04d} (cell)", "notes": f"E-mail: n{i}@example.com",
                        "groups": ["Work"]} for i in range(1000)]
            source = os.path.join(work, "new.json")
            with open(source, "w") as f:
                json.dump({"groups": ["Work"], "persons": persons}, f)
            doc = os.path.join(work, "new.pnx")
            subprocess.run([PNX, "build", "-o", doc, source], check=True)
            ours = timed(PNX, "sync", doc, "--url", server.url, "--user", USER, env=env)
            theirs = curl_puts(server.url, 1000, "curl-new")
            verdict("first upload of 1,000 (vs 1,000 curl PUTs)", ours, theirs, 1.2)
        finally:
            server.stop()


if __name__ == "__main__":
    main()
