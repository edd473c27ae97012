#!/usr/bin/python3
"""A month of stored history for the excursion report, and the report's CSV checked against the
figures SQL gives for the same rows.

  excursion_history.py make DB      adds rooms, devices, November 2026 (with the end of October
                                    and the start of December) and an alarm log to the database
  excursion_history.py check DB CSV checks every summary, gap and excursion row of the CSV
Times are read as UTC: the test runs with TZ=UTC.
"""
import csv
import math
import sqlite3
import sys
from datetime import datetime, timedelta

FROM = "2026-11-01 00:00:00"
TO = "2026-12-01 00:00:00"
STEP = 30
MAX_STEP = 300


def table(dev, comp, day):
    return "Temperatura_%d_%d_%d_%d" % (dev, comp, day.month, day.year)


def make(path):
    db = sqlite3.connect(path)
    c = db.cursor()
    c.execute("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Pharmacy'), (2, 'Kitchen; cold room')")
    devices = [
        (1, "Fridge 1", 1, 0, 8.0, 2.0),
        (2, "Combined 2", 2, 1, 8.0, 2.0),
        (3, "Probe 3", 1, 4, 8.0, 2.0),
    ]
    for d in devices:
        c.execute("INSERT INTO Refrigerator (ID, NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, MB_ADRESS, "
                  "PROBE_HIGH, PROBE_LOW, DOOR_ALARM) VALUES (?, ?, '', '127.0.0.1', ?, ?, 1, ?, ?, 1)",
                  (d[0], d[1], d[2], d[3], d[4], d[5]))
    rows = {}

    def add(dev, comp, t, v):
        rows.setdefault(table(dev, comp, t), []).append((t.strftime("%Y-%m-%d %H:%M:%S"), round(v, 1)))

    start = datetime(2026, 10, 31, 23, 0, 0)
    end = datetime(2026, 12, 1, 1, 0, 0)
    t = start
    i = 0
    while t < end:
        base = 5.0 + ((i % 40) - 20) / 20.0  # 4.0 .. 5.95
        v1 = base
        # Past the high limit across the start and the end of the period, and on the 10th.
        if t < datetime(2026, 11, 1, 0, 20) and t >= datetime(2026, 10, 31, 23, 50):
            v1 = 8.5
        if datetime(2026, 11, 10, 8, 0) <= t < datetime(2026, 11, 10, 10, 30):
            v1 = 9.0 + (i % 24) / 10.0  # peak 11.3
        if t >= datetime(2026, 11, 30, 23, 40):
            v1 = 8.6
        if datetime(2026, 11, 22, 3, 0) <= t < datetime(2026, 11, 22, 3, 45):
            v1 = 1.4
        # An hour without rows.
        if not (datetime(2026, 11, 15, 12, 0) <= t < datetime(2026, 11, 15, 13, 0)):
            add(1, 1, t, v1)
        add(2, 1, t, 4.0 + (i % 7) / 10.0)
        add(2, 2, t, -20.0 + (i % 11) / 10.0)
        # The probe was added on the 3rd.
        if t >= datetime(2026, 11, 3, 9, 0):
            add(3, 1, t, 3.0 + (i % 5) / 10.0 if t.day != 25 else 1.5)
        t += timedelta(seconds=STEP)
        i += 1
        # The clock went back an hour on the 20th at noon: the same hour again, in the same tables.
        if t == datetime(2026, 11, 20, 12, 0, 0) and not getattr(make, "back", False):
            make.back = True
            t = datetime(2026, 11, 20, 11, 0, 15)
    for name, values in rows.items():
        c.execute("CREATE TABLE %s ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT NOT NULL, VALUE REAL "
                  "NOT NULL)" % name)
        c.executemany("INSERT INTO %s (DATE, VALUE) VALUES (?, ?)" % name, values)
    c.execute("CREATE TABLE Alarm_Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_DEVICE INTEGER, COMPARTMENT "
              "INTEGER, KIND TEXT, RAISED_AT TEXT, RAISED_VALUE REAL, PEAK_VALUE REAL, CLEARED_AT TEXT, "
              "ACKED_AT TEXT, ACKED_BY TEXT, ACK_COMMENT TEXT, REPEATS INTEGER, ESCALATED_AT TEXT)")
    c.executemany("INSERT INTO Alarm_Log (ID_DEVICE, COMPARTMENT, KIND, RAISED_AT, RAISED_VALUE, PEAK_VALUE, "
                  "CLEARED_AT, ACKED_AT, ACKED_BY, ACK_COMMENT, REPEATS) VALUES (?,?,?,?,?,?,?,?,?,?,0)", [
                      (1, 1, "OFFLINE", "2026-11-10T08:01:00+00:00", 0, 0, "2026-11-10T08:03:00+00:00", None,
                       None, None),
                      (1, 1, "HIGH TEMPERATURE", "2026-11-10T09:10:00+01:00", 9.5, 11.3,
                       "2026-11-10T10:31:00+00:00", "2026-11-10T08:30:00+00:00", "mrossi",
                       "door left open; checked \"all\" stock"),
                  ])
    db.commit()


