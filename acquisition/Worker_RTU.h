#pragma once

#include <QHostAddress>
#include <QObject>
#include <atomic>

// Polls one device on its own thread. (Protocol engine: acquisition work in progress.)
class Worker_RTU : public QObject {
    Q_OBJECT
public:
    Worker_RTU(int deviceIndex, const QString &ipAddress, int kindIndex, quint8 unitAddress);

    const int device_index;
    const int kind_index;
    QHostAddress address;
    quint8 mb_address = 0;
    // Decoded values of the last sweep: set point and temperature (u / 10 - 152), raw words 9-11.
    float setpoint = 0;
    float temperature = 0;
    quint16 word_9 = 0, word_10 = 0, word_11 = 0;
    std::atomic<int> start_flag{0};
    std::atomic<bool> stop_flag{false};

signals:
    void Errore_Connessione_Worker_RTU(Worker_RTU *worker);
    void Invia_Dati_Ricevuti_RTU(Worker_RTU *worker);
    void finished_RTU(Worker_RTU *worker);

public slots:
    void do_work();
};
