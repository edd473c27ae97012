#pragma once

#include <QDialog>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

class QKeyEvent;
class QLabel;

// Start-up dialog: logo, then one progress line per step; its timer drives the start-up sequence.
class Dialog_1_Partenza : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_1_Partenza(QWidget *parent = nullptr);
    void Imposta_Testo(const QString &text);
    QString Testo() const;

    QTimer Timer_Start_Up;
    int Step_Start_Up = 0;
    int Contatore_Istanze = 0;

signals:
    void Dialogo_Start_Up_Finito(int step);

public slots:
    void Update_Start_UP();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *label_Dialog_Start = nullptr;
    QPixmap Logo;
    QPalette Sfondo;
};
