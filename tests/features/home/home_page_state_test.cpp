#include "core/app_context.h"
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/data/staff_presence_service.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/auth/signal_recorder.h"
#include "features/home/home_page_state.h"
#include "features/home/shell_modules.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Settings reads the test scripts: each read takes the next answer, and may be held until
// released, so that reads can overlap.
struct ScriptedSettings {
    struct Answer {
        std::optional<PropertySettingsView> settings; // none: the read fails
        bool held = false;
    };
    QList<Answer> answers;
    int reads = 0;
    int released = 0;
    int ended = 0; // reads that have answered or failed

    class Source final : public PropertySettingsSource {
    public:
        explicit Source(ScriptedSettings* script) : m_script(script) {}
        QCoro::Task<PropertySettingsView> load() override
        {
            ScriptedSettings* s = m_script;
            const int n = s->reads++;
            const Answer answer = n < s->answers.size() ? s->answers.at(n) : Answer{PropertySettingsView{}};
            while (answer.held && s->released <= n)
                co_await QCoro::sleepFor(2ms);
            ++s->ended;
            if (!answer.settings)
                throw std::runtime_error("settings store unreadable");
            co_return *answer.settings;
        }

    private:
        ScriptedSettings* m_script;
    };
};

PropertySettingsView settingsNamed(const QString& company, const QString& building = {},
                                   const QString& website = {})
{
    return PropertySettingsView{company, building, website, QString()};
}

// Local mode: the level is manager and sign-out touches nothing.
struct HomePageStateTest : SaasFixture {
    ScriptedSettings settings;

    void SetUp() override
    {
        SaasFixture::SetUp();
        PropertySettingsSource::setFactory(
            [this] { return std::make_unique<ScriptedSettings::Source>(&settings); });
        RootApp::current()->showShell(0);
    }

    std::unique_ptr<HomePageState> openShell(int initialIndex)
    {
        auto state = std::make_unique<HomePageState>();
        state->setInitialIndex(initialIndex);
        state->open();
        EXPECT_TRUE(SignalRecorder::runUntil([&] { return state->ready() && settings.reads > 0; }));
        return state;
    }
    // Runs until that many reads have answered: whatever the page does with an answer, it has done.
    bool answered(int count)
    {
        return SignalRecorder::runUntil([&] { return settings.ended >= count; });
    }
};

} // namespace

TEST_F(HomePageStateTest, SurvivesClosingBeforeItsReadsFinish)
{
    settings.answers = {{settingsNamed(QStringLiteral("Acme")), true}};
    {
        HomePageState never;
        (void)never; // made and closed without opening
    }
    RootApp::current()->setScreen(RootApp::ShellScreen);
    auto state = std::make_unique<HomePageState>();
    state->open();
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return settings.reads > 0; }));
    state.reset();
    settings.released = 1;
    ASSERT_TRUE(answered(1));
    // The late read lands nowhere: no second read, and the screen is left as it was.
    EXPECT_EQ(settings.reads, 1);
    EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
}

TEST_F(HomePageStateTest, AManagerOpensAtTheClampedModuleAndSeesAllThirteen)
{
    const std::pair<int, int> cases[] = {{-3, 0}, {40, 12}, {7, 7}, {0, 0}};
    for (const auto& [asked, shown] : cases) {
        auto state = openShell(asked);
        EXPECT_EQ(state->index(), shown) << asked;
        EXPECT_EQ(state->level(), AppAccessLevel::manager);
        EXPECT_EQ(state->allowedIndices().size(), 13);
        EXPECT_EQ(state->levelLabel(), QStringLiteral("Manager"));
        EXPECT_TRUE(state->isManager());
        EXPECT_TRUE(state->staffMode());
        EXPECT_FALSE(state->isResident());
    }
}

TEST_F(HomePageStateTest, ChoosingAModuleShowsItAndRereadsTheSettings)
{
    auto state = openShell(0);
    SignalRecorder pages(state.get(), &HomePageState::pageChanged);
    state->select(4);
    EXPECT_EQ(state->index(), 4);
    EXPECT_EQ(state->identity(), QStringLiteral("workorders"));
    EXPECT_EQ(state->title(), QStringLiteral("Work Orders"));
    EXPECT_EQ(state->color(), QColor(0xF0, 0x8A, 0x24));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(settings.reads, 2);

    // The module already shown keeps its page; the settings are read again all the same.
    state->select(4);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(settings.reads, 3);

    for (int outside : {-1, 13, 40}) {
        state->select(outside);
        EXPECT_EQ(state->index(), 4);
    }
    EXPECT_EQ(settings.reads, 3);
}

