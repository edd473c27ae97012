#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// One message of a site as the ingest reads it: which site, which device, which kind, and its
// JSON body. Topics are "<prefix>/<site>/status", "<prefix>/<site>/<device>/reading|state",
// "<prefix>/<site>/alarm" and "<prefix>/<site>/audit".
struct Ingest_Message {
    enum class Kind { Status, Reading, State, Alarm, Audit };
    Kind kind = Kind::Status;
    QString site;
    qint32 device = 0;
    QJsonObject body;

    // False, with why, for a topic outside these forms or a payload that is not a JSON object. A
    // body naming another site than its topic is refused: the topic is what the broker checked.
    static bool Parse(const QString &prefix, const QString &topic, const QByteArray &payload,
                      Ingest_Message &out, QString *why = nullptr);
};
