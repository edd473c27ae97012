#pragma once

#include <QString>
#include <QStringList>

// The command line of cold-storage-ingest.
struct Ingest_Options {
    QString host;
    int port = 1883;
    bool tls = false;
    QString ca_file;
    QString user;
    QString password_file;
    QString database;
    QString prefix = QStringLiteral("coldstore");
    QString client_id = QStringLiteral("cold-storage-ingest");

    // "HOST", "HOST:PORT" or "[IPv6]:PORT"; false for an empty host or a port outside 1..65535.
    static bool Parse_Broker(const QString &text, QString &host, int &port);
    // The first line of the file, without its line end; false when it cannot be read.
    static bool Read_Password(const QString &path, QString &password, QString *why);
};
