/*
 * Makes random tokens as text, hashes text, and seals short secrets with a pad hashed from a key.
 */
#include "tokens.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

static QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<char>(rng->bounded(256));
    return out;
}

// 32 bytes give 43 characters: 44 in base64, less one padding sign.
QString randomToken(int bytes)
{
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomHexToken(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// XOR is its own inverse, so the same key both seals and unseals.
static QByteArray xorWithKey(const QString& key, const QByteArray& data)
{
    // The prefix keeps the pad different from sha256Hex of the key; changing it makes values
    // already sealed unreadable.
    const QByteArray pad =
        QCryptographicHash::hash("sealed-next:" + key.toUtf8(), QCryptographicHash::Sha256);
    // The pad has 32 bytes, so a 40-byte input loses its last 8.
    QByteArray out = data.left(pad.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ pad[i]);
    return out;
}

QString sealWith(const QString& key, const QString& secret)
{
    return QString::fromLatin1(xorWithKey(key, secret.toUtf8()).toHex());
}

QString unsealWith(const QString& key, const QString& sealed)
{
    return QString::fromUtf8(xorWithKey(key, QByteArray::fromHex(sealed.toLatin1())));
}
