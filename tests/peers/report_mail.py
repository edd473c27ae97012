#!/usr/bin/python3
"""Reads a received report mail with Python's own e-mail and csv modules.

Usage: report_mail.py MESSAGE_FILE
Prints one JSON object: the top-level content type, whether it is multipart, the Date and
Message-ID headers, the Subject decoded from its encoded words, and for every part its content type, charset, disposition, file name and
decoded bytes (base64). A CSV attachment is also given as rows read by the csv module.
"""
import base64
import csv
import email
import email.header
import email.policy
import io
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    parts = []
    for part in msg.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        entry = {
            "type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
            "data": base64.b64encode(payload).decode(),
        }
        if entry["filename"] and entry["filename"].endswith(".csv"):
            entry["rows"] = list(csv.reader(io.StringIO(payload.decode("utf-8"), newline="")))
        parts.append(entry)
    json.dump({
        "type": msg.get_content_type(),
        "multipart": msg.is_multipart(),
        "defects": [str(d) for d in msg.defects],
        "date": msg.get("Date"),
        "message_id": msg.get("Message-ID"),
        "subject": str(email.header.make_header(email.header.decode_header(msg.get("Subject", "")))),
        "parts": parts,
    }, sys.stdout)


if __name__ == "__main__":
    main()
