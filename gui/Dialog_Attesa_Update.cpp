#include "gui/Dialog_Attesa_Update.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

Dialog_Attesa_Update::Dialog_Attesa_Update(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Attesa_Update");
    setWindowTitle("Dialog");
    label_Testo = new QLabel(this);
    label_Testo->setObjectName("label_Testo");
    label_Testo->setGeometry(25, 19, 420, 30);
    label_Testo->setAlignment(Qt::AlignCenter);
    label_Testo->setText("TextLabel");
    progressBar_Attesa = new QProgressBar(this);
    progressBar_Attesa->setObjectName("progressBar_Attesa");
    progressBar_Attesa->setGeometry(25, 62, 420, 50);
    progressBar_Attesa->setValue(24);
    setWindowFlags(Qt::CustomizeWindowHint);
    setFixedSize(470, 140);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_Attesa_Update::Imposta_Lingua(int language) {
    static const char *const texts[3] = {"Please wait updating Database",
                                         "Attendere Termine Aggiornamento Database",
                                         "Bitte warten Sie, bis die Datenbank aktualisiert ist"};
    label_Testo->setText(texts[language >= 0 && language < 3 ? language : 0]);
}

void Dialog_Attesa_Update::Imposta_Progresso(int value) {
    progressBar_Attesa->setValue(value);
}

// Escape would end the modal run in the middle of a pass and hand the window back to the user;
// only the end of the pass closes the dialog.
void Dialog_Attesa_Update::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
