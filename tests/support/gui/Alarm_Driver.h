#pragma once

#include "gui/Dialog_Acknowledge.h"
#include "gui/Dialog_Alarm_List.h"
#include "gui/Dialog_Signature.h"
#include "tests/support/gui/Dialog_Driver.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <functional>

// Acknowledges an alarm as a person does: the acknowledge button (of the list or of the device
// screen), the comment, then the signature (login, password, Sign, then Confirm once the printed
// name shows).
namespace Alarm_Driver {

struct Seen {
    bool comment_asked = false;
    bool signature_asked = false;
    QString meaning;             // what the signature dialog said was being signed
    bool comment_stayed = false; // the comment dialog refused and stayed open
};

inline Seen Acknowledge(const std::function<void()> &press, const QString &comment, const QString &login,
                        const QString &password) {
    Seen seen;
    const auto signature = Dialog_Driver::Run<Dialog_Signature>(
        [&] {
            const auto ack = Dialog_Driver::Run<Dialog_Acknowledge>(press, [&](Dialog_Acknowledge *d) {
                Dialog_Driver::Type_Into(d->lineEdit_Comment, comment);
                d->pushButton_OK->click();
            });
            seen.comment_asked = ack.shown;
            seen.comment_stayed = ack.stayed_open;
        },
        [&](Dialog_Signature *s) {
            seen.meaning = s->label_Meaning->text();
            Dialog_Driver::Type_Into(s->lineEdit_Login, login);
            Dialog_Driver::Type_Into(s->lineEdit_Password, password);
            s->pushButton_Sign->click();
            if (s->isVisible())
                s->pushButton_Sign->click(); // confirm
        });
    seen.signature_asked = signature.shown;
    return seen;
}

// The list's row of the alarm chosen, then its acknowledge button pressed.
inline Seen Acknowledge_In_List(Dialog_Alarm_List *list, qint64 alarmId, const QString &comment,
                                const QString &login, const QString &password) {
    return Acknowledge(
        [&] {
            for (int r = 0; r < list->Open_Shown().size(); ++r)
                if (list->Open_Shown()[r].id == alarmId)
                    list->tableWidget_Open->selectRow(r);
            list->pushButton_Acknowledge->click();
        },
        comment, login, password);
}

} // namespace Alarm_Driver