TEST_F(HomePageStateTest, TheEquipmentInventoryOpensAsANewPageRightAfterTheCleaningOne)
{
    auto state = openShell(10);
    EXPECT_EQ(state->title(), QStringLiteral("Cleaning Inventory"));
    const QString cleaningKey = state->pageKey();
    SignalRecorder pages(state.get(), &HomePageState::pageChanged);
    state->select(11);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_NE(state->pageKey(), cleaningKey);
    EXPECT_EQ(state->title(), QStringLiteral("Equipment Inventory"));
    EXPECT_EQ(state->icon(), QStringLiteral("handyman_outlined"));
    EXPECT_TRUE(state->identity().isEmpty());
}

TEST_F(HomePageStateTest, ParkingReplacesTheReportCenterUntilClosedOrReportsIsChosenAgain)
{
    auto state = openShell(7);
    const int readsBefore = settings.reads;
    state->openParking();
    EXPECT_EQ(state->index(), 7);
    EXPECT_EQ(state->title(), QStringLiteral("Parking Garage Manager"));
    EXPECT_EQ(state->identity(), QStringLiteral("parking-manager"));
    EXPECT_EQ(state->icon(), QStringLiteral("local_parking_rounded"));
    EXPECT_EQ(state->color(), QColor(0x14, 0x6C, 0xBE));
    EXPECT_EQ(settings.reads, readsBefore);
    EXPECT_EQ(state->indexOfTitle(state->title()), -1);

    state->closeParking();
    EXPECT_EQ(state->identity(), QStringLiteral("reports"));
    EXPECT_EQ(state->title(), QStringLiteral("Reports"));

    state->openParking();
    SignalRecorder pages(state.get(), &HomePageState::pageChanged);
    state->select(7);
    EXPECT_FALSE(state->parkingOpen());
    EXPECT_EQ(state->identity(), QStringLiteral("reports"));
    EXPECT_EQ(pages.size(), 1);

    // Leaving module 7 closes the parking view too.
    state->openParking();
    state->select(0);
    state->select(7);
    EXPECT_EQ(state->identity(), QStringLiteral("reports"));
}

TEST_F(HomePageStateTest, TheBuildingsPageLeadsBackToTheInspections)
{
    auto state = openShell(2);
    state->backToInspections();
    EXPECT_EQ(state->index(), 3);
    EXPECT_EQ(state->identity(), QStringLiteral("inspections"));
}

TEST_F(HomePageStateTest, TheCompanyIsShownTrimmedWithVantorelForABlankName)
{
    settings.answers = {{settingsNamed(QStringLiteral("   "), QStringLiteral("  "), QStringLiteral(" "))},
                        {settingsNamed(QStringLiteral("  Acme Residential "), QStringLiteral(" North Tower "),
                                       QStringLiteral(" https://acme.example "))}};
    auto state = openShell(0);
    EXPECT_EQ(state->companyName(), QStringLiteral("Vantorel"));
    EXPECT_EQ(state->buildingName(), QString());
    EXPECT_EQ(state->website(), QString());
    state->select(1);
    ASSERT_TRUE(
        SignalRecorder::runUntil([&] { return settings.reads == 2 && state->buildingName() != QString(); }));
    EXPECT_EQ(state->companyName(), QStringLiteral("Acme Residential"));
    EXPECT_EQ(state->buildingName(), QStringLiteral("North Tower"));
    EXPECT_EQ(state->website(), QStringLiteral("https://acme.example"));
}

TEST_F(HomePageStateTest, AFailedSettingsReadGivesTheDefaultsAndAPendingOneKeepsThePrevious)
{
    settings.answers = {{settingsNamed(QStringLiteral("Acme"))},
                        {settingsNamed(QStringLiteral("Slow")), true},
                        {settingsNamed(QStringLiteral("Fast"))},
                        {std::nullopt}};
    auto state = openShell(0);
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return state->companyName() == QStringLiteral("Acme"); }));

    state->select(1); // held: the previous values stay meanwhile
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return settings.reads == 2; }));
    EXPECT_EQ(state->companyName(), QStringLiteral("Acme"));
    state->select(2); // newer, answers at once
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return state->companyName() == QStringLiteral("Fast"); }));
    settings.released = 2; // the older read finishes late and is dropped
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(state->companyName(), QStringLiteral("Fast"));

    state->select(3); // fails
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return state->companyName() == QStringLiteral("Vantorel"); }));
}

TEST_F(HomePageStateTest, FrameFlagsStartOffAndToggle)
{
    auto state = openShell(0);
    EXPECT_FALSE(state->sidebarCollapsed());
    EXPECT_FALSE(state->vendorsExpanded());
    state->toggleSidebarCollapsed();
    state->toggleVendorsExpanded();
    EXPECT_TRUE(state->sidebarCollapsed());
    EXPECT_TRUE(state->vendorsExpanded());
    state->toggleSidebarCollapsed();
    EXPECT_FALSE(state->sidebarCollapsed());
}

