/*
 * Composes an application context on a temporary folder and installs it as the current one. Every
 * installation goes through install(), which replays the stored settings in the order they were
 * added.
 */
#include "support/test_env.h"

#include <QFile>

TestEnv::TestEnv()
{
    installFresh();
}

TestEnv::~TestEnv()
{
    AppContext::uninstall();
}

void TestEnv::onEveryHome(std::function<void(AppContext&)> configure)
{
    configure(AppContext::current());
    m_configure.push_back(std::move(configure));
}

void TestEnv::restart()
{
    AppContext::uninstall();
    installFresh();
}

void TestEnv::installFresh()
{
    Environment::Parts parts;
    parts.appDataDir = m_dir.filePath(QStringLiteral("appdata"));
    parts.documentsDir = m_dir.filePath(QStringLiteral("documents"));
    auto clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
    // Taken before the move below, after which the parts own the clock.
    m_clock = clock.get();
    parts.clock = std::move(clock);
    install(std::move(parts));
}

void TestEnv::installUnwritable()
{
    // A plain file cannot have children, so "blocker/appdata" below can never be created as a
    // folder.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    Environment::Parts parts;
    parts.appDataDir = blocker.fileName() + QStringLiteral("/appdata");
    parts.documentsDir = m_dir.filePath(QStringLiteral("documents"));
    install(std::move(parts));
}

void TestEnv::install(Environment::Parts parts)
{
    AppContext::install(AppContext::compose(std::make_unique<Environment>(std::move(parts))));
    for (const auto& configure : m_configure)
        configure(AppContext::current());
}
