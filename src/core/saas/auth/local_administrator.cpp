/*
 * Checks and stores the single local sign-in, kept as two preferences: an e-mail and a
 * self-describing password hash. hashPassword() writes the iteration count and salt next to the
 * key, and verifyPassword() reads them back to derive the same key from the typed password.
 * Missing preferences fall back to the defaults, so sign-in works before setCredentials() has run.
 */
#include "core/saas/auth/local_administrator.h"

#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "platform/run_on_worker.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <functional>

// Same four-part form as hashPassword() produces; it must stay parseable by verifyPassword().
const QString LocalAdministrator::DefaultPasswordHash = QStringLiteral(
    "pbkdf2-sha256$120000$X/WjJsll4rPulbQ8k8q5fA==$DWoBth4W0EOZpsvbuZXK8+RvQ98xUMAhDbIn/q4AHU8=");

namespace {

// Equals the SHA-256 output size, so PBKDF2 needs a single block.
constexpr int KeyLength = 32;
// Bounds the work a stored hash can ask for.
constexpr int MaxIterations = 10000000;

// OpenSSL's PBKDF2 takes a quarter of the time of Qt's for the same key, which matters at every
// sign-in; Qt's is the fallback should OpenSSL refuse.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(KeyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), KeyLength,
                          reinterpret_cast<unsigned char*>(key.data())) == 1)
        return key;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret, salt, iterations,
                                              KeyLength);
}

// Collects the differences of all bytes instead of stopping at the first; only unequal lengths
// return early.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString LocalAdministrator::email()
{
    // A value of blanks alone trims to empty and also gives the default.
    const QString stored = Environment::current().prefs().stringOr(EmailKey).trimmed().toLower();
    return stored.isEmpty() ? DefaultEmail : stored;
}

bool LocalAdministrator::matchesEmail(const QString& typed)
{
    return typed.trimmed().toLower() == email();
}

QCoro::Task<bool> LocalAdministrator::matchesPassword(QString typed)
{
    // The preference is read before the switch to the worker, which gets its own copies of both
    // strings.
    QString stored = Environment::current().prefs().stringOr(PasswordHashKey);
    if (stored.isEmpty())
        stored = DefaultPasswordHash;
    // Named, not a temporary in the co_await expression: g++ 12 destroys those twice.
    std::function<bool()> check = [stored, typed] { return verifyPassword(stored, typed); };
    co_return co_await runOnWorker<bool>(std::move(check));
}

bool LocalAdministrator::setCredentials(const QString& email, const QString& password)
{
    // The e-mail goes first; the hash is written only if that succeeded.
    PreferencesStore& prefs = Environment::current().prefs();
    return prefs.setString(EmailKey, email.trimmed().toLower()) &&
           prefs.setString(PasswordHashKey, hashPassword(password));
}

QString LocalAdministrator::hashPassword(const QString& password, int iterations)
{
    // A fresh 16-byte salt from the system generator gives equal passwords different hashes.
    QByteArray salt(16, '\0');
    for (auto& byte : salt)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, iterations).toBase64()));
}

bool LocalAdministrator::verifyPassword(const QString& storedHash, const QString& password)
{
    // Base64 contains no '$', so a well-formed hash splits into exactly four parts.
    const QStringList parts = storedHash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    // The count comes from the hash, not from DefaultIterations, so changing that default leaves
    // stored hashes valid.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // fromBase64() skips invalid characters instead of failing, so the decoded sizes are checked
    // here.
    if (salt.isEmpty() || expected.size() != KeyLength)
        return false;
    return constantTimeEquals(derive(password, salt, iterations), expected);
}
