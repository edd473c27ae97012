#pragma once

#include <QObject>
#include <functional>

// Enter, Return or Space on the watched widget runs `act`, and the key goes no further: the
// keyboard's way to do what a double click does.
class Key_Activation : public QObject {
    Q_OBJECT
public:
    Key_Activation(QObject *watched, std::function<void()> act);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> act;
};
