#include "gui/Dialog_Attesa_Update.h"

#include <QKeyEvent>

#include "base/Clock.h"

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
    Timer_Update = new QTimer(this);
    connect(Timer_Update, &QTimer::timeout, this, &Dialog_Attesa_Update::Timer_Timeout_Emit_Signal);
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

void Dialog_Attesa_Update::Avvia() {
    Contatore_Dispositivi = 0;
    Timer_Update->start(Clock::Period(150));
}

void Dialog_Attesa_Update::Timer_Timeout_Emit_Signal() {
    Timer_Update->stop();
    if (Contatore_Dispositivi >= Numero_Dispositivi) {
        // Closed here as well as by the receiver, so the modal run always ends with the pass.
        close();
        emit Aggiornamento_Terminato();
        return;
    }
    // The receiver writes the device and restarts the timer.
    emit Esegui_Aggiornamento_DB(Contatore_Dispositivi++);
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
