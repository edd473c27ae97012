/*
 * Builds whole mail messages as lists of text lines and turns such a list into the bytes that go
 * over the wire. Alarm_Mail and Report_Mail both start with commonHeaders, add their MIME headers
 * and then the body, either as it is or through Quoted_Printable. Frame_Data comes last, because
 * it alone adds the final line ends and doubles leading dots. No state is kept between calls: the
 * time, the language and the job all come in as arguments.
 */
#include "notify/Mail_Content.h"

#include <QUuid>

namespace {
// Index 1 gets the Italian word and any other index, German included, the English one. The header
// name is part of the result because commonHeaders inserts subject lines unchanged.
QString subjectLine(int language_index) {
    return language_index == 1 ? QStringLiteral("Subject:ALLARME") : QStringLiteral("Subject:ALARM");
}

// The subject is a list because Header_Lines may fold it over several lines. Both addresses go in
// verbatim, so they must have passed Is_Safe_Mail_Address before.
QStringList commonHeaders(const Mail_Job &job, const QString &recipient, const QStringList &subject,
                          const QDateTime &now) {
    return QStringList{QStringLiteral("From:<") + job.smtp_user + QLatin1Char('>'),
                       QStringLiteral("To:<") + recipient + QLatin1Char('>')} +
           subject +
           QStringList{QStringLiteral("Date: ") + Mail_Content::Date_Header(now),
                       QStringLiteral("Message-ID: ") + Mail_Content::Message_Id(now)};
}

// The header must name the encoding the body really has, so callers pass the same flag here and to
// their choice between raw lines and Quoted_Printable.
QString transferEncoding(bool eight_bit) {
    return eight_bit ? QStringLiteral("Content-Transfer-Encoding: 8bit")
                     : QStringLiteral("Content-Transfer-Encoding: quoted-printable");
}

QStringList physicalLines(const QStringList &lines) {
    QStringList out;
    for (const QString &entry : lines) {
        QString text = entry;
        // CR LF goes first; otherwise its CR and LF would each count as a break and leave an empty
        // line between. "a\r\nb\rc" gives a, b, c, and "x\n" gives x and an empty line.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out += text.split(QLatin1Char('\n'));
    }
    return out;
}

// One line of UTF-8 as quoted-printable lines (RFC 2045 6.7): "=" and every byte outside
// printable ASCII as "=XX", a blank or tab at the end encoded, and no line over 76 characters.
QStringList qpLine(const QByteArray &bytes) {
    static const char hex[] = "0123456789ABCDEF";
    QStringList out;
    QString line;
    for (int i = 0; i < bytes.size(); ++i) {
        // Unsigned, because a negative char would make c >> 4 a negative index into the hex table.
        // Byte 0xC3 gives 12 and 3, so "=C3".
        const uchar c = uchar(bytes.at(i));
        const bool last = i + 1 == bytes.size();
        QString piece;
        // A leading dot is encoded too, so no relay's dot handling can touch the line.
        if ((c >= 33 && c <= 126 && c != '=' && !(c == '.' && line.isEmpty())) ||
            ((c == ' ' || c == '\t') && !last))
            piece = QChar(c);
        else
            piece = QStringLiteral("=") + QChar(hex[c >> 4]) + QChar(hex[c & 15]);
        // Room for the piece and, unless the line ends with it, the soft break's "=".
        if (line.size() + piece.size() > (last ? 76 : 75)) {
            // A piece moves to the next line whole, so no "=XX" is ever cut in two. With 75
            // characters collected, a final "a" still fits as the 76th, while an "a" with more to
            // follow forces the break here.
            out << line + QLatin1Char('=');
            line.clear();
            // This dot was judged while the line still had text before it. The break has just made
            // it the first character of a new line, so it needs encoding after all.
            if (c == '.')
                piece = QStringLiteral("=2E");
        }
        line += piece;
    }
    // Also reached with no bytes at all, so an empty input line stays an empty output line.
    out << line;
    return out;
}
} // namespace

