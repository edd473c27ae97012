/*
 * Shows a frameless start-up window and passes on the start-up steps one timeout at a time. Each
 * timeout of Timer_Start_Up stops the timer and emits Step_Start_Up; nothing here restarts the
 * timer or advances the step, so the receiver of the signal has to do both.
 */
#include "gui/Dialog_1_Partenza.h"

#include "supervision/Instance_Check.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>

Dialog_1_Partenza::Dialog_1_Partenza(QWidget *parent) : QDialog(parent), Timer_Start_Up(this) {
    setObjectName("Dialog_1_Partenza");
    setWindowTitle("Dialog");
    Sfondo = palette();
    Sfondo.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(Sfondo);
    setAutoFillBackground(true);

    label_Dialog_Start = new QLabel(this);
    label_Dialog_Start->setObjectName("label_Dialog_Start");
    label_Dialog_Start->setGeometry(20, 20, 380, 50);
    label_Dialog_Start->setFont(QFont("Times New Roman", 10));
    label_Dialog_Start->setAlignment(Qt::AlignCenter);
    Logo = QPixmap(":/Images/Corv_logo_bianco_50.png");
    label_Dialog_Start->setPixmap(Logo);

    connect(&Timer_Start_Up, &QTimer::timeout, this, &Dialog_1_Partenza::Update_Start_UP);

    // CustomizeWindowHint alone drops the title bar and its close button.
    setWindowFlags(Qt::CustomizeWindowHint);
    setFixedSize(420, 90);
    QMetaObject::connectSlotsByName(this);
}

// A QLabel holds either a pixmap or a text, so the first call removes the logo and Testo() is
// empty until then.
void Dialog_1_Partenza::Imposta_Testo(const QString &text) {
    label_Dialog_Start->setText(text);
}

QString Dialog_1_Partenza::Testo() const {
    return label_Dialog_Start->text();
}

void Dialog_1_Partenza::Update_Start_UP() {
    Timer_Start_Up.stop();
    // At step 2, two or more hits change the step to 50 before the signal goes out, so the
    // receiver gets 50 in place of 2; with one hit it gets 2.
    if (Step_Start_Up == 2) {
        Contatore_Istanze = Instance_Check::Count_Hits(Instance_Check::Process_List(), "Monitoring_Kq7");
        qDebug().noquote() << QString::asprintf("Contatore_Istanze   %i", Contatore_Istanze);
        if (Contatore_Istanze >= 2)
            Step_Start_Up = 50;
    }
    emit Dialogo_Start_Up_Finito(Step_Start_Up);
}

// Escape would reject the dialog and, as the only window, end the program half-way through
// the start-up; only the sequence hides or closes it.
void Dialog_1_Partenza::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
