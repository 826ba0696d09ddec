"""A mail relay for the server tests.

Usage: smtp_sink.py <port> <folder>

Takes messages on 127.0.0.1:<port> and writes each one to <folder>: <n>.eml holds the data as
received, <n>.json the envelope and what Python's mail parser reads from the data (headers decoded,
body decoded, parse defects). A recipient whose local part starts with "kalici" is refused with
550 (permanent), one starting with "gecici" with 451 (try later). Prints "ready" once it accepts
connections; SIGTERM or SIGINT end it.
"""

import email
import email.policy
import itertools
import json
import os
import signal
import sys

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.numbers = itertools.count(1)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        local = address.split("@")[0]
        if local.startswith("kalici"):
            return "550 5.1.1 no such user"
        if local.startswith("gecici"):
            return "451 4.3.0 try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        parsed = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "header_names": [name for name, _ in message.raw_items()],
            "subject": str(message["Subject"]),
            "from": str(message["From"]),
            "to": str(message["To"]),
            "date": str(message["Date"]),
            "message_id": str(message["Message-ID"]),
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "transfer_encoding": str(message["Content-Transfer-Encoding"]),
            "body": body.get_content() if body is not None else None,
            "defects": [type(d).__name__ for d in message.defects],
        }
        n = next(self.numbers)
        path = os.path.join(self.folder, str(n))
        with open(path + ".tmp", "wb") as f:
            f.write(raw)
        with open(path + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(parsed, f, ensure_ascii=False)
        os.replace(path + ".json.tmp", path + ".json")
        os.replace(path + ".tmp", path + ".eml")
        return "250 Message accepted"


def main():
    port = int(sys.argv[1])
    folder = sys.argv[2]
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    controller = Controller(Sink(folder), hostname="127.0.0.1", port=port)
    controller.start()
    print("ready", flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    main()
