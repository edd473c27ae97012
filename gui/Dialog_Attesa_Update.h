#pragma once

#include <QDialog>
#include <QTimer>

class QKeyEvent;
class QLabel;
class QProgressBar;

// Progress dialog that drives the writing pass one device per tick.
class Dialog_Attesa_Update : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Attesa_Update(QWidget *parent = nullptr);

    void Imposta_Lingua(int language);
    void Imposta_Progresso(int value);
    // Device counter 0, first tick after 150 ms.
    void Avvia();

    QTimer *Timer_Update = nullptr;
    int Contatore_Dispositivi = 0; // next device to write
    int Numero_Dispositivi = 0;    // devices of this pass, set by the caller

    QLabel *label_Testo = nullptr;
    QProgressBar *progressBar_Attesa = nullptr;

signals:
    void Esegui_Aggiornamento_DB(int Indice);
    void Aggiornamento_Terminato();

public slots:
    void Timer_Timeout_Emit_Signal();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
