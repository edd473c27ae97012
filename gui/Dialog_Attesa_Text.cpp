/*
 * Shows one centred line of text in a small fixed-size dialog, which the caller changes through
 * Imposta_Testo and reads back through Testo. The label itself holds the text, so there is no
 * second copy to keep in step.
 */
#include "gui/Dialog_Attesa_Text.h"

#include <QKeyEvent>
#include <QLabel>

Dialog_Attesa_Text::Dialog_Attesa_Text(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Attesa_Text");
    setWindowTitle("Dialog");
    label = new QLabel(this);
    label->setObjectName("label");
    label->setGeometry(16, 32, 431, 31);
    label->setFont(QFont("Times New Roman", 10));
    label->setAlignment(Qt::AlignCenter);
    label->setText("TextLabel");
    setWindowFlags(Qt::CustomizeWindowHint);
    setFixedSize(455, 105);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_Attesa_Text::Imposta_Testo(const QString &text) {
    label->setText(text);
}

QString Dialog_Attesa_Text::Testo() const {
    return label->text();
}

// Escape would reject the dialog and cut the wait short; only the awaited work closes it.
void Dialog_Attesa_Text::keyPressEvent(QKeyEvent *event) {
    // Accepting the event stops it here; other keys keep QDialog's handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
