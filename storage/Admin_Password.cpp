/*
 * Turns admin passwords into salted hash texts and checks typed passwords against them. Hash
 * writes the iteration count and salt next to the key, and Matches takes both from the stored text
 * to derive the key again. A changed kIterations therefore affects new hashes only, and older ones
 * still match.
 */
#include "storage/Admin_Password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");

// The key length of 32 bytes is also what Is_Well_Formed demands of a stored hash.
QByteArray derive(const QString &plain, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations,
                                              32);
}

// Constant-time comparison so the check does not leak how much of a guess matched.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all bytes without stopping early; it stays 0 only when every
    // byte is equal.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString Admin_Password::Hash(const QString &plain) {
    QByteArray salt(16, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words, so the salt length must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QByteArray key = derive(plain, salt, kIterations);
    return QStringList{kPrefix, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join('$');
}

// A quick test of the shape: four parts, the prefix and a positive count. It doesn't check the
// base64 or the upper limit.
bool Admin_Password::Is_Hashed(const QString &stored) {
    const QStringList parts = stored.split('$');
    return parts.size() == 4 && parts[0] == kPrefix && parts[1].toInt() > 0;
}

bool Admin_Password::Looks_Hashed(const QString &stored) {
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

bool Admin_Password::Is_Well_Formed(const QString &stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != kPrefix)
        return false;
    const QString &count = parts[1];
    // Seven digits are enough for kMaxIterations (1000000) and keep toInt below from overflowing.
    if (count.isEmpty() || count.size() > 7)
        return false;
    // toInt alone would also accept a sign or surrounding spaces, such as "+5".
    for (const QChar c : count) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int iterations = count.toInt();
    if (iterations < 1 || iterations > kMaxIterations)
        return false;
    // The strict option makes invalid characters an error instead of skipping them.
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return salt && !salt.decoded.isEmpty() && hash && hash.decoded.size() == 32;
}

bool Admin_Password::Matches(const QString &stored, const QString &typed) {
    // No stored password (its row is missing) must not open the admin settings to anyone.
    if (stored.isEmpty())
        return false;
    if (!Is_Hashed(stored))
        return sameBytes(stored.toUtf8(), typed.toUtf8());
    const QStringList parts = stored.split('$');
    // Tested before deriving, because the derivation is what takes the time.
    if (parts[1].toInt() > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return sameBytes(derive(typed, salt, parts[1].toInt()), expected);
}

// With an empty field the stored text is returned as it is, so its salt and count stay the same.
QString Admin_Password::Replacement(const QString &stored, const QString &typed) {
    return typed.isEmpty() ? stored : Hash(typed);
}

QString Admin_Password::Initial_Password() {
    // An environment variable set to an empty text counts as not set.
    const QByteArray fromEnv = qgetenv("SUPERVISOR_INITIAL_ADMIN_PASSWORD");
    if (!fromEnv.isEmpty())
        return QString::fromUtf8(fromEnv);
    return QStringLiteral(SUPERVISOR_INITIAL_ADMIN_PASSWORD_DEFAULT);
}
