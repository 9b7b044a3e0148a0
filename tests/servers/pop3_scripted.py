#!/usr/bin/python3
"""A small POP3 server that misbehaves on demand, for tests of the POP3 client.

pop3_scripted.py PORT CONFIG.json  (listens on 127.0.0.1; logs every command to
commands.log beside the config). The config:
  user, password       the one mailbox's login (USER/PASS and APOP)
  greeting             the greeting line; "<TIMESTAMP>" in it becomes an APOP timestamp
  messages             list of message file paths; message n = the n-th file
  uidls                list of the messages' UIDLs (default "uid-N" for message N)
  uidl_listing         false: "UIDL" without argument gets -ERR (the single form works)
  list_listing         true: "LIST" without argument lists every size (else -ERR, so that
                       rules can name "LIST n")
  pipelining           true: "CAPA" lists PIPELINING (else -ERR); commands are always read
                       one line at a time, so a client may send the next before a reply
  rules                list of {"command": C, "action": A, "times": N, "bytes": B}:
                       C is a whole command line ("RETR 2") or a bare verb ("PASS");
                       A is "err" (-ERR), "drop" (+OK and B bytes of the reply, then the
                       connection is closed), "silent" (no reply at all), "huge" (a
                       reply line of B bytes; with "multi": true, "+OK", that line and the
                       end of a multi-line reply), "endless" (+OK and message lines without
                       end) or "trickle" (+OK and one line every "interval" seconds, without
                       end), or "slow" (the normal reply after "seconds" seconds); a rule
                       with "times" applies that many times. A rule may
                       have "stray" instead of (or beside) "action": a list of lines sent
                       right after the command's own reply, in the same write, as a
                       server out of step with its client would.
  sizes                {"N": SIZE}: message N is listed (LIST, STAT) at SIZE bytes whatever
                       its file holds.
  drop_at              N: the N-th command the process receives (counting from 1, over
                       every session) closes the connection without a reply.
State lives as long as the process: messages deleted in one session stay deleted, and a
session numbers the messages left from 1 as a real server does; UIDL gives "uid-" and the
message's place in "messages", and "sizes" names messages by that place as well.
"""
import hashlib
import json
import os
import socketserver
import sys
import threading
import time

lock = threading.Lock()


def load(config_path):
    with open(config_path) as f:
        config = json.load(f)
    messages = []
    for path in config.get("messages", []):
        with open(path, "rb") as f:
            data = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        messages.append(data)
    config["_messages"] = messages
    config["_deleted"] = set()
    return config


