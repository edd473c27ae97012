#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QProgressBar;

// Progress dialog of the writing pass; the pass runs in the supervision, the dialog only shows it.
class Dialog_Attesa_Update : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Attesa_Update(QWidget *parent = nullptr);

    void Imposta_Lingua(int language);
    void Imposta_Progresso(int value);

    QLabel *label_Testo = nullptr;
    QProgressBar *progressBar_Attesa = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
