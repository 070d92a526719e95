#include "platform/links/single_instance.h"

#include "support/coro.h"
#include "support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

QString uniqueName()
{
    return QStringLiteral("korvalinde-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstanceTest, AnEarlierCopyKeepsItsNameAgainstALaterOne)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    SingleInstance second(name);
    EXPECT_FALSE(second.listen());
    EXPECT_FALSE(second.errorString().isEmpty());

    QStringList received;
    QObject::connect(&first, &SingleInstance::messageReceived, [&received](const QString& m) { received << m; });
    SingleInstance third(name);
    EXPECT_TRUE(runTask(third.sendToRunning(QStringLiteral("hello"))));
    EXPECT_TRUE(waitUntil([&received] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{QStringLiteral("hello")});
}

#ifdef Q_OS_UNIX
// A copy that crashed leaves its socket file behind, with nobody listening on it.
TEST(SingleInstanceTest, TheSocketOfACopyThatCrashedIsTakenOver)
{
    const QString name = uniqueName();
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    SingleInstance next(name);
    EXPECT_TRUE(next.listen()) << next.errorString().toStdString();
}
#endif

} // namespace
