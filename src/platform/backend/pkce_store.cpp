/*
 * Keeps one verifier and its flow as a small JSON text under a single key of the secret store.
 * begin writes that text and returns only the challenge, pending reads it back, and clear removes
 * it.
 */
#include "platform/backend/pkce_store.h"

#include "platform/backend/secret_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

PkceStore::PkceStore(std::shared_ptr<SecretStore> secrets, QString key)
    : m_secrets(std::move(secrets)), m_key(std::move(key))
{
}

QString PkceStore::newVerifier()
{
    // 64 bytes are 512 bits, at 6 bits a character 86 characters without padding.
    QByteArray bytes(64, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString PkceStore::challengeOf(const QString& verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<QString> PkceStore::begin(Flow flow)
{
    const QString verifier = newVerifier();
    const QJsonObject o{{QStringLiteral("verifier"), verifier},
                        {QStringLiteral("flow"),
                         flow == Flow::Recovery ? QStringLiteral("recovery") : QStringLiteral("signup")}};
    // Awaited before the challenge is returned: if the write throws, the caller gets no challenge
    // whose verifier was never kept.
    co_await m_secrets->write(m_key, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    co_return challengeOf(verifier);
}

QCoro::Task<std::optional<PkceStore::Pending>> PkceStore::pending()
{
    const auto text = co_await m_secrets->read(m_key);
    if (!text)
        co_return std::nullopt;
    // Text that is no JSON object gives an empty object here, so the verifier is empty and the
    // result is nullopt.
    const QJsonObject o = QJsonDocument::fromJson(text->toUtf8()).object();
    Pending p;
    p.verifier = o.value(QStringLiteral("verifier")).toString();
    // Any flow text but "recovery", a missing one included, reads as SignUp.
    p.flow = o.value(QStringLiteral("flow")).toString() == QLatin1String("recovery") ? Flow::Recovery
                                                                                     : Flow::SignUp;
    if (p.verifier.isEmpty())
        co_return std::nullopt;
    co_return p;
}

QCoro::Task<void> PkceStore::clear()
{
    co_await m_secrets->remove(m_key);
}
