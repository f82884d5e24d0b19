#!/usr/bin/python3
"""A small HTTP proxy in front of a real CardDAV server, for the faults a
real server cannot be made to show. It forwards every request; a rules file,
read at each request, can make the Nth request of a method answer a status of
its own, wait, or kill a process (by the pid in a file) before or after it is
forwarded.

usage: fault_proxy.py LISTEN_PORT TARGET_PORT RULES_FILE
RULES_FILE holds JSON: [{"method": "PUT", "nth": 2, "status": 412,
"retry_after": 1, "kill_pid_file": "...", "when": "before"|"after",
"delay": seconds, "mark_file": "...", "inject": {"method": "PUT", "path": "/...",
"body": "..."}}]: inject sends a request of its own to the server first, with
the same credentials, as another client would; a rule's mark_file is created as
soon as its request arrives; a missing file is no rules."""
import http.client
import http.server
import json
import os
import signal
import sys
import threading
import time

LISTEN, TARGET, RULES = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
counts = {}
lock = threading.Lock()


rules_seen = [None]


def rule_for(method):
    try:
        with open(RULES) as f:
            text = f.read()
        rules = json.loads(text)
    except (OSError, ValueError):
        text, rules = None, []
    with lock:
        # New rules count the requests afresh.
        if text != rules_seen[0]:
            rules_seen[0] = text
            counts.clear()
        counts[method] = counts.get(method, 0) + 1
        nth = counts[method]
    for rule in rules:
        if rule.get("method") == method and rule.get("nth") == nth:
            return rule
    return None


def kill(rule):
    try:
        with open(rule["kill_pid_file"]) as f:
            os.kill(int(f.read().strip()), signal.SIGKILL)
    except (OSError, ValueError):
        pass


def inject(request, authorization):
    upstream = http.client.HTTPConnection("127.0.0.1", TARGET, timeout=60)
    headers = {"Content-Type": "text/vcard"}
    if authorization:
        headers["Authorization"] = authorization
    upstream.request(request["method"], request["path"], body=request.get("body", "").encode(),
                     headers=headers)
    upstream.getresponse().read()


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        rule = rule_for(self.command)
        if rule and "mark_file" in rule:
            open(rule["mark_file"], "w").close()
        if rule and rule.get("delay"):
            time.sleep(rule["delay"])
        if rule and "kill_pid_file" in rule and rule.get("when", "before") == "before":
            kill(rule)
            self.close_connection = True
            return
        if rule and "inject" in rule:
            inject(rule["inject"], self.headers.get("Authorization"))
        if rule and "status" in rule:
            self.send_response(rule["status"])
            if "retry_after" in rule:
                self.send_header("Retry-After", str(rule["retry_after"]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        upstream = http.client.HTTPConnection("127.0.0.1", TARGET, timeout=60)
        headers = {k: v for k, v in self.headers.items() if k.lower() != "host"}
        headers["Host"] = "127.0.0.1:%d" % TARGET
        upstream.request(self.command, self.path, body=body, headers=headers)
        answer = upstream.getresponse()
        data = answer.read()
        if rule and "kill_pid_file" in rule and rule.get("when") == "after":
            kill(rule)
        self.send_response(answer.status, answer.reason)
        for key, value in answer.getheaders():
            if key.lower() not in ("transfer-encoding", "connection", "content-length"):
                self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCOL = do_OPTIONS = handle_any


http.server.ThreadingHTTPServer(("127.0.0.1", LISTEN), Proxy).serve_forever()
