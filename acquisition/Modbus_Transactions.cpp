/*
 * Numbers the sends of a connection and remembers those of the current step: if send 4 is repeated
 * as 5, replies to both match.
 */
#include "acquisition/Modbus_Transactions.h"

void Modbus_Transactions::Connection_Opened() {
    next = 1;
    current_step.clear();
}

quint16 Modbus_Transactions::Next_Send(bool newStep) {
    if (newStep)
        current_step.clear();
    const quint16 id = next++;
    current_step.append(id);
    return id;
}

bool Modbus_Transactions::Of_Current_Step(quint16 transaction) const {
    return current_step.contains(transaction);
}
