#pragma once

#include "base/Operator_Record.h"
#include "base/Signer.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// Checks a login and password for a signature. Five wrong passwords in a row for one login lock
// that login for 15 minutes, the right password included; a signature that goes through starts
// the count again. The login "admin" signs with the admin password. Nothing here keeps or shows a
// password.
class Sign_In {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kLockSeconds = 15 * 60;
    static const char *const kAdminLogin; // "admin"

    enum class Outcome {
        Signed,
        Wrong,         // unknown login, inactive operator, wrong or empty password: told alike
        Locked,        // too many wrong passwords; `locked_until` says till when
        Not_Permitted, // the right password, but the operator is not an admin
    };
    struct Result {
        Outcome outcome = Outcome::Wrong;
        Signer signer;           // when Signed
        QDateTime locked_until;  // when Locked
        bool locked_now = false; // this attempt was the one that locked the login
    };

    explicit Sign_In(std::function<QDateTime()> now = {});

    // `found`: the operator stored under `login`, if any; `adminHash`: the admin password as stored.
    Result Verify(const QString &login, const QString &password, const std::optional<Operator_Record> &found,
                  const QString &adminHash, bool adminNeeded);
    bool Is_Locked(const QString &login) const;

    // What the signature dialog says of a refusal, in the language (0 English, 1 Italian, 2 German).
    static QString Refusal_Text(const Result &result, int language);

private:
    struct Tally {
        int failures = 0;
        QDateTime locked_until;
    };
    QDateTime Now() const;

    std::function<QDateTime()> now_;
    QHash<QString, Tally> tallies_; // by login in lower case: logins compare without regard to case
};
