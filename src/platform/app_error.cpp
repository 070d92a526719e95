/*
 * Turns failures into text: AppError joins its kind's prefix to its message once, at construction,
 * and the free functions read that text back from a caught exception or strip the exception word
 * from it.
 */
#include "platform/app_error.h"

#include <QRegularExpression>

// text() reads m_kind and m_message, so m_what has to be initialised after both; what() then only
// returns a pointer into that buffer.
AppError::AppError(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(text().toUtf8())
{
}

QString AppError::prefixOf(Kind kind)
{
    switch (kind) {
    case Kind::Format:
        return QStringLiteral("FormatException: ");
    case Kind::State:
        return QStringLiteral("Bad state: ");
    // No colon here, because argument() starts its message with "(name): ".
    case Kind::Argument:
        return QStringLiteral("Invalid argument ");
    case Kind::Network:
    case Kind::Generic:
        break;
    }
    return QStringLiteral("Exception: ");
}

QString AppError::text() const
{
    return prefixOf(m_kind) + m_message;
}

QString currentErrorText()
{
    // Rethrows the exception being handled to learn its type; outside a catch block this would end
    // the program.
    try {
        throw;
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("an error of unknown type");
    }
}

QString errorText(const std::exception& error)
{
    if (const auto* app = dynamic_cast<const AppError*>(&error))
        return app->text();
    return QString::fromUtf8(error.what());
}

QString withoutExceptionWord(QString text)
{
    // The lookbehind leaves longer words whole, so "SocketException: " is not cut to "Socket".
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z])(?:Format)?Exception: "));
    const QRegularExpressionMatch m = word.match(text);
    if (m.hasMatch())
        text.remove(m.capturedStart(), m.capturedLength());
    return text;
}
