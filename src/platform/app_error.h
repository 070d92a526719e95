#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure raised by our own code: a kind and a one-sentence message. Screens show text(),
// whose prefix tells the kind ("Bad state: ", "FormatException: ", "Exception: ", "Invalid
// argument"), and some show it without that word (withoutExceptionWord).
class AppError : public std::exception {
public:
    enum class Kind { Format, State, Network, Generic, Argument };

    AppError(Kind kind, QString message);

    static AppError format(QString message) { return {Kind::Format, std::move(message)}; }
    static AppError state(QString message) { return {Kind::State, std::move(message)}; }
    static AppError network(QString message) { return {Kind::Network, std::move(message)}; }
    static AppError generic(QString message) { return {Kind::Generic, std::move(message)}; }
    // A caller broke an operation's contract: names the argument and carries its value, as
    // "Invalid argument (porterNumber): Choose Porter 1 through Porter 6.: 0".
    static AppError argument(const QString& name, const QString& value, const QString& message)
    {
        return {Kind::Argument, QStringLiteral("(%1): %2: %3").arg(name, message, value)};
    }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // The message preceded by the kind's prefix.
    QString text() const;
    const char* what() const noexcept override { return m_what.constData(); }

    static QString prefixOf(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

// The text form of any caught failure: an AppError's text(), else the exception's what().
QString errorText(const std::exception& error);
// Inside a catch block: the text of the failure being handled, whatever its type.
QString currentErrorText();
// The text without its first "Exception: " or "FormatException: " that begins a word, wherever
// it stands ("Sync failed: Exception: No connection." gives "Sync failed: No connection."); the
// words around it stay apart. "Bad state: " stays.
QString withoutExceptionWord(QString text);