QStringList Mail_Content::Quoted_Printable(const QStringList &lines) {
    QStringList out;
    // Splitting comes before encoding: a line break that reached qpLine would become "=0A" or
    // "=0D" inside the line instead of ending it.
    for (const QString &line : physicalLines(lines))
        out += qpLine(line.toUtf8());
    return out;
}

bool Mail_Content::Is_Seven_Bit(const QStringList &lines) {
    for (const QString &line : lines) {
        for (const QChar c : line) {
            if (c.unicode() > 0x7f)
                return false;
        }
    }
    return true;
}

// The split comes before the dot test, so a dot after an inner line break is doubled too: "a\n.b"
// becomes "a", CR LF, "..b", CR LF. The single "." line that ends the SMTP data is not part of the
// result.
QByteArray Mail_Content::Frame_Data(const QStringList &lines) {
    QByteArray out;
    for (const QString &line : physicalLines(lines)) {
        const QByteArray bytes = line.toUtf8();
        if (bytes.startsWith('.'))
            out += '.';
        out += bytes;
        out += "\r\n";
    }
    return out;
}

QStringList Mail_Content::Alarm_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                                     bool eight_bit) {
    QStringList lines = commonHeaders(job, recipient, {subjectLine(job.language_index)}, now);
    // The empty string at the end is the blank line that separates headers from body; without it
    // the body lines would be read as headers.
    lines << QStringLiteral("MIME-Version: 1.0") << QStringLiteral("Content-Type: text/plain; charset=UTF-8")
          << transferEncoding(eight_bit) << QString();
    lines << (eight_bit ? job.body_lines : Quoted_Printable(job.body_lines));
    return lines;
}

QStringList Mail_Content::Test_Body(const QDateTime &now, int language_index, const QString &site_name) {
    const QDate d = now.date();
    const QTime t = now.time();
    // Day and month are not padded but the time is: 5 December 2026, 9:07 gives "5.12.2026 -
    // 09:07" and three blanks.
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
    // The "\n" at the end of the second entry becomes an extra empty line once the body is split
    // into physical lines.
    return {first, second.arg(site_name)};
}

QStringList Mail_Content::Attachment_Lines(const QByteArray &file) {
    const QByteArray b64 = file.toBase64();
    QStringList lines;
    // 76 characters carry 57 bytes of the file. A file of 100 bytes has 136 characters and gives
    // pieces of 76 and 60; an empty file gives no lines.
    for (int i = 0; i < b64.size(); i += 76)
        lines << QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
    return lines;
}

QString Mail_Content::Report_Subject(const QString &site, const QDate &day) {
    QString subject = QStringLiteral("REPORT");
    // simplified() trims and turns inner runs of whitespace, line breaks included, into one blank,
    // so a name of blanks counts as empty.
    const QString name = site.simplified();
    if (!name.isEmpty())
        subject += QStringLiteral(" - ") + name;
    if (day.isValid())
        subject += QStringLiteral(" - ") + day.toString(QStringLiteral("yyyy-MM-dd"));
    return subject;
}

