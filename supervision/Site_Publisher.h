#pragma once

#include "base/Publishing_Values.h"
#include "notify/Mqtt_Client.h"
#include "supervision/Publishing_Texts.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVector>

class Device_Registry;
class QSqlQuery;
struct Room_Entry;

// Publishes a site to an MQTT broker without ever holding back the supervision. Each sweep's
// accepted readings go into the outbox (table Outbox) in one small transaction, on a connection of
// its own so that a writing pass in progress only delays them; a timer hands the outbox to the
// client in ID order, a bounded number per tick and in flight, and removes each message once the
// broker acknowledged it. The retained device states and the site's status go out directly: only
// their latest value matters. The outbox keeps at most `outbox_days` days of messages; before the
// oldest would be dropped, Outbox_Near_Full is raised once.
class Site_Publisher : public QObject {
    Q_OBJECT
public:
    // Messages handed to the client per tick and at most waiting for their PUBACK.
    static constexpr int kTickMs = 100;
    static constexpr int kPerTick = 200;
    static constexpr int kInFlight = 1000;
    // The warning stands when the oldest message is older than this part of the bound.
    static constexpr double kNearFullShare = 0.8;

    explicit Site_Publisher(QObject *parent = nullptr);
    ~Site_Publisher() override;

    // Starts, restarts or stops publishing for these settings. `databasePath` is the site's file.
    // False (with Problem()) when the settings are on but cannot be used.
    bool Configure(const Publishing_Values &values, const QString &siteName, const QString &databasePath,
                   int outboxDays);
    bool Enabled() const { return enabled; }
    bool Connected() const { return client.Connected(); }
    QString Problem() const { return problem; } // English, for the log
    // The same for the warning: what is wrong, and the driver's or the client library's reason.
    Publishing_Texts::Problem Problem_Kind() const { return problem_kind; }
    QString Problem_Detail() const { return problem_detail; }
    QString Site_Id() const { return site_id; }
    QString Prefix() const { return values.topic_prefix; }

    // The device at `index` gave an accepted reading, or stopped answering, in this sweep.
    void Reading_Accepted(int index) { accepted.append(index); }
    void Device_Unreachable(int index) { unreachable.append(index); }
    // The sweep ended: its readings into the outbox, every changed state out.
    void Sweep_Ended(const Device_Registry &registry, const QVector<Room_Entry> &rooms, const QDateTime &now);

    // A message stored in the caller's open transaction on the site's connection (alarm and
    // audit records); published after the caller's commit. False when publishing is off or the
    // row could not be written (the caller decides whether its transaction fails).
    bool Store(QSqlQuery &query, const QString &topic, const QByteArray &payload, qint64 nowSecs);
    // The caller committed what it stored: publish it soon.
    void Wake();

    // A clean close: the status "offline" is published and acknowledged (or `waitMs` passed),
    // the acknowledged messages leave the outbox, the connection closes without a last will.
    void Stop(int waitMs = 2000);

    // Outbox rows not yet acknowledged (for tests and the benchmark).
    qint64 Outbox_Rows();

signals:
    void Connection_Changed(bool connected, QString why);
    // The oldest message waiting is older than kNearFullShare of the bound: its text in English (for
    // the log), the messages waiting, since when, and the bound in days.
    void Outbox_Near_Full(QString text, qint64 rows, qint64 oldestSecs, int days);
    // Messages were dropped, oldest first, because the bound was passed.
    void Outbox_Dropped(int rows);

private:
    bool Open_Outbox();
    void Tick();
    void Up();
    void Down(const QString &why);
    void Acked(int mid);
    void Check_Bound(qint64 nowSecs);
    void Flush_Acked();
    bool Store_Pending();

    Mqtt_Client client;
    Publishing_Values values;
    QString site_id, site_name, database_path, problem, problem_detail;
    Publishing_Texts::Problem problem_kind = Publishing_Texts::Problem::None;
    int outbox_days = 7;
    bool enabled = false;
    QSqlDatabase outbox;
    QString connection_name;
    QTimer timer;
    QVector<int> accepted, unreachable;
    // Reading messages not yet stored (the database was busy): stored first at the next chance.
    struct Pending {
        QString topic;
        QByteArray payload;
        qint64 created;
    };
    QVector<Pending> pending;
    QHash<qint32, QByteArray> states; // device ID -> latest retained state
    QHash<int, qint64> in_flight;     // message id -> outbox ID
    QVector<qint64> acked;            // outbox IDs to remove
    qint64 last_handed = 0;           // the highest outbox ID handed to the client
    bool warned = false;
    qint64 last_bound_check = 0;
};
