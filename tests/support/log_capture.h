#pragma once

// LogCapture: records every message of the program's own categories ("korvalinde.*", debug
// lines included) while it lives, for tests of what reaches the log.
//
//   LogCapture log;
//   ... code under test ...
//   EXPECT_TRUE(log.contains("timed out"));
//   EXPECT_FALSE(log.contains(code));
//
// Lines read "<category>: <message>". One capture at a time.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& text) const;
    QString text() const { return lines().join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous = nullptr;
};
