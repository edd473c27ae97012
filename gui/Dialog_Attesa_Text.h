#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;

// Modal "please wait" line shown while the cycle stops, rebuilds or the program closes.
class Dialog_Attesa_Text : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Attesa_Text(QWidget *parent = nullptr);
    void Imposta_Testo(const QString &text);
    QString Testo() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *label = nullptr;
};