QStringList Mail_Content::Header_Lines(const QString &name, const QString &text) {
    QString clean = text;
    for (QChar &c : clean)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    bool plain = true;
    for (const QChar c : clean)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    // Plain text stays on one line whatever its length; only encoded text is folded.
    if (plain)
        return {name + QLatin1Char(':') + clean};
    // Encoded words of whole characters, each line within 76 characters: the first after the
    // header's name, the others on folded lines after a blank.
    QStringList words;
    QByteArray chunk;
    const int wordOverhead = 12; // "=?UTF-8?B?" and "?="
    // Base64 turns 3 bytes into 4 characters, so the room is rounded down to whole groups. For
    // "Subject": 76 - 7 - 1 - 12 = 56 characters, or 42 bytes.
    int limit = (76 - int(name.size()) - 1 - wordOverhead) / 4 * 3;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) +
                         QStringLiteral("?=");
        chunk.clear();
        // From the second word on, only the folding blank precedes it: 63 characters of room,
        // rounded down to 60, or 45 bytes.
        limit = (76 - 1 - wordOverhead) / 4 * 3;
    };
    for (int i = 0; i < clean.size(); ++i) {
        // A surrogate pair is taken as one character. Converted separately, its halves would not
        // give valid UTF-8, and a word could end in the middle of a character.
        const int n = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > limit)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    QStringList lines{name + QLatin1Char(':') + words.value(0)};
    // The leading blank marks a continuation of the header. Mail readers drop the space between
    // neighbouring encoded words, so it does not show up in the text.
    for (int i = 1; i < words.size(); ++i)
        lines << QLatin1Char(' ') + words[i];
    return lines;
}

QStringList Mail_Content::Report_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                                      bool eight_bit) {
    // The subject carries the day of the report, not of the sending; the current day stands in
    // only when the job has no valid report time.
    const QDate day = (job.report_time.isValid() ? job.report_time : now).date();
    QStringList lines = commonHeaders(
        job, recipient, Header_Lines(QStringLiteral("Subject"), Report_Subject(job.site_name, day)), now);
    lines << QStringLiteral("MIME-Version: 1.0") << QStringLiteral("Content-Type: multipart/mixed;")
          << QStringLiteral(" boundary= \"____boundary\"") << QString() << QStringLiteral("--____boundary")
          << QStringLiteral("Content-Type: text/plain; charset=UTF-8") << transferEncoding(eight_bit)
          << QString();
    lines << (eight_bit ? job.body_lines : Quoted_Printable(job.body_lines));
    // The empty line keeps the delimiter off the body's last line, since a boundary is recognised
    // only at the start of a line.
    lines << QString() << QStringLiteral("--____boundary")
          << (job.report_is_pdf ? QStringLiteral("Content-Type: application/pdf")
                                : QStringLiteral("Content-Type: text/csv; charset=UTF-8"))
          << QStringLiteral("Content-Transfer-Encoding: base64")
          << QStringLiteral("Content-Disposition: attachment; ")
          << (job.report_is_pdf ? QStringLiteral(" filename= \"report.pdf\"")
                                : QStringLiteral(" filename= \"report.csv\""))
          << QString();
    // The attachment lines come with their own line end; the framing adds it back.
    for (QString piece : job.attachment_lines) {
        // With a line end left on, physicalLines would split every piece into itself and an empty
        // line. The loop works on a copy, so the job keeps its lines for the next recipient.
        while (piece.endsWith(QLatin1Char('\n')) || piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        lines << piece;
    }
    lines << QStringLiteral("--____boundary--");
    return lines;
}

QString Mail_Content::Date_Header(const QDateTime &now) {
    // Fixed English names, as mail dates require. dayOfWeek() runs from 1 (Monday) to 7 and
    // month() from 1 to 12, hence the - 1 below; `now` must be valid, as an invalid date returns 0
    // for both.
    static const char *days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = now.date();
    const QTime t = now.time();
    const int offset = now.offsetFromUtc() / 60;
    // The sign is printed apart from the digits, because dividing -30 minutes by 60 gives 0 and
    // would lose it. An offset of -210 minutes becomes "-0330".
    const int absOffset = offset < 0 ? -offset : offset;
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", days[d.dayOfWeek() - 1], d.day(),
                             months[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(),
                             offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
}

// The random UUID keeps two ids apart even within one millisecond, so every call gives a new one
// and a message that is built again gets another id.
QString Mail_Content::Message_Id(const QDateTime &now) {
    return QStringLiteral("<%1.%2@%3>")
        .arg(now.toMSecsSinceEpoch())
        .arg(QUuid::createUuid().toString(QUuid::Id128))
        .arg(QStringLiteral(SUPERVISOR_EHLO_NAME));
}
