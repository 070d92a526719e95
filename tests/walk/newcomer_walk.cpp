// The road a newcomer takes from the README to cloud mode, run by cloud_walk.sh against a
// development workspace it started: the set-up page filled with the printed values, then the
// manager and the resident signing in. The workspace's certificate is trusted for this process
// only, as the system's store trusts it after `dev-workspace.sh trust`.

#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "features/auth/cloud_setup_page_state.h"
#include "features/auth/sign_in_page_state.h"
#include "features/home/home_page_state.h"
#include "support/event_wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

struct Walk {
    QString origin;
    QString publishableKey;
    QString certificateAuthority;                    // the workspace's CA file
    QMap<QString, QPair<QString, QString>> accounts; // role → e-mail, password
};

Walk readWalk()
{
    Walk walk;
    QFile file(qEnvironmentVariable("KORVALINDE_WALK"));
    if (!file.open(QIODevice::ReadOnly))
        return walk;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    walk.origin = o.value("origin").toString();
    walk.publishableKey = o.value("publishableKey").toString();
    walk.certificateAuthority = o.value("certificateAuthority").toString();
    for (const QJsonValue& v : o.value("accounts").toArray()) {
        const QJsonObject a = v.toObject();
        walk.accounts.insert(a.value("role").toString(),
                             {a.value("email").toString(), a.value("password").toString()});
    }
    return walk;
}

struct NewcomerWalk : SaasFixture {
    Walk walk = readWalk();

    // Signs in on the sign-in page and opens the shell: the level it shows.
    QString signInAndOpen(const QString& role)
    {
        SignInPageState page;
        page.setEmail(walk.accounts.value(role).first);
        page.setPassword(walk.accounts.value(role).second);
        runTask(page.runLogin());
        EXPECT_TRUE(page.error().isEmpty()) << role.toStdString() << ": " << page.error().toStdString();
        HomePageState shell;
        shell.open();
        EXPECT_TRUE(waitUntil([&] { return shell.ready(); })) << role.toStdString();
        const QString label = shell.levelLabel();
        EXPECT_EQ(shell.isResident(), role == QLatin1String("Resident")) << label.toStdString();
        RootApp::current()->showShell(0);
        shell.signOut();
        EXPECT_TRUE(waitUntil([] { return RootApp::current()->screen() == RootApp::SignInScreen; }));
        return label;
    }
};

} // namespace

TEST_F(NewcomerWalk, TheSetUpPageThenTheManagerAndTheResidentSignIn)
{
    ASSERT_FALSE(walk.origin.isEmpty()) << "run through tests/walk/cloud_walk.sh";
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(walk.certificateAuthority);
    ASSERT_EQ(authority.size(), 1) << walk.certificateAuthority.toStdString();
    tls.addCaCertificates(authority);
    QSslConfiguration::setDefaultConfiguration(tls);
    CloudSetupPageState setup;
    setup.setUrlText(walk.origin);
    setup.setKeyText(walk.publishableKey);
    runTask(setup.runTestConnection());
    ASSERT_EQ(setup.testResult(), CloudSetupPageState::TestResult::Passed) << setup.error().toStdString();
    runTask(setup.runConnect());
    ASSERT_TRUE(SaasRuntime::cloudReady()) << setup.error().toStdString();

    EXPECT_EQ(signInAndOpen(QStringLiteral("Manager")), QStringLiteral("Manager"));
    signInAndOpen(QStringLiteral("Resident"));
}
