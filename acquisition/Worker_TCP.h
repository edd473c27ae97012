#pragma once

#include "Direct_Words.h"

#include <QHostAddress>
#include <QObject>
#include <atomic>

// Polls one device on its own thread. (Protocol engine: acquisition work in progress.)
class Worker_TCP : public QObject {
    Q_OBJECT
public:
    Worker_TCP(int deviceIndex, const QString &ipAddress, int kindIndex);

    const int device_index;
    const int kind_index;
    QHostAddress address;

    // Kept words of the last sweep; read by the main window after the data signal.
    Direct_Words words;
    std::atomic<int> start_flag{0};
    std::atomic<bool> stop_flag{false};

signals:
    void Errore_Connessione_Worker_TCP(Worker_TCP *worker);
    void Invia_Dati_Ricevuti_TCP(Worker_TCP *worker);
    void finished_TCP(Worker_TCP *worker);

public slots:
    void do_work();
};
