#pragma once

#include <QString>

// The admin password is kept only as a salted PBKDF2-SHA256 hash in a self-describing text:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
// Anything else is a clear-text value from an older file, converted at the next start.
class Admin_Password {
public:
    static constexpr int kIterations = 120000;
    // More would keep the window busy for minutes at every admin login.
    static constexpr int kMaxIterations = 1000000;
    static QString Hash(const QString &plain);
    static bool Is_Hashed(const QString &stored);
    // A hash text that can be matched: iterations 1 to kMaxIterations in decimal, a salt and a
    // 32-byte hash in valid base64.
    static bool Is_Well_Formed(const QString &stored);
    // A value that claims to be a hash (it starts with the hash's prefix), well formed or not.
    static bool Looks_Hashed(const QString &stored);
    // Compares a typed password with a stored value (hashed or, for old files, clear).
    static bool Matches(const QString &stored, const QString &typed);
    // The stored value after the admin settings are saved: an empty field keeps it, a typed one
    // replaces it, hashed.
    static QString Replacement(const QString &stored, const QString &typed);
    // The password written on the first start: SUPERVISOR_INITIAL_ADMIN_PASSWORD or the build default.
    static QString Initial_Password();
};
