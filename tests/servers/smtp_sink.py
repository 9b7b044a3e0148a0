"""Real SMTP server (aiosmtpd, RFC 5321 state machine) that stores every accepted message.

/usr/bin/python3 smtp_sink.py --dir DIR --port PORT [--host 127.0.0.1] [--user U --password P]
                                [--tls-cert CERT --tls-key KEY] [--pidfile FILE]
                                [--forward-domain DOMAIN]

Each message becomes DIR/NNNNNN.eml (the DATA bytes exactly as received, CRLF, dot-unstuffed)
plus DIR/NNNNNN.json (envelope: mail_from, rcpt_tos, peer, auth_login). Both are written to a
temporary name and renamed, .json last, so a test that waits for the .json sees whole files.
With --user/--password: EHLO offers AUTH LOGIN PLAIN (no TLS needed), MAIL before AUTH gets
530, wrong credentials get 535. Without them: no AUTH at all. With --tls-cert/--tls-key:
STARTTLS offered and required before MAIL (and before AUTH is offered). With --forward-domain:
RCPT of an address in DOMAIN is taken with "251 User not local; will forward".
Needs Debian's python3-aiosmtpd, i.e. /usr/bin/python3 (not a pyenv/venv python).
"""
import argparse
import asyncio
import warnings
import itertools
import json
import logging
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

ap = argparse.ArgumentParser()
ap.add_argument("--dir", required=True)
ap.add_argument("--host", default="127.0.0.1")
ap.add_argument("--port", type=int, required=True)
ap.add_argument("--user")
ap.add_argument("--password")
ap.add_argument("--tls-cert")
ap.add_argument("--tls-key")
ap.add_argument("--pidfile")
ap.add_argument("--forward-domain")
a = ap.parse_args()
# aiosmtpd 1.4 warns about auth without TLS and about its own use of Session.login_data
warnings.filterwarnings("ignore")
logging.getLogger("mail.log").setLevel(logging.ERROR)
os.makedirs(a.dir, exist_ok=True)
counter = itertools.count(1)


class Store:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        envelope.rcpt_tos.append(address)
        if a.forward_domain and address.lower().endswith("@" + a.forward_domain.lower()):
            return "251 2.1.5 User not local; will forward"
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        n = next(counter)
        base = os.path.join(a.dir, "%06d" % n)
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.tmp", base + ".eml")
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "peer": list(session.peer[:2]),
            "helo": session.host_name,
            "auth_login": session.auth_data.login.decode() if session.authenticated else None,
        }
        with open(base + ".json.tmp", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 OK stored as %06d" % n


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword)
          and auth_data.login == a.user.encode() and auth_data.password == a.password.encode())
    # handled=False: let aiosmtpd send "535" on failure (with the default handled=True it sends
    # nothing at all and the client hangs)
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


tls = {}
if a.tls_cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.tls_cert, a.tls_key)
    tls = {"tls_context": context, "require_starttls": True}


def factory():
    if a.user is not None:
        return SMTP(Store(), hostname="smtp.test", authenticator=authenticator,
                    auth_required=True, auth_require_tls=bool(tls), **tls)
    return SMTP(Store(), hostname="smtp.test", **tls)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, a.host, a.port)
    if a.pidfile:
        with open(a.pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    loop.add_signal_handler(signal.SIGINT, stop.set_result, None)
    await stop
    server.close()
    await server.wait_closed()


asyncio.run(main())
