#!/usr/bin/python3
"""A peer client and pnx sync keep one address book on Radicale in step:
vdirsyncer syncs it to a folder, khard edits a card there, vdirsyncer pushes
the edit, pnx sync brings it in; an edit made with pnx reaches khard the
other way.

usage: check_peer.py PNX"""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

PNX = sys.argv[1]
USER, PASSWORD = "alice", "wonderland"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(*args, env=None, stdin=None):
    result = subprocess.run(args, capture_output=True, env=env, input=stdin, timeout=120)
    if result.returncode != 0:
        fail(" ".join(args[:3]) + " exited " + str(result.returncode) + ":\n" +
             result.stdout.decode() + result.stderr.decode())
    return result


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_radicale(work, port):
    book = os.path.join(work, "store", "collection-root", USER, "contacts")
    os.makedirs(book)
    with open(os.path.join(book, ".Radicale.props"), "w") as f:
        f.write('{"D:displayname": "Contacts", "tag": "VADDRESSBOOK"}')
    users = os.path.join(work, "users")
    with open(users, "w") as f:
        f.write(f"{USER}:{PASSWORD}\n")
    server = subprocess.Popen(
        ["/usr/bin/python3", "-m", "radicale", "--server-hosts", f"127.0.0.1:{port}",
         "--storage-filesystem-folder", os.path.join(work, "store"), "--auth-type", "htpasswd",
         "--auth-htpasswd-filename", users, "--auth-htpasswd-encryption", "plain",
         "--rights-type", "owner_only", "--logging-level", "warning"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return server
        except OSError:
            time.sleep(0.05)
    os.kill(server.pid, signal.SIGKILL)
    fail("Radicale did not start")


def phones(doc):
    dump = json.loads(run(PNX, "dump", doc).stdout)
    return {p["name"]: p["phone"] for p in dump["persons"]}


def main():
    with tempfile.TemporaryDirectory() as work:
        port = free_port()
        server = start_radicale(work, port)
        try:
            check(work, port)
        finally:
            os.kill(server.pid, signal.SIGTERM)
            server.wait()
    print("vdirsyncer, khard and pnx sync keep one address book in step")


def check(work, port):
    url = f"http://127.0.0.1:{port}/{USER}/contacts/"
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work, PNX_PASSWORD=PASSWORD)
    cards = os.path.join(work, "in.vcf")
    with open(cards, "w", newline="") as f:
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                "TEL;TYPE=CELL:555-0100\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nN:Stone;Bob;;;\r\n"
                "TEL:555-0200\r\nEND:VCARD\r\n")
    doc = os.path.join(work, "doc.pnx")
    run(PNX, "import", cards, "-o", doc, env=env)
    run(PNX, "sync", doc, "--url", url, "--user", USER, env=env)

    vdir = os.path.join(work, "vdir")
    os.makedirs(vdir)
    config = os.path.join(work, "vdirsyncer.conf")
    with open(config, "w") as f:
        f.write(f'[general]\nstatus_path = "{work}/status/"\n\n'
                '[pair book]\na = "local"\nb = "remote"\ncollections = null\n\n'
                f'[storage local]\ntype = "filesystem"\npath = "{vdir}/"\nfileext = ".vcf"\n\n'
                f'[storage remote]\ntype = "carddav"\nurl = "{url}"\n'
                f'username = "{USER}"\npassword = "{PASSWORD}"\n')
    vdirsyncer = ["vdirsyncer", "-c", config]
    run(*vdirsyncer, "discover", env=env)
    run(*vdirsyncer, "sync", env=env)
    if len([n for n in os.listdir(vdir) if n.endswith(".vcf")]) != 2:
        fail("vdirsyncer did not bring both cards: " + ", ".join(os.listdir(vdir)))

    khard_config = os.path.join(work, "khard.conf")
    with open(khard_config, "w") as f:
        f.write(f"[addressbooks]\n[[book]]\npath = {vdir}\n\n[general]\ndefault_action = list\n")
    khard = ["khard", "-c", khard_config]
    template = run(*khard, "show", "--format", "yaml", "Ann", env=env).stdout.decode()
    if "555-0100" not in template:
        fail("khard shows Ann without her phone:\n" + template)
    edit = os.path.join(work, "ann.yaml")
    with open(edit, "w") as f:
        f.write(template.replace("555-0100", "555-0177"))
    run(*khard, "edit", "-i", edit, "Ann", env=env, stdin=b"y\n")
    run(*vdirsyncer, "sync", env=env)

    run(PNX, "sync", doc, env=env)
    if "555-0177" not in phones(doc).get("Ann Lee", ""):
        fail("khard's edit did not reach the document: " + str(phones(doc)))

    # The other way: an edit made here reaches khard.
    dump = json.loads(run(PNX, "dump", doc).stdout)
    for person in dump["persons"]:
        if person["name"] == "Bob Stone":
            person["phone"] = "555-0288"
    edited = os.path.join(work, "edited.json")
    with open(edited, "w") as f:
        json.dump(dump, f)
    run(PNX, "build", "-o", doc, edited, env=env)
    run(PNX, "sync", doc, env=env)
    run(*vdirsyncer, "sync", env=env)
    shown = run(*khard, "show", "--format", "yaml", "Bob", env=env).stdout.decode()
    if "555-0288" not in shown:
        fail("the edit made with pnx did not reach khard:\n" + shown)


main()
