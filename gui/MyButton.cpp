#include "gui/MyButton.h"

#include <QDebug>

MyButton::MyButton(QWidget *parent) : QPushButton(parent) {
    setMinimumSize(150, 50);
    setMaximumSize(300, 50);
    connect(this, &QPushButton::clicked, this, &MyButton::Bottone_Cliccato);
}

void MyButton::Bottone_Cliccato() {
    qDebug().noquote() << "****    Bottone_Cliccato";
    emit Botton_Cliccato_room(this);
}
