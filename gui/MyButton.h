#pragma once

#include <QPushButton>

// One device on the room screen; carries the device's registry index.
class MyButton : public QPushButton {
    Q_OBJECT
public:
    explicit MyButton(QWidget *parent = nullptr);
    int device_index = -1;

signals:
    void Botton_Cliccato_room(MyButton *button);

public slots:
    void Bottone_Cliccato();
};
