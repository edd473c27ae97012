#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The site's database connection on the main thread: opened at the start of each operation and
// closed at its end. A failure to open is reported through Warning (the window shows the box);
// once nobody is left to answer a box (`quiet`) it becomes a debug line.
class Site_Database : public QObject {
    Q_OBJECT
public:
    explicit Site_Database(QObject *parent = nullptr) : QObject(parent) {}

    QSqlDatabase db;
    QSqlQuery query;
    QString path;
    QString message_text; // the last database error text, also shown by other warnings
    bool quiet = false;

    // Opens the connection and checks that the file is a database; on failure warns with a title
    // after `operation`. A busy timeout (ms) other than 0 bounds every wait for a lock held by
    // another connection from here on.
    bool Open(const QString &operation, int busyTimeoutMs = 0);
    // The database warning: "Corvalenti SS - " + operation, the driver's error in the text.
    void Warn(const QString &operation, const QString &driverError);
    void Close();

signals:
    void Warning(QString title, QString text);
};
