#!/usr/bin/python3
"""An SMTP server on loopback for the mail tests (aiosmtpd).

Prints "port <n>" once it listens, "rcpt <n>" when the n-th message names
its first recipient, and "stored <path>" once it has written a message it
accepts to <folder>/mail-<n>.json: envelope sender and recipients, and the
subject, body and Message-ID as a mail program reads them. With --tls
starttls or tls it serves the given certificate; with --user and --password
it asks for that login (over TLS only). Recipients starting with "nobody@"
are refused; --delay holds each message that long before its first
recipient is answered.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import signal
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult


def say(line):
    print(line, flush=True)


class Store:
    def __init__(self, folder, delay):
        self.folder = folder
        self.delay = delay
        self.count = len([n for n in os.listdir(folder) if n.startswith("mail-")])
        self.started = self.count

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("nobody@"):
            return "550 5.1.1 No such user"
        if not envelope.rcpt_tos:
            self.started += 1
            say("rcpt %d" % self.started)
            await asyncio.sleep(self.delay)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        record = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "subject": str(message["subject"]),
            "messageId": str(message["message-id"]),
            "body": message.get_content().replace("\r\n", "\n"),
        }
        self.count += 1
        path = os.path.join(self.folder, "mail-%d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        say("stored " + path)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", choices=["none", "starttls", "tls"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--delay", type=float, default=0)
    args = parser.parse_args()

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        return AuthResult(success=ok, handled=False)

    store = Store(args.folder, args.delay)
    login = args.user is not None

    def factory():
        return SMTP(store,
                    hostname="localhost",
                    tls_context=context if args.tls == "starttls" else None,
                    require_starttls=args.tls == "starttls",
                    authenticator=authenticate if login else None,
                    auth_required=login,
                    auth_require_tls=args.tls != "none")

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", args.port))
    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(
        loop.create_server(factory, sock=sock, ssl=context if args.tls == "tls" else None))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    say("port %d" % sock.getsockname()[1])
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
