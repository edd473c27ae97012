#include "notify/Mail_Content.h"

#include <QUuid>

namespace {
QString subjectLine(int language_index) {
    return language_index == 1 ? QStringLiteral("Subject:ALLARME") : QStringLiteral("Subject:ALARM");
}

QStringList commonHeaders(const Mail_Job &job, const QString &recipient, const QString &subject,
                          const QDateTime &now) {
    return {QStringLiteral("From:<") + job.smtp_user + QLatin1Char('>'),
            QStringLiteral("To:<") + recipient + QLatin1Char('>'), subject,
            QStringLiteral("Date: ") + Mail_Content::Date_Header(now),
            QStringLiteral("Message-ID: ") + Mail_Content::Message_Id(now)};
}
} // namespace

QByteArray Mail_Content::Frame_Data(const QStringList &lines) {
    QByteArray out;
    for (const QString &entry : lines) {
        QString text = entry;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList physical = text.split(QLatin1Char('\n'));
        for (const QString &line : physical) {
            const QByteArray bytes = line.toUtf8();
            if (bytes.startsWith('.'))
                out += '.';
            out += bytes;
            out += "\r\n";
        }
    }
    return out;
}

QStringList Mail_Content::Alarm_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now) {
    QStringList lines = commonHeaders(job, recipient, subjectLine(job.language_index), now);
    lines << QStringLiteral("MIME-Version: 1.0") << QStringLiteral("Content-Type: text/plain; charset=UTF-8")
          << QStringLiteral("Content-Transfer-Encoding: 8bit") << QString();
    lines << job.body_lines;
    return lines;
}

QStringList Mail_Content::Test_Body(const QDateTime &now, int language_index, const QString &site_name) {
    const QDate d = now.date();
    const QTime t = now.time();
    const QString first =
        QString::asprintf("%d.%d.%04d - %02d:%02d   ", d.day(), d.month(), d.year(), t.hour(), t.minute());
    QString second;
    switch (language_index) {
    case 1:
        second = QStringLiteral("Messaggio Test - %1\n");
        break;
    case 2:
        second = QStringLiteral("Test Nachricht - %1\n");
        break;
    default:
        second = QStringLiteral("Test Message - %1\n");
        break;
    }
    return {first, second.arg(site_name)};
}

QStringList Mail_Content::Attachment_Lines(const QByteArray &file) {
    const QByteArray b64 = file.toBase64();
    QStringList lines;
    for (int i = 0; i < b64.size(); i += 76)
        lines << QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
    return lines;
}

QStringList Mail_Content::Report_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now) {
    QStringList lines = commonHeaders(job, recipient, QStringLiteral("Subject:REPORT"), now);
    lines << QStringLiteral("MIME-Version: 1.0") << QStringLiteral("Content-Type: multipart/mixed;")
          << QStringLiteral(" boundary= \"____boundary\"") << QString() << QStringLiteral("--____boundary")
          << QStringLiteral("Content-Type: text/plain; charset=UTF-8")
          << QStringLiteral("Content-Transfer-Encoding: 8bit") << QString();
    lines << job.body_lines;
    lines << QString() << QStringLiteral("--____boundary")
          << (job.report_is_pdf ? QStringLiteral("Content-Type: application/octet-stream")
                                : QStringLiteral("Content-Type: text/csv"))
          << QStringLiteral("Content-Transfer-Encoding: base64")
          << QStringLiteral("Content-Disposition: attachment; ")
          << (job.report_is_pdf ? QStringLiteral(" filename= \"report.pdf\"")
                                : QStringLiteral(" filename= \"report.csv\""))
          << QString();
    // The attachment lines come with their own line end; the framing adds it back.
    for (QString piece : job.attachment_lines) {
        while (piece.endsWith(QLatin1Char('\n')) || piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        lines << piece;
    }
    lines << QStringLiteral("--____boundary--");
    return lines;
}

QString Mail_Content::Date_Header(const QDateTime &now) {
    static const char *days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = now.date();
    const QTime t = now.time();
    const int offset = now.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", days[d.dayOfWeek() - 1], d.day(),
                             months[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(),
                             offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
}

QString Mail_Content::Message_Id(const QDateTime &now) {
    return QStringLiteral("<%1.%2@%3>")
        .arg(now.toMSecsSinceEpoch())
        .arg(QUuid::createUuid().toString(QUuid::Id128))
        .arg(QStringLiteral(SUPERVISOR_EHLO_NAME));
}
