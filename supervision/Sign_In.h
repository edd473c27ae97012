#pragma once

#include "base/Operator_Record.h"
#include "base/Sign_In_Tally.h"
#include "base/Signer.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// Checks a login and password for a signature. Five wrong passwords in a row for one login lock
// that login for 15 minutes, the right password included; a signature that goes through starts
// the count again. The login "admin" signs with the admin password. Nothing here keeps or shows a
// password, nor the count: the caller hands in the login's tally as stored and stores what it
// becomes.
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

    // `found`: the operator stored under `login`, if any; `adminHash`: the admin password as stored;
    // `tally`: the login's count as stored, changed to what is to be stored after this attempt.
    Result Verify(const QString &login, const QString &password, const std::optional<Operator_Record> &found,
                  const QString &adminHash, bool adminNeeded, Sign_In_Tally &tally) const;
    bool Is_Locked(const Sign_In_Tally &tally) const;
    // The key a login's tally is kept under: logins compare without regard to case.
    static QString Tally_Key(const QString &login);

    // What the signature dialog says of a refusal, in the language (0 English, 1 Italian, 2 German).
    static QString Refusal_Text(const Result &result, int language);

private:
    QDateTime Now() const;

    std::function<QDateTime()> now_;
};
