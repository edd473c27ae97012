#pragma once

#include <QVector>
#include <QtGlobal>

// Which replies belong to the request under way. Every send on a connection gets the next
// transaction identifier; a reply counts only when it carries one sent for the current step
// (its first send or a repeat, so a slow device still answers). A late reply to an earlier step
// is then recognised as such instead of being read as the answer to the next request.
class Modbus_Transactions {
public:
    // A new connection: identifiers start again at 1, no step is under way.
    void Connection_Opened();
    // Identifier for the next send; `newStep` forgets the identifiers of the previous step.
    quint16 Next_Send(bool newStep);
    bool Of_Current_Step(quint16 transaction) const;

private:
    quint16 next = 1;
    QVector<quint16> current_step;
};
