#pragma once

#include <QString>

// Where and how a site publishes its readings, alarms and audit records (table
// Publishing_Settings, one row). Off until an administrator turns it on.
struct Publishing_Values {
    bool enabled = false;
    QString host;
    int port = 1883;
    int tls = 0;     // 0 plain, 1 TLS with the system's CA store or `ca_file`
    QString ca_file; // empty: the system's CA store
    QString username;
    QString password; // kept as the SMTP password is: in the site's database, never logged
    QString site_id;  // empty: made from the site name
    QString topic_prefix = QStringLiteral("coldstore");

    bool operator==(const Publishing_Values &o) const {
        return enabled == o.enabled && host == o.host && port == o.port && tls == o.tls &&
               ca_file == o.ca_file && username == o.username && password == o.password &&
               site_id == o.site_id && topic_prefix == o.topic_prefix;
    }
    bool operator!=(const Publishing_Values &o) const { return !(*this == o); }
};
