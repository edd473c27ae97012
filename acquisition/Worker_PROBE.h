#pragma once

#include "acquisition/Acquisition_Worker.h"

// Polls a temperature probe (model 4): one request per sweep.
class Worker_PROBE : public Acquisition_Worker {
    Q_OBJECT
public:
    Worker_PROBE(int deviceIndex, const QString &ipAddress, int kindIndex);

    // Register 10 of the last sweep as a signed integer and as a float of the same value.
    qint16 value_int = 0;
    float value_float = 0;

signals:
    void Errore_Connessione_Worker_PROBE(Worker_PROBE *worker);
    void Invia_Dati_Ricevuti_PROBE(Worker_PROBE *worker);
    void finished_PROBE(Worker_PROBE *worker);

public slots:
    void Disconnect_Worker_PROBE();
    void Esegui_Richiesta_PROBE();

protected:
    int Step_Count() const override { return 1; }
    QByteArray Build_Request(int step) const override;
    void Judge_Reply(const QByteArray &frame) override;
    void Emit_Data() override { emit Invia_Dati_Ricevuti_PROBE(this); }
    void Emit_Error() override { emit Errore_Connessione_Worker_PROBE(this); }
    void Emit_Finished() override { emit finished_PROBE(this); }
};
