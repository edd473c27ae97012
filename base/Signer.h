#pragma once

#include <QString>

// Who signed: an operator's login and full name ("admin" for the admin password).
struct Signer {
    QString login, full_name;
};
