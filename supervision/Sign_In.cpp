/*
 * Decides whether a login and password may sign, and moves that login's failure tally on. Verify
 * first settles the lock, then checks the password against the admin hash or the operator's
 * record, and last the role. The changed tally has to be stored after refusals too, or the count
 * never reaches the limit. Is_Locked reads the same tally without changing it, and Refusal_Text
 * words the result.
 */
#include "supervision/Sign_In.h"

#include "base/Clock.h"
#include "base/Language_Text.h"
#include "storage/Admin_Password.h"
#include "storage/Operator_Store.h"

const char *const Sign_In::kAdminLogin = "admin";

namespace {
Language_Text::Triple WRONG = {"Wrong login or password.", "Login o password errati.",
                               "Falscher Benutzername oder falsches Passwort."};
Language_Text::Triple LOCKED = {"Too many wrong passwords: this login is locked until %1.",
                                "Troppe password errate: questo login è bloccato fino alle %1.",
                                "Zu viele falsche Passwörter: diese Anmeldung ist gesperrt bis %1."};
Language_Text::Triple NOT_ADMIN = {"Only an administrator may sign this.",
                                   "Solo un amministratore può firmare questa operazione.",
                                   "Nur ein Administrator darf dies unterschreiben."};
} // namespace

Sign_In::Sign_In(std::function<QDateTime()> now) : now_(std::move(now)) {}

QDateTime Sign_In::Now() const {
    // The constructor's default argument leaves now_ empty; the program's clock is used then.
    return now_ ? now_() : Clock::now();
}

QString Sign_In::Tally_Key(const QString &login) {
    return login.toLower();
}

bool Sign_In::Is_Locked(const Sign_In_Tally &tally) const {
    // Five wrong with no readable end (a damaged row) lock as if the lock began now.
    if (!tally.locked_until.isValid())
        return tally.wrong_in_a_row >= kMaxFailures;
    return Now() < tally.locked_until;
}

Sign_In::Result Sign_In::Verify(const QString &login, const QString &password,
                                const std::optional<Operator_Record> &found, const QString &adminHash,
                                bool adminNeeded, Sign_In_Tally &tally) const {
    Result result;
    // One reading of the clock serves the whole attempt, so the lock check and a new lock's end
    // agree.
    const QDateTime now = Now();
    if (tally.wrong_in_a_row >= kMaxFailures && !tally.locked_until.isValid())
        tally.locked_until = now.addSecs(kLockSeconds);
    if (tally.locked_until.isValid()) {
        // A clock set back (or a row edited) would lock for longer: never more than from now (the
        // second allowed for the stored time's rounding up).
        if (tally.locked_until > now.addSecs(kLockSeconds + 1))
            tally.locked_until = now.addSecs(kLockSeconds);
        // Returns before the password is looked at, so an attempt during the lock neither counts
        // nor extends it. The end itself is outside: a lock until 10:15:00 holds at 10:14:59 and
        // is over at 10:15:00.
        if (now < tally.locked_until) {
            result.outcome = Outcome::Locked;
            result.locked_until = tally.locked_until;
            return result;
        }
        tally = Sign_In_Tally(); // the lock is over: five more tries
    }

    bool right = false;
    // The admin login is settled before the operator record is considered, so an operator stored
    // under that name cannot sign with a password of his own.
    const bool asAdmin = login.compare(QLatin1String(kAdminLogin), Qt::CaseInsensitive) == 0;
    if (!password.isEmpty()) {
        if (asAdmin) {
            right = Admin_Password::Matches(adminHash, password);
            // Filled in before the outcome matters; the branch for a wrong password empties it
            // again.
            result.signer = Signer{QLatin1String(kAdminLogin), QLatin1String(kAdminLogin)};
        } else if (found && found->active && found->login.compare(login, Qt::CaseInsensitive) == 0 &&
                   Admin_Password::Is_Well_Formed(found->password_hash)) {
            // A stored value that is not a hash (a file loaded without passwords) opens for nobody.
            right = Admin_Password::Matches(found->password_hash, password);
            result.signer = Signer{found->login, found->full_name};
        }
    }
    if (!right) {
        result.signer = Signer();
        // Failures 1 to 4 leave the outcome at its default, Wrong. The fifth sets the end 900
        // seconds ahead and is already told as Locked; the count stays at 5 until the lock has run
        // out.
        if (++tally.wrong_in_a_row >= kMaxFailures) {
            tally.locked_until = now.addSecs(kLockSeconds);
            result.outcome = Outcome::Locked;
            result.locked_until = tally.locked_until;
            result.locked_now = true;
        }
        return result;
    }
    // The password was right, so the count starts again even if the role check below refuses the
    // signature.
    tally = Sign_In_Tally();
    // found holds a value here: for a login other than admin, right can become true only in the
    // branch that tested it.
    if (adminNeeded && !asAdmin && found->role != QLatin1String(Operator_Store::kRoleAdmin)) {
        result.signer = Signer();
        result.outcome = Outcome::Not_Permitted;
        return result;
    }
    result.outcome = Outcome::Signed;
    return result;
}

QString Sign_In::Refusal_Text(const Result &result, int language) {
    switch (result.outcome) {
    case Outcome::Signed:
        return QString();
    case Outcome::Wrong:
        return Language_Text::Pick(WRONG, language);
    case Outcome::Locked:
        return Language_Text::Pick(LOCKED, language)
            .arg(result.locked_until.toLocalTime().toString(QStringLiteral("HH:mm")));
    case Outcome::Not_Permitted:
        return Language_Text::Pick(NOT_ADMIN, language);
    }
    return QString();
}