class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text if isinstance(text, bytes) else text.encode() + b"\r\n")
        self.wfile.flush()

    def rule_for(self, line):
        verb = line.split(" ", 1)[0].upper()
        with lock:
            for rule in self.server.config.get("rules", []):
                command = rule["command"]
                if command.upper() == line.upper() or (" " not in command and command.upper() == verb):
                    if "times" in rule:
                        if rule["times"] <= 0:
                            continue
                        rule["times"] -= 1
                    return rule
        return None

    def listed_size(self, n, message):
        return int(self.server.config.get("sizes", {}).get(str(self.places[n - 1]), len(message)))

    def visible(self):
        messages = self.server.config["_messages"]
        return [(n, messages[place - 1]) for n, place in enumerate(self.places, 1)]

    def message(self, arg, marked):
        try:
            n = int(arg)
        except ValueError:
            return None
        if 1 <= n <= len(self.places) and n not in marked:
            return n, self.server.config["_messages"][self.places[n - 1] - 1]
        return None

    def uidl(self, n):
        place = self.places[n - 1]
        uidls = self.server.config.get("uidls", [])
        return uidls[place - 1] if place <= len(uidls) else "uid-%d" % place

    def multi(self, lines):
        body = b"".join((b"." + l if l.startswith(b".") else l) + b"\r\n" for l in lines)
        return body + b".\r\n"

    def handle(self):
        config = self.server.config
        timestamp = "<%d.%d@scripted>" % (os.getpid(), threading.get_ident())
        self.send(config.get("greeting", "+OK scripted POP3 ready <TIMESTAMP>").replace("<TIMESTAMP>", timestamp))
        user = None
        logged_in = False
        marked = set()
        with lock:
            self.places = [place for place in range(1, len(config["_messages"]) + 1) if place not in config["_deleted"]]
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.rstrip(b"\r\n").decode("latin-1")
            with open(self.server.log_path, "a") as log:
                log.write(line + "\n")
            with lock:
                self.server.command_count += 1
                if self.server.command_count == config.get("drop_at"):
                    return
            rule = self.rule_for(line)
            if rule:
                action = rule.get("action")
                if action == "err":
                    self.send("-ERR scripted failure")
                    continue
                if action == "silent":
                    continue
                if action == "slow":
                    time.sleep(rule.get("seconds", 1))
                if action == "huge":
                    line = b"x" * rule.get("bytes", 2 * 1024 * 1024) + b"\r\n"
                    self.send(b"+OK\r\n" + line + b".\r\n" if rule.get("multi") else b"+OK " + line)
                    continue
                if action in ("endless", "trickle"):
                    try:
                        self.send(b"+OK\r\nSubject: endless\r\n\r\n")
                        chunk = b"y" * 78 + b"\r\n"
                        while True:
                            if action == "trickle":
                                self.send(chunk)
                                time.sleep(rule.get("interval", 5))
                            else:
                                self.send(chunk * 4096)
                    except OSError:
                        return
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            reply = None
            if verb == "QUIT":
                with lock:
                    config["_deleted"] |= {self.places[n - 1] for n in marked}
                self.send("+OK bye")
                return
            elif verb == "USER":
                user = arg
                reply = "+OK"
            elif verb == "PASS":
                logged_in = user == config["user"] and arg == config["password"]
                reply = "+OK logged in" if logged_in else "-ERR wrong user or password"
            elif verb == "APOP":
                name, _, digest = arg.partition(" ")
                want = hashlib.md5((timestamp + config["password"]).encode()).hexdigest()
                logged_in = name == config["user"] and digest == want
                reply = "+OK logged in" if logged_in else "-ERR wrong user or password"
            elif not logged_in:
                reply = "-ERR log in first"
            elif verb == "STAT":
                live = [(n, m) for n, m in self.visible() if n not in marked]
                reply = "+OK %d %d" % (len(live), sum(self.listed_size(n, m) for n, m in live))
            elif verb in ("LIST", "UIDL") and arg:
                found = self.message(arg, marked)
                if not found:
                    reply = "-ERR no such message"
                elif verb == "LIST":
                    reply = "+OK %d %d" % (found[0], self.listed_size(*found))
                else:
                    reply = "+OK %d %s" % (found[0], self.uidl(found[0]))
            elif verb == "LIST":
                if not config.get("list_listing", False):
                    reply = "-ERR unknown command"
                else:
                    lines = [b"%d %d" % (n, self.listed_size(n, m)) for n, m in self.visible() if n not in marked]
                    reply = b"+OK\r\n" + self.multi(lines)
            elif verb == "UIDL":
                if not config.get("uidl_listing", True):
                    reply = "-ERR UIDL listing not supported"
                else:
                    lines = [b"%d %s" % (n, self.uidl(n).encode()) for n, _ in self.visible() if n not in marked]
                    reply = b"+OK\r\n" + self.multi(lines)
            elif verb in ("RETR", "TOP"):
                parts = arg.split(" ")
                found = self.message(parts[0], marked)
                if not found:
                    reply = "-ERR no such message"
                else:
                    lines = found[1].split(b"\r\n")
                    if lines and lines[-1] == b"":
                        lines.pop()
                    if verb == "TOP":
                        blank = lines.index(b"") if b"" in lines else len(lines)
                        lines = lines[: blank + 1 + int(parts[1])]
                    reply = b"+OK\r\n" + self.multi(lines)
            elif verb == "CAPA":
                if not config.get("pipelining", False):
                    reply = "-ERR unknown command"
                else:
                    reply = b"+OK\r\n" + self.multi([b"TOP", b"UIDL", b"USER", b"PIPELINING"])
            elif verb == "DELE":
                found = self.message(arg, marked)
                if found:
                    marked.add(found[0])
                    reply = "+OK marked"
                else:
                    reply = "-ERR no such message"
            else:
                reply = "-ERR unknown command"
            data = reply if isinstance(reply, bytes) else reply.encode() + b"\r\n"
            if rule and rule.get("action") == "drop":
                self.send(data[: rule.get("bytes", 100)])
                return
            if rule:
                data += b"".join(stray.encode() + b"\r\n" for stray in rule.get("stray", []))
            self.send(data)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port, config_path = int(sys.argv[1]), sys.argv[2]
    server = Server(("127.0.0.1", port), Handler)
    server.config = load(config_path)
    server.command_count = 0
    server.log_path = os.path.join(os.path.dirname(os.path.abspath(config_path)), "commands.log")
    server.serve_forever()


if __name__ == "__main__":
    main()
