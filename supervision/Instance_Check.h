#pragma once

#include <QByteArray>

// Looks for other running copies of the program by process name.
class Instance_Check {
public:
    // The names of all running processes, one per line; empty when they cannot be listed.
    static QByteArray Process_List();
    // Hits of `name` in `text`; each search starts one byte after the previous hit.
    static int Count_Hits(const QByteArray &text, const QByteArray &name);
    // True when `name` is found at least twice (this process is one of the hits).
    static bool Another_Copy_Running(const QByteArray &name);
};
