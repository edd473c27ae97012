#pragma once

#include <QPushButton>

// One device on the room screen; carries the device's registry index.
class MyButton : public QPushButton {
    Q_OBJECT
public:
    explicit MyButton(QWidget *parent = nullptr);
    int device_index = -1;
    QString base_text; // name, model and address as when the room was opened

signals:
    void Botton_Cliccato_room(MyButton *button);

public slots:
    void Bottone_Cliccato();
};
