#include "gui/MyButton.h"

#include <QDebug>

MyButton::MyButton(QWidget *parent) : QPushButton(parent) {
    // Three lines: name, model and address, then the live temperature and state.
    setMinimumSize(150, 50);
    setMaximumSize(300, 62);
    connect(this, &QPushButton::clicked, this, &MyButton::Bottone_Cliccato);
}

void MyButton::Bottone_Cliccato() {
    qDebug().noquote() << "****    Bottone_Cliccato";
    emit Botton_Cliccato_room(this);
}
