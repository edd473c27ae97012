// cold-storage-ingest: gathers what the sites publish to an MQTT broker into one PostgreSQL database.
#include "ingest/Central_Store.h"
#include "ingest/Ingest_Connection.h"
#include "ingest/Ingest_Message.h"
#include "ingest/Ingest_Options.h"
#include "supervision/Signal_Watcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

namespace {
// Exit code for a command line that cannot be used; kFailed covers the password file, the
// database, the MQTT client's start and a run that ends badly.
constexpr int kUsage = 2;
constexpr int kFailed = 1;
} // namespace

// Options are read first, then the database is opened, and only then does the broker connection
// start, so no message arrives before there is somewhere to write it. From there Run hands
// received batches to store_batch until a signal is pending.
int main(int argc, char *argv[]) {
    // Comes before the application object so that a signal during start-up stays pending until the
    // checks further down look for it.
    Signal_Watcher::Install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cold-storage-ingest"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Subscribes to everything the cold-storage sites publish under PREFIX/# and writes it into a "
        "PostgreSQL database, making its tables and views on the first run. Stop it with SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption broker("broker", "The MQTT broker, HOST or HOST:PORT (port 1883).",
                                    "HOST[:PORT]");
    const QCommandLineOption tls("tls", "Reach the broker over TLS.");
    const QCommandLineOption ca("ca", "The CA certificate of the broker (default: the system's).", "FILE");
    const QCommandLineOption user("user", "The broker user name.", "U");
    const QCommandLineOption passwordFile("password-file", "A file whose first line is the broker password.",
                                          "F");
    const QCommandLineOption database("database", "The PostgreSQL connection, as postgresql://... .", "URI");
    const QCommandLineOption prefix("prefix", "The sites' topic prefix (default coldstore).", "PREFIX");
    const QCommandLineOption clientId("client-id",
                                      "This ingest's MQTT client id (default cold-storage-ingest).", "ID");
    parser.addOptions({broker, tls, ca, user, passwordFile, database, prefix, clientId});
    parser.process(app);

    Ingest_Options o;
    // Parse_Broker stands last because it also fills o.host and o.port; it runs only when both
    // required options are given and no stray argument is left.
    if (!parser.isSet(broker) || !parser.isSet(database) || !parser.positionalArguments().isEmpty() ||
        !Ingest_Options::Parse_Broker(parser.value(broker), o.host, o.port)) {
        qCritical().noquote() << "usage: cold-storage-ingest --broker HOST[:PORT] [--tls --ca FILE --user U "
                                 "--password-file F] --database \"postgresql://...\" (see --help)";
        return kUsage;
    }
    // Naming a CA file is enough to turn TLS on: --ca FILE without --tls still gives true.
    o.tls = parser.isSet(tls) || parser.isSet(ca);
    o.ca_file = parser.value(ca);
    o.user = parser.value(user);
    o.database = parser.value(database);
    // Without this test an absent option would replace the default prefix with an empty string.
    if (parser.isSet(prefix))
        o.prefix = parser.value(prefix);
    if (parser.isSet(clientId))
        o.client_id = parser.value(clientId);
    QString password;
    if (parser.isSet(passwordFile)) {
        QString why;
        if (!Ingest_Options::Read_Password(parser.value(passwordFile), password, &why)) {
            qCritical().noquote() << "password file" << parser.value(passwordFile)
                                  << "cannot be read:" << why;
            return kFailed;
        }
    }

    Central_Store store;
    if (!store.Open(o.database)) {
        qCritical().noquote() << "the database cannot be used:" << store.Error();
        return kFailed;
    }
    // A stop that came while the database was opening ends here with 0, before the broker is
    // contacted.
    if (Signal_Watcher::Pending())
        return 0;

    // Counts over the whole run, not per batch; a batch that is retried is parsed again and its
    // bad messages count again.
    qint64 refused = 0;
    // One batch in one transaction; false leaves the batch (and its PUBACKs) for the next try.
    auto store_batch = [&](const QVector<Ingest_Connection::Received> &received) -> bool {
        QVector<Ingest_Message> batch;
        batch.reserve(received.size());
        for (const Ingest_Connection::Received &r : received) {
            Ingest_Message m;
            QString why;
            // Bad messages are dropped, with the warnings thinned out: numbers 1 to 20 are logged,
            // 21 to 999 are not, 1000 is, then every thousandth.
            if (Ingest_Message::Parse(o.prefix, r.topic, r.payload, m, &why))
                batch.append(std::move(m));
            else if (++refused <= 20 || refused % 1000 == 0)
                qWarning().noquote() << "message on" << r.topic << "ignored:" << why;
        }
        // A batch with nothing readable counts as done, otherwise the same bad messages would come
        // back for ever.
        if (batch.isEmpty() || store.Write(batch))
            return true;
        // A failed write on a closed connection says nothing about the data, so the whole batch is
        // kept, whatever Reconnect achieves.
        if (!store.Is_Open()) {
            qWarning().noquote() << "database lost:" << store.Error() << "(retrying)";
            store.Reconnect();
            return false;
        }
        // One message the database refuses must not hold back the others.
        for (const Ingest_Message &m : batch)
            if (!store.Write({m})) {
                // The connection went during the single writes: the whole batch comes again,
                // including messages this loop has already written.
                if (!store.Is_Open())
                    return false;
                qWarning().noquote() << "message of site" << m.site << "refused:" << store.Error();
            }
        // True even when some messages were refused, so these are given up after their warning and
        // not retried.
        return true;
    };

    Mqtt_Client::Options co;
    co.client_id = o.client_id;
    co.host = o.host;
    co.port = o.port;
    co.tls = o.tls;
    co.ca_file = o.ca_file;
    co.username = o.user;
    co.password = password;
    // The broker keeps the subscription and queued messages under the client id, so the id must
    // stay the same from one start to the next.
    co.clean_session = false;
    co.max_inflight = 100;
    Ingest_Connection connection;
    if (!connection.Start(co, o.prefix + "/#")) {
        qCritical().noquote() << "the MQTT client cannot start:" << connection.Error();
        return kFailed;
    }
    qInfo().noquote() << "cold-storage-ingest: broker" << o.host << o.port << "prefix" << o.prefix;
    // What arrived before a stop is written and acknowledged; what comes after it waits in the
    // broker's session for the next start.
    const bool whole = connection.Run(store_batch, [] { return Signal_Watcher::Pending(); });
    qInfo().noquote() << QStringLiteral("signal %1: stopping in order").arg(Signal_Watcher::Pending_Number());
    return whole ? 0 : kFailed;
}