def figures(db, dev, comp, high, low, has_limits):
    """Summary figures of one compartment from SQL: every row, its held interval."""
    name = "Temperatura_%d_%d_%%d_%%d" % (dev, comp)
    parts = []
    for month, year in ((10, 2026), (11, 2026), (12, 2026)):
        t = name % (month, year)
        if db.execute("SELECT 1 FROM sqlite_master WHERE name = ?", (t,)).fetchone():
            parts.append("SELECT DATE, VALUE, %d AS m, ID FROM %s" % (year * 12 + month, t))
    union = " UNION ALL ".join(parts)
    q = ("WITH s AS (SELECT CAST(strftime('%%s', DATE) AS INTEGER) AS t, VALUE AS v, m, ID FROM (%s) "
         "WHERE DATE >= datetime(?, '-300 seconds') AND DATE < ?), "
         "n AS (SELECT t, v, LEAD(t) OVER (ORDER BY t, m, ID) AS nt FROM s) "
         "SELECT v, MAX(t, CAST(strftime('%%s', ?) AS INTEGER)) AS a, "
         "MIN(CASE WHEN nt IS NOT NULL AND nt - t <= 300 THEN nt ELSE t + 30 END, CAST(strftime('%%s', ?) AS INTEGER)) AS b, t "
         "FROM n ORDER BY t") % union
    intervals = [(v, a, b, t) for v, a, b, t in db.execute(q, (FROM, TO, FROM, TO))]
    stats = db.execute("SELECT COUNT(*), MIN(VALUE), MAX(VALUE) FROM (%s) WHERE DATE >= ? AND DATE < ?" % union,
                       (FROM, TO)).fetchone()
    f = {"samples": stats[0], "min": stats[1], "max": stats[2]}
    w = [(b - a, v, a, b) for v, a, b, t in intervals if b > a]
    total = sum(x[0] for x in w)
    f["counted"] = total
    f["mean"] = sum(x[0] * x[1] for x in w) / total
    s = sum(x[0] * math.exp(-10000.0 / (x[1] + 273.15)) for x in w) / total
    f["mkt"] = 10000.0 / -math.log(s) - 273.15
    f["above"] = sum(x[0] for x in w if has_limits and x[1] > high)
    f["below"] = sum(x[0] for x in w if has_limits and x[1] < low)
    runs = []
    for d, v, a, b in w:
        side = "high" if has_limits and v > high else "low" if has_limits and v < low else None
        if side and runs and runs[-1][0] == side and runs[-1][2] == a:
            runs[-1][2] = b
            runs[-1][3] = max(runs[-1][3], v) if side == "high" else min(runs[-1][3], v)
        elif side:
            runs.append([side, a, b, v])
    f["excursions"] = runs
    start, end = int(datetime.strptime(FROM, "%Y-%m-%d %H:%M:%S").timestamp()), \
        int(datetime.strptime(TO, "%Y-%m-%d %H:%M:%S").timestamp())
    times = [t for v, a, b, t in intervals if start <= t < end]
    points = [start] + times + [end]
    f["gaps"] = [(p, q) for p, q in zip(points, points[1:]) if q - p > MAX_STEP]
    f["expected"] = (end - start) // STEP
    return f


def text(t):
    return datetime.utcfromtimestamp(t).strftime("%Y-%m-%d %H:%M:%S")


def check(path, csvPath):
    db = sqlite3.connect(path)
    with open(csvPath, newline="", encoding="utf-8") as fh:
        rows = list(csv.DictReader(fh, delimiter=";"))
    problems = []

    def same(what, got, want):
        if got != want:
            problems.append("%s: report %r, SQL %r" % (what, got, want))

    devices = db.execute("SELECT ID, NAME, FRI_MODEL, PROBE_HIGH, PROBE_LOW FROM Refrigerator ORDER BY ID").fetchall()
    seen = 0
    for dev, name, model, high, low in devices:
        for comp in ((1, 2) if model in (1, 2) else (1,)):
            has_limits = high > low and (comp == 1 or model == 2)
            f = figures(db, dev, comp, high, low, has_limits)
            mine = [r for r in rows if r["Device"] == name and r["Compartment"] == "AB"[comp - 1]]
            summary = [r for r in mine if r["Record"] == "summary"]
            if len(summary) != 1:
                problems.append("%s %d: %d summary rows" % (name, comp, len(summary)))
                continue
            seen += 1
            s = summary[0]
            key = "%s %s " % (name, "AB"[comp - 1])
            same(key + "samples", s["Samples"], str(f["samples"]))
            same(key + "expected", s["Expected samples"], str(f["expected"]))
            same(key + "completeness", s["Completeness (%)"], "%.2f" % (min(1.0, f["samples"] / f["expected"]) * 100))
            same(key + "min", s["Minimum (°C)"], "%.1f" % f["min"])
            same(key + "max", s["Maximum (°C)"], "%.1f" % f["max"])
            same(key + "mean", s["Mean (°C)"], "%.3f" % f["mean"])
            same(key + "mkt", s["MKT (°C)"], "%.3f" % f["mkt"])
            same(key + "duration", s["Duration (min)"], "%.1f" % (f["counted"] / 60))
            same(key + "above", s["Time above high (min)"], "%.1f" % (f["above"] / 60))
            same(key + "below", s["Time below low (min)"], "%.1f" % (f["below"] / 60))
            same(key + "limits", (s["Low limit (°C)"], s["High limit (°C)"]),
                 ("%.1f" % low, "%.1f" % high) if has_limits else ("", ""))
            same(key + "excursions", s["Excursions"], str(len(f["excursions"])))
            same(key + "gaps", s["Gaps"], str(len(f["gaps"])))
            same(key + "gap rows", [(r["Start"], r["End"]) for r in mine if r["Record"] == "gap"],
                 [(text(a), text(b)) for a, b in f["gaps"]])
            same(key + "excursion rows",
                 [(r["Side"], r["Start"], r["End"], r["Peak (°C)"]) for r in mine if r["Record"] == "excursion"],
                 [(side, text(a), text(b), "%.1f" % p) for side, a, b, p in f["excursions"]])
    same("compartments", seen, 4)
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
        sys.exit(0)
    sys.exit(check(sys.argv[2], sys.argv[3]))
