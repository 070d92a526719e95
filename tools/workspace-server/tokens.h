#pragma once

#include <QByteArray>
#include <QString>

// Random secrets and their stored form.
QString randomToken(int bytes);    // base64url, no padding
QString randomHexToken(int bytes); // lower-case hex
QString sha256Hex(const QString& text);
