#pragma once

#include "acquisition/Acquisition_Worker.h"
#include "base/Direct_Words.h"

// Polls a directly reached controller (models 0 to 2): three register blocks per sweep.
class Worker_TCP : public Acquisition_Worker {
    Q_OBJECT
public:
    Worker_TCP(int deviceIndex, const QString &ipAddress, int kindIndex);

    // Kept words of the last sweep; read by the main window after the data signal.
    Direct_Words words;

signals:
    void Errore_Connessione_Worker_TCP(Worker_TCP *worker);
    void Invia_Dati_Ricevuti_TCP(Worker_TCP *worker);
    void finished_TCP(Worker_TCP *worker);

public slots:
    void Disconnect_Worker_TCP();
    void Esegui_Richiesta_TCP();

protected:
    int Step_Count() const override;
    QByteArray Build_Request(int step) const override;
    void Begin_Sweep() override;
    void Judge_Reply(const QByteArray &frame) override;
    void Emit_Data() override { emit Invia_Dati_Ricevuti_TCP(this); }
    void Emit_Error() override { emit Errore_Connessione_Worker_TCP(this); }
    void Emit_Finished() override { emit finished_TCP(this); }
};
