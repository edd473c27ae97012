#include "supervision/Site_Database.h"

#include "storage/Database_Schema.h"

#include <QDebug>
#include <QSqlError>

bool Site_Database::Open(const QString &operation, int busyTimeoutMs) {
    const bool wasOpen = db.isOpen();
    QSqlError error;
    if (wasOpen || db.open()) {
        if (busyTimeoutMs > 0)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
        if (wasOpen)
            return true;
        // The driver opens anything; only reading the schema tells a database from other bytes.
        // A lock held elsewhere is no fault of the file: the operation meets it and copes.
        error = Database_Schema::Probe(db);
        if (!error.isValid() || Database_Schema::Is_Lock_Error(error)) {
            query = QSqlQuery(db);
            return true;
        }
        db.close();
    } else {
        error = db.lastError();
    }
    Warn(operation, error.text());
    return false;
}

void Site_Database::Warn(const QString &operation, const QString &driverError) {
    message_text = Database_Schema::Open_Error_Text(driverError);
    if (quiet) { // nobody is left to answer a box
        qDebug().noquote() << Database_Schema::Open_Error_Title(operation) << message_text;
        return;
    }
    emit Warning(Database_Schema::Open_Error_Title(operation), message_text);
}

void Site_Database::Close() {
    query = QSqlQuery();
    if (db.isOpen())
        db.close();
}
