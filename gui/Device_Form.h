#pragma once

#include "base/Device_Entry.h"

#include <QString>

// What the add and modify device dialogs collect, as typed, and the rules it must meet.
struct Device_Form {
    enum Error { NONE, NAME_EMPTY, DESCRIPTION_EMPTY, IP_INVALID, MB_INVALID, LIMITS_INVALID };

    qint32 model = 0;
    QString name;
    QString description;
    QString ip_address;
    QString mb_address;
    QString high_limit;
    QString low_limit;
    bool door_alarm = true;

    // The first rule broken, in the dialogs' order: name, description, IP address, then the
    // limits of a PROBE or the MB address of an RTU. On NONE, *values (when given) holds what is
    // stored: name and description as typed, the address in its plain form, the numbers read.
    Error Check(Device_Entry *values = nullptr) const;

    // A limit as people type it: "," is read as the decimal point. False when the text is not a
    // finite number.
    static bool Parse_Limit(const QString &text, float *value);
    // The MB address text as a decimal integer, 0 when it is not one.
    static qint32 Parse_Mb_Address(const QString &text);

    // Warning title and text in the language (0 English, 1 Italian, 2 German). The add dialog's and
    // the modify dialog's texts differ a little.
    enum Dialog { ADD, MODIFY };
    static QString Title(Dialog dialog, int language);
    static QString Message(Error error, Dialog dialog, int language);
};
