#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The one user of local mode. Its e-mail and password are settings of the application; the
// password is kept only as a salted PBKDF2-SHA-256 hash ("pbkdf2-sha256$iterations$salt$key",
// salt and key in base64), never in the clear and never logged.
class LocalAdministrator {
public:
    LocalAdministrator() = delete;

    static inline const QString EmailKey = QStringLiteral("vtl.localAdmin.email");
    static inline const QString PasswordHashKey = QStringLiteral("vtl.localAdmin.passwordHash");
    static inline const QString DefaultEmail = QStringLiteral("admin@korvalinde.local");
    // The hash of the default password (named in the README).
    static const QString DefaultPasswordHash;
    static constexpr int DefaultIterations = 120000;

    // The configured e-mail, trimmed and lower-cased.
    static QString email();
    // The typed e-mail, trimmed and lower-cased, is the administrator's.
    static bool matchesEmail(const QString& typed);
    // The typed password, exactly as typed, is the administrator's. The key derivation runs on
    // a worker thread; the comparison takes the same time wherever the keys differ.
    static QCoro::Task<bool> matchesPassword(QString typed);

    // Stores new credentials (the password hashed with a fresh salt); false when not stored.
    static bool setCredentials(const QString& email, const QString& password);

    static QString hashPassword(const QString& password, int iterations = DefaultIterations);
    // False for a malformed hash.
    static bool verifyPassword(const QString& storedHash, const QString& password);
};
