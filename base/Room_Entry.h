/*
 * One room's data, brace-initialised by position as {id, name, state}, so member order matters.
 */
#pragma once

#include <QString>

struct Room_Entry {
    qint32 id = 0;
    QString name;
    qint32 state = 3;
};
