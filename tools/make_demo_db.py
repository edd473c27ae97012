#!/usr/bin/python3
"""Creates a demo database for the supervisor from the simulator's device file.

    /usr/bin/python3 tools/make_demo_db.py [--devices tools/demo_devices.json] [--output demo/Database_Corvalenti_v3.sqlite]

Writes the three fixed tables (Rooms, Refrigerator, Settings), the settings rows of a first start
(English, admin password "tvqrx" in clear text: the program stores it as a hash at its next start)
and one room per entry of "rooms" and one device per simulated device (one per unit behind a
gateway), using the optional keys "name", "room", "model", "description", "probe_high",
"probe_low" and "door_alarm" of the device file. Refuses to overwrite an existing file.
"""
import argparse
import json
import os
import sqlite3
import sys

CREATE_ROOMS = "CREATE TABLE Rooms ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL);"
CREATE_REFRIGERATOR = (
    "CREATE TABLE Refrigerator ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, DESCRIPTION TEXT "
    "NOT NULL, IPADRESS TEXT NOT NULL, IDROOM INTEGER NOT NULL, FRI_MODEL INTEGER NOT NULL, MB_ADRESS INTEGER "
    "NOT NULL, PROBE_HIGH REAL NOT NULL, PROBE_LOW REAL NOT NULL, DOOR_ALARM INTEGER NOT NULL DEFAULT 1);")
CREATE_SETTINGS = (
    "CREATE TABLE Settings ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, VALUE_TEXT_1 TEXT NOT "
    "NULL, VALUE_INTEGER_1 INTEGER NOT NULL);")

# Keys 1 to 16 as a first start writes them (keys 17 to 19 are added by the program when missing).
SETTINGS = [
    ("NOME_CENTRALE", "Corvalenti Monitoring System", 0),
    ("LANGUAGE", "---", 0),
    ("SOUND_ACTIVE", "---", 1),
    ("PASSWORD_ADMIN", "tvqrx", 0),
    ("EMAIL_1_ACTIVE", "---", 0),
    ("EMAIL_1_ADRESS", "first.recipient@example.com", 0),
    ("EMAIL_2_ACTIVE", "---", 0),
    ("EMAIL_2_ADRESS", "second.recipient@example.com", 0),
    ("EMAIL_3_ACTIVE", "---", 0),
    ("EMAIL_3_ADRESS", "third.recipient@example.com", 0),
    ("SMTP_SERVER_NAME", "smtp.example.com", 0),
    ("SMTP_SERVER_PORT", "---", 565),
    ("SMTP_TYPE_CONNECTION", "---", 2),
    ("SMTP_USER_NAME", "SMTP User Name", 0),
    ("SMTP_PASSWORD", "SMTP Password", 0),
    ("SEND_OFFLINE_EMAIL", "---", 0),
]


def device_rows(cfg, room_ids):
    def row(d, address, unit, default_model):
        return (d.get("name", f"{address}" + (f" unit {unit}" if unit else "")),
                d.get("description", ""), address, room_ids.get(d.get("room"), 0),
                int(d.get("model", default_model)), int(unit), float(d.get("probe_high", 0)),
                float(d.get("probe_low", 0)), 1 if d.get("door_alarm", True) else 0)

    rows = []
    for d in cfg.get("devices", []):
        kind = d.get("kind")
        if kind == "gateway":
            for u in d.get("units", []):
                rows.append(row(u, d["address"], u["unit"], 3))
        elif kind == "probe":
            rows.append(row(d, d["address"], 0, 4))
        else:
            rows.append(row(d, d["address"], 0, 0))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--devices", default=os.path.join(here, "demo_devices.json"))
    p.add_argument("--output", default=os.path.join(here, "..", "demo", "Database_Corvalenti_v3.sqlite"))
    a = p.parse_args()
    if os.path.exists(a.output):
        print(f"make_demo_db: {a.output} exists; remove it first", file=sys.stderr)
        return 1
    with open(a.devices) as f:
        cfg = json.load(f)
    os.makedirs(os.path.dirname(os.path.abspath(a.output)), exist_ok=True)
    db = sqlite3.connect(a.output)
    with db:
        db.execute(CREATE_ROOMS)
        db.execute(CREATE_REFRIGERATOR)
        db.execute(CREATE_SETTINGS)
        db.executemany("INSERT INTO Settings ( NAME,VALUE_TEXT_1,VALUE_INTEGER_1) VALUES ( ?, ?, ? );", SETTINGS)
        room_ids = {}
        for name in cfg.get("rooms", []):
            room_ids[name] = db.execute("INSERT INTO Rooms (NAME) VALUES (?);", (name,)).lastrowid
        db.executemany(
            "INSERT INTO Refrigerator (NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, MB_ADRESS, PROBE_HIGH, "
            "PROBE_LOW, DOOR_ALARM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);", device_rows(cfg, room_ids))
    db.close()
    os.chmod(a.output, 0o600)
    print(f"make_demo_db: wrote {a.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
