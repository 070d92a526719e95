/*
 * Runs page state objects against a back end made to refuse, stall or store nothing, and compares
 * what they showed with what a user should see. The first half is a table: a run function arranges
 * one failure, drives a page to the end of its work and returns a Shown, which the test compares
 * with the row's expected one. The second half deletes the page while a slowed request or a
 * sleeping closer holds its work up, then checks that the page reported nothing more and that the
 * work still finished. Faults are set before the work starts, or they would miss its request.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_strings.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/auth/cloud_setup_page_state.h"
#include "features/auth/registration_page_state.h"
#include "features/auth/sign_in_page_state.h"
#include "features/buildings/add_apartment_dialog_state.h"
#include "features/buildings/apartment_profile_state.h"
#include "features/buildings/buildings_page_state.h"
#include "features/buildings/buildings_test_support.h"
#include "features/home/home_page_state.h"
#include "platform/environment.h"
#include "support/event_wait.h"

#include <QDir>
#include <QTcpServer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What a page showed, recorded outside the page so that it can be read after the page is gone.
struct Shown {
    // One entry per busyChanged, so both order and count are compared: a page that stayed busy
    // gives just "on", and one that went busy twice gives four entries.
    QStringList busy;
    // The latest error text; an error that is set and later cleared reads as empty here.
    QString error;
    QStringList notices;
    QString other; // what else the page shows of the outcome (a label, the screen)

    // Compares all four fields, so a run function that fills `other` needs a row that expects it.
    bool operator==(const Shown&) const = default;
};

// gtest picks this up to print both sides of a failed EXPECT_EQ; it has to stay in the namespace
// of Shown to be found.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    // A clean on/off run prints as: busy [on,off] error "" notices [] other "".
    return out << "busy [" << s.busy.join(u',').toStdString() << "] error \"" << s.error.toStdString()
               << "\" notices [" << s.notices.join(u'|').toStdString() << "] other \""
               << s.other.toStdString() << "\"";
}

// Records the page's busy changes, error and notices into `shown`, through connections whose
// context lives outside the page.
void record(PageState& page, QObject& context, Shown& shown)
{
    // The value is read when the signal fires, so `page` is held by reference. That is sound
    // because the connection goes away with the page, its sender; `shown` has no such tie and must
    // outlive the page.
    QObject::connect(&page, &PageState::busyChanged, &context,
                     [&page, &shown] { shown.busy << (page.busy() ? u"on"_qs : u"off"_qs); });
    // Assigns where the other two append.
    QObject::connect(&page, &PageState::errorChanged, &context,
                     [&page, &shown] { shown.error = page.error(); });
    QObject::connect(&page, &PageState::notice, &context,
                     [&shown](const QString& text, int) { shown.notices << text; });
}

// The cloud connected to the workspace server with a fresh organization; cases that need a home
// which can store nothing install one (local mode) in its place.
struct PageWorkE2eTest : DataE2eFixture {
    // Receiver side of the recording connections. As a fixture member it outlives the pages the
    // tests create and delete.
    QObject context;

    // Signs in first and then makes the organization active, both finished on return, so a fault
    // set afterwards can hit just the requests of the page under test.
    void signInActive()
    {
        signIn(workspace.manager);
        runTask(AppContext::current().tenantSession().setActiveOrganization(workspace.organizationId));
    }
    // An address where no server listens any longer.
    static QString stoppedServer()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        // Read before close(), because a server that is not listening reports port 0.
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("https://127.0.0.1:%1").arg(port);
    }
};

// The busy record of work that started once and ended once.
const QStringList OnOff{u"on"_qs, u"off"_qs};

// One row of the table. `expected` is a function, not a value, because the rows are built before a
// fixture is set up, while texts such as stringsOf() need the running application.
struct FailingWork {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<Shown(PageWorkE2eTest&)> run;
    std::function<Shown(PageWorkE2eTest&)> expected;
};

// Without this gtest would print the parameter as raw bytes.
void PrintTo(const FailingWork& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FailingPageWorkTest : public PageWorkE2eTest, public ::testing::WithParamInterface<FailingWork> {};

TEST_P(FailingPageWorkTest, EndsNotBusyWithTheSentenceShown)
{
    const FailingWork& c = GetParam();
    // The run comes first, so `expected` is evaluated in the state the run left behind.
    const Shown shown = c.run(*this);
    EXPECT_EQ(shown, c.expected(*this));
}

// The fault is narrowed to the manager's email. runLogin is run to its end here, so no wait is
// needed before the record is read.
Shown signInRefused(PageWorkE2eTest& t)
{
    t.faults.failRequests(u"POST"_qs, u"/auth/v1/token"_qs, t.workspace.manager.email);
    // Declared before the page and so destroyed after it; a signal sent while the page goes away
    // still finds it.
    Shown shown;
    SignInPageState page;
    record(page, t.context, shown);
    page.setEmail(t.workspace.manager.email);
    page.setPassword(t.workspace.manager.password);
    runTask(page.runLogin());
    return shown;
}

// Reset is the odd one of the sign-in page's two actions: it never turns busy and reports the
// failure as a notice, not as an error.
Shown resetRefused(PageWorkE2eTest& t)
{
    t.faults.failRequests(u"POST"_qs, u"/auth/v1/recover"_qs, t.workspace.manager.email);
    Shown shown;
    SignInPageState page;
    record(page, t.context, shown);
    page.setEmail(t.workspace.manager.email);
    runTask(page.runResetPassword());
    return shown;
}

// A fresh address keeps the signup from meeting an existing account. The fields are filled and the
// two passwords agree, so the refused request is what ends the registration.
Shown registrationRefused(PageWorkE2eTest& t)
{
    const QString email = WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain());
    t.faults.failRequests(u"POST"_qs, u"/auth/v1/signup"_qs, email);
    Shown shown;
    RegistrationPageState page;
    record(page, t.context, shown);
    page.setFullName(u"Ada Moreno"_qs);
    page.setCompanyName(u"Harbor Lofts"_qs);
    page.setEmail(email);
    page.setPassword(u"Harbor-2024"_qs);
    page.setConfirmPassword(u"Harbor-2024"_qs);
    runTask(page.runRegister());
    return shown;
}

Shown connectToAStoppedServer(PageWorkE2eTest& t)
{
    t.restart(); // a process whose cloud has not started yet
    Shown shown;
    CloudSetupPageState page;
    record(page, t.context, shown);
    // The key is the server's real one, which leaves the address as the sole cause of the failure.
    page.setUrlText(PageWorkE2eTest::stoppedServer());
    page.setKeyText(t.ws.publishableKey());
    runTask(page.runConnect());
    return shown;
}

Shown localModeOnAnUnwritableHome(PageWorkE2eTest& t)
{
    // Swapped in before the page exists, so the page meets no other home.
    t.env.installUnwritable();
    Shown shown;
    CloudSetupPageState page;
    record(page, t.context, shown);
    runTask(page.runLocalMode());
    return shown;
}

Shown shellLevelUnreadable(PageWorkE2eTest& t)
{
    t.signInActive();
    t.faults.failRequests(u"GET"_qs, u"/rest/v1/organization_members"_qs, t.workspace.manager.id);
    Shown shown;
    HomePageState shell;
    record(shell, t.context, shown);
    shell.open();
    // open() hands back nothing to await. The shell has to become ready even though the membership
    // read failed, and then shows the resident level although a manager is signed in.
    EXPECT_TRUE(waitUntil([&] { return shell.ready(); }));
    shown.other = shell.levelLabel();
    return shown;
}

Shown shellSignOutFails(PageWorkE2eTest& t)
{
    t.signInActive();
    // Puts the shell on screen first, so that the screen read at the end can prove the failed
    // sign-out did not leave it.
    RootApp::current()->showShell(0);
    AppContext::current().inspectionCloser = []() -> QCoro::Task<void> {
        throw std::runtime_error("database busy");
        // Never reached, but it makes the lambda a coroutine: the exception is then stored in the
        // task and comes out where the task is awaited, not at the call.
        co_return;
    };
    Shown shown;
    HomePageState shell;
    record(shell, t.context, shown);
    shell.signOut();
    // Works as a wait for the end because signOut turns busy on before it returns; the
    // closed-shell test below relies on the same.
    EXPECT_TRUE(waitUntil([&] { return !shell.busy(); }));
    shown.other = RootApp::current()->screen();
    return shown;
}

// The local stores never fail a read on their own: the page's source stands for one that did.
Shown buildingsLoadFails(PageWorkE2eTest& t)
{
    Shown shown;
    BuildingsPageState page;
    record(page, t.context, shown);
    page.setSource([]() -> QCoro::Task<BuildingDirectory> {
        throw AppError::generic(u"The resident directory could not be read."_qs);
        co_return BuildingDirectory{};
    });
    page.start();
    EXPECT_TRUE(waitUntil([&] { return !page.busy(); }));
    // After the failed load the summary counts an empty directory.
    shown.other = page.summary();
    return shown;
}

Shown detailsOnAnUnwritableHome(PageWorkE2eTest& t)
{
    t.env.installUnwritable();
    BuildingsPageState page;
    page.start();
    EXPECT_TRUE(waitUntil([&] { return !page.busy(); }));
    Shown shown;
    // Recording starts after the first load, so the load's own on/off stays out and the row can
    // expect no busy change from the save.
    record(page, t.context, shown);
    runTask(page.runSaveDetails(u"101"_qs, u"Studio"_qs, u"850"_qs));
    return shown;
}

Shown newApartmentOnAnUnwritableHome(PageWorkE2eTest& t)
{
    t.env.installUnwritable();
    BuildingsPageState page;
    AddApartmentDialogState dialog;
    dialog.setPage(&page);
    Shown shown;
    // The dialog is recorded and not its page: the failure has to show where the user typed.
    record(dialog, t.context, shown);
    dialog.setNumber(u"305"_qs);
    runTask(dialog.runSave());
    return shown;
}

// A failed read ends quietly: busy goes on and off, with no error and no notice, and the label
// still shows its heading.
Shown inspectionsUnreadable(PageWorkE2eTest& t)
{
    t.env.installUnwritable();
    // A folder where the store's database file belongs: the database cannot be opened.
    QDir(Environment::current().documentsDir()).mkpath(u"vantorel_local.db"_qs);
    Shown shown;
    ApartmentProfileState profile;
    record(profile, t.context, shown);
    profile.setApartmentNumber(u"101"_qs);
    runTask(profile.runReadInspections());
    shown.other = profile.historyLabel();
    return shown;
}

// Fills Shown by position, so its parameters must follow the order of the fields. `error` and
// `other` have the same type, and swapping them would still compile.
Shown was(QStringList busy, QString error, QStringList notices = {}, QString other = {})
{
    return {std::move(busy), std::move(error), std::move(notices), std::move(other)};
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FailingPageWorkTest,
    ::testing::Values(
        FailingWork{"signIn", signInRefused,
                    [](auto&) { return was(OnOff, SignInPageState::UnreachableMessage); }},
        FailingWork{"passwordReset", resetRefused,
                    [](auto&) { return was({}, {}, {u"Service unavailable"_qs}); }},
        FailingWork{"registration", registrationRefused,
                    [](auto&) { return was(OnOff, u"Exception: Service unavailable"_qs); }},
        FailingWork{"cloudSetupConnect", connectToAStoppedServer,
                    [](auto&) {
                        return was(OnOff,
                                   u"Unable to verify the Supabase project. Check the URL, publishable "
                                   "key, and internet connection."_qs);
                    }},
        FailingWork{"cloudSetupLocalMode", localModeOnAnUnwritableHome,
                    [](auto&) { return was(OnOff, CloudSetupPageState::GeneralFailureMessage); }},
        FailingWork{"shellLevel", shellLevelUnreadable,
                    [](auto&) { return was({}, {}, {}, u"Resident Portal"_qs); }},
        FailingWork{"shellSignOut", shellSignOutFails,
                    [](auto&) { return was(OnOff, u"database busy"_qs, {}, RootApp::ShellScreen); }},
        FailingWork{"buildingsLoad", buildingsLoadFails,
                    [](auto&) {
                        // The page shows the error's text, in which AppError::generic puts
                        // "Exception: " before the sentence thrown above.
                        return was(OnOff, {}, {u"Exception: The resident directory could not be read."_qs},
                                   u"0 apartments • 0 residents"_qs);
                    }},
        FailingWork{"buildingsDetails", detailsOnAnUnwritableHome,
                    [](auto&) { return was({}, {}, {stringsOf().apartmentDetailsFailed()}); }},
        FailingWork{"addApartment", newApartmentOnAnUnwritableHome,
                    [](auto&) { return was(OnOff, stringsOf().addApartmentFailed()); }},
        FailingWork{"apartmentInspections", inspectionsUnreadable,
                    [](auto&) { return was(OnOff, {}, {}, u"INSPECTION HISTORY"_qs); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a page closed while its work runs touches nothing; the work itself still ends ----

TEST_F(PageWorkE2eTest, ASignInPageClosedDuringTheSignInTouchesNothing)
{
    FaultRule slow{
        .method = u"POST"_qs, .pathPrefix = u"/auth/v1/token"_qs, .match = workspace.manager.email};
    // Long enough that the answer comes well after the page is deleted.
    slow.delayMs = 600;
    ws.addFault(slow); // takes the one request
    Shown shown;
    QStringList signedIn;
    auto* page = new SignInPageState;
    record(*page, context, shown);
    QObject::connect(page, &SignInPageState::signedIn, &context, [&] { signedIn << u"signedIn"_qs; });
    page->setEmail(workspace.manager.email);
    page->setPassword(workspace.manager.password);
    page->login();
    // No events run between login() and this line, so the answer cannot have been handled yet.
    delete page;
    EXPECT_TRUE(waitUntil([&] { return signedInAs(workspace.manager.email); }, 10000));
    // One more round of events gives a late step of the sign-in its chance to reach the recorder
    // before the comparison.
    QCoreApplication::processEvents();
    // "on" without "off": the page was gone before its work ended.
    EXPECT_EQ(shown, was({u"on"_qs}, {}));
    EXPECT_TRUE(signedIn.isEmpty());
}

TEST_F(PageWorkE2eTest, AnAddDialogClosedDuringItsSaveTouchesNothingAndTheApartmentIsSaved)
{
    signInActive();
    FaultRule slow{
        .method = u"POST"_qs, .pathPrefix = u"/rest/v1/apartments"_qs, .match = workspace.organizationId};
    slow.delayMs = 600;
    ws.addFault(slow); // takes the one request
    BuildingsPageState page;
    Shown shown;
    QStringList saved;
    auto* dialog = new AddApartmentDialogState;
    dialog->setPage(&page);
    record(*dialog, context, shown);
    QObject::connect(dialog, &AddApartmentDialogState::saved, &context, [&] { saved << u"saved"_qs; });
    dialog->setNumber(u"305"_qs);
    dialog->save();
    delete dialog;
    // The delayed rule is for POST, so these polling reads are not held up by it.
    EXPECT_TRUE(waitUntil(
        [&] { return runTask(BuildingService().loadExtraApartments()).contains(u"305"_qs); }, 10000));
    EXPECT_EQ(shown, was({u"on"_qs}, {}));
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(PageWorkE2eTest, ABuildingsPageClosedDuringItsLoadTouchesNothingAndKeepsTheCloudLocally)
{
    signInActive();
    const QString building =
        ws.serviceInsert(u"buildings"_qs,
                         QJsonObject{{"organization_id", workspace.organizationId}, {"name", "North Tower"}})
            .at(0)
            .toObject()
            .value(u"id"_qs)
            .toString();
    // Refers to the building by id, so the building is inserted first.
    ws.serviceInsert(u"apartments"_qs, QJsonObject{{"organization_id", workspace.organizationId},
                                                   {"building_id", building},
                                                   {"apartment_number", "12"},
                                                   {"unit_type", "Penthouse"}});
    FaultRule slow{
        .method = u"GET"_qs, .pathPrefix = u"/rest/v1/apartments"_qs, .match = workspace.organizationId};
    slow.delayMs = 600;
    ws.addFault(slow); // takes the one request
    Shown shown;
    QStringList applied;
    auto* page = new BuildingsPageState;
    record(*page, context, shown);
    QObject::connect(page, &BuildingsPageState::directoryChanged, &context,
                     [&] { applied << u"applied"_qs; });
    page->start();
    delete page;
    // The seeded type arrives although the page that asked for it is gone.
    EXPECT_TRUE(waitUntil(
        [&] { return runTask(ApartmentTypeService().load()).value(u"12"_qs) == u"Penthouse"_qs; }, 10000));
    EXPECT_EQ(shown, was({u"on"_qs}, {}));
    EXPECT_TRUE(applied.isEmpty());
}

TEST_F(PageWorkE2eTest, AShellClosedDuringItsSignOutLeavesTheScreenAlone)
{
    signInActive();
    RootApp::current()->showShell(0);
    // The sleep suspends the sign-out in its middle, which is where the shell is deleted.
    AppContext::current().inspectionCloser = []() -> QCoro::Task<void> { co_await QCoro::sleepFor(300ms); };
    Shown shown;
    auto* shell = new HomePageState;
    record(*shell, context, shown);
    shell->signOut();
    delete shell;
    // The sign-out runs to its end: the remembered organization is forgotten.
    EXPECT_TRUE(waitUntil([&] { return !env.env().prefs().contains(TenantSession::ActiveOrganizationKey); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, was({u"on"_qs}, {}));
    // A sign-out that ends without its shell must not switch the screen.
    EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
}

} // namespace
