#pragma once

#include "acquisition/Acquisition_Worker.h"

// Polls a device behind the RS485 gateway (model 3), addressed by its unit address.
class Worker_RTU : public Acquisition_Worker {
    Q_OBJECT
public:
    Worker_RTU(int deviceIndex, const QString &ipAddress, int kindIndex, quint8 unitAddress);

    quint8 mb_address = 0;
    // Decoded values of the last sweep: set point and temperature (u / 10 - 152), raw words 9-11.
    float setpoint = 0;
    float temperature = 0;
    quint16 word_9 = 0, word_10 = 0, word_11 = 0;

signals:
    void Errore_Connessione_Worker_RTU(Worker_RTU *worker);
    void Invia_Dati_Ricevuti_RTU(Worker_RTU *worker);
    void finished_RTU(Worker_RTU *worker);

public slots:
    void Disconnect_Worker_RTU();
    void Esegui_Richiesta_RTU();

protected:
    int Step_Count() const override;
    QByteArray Build_Request(int step) const override;
    void Judge_Reply(const QByteArray &frame) override;
    bool Close_Before_Result() const override { return true; }
    void Emit_Data() override { emit Invia_Dati_Ricevuti_RTU(this); }
    void Emit_Error() override { emit Errore_Connessione_Worker_RTU(this); }
    void Emit_Finished() override { emit finished_RTU(this); }
};
