#pragma once

#include <QByteArray>
#include <QString>

// Random secrets and their stored form.
QString randomToken(int bytes);    // base64url, no padding
QString randomHexToken(int bytes); // lower-case hex
QString sha256Hex(const QString& text);
// A short secret (up to 32 bytes) sealed with a key only its rightful reader holds: the next
// refresh token, readable again only with the token it replaced.
QString sealWith(const QString& key, const QString& secret);
QString unsealWith(const QString& key, const QString& sealed);
