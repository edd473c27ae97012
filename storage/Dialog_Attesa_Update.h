#pragma once

#include <QDialog>

// Progress dialog that drives the writing pass one device per tick.
class Dialog_Attesa_Update : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Attesa_Update(QWidget *parent = nullptr);

signals:
    void Esegui_Aggiornamento_DB(int Indice);
    void Aggiornamento_Terminato();
};
