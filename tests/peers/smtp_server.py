#!/usr/bin/python3
"""SMTP server for the mail tests, on 127.0.0.1.

Prints "READY <port>" once it accepts connections, then one JSON line per message it took:
{"helo": ..., "from": ..., "to": [...], "auth": ..., "data": <base64 of the raw DATA bytes>},
and {"rcpt": address} for every RCPT command, taken or not (an address beginning with "refused"
is refused with "550 5.1.1 No such user"), and {"mail_options": [...]} with the
parameters of every MAIL FROM (BODY=8BITMIME, SMTPUTF8).
--smtputf8 offers SMTPUTF8 (else a non-ASCII command gets "500 Error: strict ASCII mode");
--no-8bitmime hides 8BITMIME (aiosmtpd then refuses a BODY parameter and non-ASCII data).
Runs until its standard input closes or it is terminated.
"""
import argparse
import base64
import hmac
import json
import logging
import os
import ssl
import sys
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import MISSING, AuthResult, auth_mechanism


def main():
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--mode", choices=["plain", "ssl", "starttls"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--mechs", default="LOGIN,PLAIN", help="AUTH mechanisms offered, comma separated")
    p.add_argument("--smtputf8", action="store_true")
    p.add_argument("--no-8bitmime", action="store_true")
    a = p.parse_args()
    mechs = [m for m in a.mechs.split(",") if m]

    def out(obj):
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()

    class Handler:
        async def handle_MAIL(self, server, session, envelope, address, mail_options):
            out({"mail_options": mail_options})
            envelope.mail_from = address
            envelope.mail_options.extend(mail_options)
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            out({"rcpt": address})
            if address in ("", "<>"):  # aiosmtpd would take "RCPT TO:<>"; real servers refuse it
                return "553 5.1.3 Error: empty recipient"
            if address.startswith("refused"):
                return "550 5.1.1 No such user"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            login = getattr(session.auth_data, "login", session.auth_data)
            out({
                "helo": session.host_name,
                "from": envelope.mail_from,
                "to": envelope.rcpt_tos,
                "auth": login.decode() if isinstance(login, bytes) else login,
                "data": base64.b64encode(envelope.original_content or b"").decode(),
            })
            return "250 OK"

    class CramHandler(Handler):
        @auth_mechanism("CRAM-MD5")
        async def auth_CRAM_MD5(self, server, args):
            challenge = ("<%d.%d@mail.test>" % (os.getpid(), time.time_ns())).encode()
            answer = await server.challenge_auth(challenge)
            if answer is MISSING or b" " not in answer:
                return AuthResult(success=False, handled=False)
            user, digest = answer.split(b" ", 1)
            expected = hmac.new(a.password.encode(), challenge, "md5").hexdigest().encode()
            if user.decode() == a.user and hmac.compare_digest(digest, expected):
                return AuthResult(success=True, auth_data=user.decode())
            return AuthResult(success=False, handled=False)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == a.user and auth_data.password.decode() == a.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    # With decode_data aiosmtpd does not offer 8BITMIME and takes only ASCII data.
    kwargs = dict(hostname="127.0.0.1", port=a.port, enable_SMTPUTF8=a.smtputf8, decode_data=a.no_8bitmime)
    if a.mode != "plain":
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        if a.mode == "ssl":
            kwargs["ssl_context"] = ctx
        else:
            kwargs["tls_context"] = ctx
            kwargs["require_starttls"] = True
        # aiosmtpd only counts STARTTLS as encryption; with TLS from the first byte the whole
        # session is encrypted anyway.
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=(a.mode == "starttls"),
                      auth_exclude_mechanism=[m for m in ("LOGIN", "PLAIN") if m not in mechs])
    handler = CramHandler() if "CRAM-MD5" in mechs else Handler()
    controller = Controller(handler, **kwargs)
    controller.start()
    out_line = "READY %d\n" % a.port
    sys.stdout.write(out_line)
    sys.stdout.flush()
    try:
        sys.stdin.read()  # until the test closes our input
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
