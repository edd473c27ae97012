/*
 * Checks an operator's entry form before it is stored, gives the text for the first problem found
 * and words the differences for the records. First_Error_New tests the login and then hands over
 * to commonErrors; First_Error_Change goes there directly, so both share the rules for name, role
 * and password. Each check returns at the first failure, so the order of the tests decides which
 * message is shown. The form itself is never altered: spaces around the name are ignored in tests
 * and comparisons but stay in the field.
 */
#include "supervision/Operator_Form.h"

#include "base/Language_Text.h"
#include "storage/Operator_Store.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple LOGIN_EMPTY = {"Type a login.", "Inserire un login.", "Geben Sie einen Benutzernamen ein."};
Triple LOGIN_CHARACTERS = {"A login has at most 64 letters, digits, '.', '_' or '-'.",
                           "Un login ha al massimo 64 lettere, cifre, '.', '_' o '-'.",
                           "Ein Benutzername hat höchstens 64 Buchstaben, Ziffern, '.', '_' oder '-'."};
Triple LOGIN_RESERVED = {"The logins 'admin' and 'system' belong to the program.",
                         "I login 'admin' e 'system' appartengono al programma.",
                         "Die Benutzernamen 'admin' und 'system' gehören dem Programm."};
Triple LOGIN_TAKEN = {
    "This login has been given before: a login is never given twice.",
    "Questo login è già stato assegnato: un login non si assegna due volte.",
    "Dieser Benutzername wurde schon vergeben: ein Benutzername wird nie zweimal vergeben."};
Triple NAME_EMPTY = {"Type the operator's full name.", "Inserire il nome completo dell'operatore.",
                     "Geben Sie den vollständigen Namen des Bedieners ein."};
Triple ROLE = {"Choose the role.", "Scegliere il ruolo.", "Wählen Sie die Rolle."};
Triple PASSWORD_SHORT = {"A password has at least 8 characters.", "Una password ha almeno 8 caratteri.",
                         "Ein Passwort hat mindestens 8 Zeichen."};
Triple PASSWORD_MISMATCH = {"The two passwords differ.", "Le due password sono diverse.",
                            "Die beiden Passwörter sind verschieden."};

// With passwordRequired false, two empty password fields mean that the password stays, and they
// are not tested. Text in either of them is enough to start both password tests.
Operator_Form::Error commonErrors(const Operator_Form &f, bool passwordRequired) {
    using Error = Operator_Form::Error;
    if (f.full_name.trimmed().isEmpty())
        return Error::Name_Empty;
    if (!Operator_Store::Is_Role(f.role))
        return Error::Role;
    if (passwordRequired || !f.password.isEmpty() || !f.password_repeated.isEmpty()) {
        // Length is tested before equality: on a change, a filled repeat beside an empty password
        // is reported as too short, not as a mismatch.
        if (f.password.size() < Operator_Store::kMinPasswordChars)
            return Error::Password_Short;
        if (f.password != f.password_repeated)
            return Error::Password_Mismatch;
    }
    return Error::None;
}
} // namespace

// The login is tested as typed, without trimming, so a leading space gives Login_Characters.
// Emptiness has its own test first, because the pattern needs at least one character and would
// give an empty login the wrong message.
Operator_Form::Error Operator_Form::First_Error_New(const QVector<Operator_Record> &existing) const {
    static const QRegularExpression kLogin(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    if (login.isEmpty())
        return Error::Login_Empty;
    if (!kLogin.match(login).hasMatch())
        return Error::Login_Characters;
    if (Operator_Store::Is_Reserved_Login(login))
        return Error::Login_Reserved;
    // Case is ignored, so "night.shift" is taken once "Night.Shift" is stored. The active flag is
    // not looked at: an inactive operator's login stays taken.
    for (const Operator_Record &r : existing) {
        if (r.login.compare(login, Qt::CaseInsensitive) == 0)
            return Error::Login_Taken;
    }
    return commonErrors(*this, true);
}

Operator_Form::Error Operator_Form::First_Error_Change() const {
    return commonErrors(*this, false);
}

QString Operator_Form::Error_Text(Error error, int language) {
    switch (error) {
    case Error::None:
        return QString();
    case Error::Login_Empty:
        return Pick(LOGIN_EMPTY, language);
    case Error::Login_Characters:
        return Pick(LOGIN_CHARACTERS, language);
    case Error::Login_Reserved:
        return Pick(LOGIN_RESERVED, language);
    case Error::Login_Taken:
        return Pick(LOGIN_TAKEN, language);
    case Error::Name_Empty:
        return Pick(NAME_EMPTY, language);
    case Error::Role:
        return Pick(ROLE, language);
    case Error::Password_Short:
        return Pick(PASSWORD_SHORT, language);
    case Error::Password_Mismatch:
        return Pick(PASSWORD_MISMATCH, language);
    }
    return QString();
}

// Returns the names of the changed fields; the two value lists are optional and may be null.
// Example: a role changed from operator to admin together with a new password returns "ROLE,
// PASSWORD", with "ROLE=operator" as old value and "ROLE=admin; PASSWORD=changed" as new value.
// Without any change all three texts are empty.
QString Operator_Form::Changes(const Operator_Record &before, const Operator_Form &after, QString *oldValue,
                               QString *newValue) {
    QStringList fields, olds, news;
    auto field = [&](const char *name, const QString &was, const QString &now) {
        if (was == now)
            return;
        fields << QLatin1String(name);
        // Both arguments go into one arg call, so a value that itself holds "%1" or "%2" is not
        // filled in again.
        olds << QStringLiteral("%1=%2").arg(QLatin1String(name), was);
        news << QStringLiteral("%1=%2").arg(QLatin1String(name), now);
    };
    field("FULL_NAME", before.full_name, after.full_name.trimmed());
    field("ROLE", before.role, after.role);
    field("ACTIVE", before.active ? QStringLiteral("1") : QStringLiteral("0"),
          after.active ? QStringLiteral("1") : QStringLiteral("0"));
    // A filled password counts as a change without being compared with the stored one. Its text
    // goes into none of the lists, and the old values get no entry for it.
    if (!after.password.isEmpty()) {
        fields << QStringLiteral("PASSWORD");
        news << QStringLiteral("PASSWORD=changed");
    }
    if (oldValue)
        *oldValue = olds.join(QStringLiteral("; "));
    if (newValue)
        *newValue = news.join(QStringLiteral("; "));
    return fields.join(QStringLiteral(", "));
}
