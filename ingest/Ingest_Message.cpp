/*
 * Turns one topic and payload into a typed message, or refuses it with a reason. The topic is
 * taken apart first and decides kind, site and device; the payload is parsed afterwards, and a
 * site or device named in it can only confirm the topic.
 */
#include "ingest/Ingest_Message.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace {
bool refuse(QString *why, const QString &text) {
    if (why)
        *why = text;
    return false;
}
} // namespace

bool Ingest_Message::Parse(const QString &prefix, const QString &topic, const QByteArray &payload,
                           Ingest_Message &out, QString *why) {
    // With the slash, the prefix "coldstore" does not admit "coldstore2/x/status".
    if (!topic.startsWith(prefix + '/'))
        return refuse(why, QStringLiteral("not under the prefix"));
    const QStringList levels = topic.mid(prefix.size() + 1).split('/');
    // `out` is overwritten from here on, also when the message is refused later; `device` stays 0
    // for the two-level kinds.
    out = Ingest_Message();
    if (levels.size() == 2 && levels[1] == QLatin1String("status"))
        out.kind = Kind::Status;
    else if (levels.size() == 2 && levels[1] == QLatin1String("alarm"))
        out.kind = Kind::Alarm;
    else if (levels.size() == 2 && levels[1] == QLatin1String("audit"))
        out.kind = Kind::Audit;
    else if (levels.size() == 3 &&
             (levels[2] == QLatin1String("reading") || levels[2] == QLatin1String("state"))) {
        bool ok = false;
        out.device = levels[1].toInt(&ok);
        if (!ok || out.device <= 0)
            return refuse(why, QStringLiteral("no device number"));
        out.kind = levels[2] == QLatin1String("reading") ? Kind::Reading : Kind::State;
    } else {
        return refuse(why, QStringLiteral("unknown topic"));
    }
    out.site = levels[0];
    if (out.site.isEmpty())
        return refuse(why, QStringLiteral("no site"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(why, QStringLiteral("not a JSON object"));
    out.body = doc.object();
    // A "site" that is not a string reads as empty, which never equals the topic's site, so it is
    // refused too.
    if (out.body.contains("site") && out.body.value("site").toString() != out.site)
        return refuse(why, QStringLiteral("names another site"));
    // A "device" that is no integer reads as 0 and is refused, as the topic's number is positive
    // here.
    if (out.device > 0 && out.body.contains("device") && out.body.value("device").toInt() != out.device)
        return refuse(why, QStringLiteral("names another device"));
    return true;
}
