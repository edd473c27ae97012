#pragma once

#include <QString>

// What publishing shows on screen and mails, in the site's language (0 English, 1 Italian,
// 2 German; any other index shows English).
class Publishing_Texts {
public:
    // Why the publisher did not start with its settings.
    enum class Problem {
        None,
        Host_Missing,
        Site_Id_Invalid,
        Prefix_Invalid,
        Outbox_Unavailable, // detail: the driver's reason
        Client_Refused      // detail: the client library's reason
    };

    // The warning before the outbox bound drops anything: how many messages wait since when (local
    // time), and after how many days the oldest go.
    static QString Outbox_Near_Full(qint64 rows, qint64 oldestSecs, int days, int language);
    static QString Not_Started(Problem problem, const QString &detail, int language);
};
