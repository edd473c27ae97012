#pragma once

#include <QDateTime>

// One login's wrong passwords in a row and, once they locked it, the end of the lock. Kept in the
// site's database so that closing the program ends no lock; a clear tally is no row at all.
struct Sign_In_Tally {
    int wrong_in_a_row = 0;
    QDateTime locked_until; // null: not locked

    bool Clear() const { return wrong_in_a_row == 0 && !locked_until.isValid(); }
    bool operator==(const Sign_In_Tally &o) const {
        return wrong_in_a_row == o.wrong_in_a_row && locked_until == o.locked_until;
    }
    bool operator!=(const Sign_In_Tally &o) const { return !(*this == o); }
};
