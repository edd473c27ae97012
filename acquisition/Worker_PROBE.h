#pragma once

#include <QHostAddress>
#include <QObject>
#include <atomic>

// Polls one device on its own thread. (Protocol engine: acquisition work in progress.)
class Worker_PROBE : public QObject {
    Q_OBJECT
public:
    Worker_PROBE(int deviceIndex, const QString &ipAddress, int kindIndex);

    const int device_index;
    const int kind_index;
    QHostAddress address;

    // Register 10 of the last sweep as a signed integer and as a float of the same value.
    qint16 value_int = 0;
    float value_float = 0;
    std::atomic<int> start_flag{0};
    std::atomic<bool> stop_flag{false};

signals:
    void Errore_Connessione_Worker_PROBE(Worker_PROBE *worker);
    void Invia_Dati_Ricevuti_PROBE(Worker_PROBE *worker);
    void finished_PROBE(Worker_PROBE *worker);

public slots:
    void do_work();
};
