#pragma once

#include "base/Publishing_Values.h"

#include <QString>

// The "Publishing" fields as typed, and the rule that checks them before anything is stored.
struct Publishing_Form {
    bool enabled = false;
    QString host;
    QString port = QStringLiteral("1883");
    bool tls = false;
    QString ca_file;
    QString username;
    QString password;
    QString site_id; // empty: made from the site name
    QString topic_prefix = QStringLiteral("coldstore");
    QString outbox_days = QStringLiteral("7");

    enum class Error {
        None,
        Host_Missing,
        Port_Invalid,
        Ca_File_Missing,
        Site_Id_Invalid,
        Prefix_Invalid,
        Outbox_Days_Invalid,
    };

    static Publishing_Form From(const Publishing_Values &values, int outboxDays);
    // The first error. A form that is switched off is checked all the same, so what is stored
    // can be switched on later as it is.
    Error Check(const QString &siteName) const;
    // The checked form as stored values (Check first).
    Publishing_Values Values() const;
    int Outbox_Days() const { return outbox_days.trimmed().toInt(); }
    // The error's text in the language (0 English, 1 Italian, 2 German).
    static QString Error_Text(Error error, int language);
};
