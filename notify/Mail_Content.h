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

// Alarm, offline and test mails: headers, an empty line, the body lines.
QStringList Alarm_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now);
// The test mail's body: date and time line, then the test sentence with the site name.
QStringList Test_Body(const QDateTime &now, int language_index, const QString &site_name);
// A file as attachment lines: standard base64 in pieces of at most 76 characters, each followed
// by CR LF (what Mail_Job::attachment_lines holds).
QStringList Attachment_Lines(const QByteArray &file);
// The daily report: multipart with the job's attachment.
QStringList Report_Mail(const Mail_Job &job, const QString &recipient, const QDateTime &now);

// "Sun, 20 Dec 2026 22:19:06 +0100", independent of the locale.
QString Date_Header(const QDateTime &now);
QString Message_Id(const QDateTime &now);
} // namespace Mail_Content
