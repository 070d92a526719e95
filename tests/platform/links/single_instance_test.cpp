/*
 * Checks that one running copy holds a name and receives messages from later copies, over a local
 * socket. The first test covers the holder, a refused second listener and a sender. The Unix tests
 * plant a socket file that nobody serves, then check that a new copy can take it over and that the
 * application's own socket sits in the user's runtime folder with access for that user alone.
 */
#include "platform/links/single_instance.h"

#include "support/coro.h"
#include "support/event_wait.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

// A fresh UUID keeps the tests apart from each other and from a copy of the application that is
// running.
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
    QObject::connect(&first, &SingleInstance::messageReceived,
                     [&received](const QString& m) { received << m; });
    // This copy never listens; it only sends to whichever copy holds the name.
    SingleInstance third(name);
    EXPECT_TRUE(runTask(third.sendToRunning(QStringLiteral("hello"))));
    // Sending can finish before the receiver's signal has been delivered, so the event loop runs
    // until the message arrives.
    EXPECT_TRUE(waitUntil([&received] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{QStringLiteral("hello")});
}

#ifdef Q_OS_UNIX
// What a copy that crashed leaves behind: a socket file with nobody listening on it.
void leaveStaleSocket(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so the zeroed address keeps a terminating null after the copied path.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file, and closing the descriptor does not remove it. As listen
    // was never called, the file stays with nobody behind it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(socketPath));
}

TEST(SingleInstanceTest, TheSocketOfACopyThatCrashedIsTakenOver)
{
    const QString name = uniqueName();
    // Qt places a local server with a plain name in the temporary folder, so this is the file the
    // new copy will run into.
    leaveStaleSocket(QDir(QDir::tempPath()).filePath(name));

    SingleInstance next(name);
    EXPECT_TRUE(next.listen()) << next.errorString().toStdString();
}

// Another account can create files in the shared temporary folder, not in this user's runtime
// folder: the application's own name lives there, with user-only access.
TEST(SingleInstanceTest, TheApplicationsSocketLivesInTheUsersOwnFolder)
{
    TestEnv env;
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    // The variable is put back as soon as the name is worked out, before an assertion can leave
    // the test, so later tests do not see the temporary folder.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString name = SingleInstance::defaultServerName();
    if (saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);

    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    // The name is already taken by a dead socket, so the permissions below are those of a socket
    // made by taking over.
    leaveStaleSocket(name);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen()) << running.errorString().toStdString();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(name).permissions() & others, QFileDevice::Permissions());
    // The owner can still connect with the narrowed permissions.
    EXPECT_TRUE(runTask(SingleInstance(name).sendToRunning(QStringLiteral("hello"))));
}
#endif

} // namespace
