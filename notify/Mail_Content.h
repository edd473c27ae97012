#pragma once

#include "notify/Mail_Job.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// The messages the mail workers write after "354", as lines, and their framing for the wire.
namespace Mail_Content {
// Every line ends in CR LF (a "\n" inside a line is a line end of its own) and a line that
// begins with "." gets a second one, so no text can end the message early.
QByteArray Frame_Data(const QStringList &lines);

// Alarm, offline and test mails: headers, an empty line, the body lines. `eight_bit`: the body
// goes as 8-bit UTF-8 (to a server that offers 8BITMIME), else quoted-printable.
QStringList Alarm_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                       bool eight_bit = true);
// The test mail's body: date and time line, then the test sentence with the site name.
QStringList Test_Body(const QDateTime &now, int language_index, const QString &site_name);
// A file as attachment lines: standard base64 in pieces of at most 76 characters, each followed
// by CR LF (what Mail_Job::attachment_lines holds).
QStringList Attachment_Lines(const QByteArray &file);
// "REPORT - <site> - yyyy-MM-dd" (without the parts that are empty or invalid).
QString Report_Subject(const QString &site, const QDate &day);
// A header "Name:text" as it goes on the wire: as it is when plain printable ASCII, otherwise as
// UTF-8 encoded words on folded lines. Control characters become blanks, so no text can end the
// header early.
QStringList Header_Lines(const QString &name, const QString &text);
// The daily report: multipart with the job's attachment; `eight_bit` as for Alarm_Mail.
QStringList Report_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                        bool eight_bit = true);
// Text lines (a "\n" inside one is a line end of its own) as quoted-printable lines of UTF-8:
// at most 76 characters each, a soft line break ("=" at the end) where a line is cut.
QStringList Quoted_Printable(const QStringList &lines);
// True when every line is plain ASCII, so 8-bit and quoted-printable bodies are the same text.
bool Is_Seven_Bit(const QStringList &lines);

// "Sun, 20 Dec 2026 22:19:06 +0100", independent of the locale.
QString Date_Header(const QDateTime &now);
QString Message_Id(const QDateTime &now);
} // namespace Mail_Content
