#pragma once

#include "base/Audit_Entry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class QSqlDatabase;
class QSqlQuery;

// The append-only record of what was done on the site (table Audit_Trail). Each row's HASH is the
// SHA-256 of its PREV_HASH and its other fields (Encode), and PREV_HASH is the HASH of the row before
// (64 zeros for the first), so a row changed, inserted or taken out breaks the chain from there on.
// Two triggers refuse UPDATE and DELETE.
class Audit_Trail {
public:
    static const char *const kCreateTable;
    static const char *const kCreateNoUpdate;
    static const char *const kCreateNoDelete;

    struct Verification {
        bool intact = false;
        qint64 count = 0;
        QString last_hash;       // of the last row read (the genesis hash when there is none)
        qint64 first_bad_id = 0; // 0: no row is bad (see `problem`)
        bool guards_missing = false;
        QString problem; // empty when intact
    };

    struct Filter {
        QDateTime from; // invalid: no bound
        QDateTime to;   // exclusive; invalid: no bound
        QString who;    // empty: anyone
        QString action; // empty: any
    };

    // PREV_HASH of the first row.
    static QString Genesis_Hash();
    // The AT text: ISO 8601 to the second with the UTC offset ("2026-03-29T03:00:00+02:00").
    static QString At_Text(const QDateTime &at);
    // The hashed bytes: PREV_HASH, ID in decimal, AT, WHO, ACTION, OBJECT, OLD_VALUE, NEW_VALUE,
    // REASON, each as its UTF-8 bytes after their count as a 4-byte big-endian number.
    static QByteArray Encode(const Audit_Row &row);
    // Lower-case hex SHA-256 of Encode(row).
    static QString Hash(const Audit_Row &row);

    // Creates the table with its two triggers when the table is missing. False when it cannot be
    // read afterwards.
    static bool Ensure_Table(QSqlQuery &query);
    static bool Guards_Present(QSqlQuery &query);
    // Puts back a trigger that was dropped.
    static bool Restore_Guards(QSqlQuery &query);

    // Appends one row inside the caller's open transaction (never begins or commits one); false,
    // with the query's error, when it could not: the caller then rolls back its change too.
    static bool Append(QSqlQuery &query, const Audit_Entry &entry, Audit_Row *written = nullptr);
    // Called by Append after each row, in the same transaction and with the same query (the
    // publishing outbox takes the row's message there). Its failure leaves the row written.
    using Follower = std::function<void(QSqlQuery &query, const Audit_Row &row)>;
    static void Set_Follower(Follower follower);

    // Reads the whole chain in order and checks every link.
    static Verification Verify(QSqlDatabase &db);
    // The same on a read-only connection of its own to the database file at `path` (nothing is
    // created or changed, and a process running the site may keep it open).
    static Verification Verify_File(const QString &path);
    // The one line that says how the check went: "audit trail intact: N records, last hash H", or
    // where it is broken.
    static QString Verdict(const Verification &v);
    // What the site is told of a broken trail, in the language (0 English, 1 Italian, 2 German).
    static QString Break_Text(int language, const Verification &v);
    static QString Break_Title() { return QStringLiteral("Corvalenti SS - Audit Trail"); }
    // The daily report's line: the count and the last hash, and where the chain broke if it did.
    static QString Report_Line(int language, const Verification &v);
    // The rows that pass the filter, oldest first.
    static QVector<Audit_Row> Rows(QSqlDatabase &db, const Filter &filter);
    // The operators and the actions found in the trail, sorted (for the filter's lists).
    static QStringList Distinct(QSqlDatabase &db, const char *column);
};