TEST_F(HomePageStateTest, TitlesFollowTheChosenLanguage)
{
    auto state = openShell(7);
    SignalRecorder titles(state.get(), &HomePageState::titleChanged);
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    EXPECT_GE(titles.size(), 1);
    EXPECT_EQ(state->title(), QStringLiteral("Informes"));
    EXPECT_EQ(state->drawerTitles().at(12), QStringLiteral("Amenidades"));
    EXPECT_EQ(state->titleValues().at(4), QStringLiteral("Órdenes de Trabajo"));
    EXPECT_EQ(state->titleValues().at(12), QStringLiteral("Reserva de Amenidades"));
}

TEST_F(HomePageStateTest, LocalSignOutReturnsToSignInAndKeepsEverythingStored)
{
    prefs().setString(TenantSession::ActiveOrganizationKey, QStringLiteral("org-1"));
    prefs().setString(AppLocaleController::LanguageKey, QStringLiteral("en"));
    auto state = openShell(3);
    EXPECT_FALSE(state->presence()->isRunning()); // presence needs the cloud
    SignalRecorder signedOut(state.get(), &HomePageState::signedOut);
    state->signOut();
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return signedOut.size() == 1; }));
    EXPECT_EQ(RootApp::current()->screen(), RootApp::SignInScreen);
    EXPECT_EQ(prefs().getString(TenantSession::ActiveOrganizationKey), QStringLiteral("org-1"));
    EXPECT_EQ(prefs().getString(AppLocaleController::LanguageKey), QStringLiteral("en"));
}

// The page left gives its freed memory back once it is gone, from a worker: the window's thread
// goes on with the next page meanwhile.
TEST_F(HomePageStateTest, APageLeftGivesItsMemoryBackFromAWorkerOnceItIsGone)
{
    const auto state = openShell(0);
    std::atomic<QThread*> trimmedOn = nullptr;
    std::atomic_int trims = 0;
    state->setHeap({[] { return HeapReturn::WorthBytes; },
                    [&] {
                        trimmedOn = QThread::currentThread();
                        ++trims;
                    }});
    auto* page = new QObject;
    state->releaseOnceGone(page);
    QCoreApplication::processEvents();
    EXPECT_EQ(trims, 0); // not while the page is there
    delete page;
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return trims == 1; }));
    EXPECT_NE(trimmedOn.load(), QThread::currentThread());
    QThreadPool::globalInstance()->waitForDone();
}

// A page drawn in a window lets its nodes, its layer and their buffers go on the render thread over
// the frames after it is gone: once those frames are drawn, what they freed is given back too.
TEST_F(HomePageStateTest, WhatAPageLeftsDrawingFreesOverTheNextFramesIsGivenBackAfterThem)
{
    const auto state = openShell(0);
    QQuickWindow window;
    window.resize(200, 200);
    window.show();
    std::atomic_int frames = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; }, Qt::DirectConnection);
    // Each trim leaves what the heap then holds freed; the render thread frees more over the frames.
    std::atomic<std::size_t> freed = HeapReturn::WorthBytes;
    std::atomic_int framesAtLastTrim = -1;
    std::atomic_int trims = 0;
    state->setHeap({[&] { return freed.load() + std::size_t(frames.load()) * HeapReturn::FollowUpBytes; },
                    [&] {
                        framesAtLastTrim = frames.load();
                        ++trims;
                    }});
    auto* page = new QQuickItem(window.contentItem());
    state->releaseOnceGone(page);
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return frames > 0; }));
    frames = 0;
    delete page;
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return trims == 2; }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(trims, 2); // once gone, and once its drawing is let go
    EXPECT_GE(framesAtLastTrim.load(), HomePageState::FramesBeforeTrim);
}

namespace {

// A page's state whose read the test holds open.
struct ReadingPage : PageState {
    using PageState::PageState;
    void startRead() { holdBusy(); }
    void endRead() { releaseBusy(); }
};

} // namespace

// What the page left frees goes back once the page shown in its place has its reads done: the
// collection and the trim would hold the window's thread and the heaps while that page reads and
// first draws. A read that outlasts the wait does not keep the memory.
TEST_F(HomePageStateTest, APageLeftGivesItsMemoryBackOnceThePageShownHasItsReadsDone)
{
    const auto state = openShell(0);
    std::atomic_int trims = 0;
    state->setHeap({[] { return HeapReturn::WorthBytes; }, [&trims] { ++trims; }});
    QObject host;
    auto* shown = new QObject(&host);
    auto* reading = new ReadingPage(shown);
    host.setProperty("currentItem", QVariant::fromValue<QObject*>(shown));
    const auto leave = [&] {
        auto* page = new QObject;
        state->releaseOnceGone(page, &host);
        delete page;
    };

    reading->startRead();
    leave();
    EXPECT_FALSE(SignalRecorder::runUntil([&] { return trims > 0; }, 300));
    reading->endRead();
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return trims == 1; }));
    QThreadPool::globalInstance()->waitForDone();

    reading->startRead();
    leave();
    EXPECT_TRUE(SignalRecorder::runUntil([&] { return trims == 2; }, HomePageState::SettleWaitMs + 2000));
    reading->endRead();
    QThreadPool::globalInstance()->waitForDone();
}
