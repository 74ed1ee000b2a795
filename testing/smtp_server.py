"""The SMTP server of the tests (python3-aiosmtpd).

Listens on 127.0.0.1 (or --host) on a free port (or --port), prints that
port on its first line and stores every message it accepts in the --out
folder: <n>.eml, the message as it arrived (the transparency dots already
removed), then <n>.json with the envelope sender and recipients ("from",
"rcpt"), the decoded subject, To and Cc headers, the text body and each
attachment (name, type, bytes in base64) and the message again ("raw", in
base64) and whether it came over TLS ("tls"). The .json file is written last: once it is there, both are
complete. A message whose MIME the reader cannot take apart still gets its
envelope and "raw", with "parse_error".

--user and --password demand a login (over TLS or not, as a test on
loopback may); --tls-cert and --tls-key offer STARTTLS with that
certificate (not demanded: the client decides); each --reject ADDRESS is
refused at RCPT TO with 550. Runs until it is killed.
"""
import argparse
import base64
import email
import json
import os
import socket
import ssl
import sys
import time
from email import policy

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def message_fields(content):
    message = email.message_from_bytes(content, policy=policy.default)
    attachments = []
    body = ""
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            attachments.append({
                "name": part.get_filename(),
                "type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
            })
        elif part.get_content_type() == "text/plain":
            body = part.get_content()
    return {
        "subject": str(message["subject"] or ""),
        "to": str(message["to"] or ""),
        "cc": str(message["cc"] or ""),
        "body": body,
        "attachments": attachments,
    }


class Store:
    def __init__(self, folder, rejected):
        self.folder = folder
        self.rejected = set(rejected)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.rejected:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        record = {"from": envelope.mail_from, "rcpt": envelope.rcpt_tos, "tls": session.ssl is not None}
        try:
            record.update(message_fields(raw))
        except Exception as error:  # the envelope and the bytes still count
            record["parse_error"] = str(error)
        record["raw"] = base64.b64encode(raw).decode("ascii")
        self.count += 1
        path = os.path.join(self.folder, "%d" % self.count)
        with open(path + ".eml.tmp", "wb") as out:
            out.write(raw)
        os.replace(path + ".eml.tmp", path + ".eml")
        with open(path + ".json.tmp", "w", encoding="utf-8") as out:
            json.dump(record, out)
        os.replace(path + ".json.tmp", path + ".json")
        return "250 OK"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
                and auth_data.password.decode() == password):
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)
    return check


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--reject", action="append", default=[])
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    # Another loopback address and a given port: a second server beside a
    # first one on the same port (the mail programs use one SMTP port).
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args(argv)

    port = args.port
    if not port:
        probe = socket.socket()
        probe.bind((args.host, 0))
        port = probe.getsockname()[1]
        probe.close()

    options = {}
    if args.user:
        options = dict(authenticator=authenticator(args.user, args.password or ""),
                       auth_required=True, auth_require_tls=False)
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        options.update(tls_context=context, require_starttls=False)
    controller = Controller(Store(args.out, args.reject), hostname=args.host, port=port, **options)
    controller.start()
    print(port, flush=True)
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


if __name__ == "__main__":
    sys.exit(main())
