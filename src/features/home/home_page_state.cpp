/*
 * Runs the shell around the modules: which module is shown, what the user's access level allows,
 * the sidebar state, sign-out, and giving memory back after a page is gone. open() shows the
 * wanted module at once, then the level and settings arrive asynchronously, and the level may move
 * the index to an allowed module. Changes of module pass through the leave guard, if there is one,
 * before choose() sets the index. Parking is a page on top of the Reports module, kept as a flag
 * beside the index, so titles, icons and keys ask showsParking() first.
 */
#include "features/home/home_page_state.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/data/staff_presence_service.h"
#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/organization_source.h"
#include "core/ui/leave_guard.h"
#include "features/home/shell_modules.h"
#include "platform/heap_return.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

HomePageState::HomePageState(QObject* parent) : PageState(parent)
{
    // Titles follow the chosen language.
    connect(&AppContext::current().locale(), &AppLocaleController::changed, this,
            &HomePageState::titleChanged);
}

HomePageState::~HomePageState()
{
    if (m_presence)
        m_presence->dispose();
}

// To be called before open(), which hands both to the presence service it makes.
void HomePageState::setPresenceDrivers(AppLifecycle* lifecycle, TimerFactory* timers)
{
    m_lifecycle = lifecycle;
    m_timers = timers;
}

void HomePageState::setInitialIndex(int index)
{
    // Read once, by open(); a later change does not move the shell.
    if (m_initialIndex == index)
        return;
    m_initialIndex = index;
    emit initialIndexChanged();
}

void HomePageState::open()
{
    // A second call would start a second presence service and put the index back.
    if (m_opened)
        return;
    m_opened = true;
    m_index = ShellModules::clampIndex(m_initialIndex);
    emit pageChanged();
    emit titleChanged();
    reloadSettings();
    readLevel();
    m_presence = std::make_unique<StaffPresenceService>(m_lifecycle, m_timers);
    // The presence service may call back when the shell is gone, so the callback checks a guarded
    // pointer.
    QPointer<HomePageState> self(this);
    m_presence->start([self] {
        if (self)
            self->signOutUnasked();
    });
}

QCoro::Task<void> HomePageState::readLevel()
{
    // An unreadable level gives the least access.
    const std::optional<AppAccessLevel> level = co_await readOr(
        AppAccessLevel::residentPortal, [] { return OrganizationSource::current().currentLevel(); });
    // No value means nothing to apply: the level stays unset, allowedIndices() stays empty and
    // select() refuses.
    if (level)
        applyLevel(*level);
}

void HomePageState::applyLevel(AppAccessLevel level)
{
    m_level = level;
    const int corrected = ShellModules::correctedIndex(level, m_index);
    const bool moved = corrected != m_index;
    // The refusal has to be worked out before m_index is overwritten, since it speaks of the
    // module that was asked for.
    if (moved && RootApp::current()->shellFromDashboard())
        m_linkNotice = ShellModules::refusal(level, m_index, stringsOf());
    m_index = corrected;
    emit levelChanged();
    if (moved) {
        emit pageChanged();
        emit titleChanged();
    }
}

void HomePageState::reloadSettings()
{
    readSettings();
}

QCoro::Task<void> HomePageState::readSettings()
{
    // Marks this read as the newest. With reads A and then B started, A's mark no longer holds
    // when A finishes last, and its settings are dropped.
    const quint64 mark = readStarted();
    // Unreadable settings give the defaults.
    const PropertySettingsView defaults;
    std::optional<PropertySettingsView> settings =
        co_await readOr(defaults, []() -> QCoro::Task<PropertySettingsView> {
            auto source = PropertySettingsSource::create();
            co_return co_await source->load();
        });
    // Only the newest read counts; an older one finishing late is dropped.
    if (!settings || !readHolds(mark))
        co_return;
    m_settings = std::move(*settings);
    emit settingsChanged();
}

void HomePageState::leaveThen(std::function<void()> then)
{
    // A guard set on this object goes before one found from it; with neither, the action runs at
    // once.
    LeaveGuard* guard = m_leaveGuard ? m_leaveGuard.data() : LeaveGuard::of(this);
    if (!guard) {
        then();
        return;
    }
    QPointer<HomePageState> self(this);
    // The guard may run the action much later. Callers capture a plain this, which is valid just
    // because self is checked first.
    guard->leaveThen(nullptr, [self, then = std::move(then)] {
        if (self)
            then();
    });
}

void HomePageState::select(int index)
{
    if (!m_level || !ShellModules::isAllowed(*m_level, index))
        return;
    // The module shown chosen again keeps its page as it is.
    if (index == m_index && !m_parkingOpen) {
        choose(index);
        return;
    }
    leaveThen([this, index] { choose(index); });
}

void HomePageState::backToInspections()
{
    // There is no access check here; choose() corrects the index if the level does not allow it.
    leaveThen([this] { choose(ShellModules::Inspections); });
}

void HomePageState::choose(int index)
{
    // Compared before the two fields are overwritten. Closing parking counts as a change although
    // the index may stay the same.
    const bool changed = index != m_index || m_parkingOpen;
    m_index = m_level ? ShellModules::correctedIndex(*m_level, index) : index;
    m_parkingOpen = false;
    // Settings are read again even when the same module is chosen.
    reloadSettings();
    if (changed) {
        RootApp::current()->leftDashboardLink();
        emit pageChanged();
        emit titleChanged();
    }
}

void HomePageState::openParking()
{
    if (m_parkingOpen)
        return;
    m_parkingOpen = true;
    emit pageChanged();
    emit titleChanged();
}

void HomePageState::closeParking()
{
    if (!m_parkingOpen)
        return;
    m_parkingOpen = false;
    emit pageChanged();
    emit titleChanged();
}

void HomePageState::toggleSidebarCollapsed()
{
    m_sidebarCollapsed = !m_sidebarCollapsed;
    emit sidebarCollapsedChanged();
}

void HomePageState::toggleVendorsExpanded()
{
    m_vendorsExpanded = !m_vendorsExpanded;
    emit vendorsExpandedChanged();
}

void HomePageState::signOut()
{
    // Tested before the guard, so the user is not asked about leaving during work already running.
    // signOutUnasked() tests again, because work may have begun by the time the guard answers.
    if (busy())
        return;
    leaveThen([this] { signOutUnasked(); });
}

void HomePageState::signOutUnasked()
{
    // One sign-out at a time: a second request while one runs adds nothing.
    if (busy())
        return;
    runSignOut();
}

QCoro::Task<void> HomePageState::runSignOut()
{
    // A failure leaves the shell open; the shell shows nothing of it.
    if (!co_await work([]() -> QCoro::Task<void> {
            AuthService auth;
            co_await auth.logout();
        }))
        co_return;
    QPointer<HomePageState> self(this);
    RootApp::current()->showSignIn();
    // Showing the sign-in page may already have closed the shell.
    if (self)
        emit self->signedOut();
}

bool HomePageState::showsParking() const
{
    // The flag alone is not enough: with another module shown, an open parking flag has no effect.
    return m_index == ShellModules::Reports && m_parkingOpen;
}

QString HomePageState::pageKey() const
{
    const QString id = identity();
    // A module without an identity is keyed by its position, such as "module-3".
    return id.isEmpty() ? QStringLiteral("module-%1").arg(m_index) : id;
}

QString HomePageState::identity() const
{
    return showsParking() ? ShellModules::ParkingIdentity : ShellModules::at(m_index).identity;
}

QString HomePageState::title() const
{
    return showsParking() ? stringsOf().centerParkingTitle() : ShellModules::title(m_index, stringsOf());
}

QColor HomePageState::color() const
{
    return showsParking() ? ShellModules::ParkingColor : ShellModules::at(m_index).color;
}

QString HomePageState::icon() const
{
    return showsParking() ? ShellModules::ParkingIcon : ShellModules::at(m_index).icon;
}

QList<int> HomePageState::allowedIndices() const
{
    return m_level ? ShellModules::allowedIndices(*m_level) : QList<int>{};
}

QVariantList HomePageState::allowedIndicesVariant() const
{
    QVariantList list;
    for (int i : allowedIndices())
        list << i;
    return list;
}

int HomePageState::allowedRow() const
{
    // The row among the allowed modules, not the module index: with 0, 2 and 5 allowed, module 5
    // is row 2. A module not in the list gives -1.
    return int(allowedIndices().indexOf(m_index));
}

QString HomePageState::levelLabel() const
{
    return m_level ? AccessControl::shownLabelOf(*m_level) : QString();
}

QString HomePageState::companyName() const
{
    const QString name = m_settings.companyName.trimmed();
    // A name that is empty or all blanks falls back to the built-in one.
    return name.isEmpty() ? QStringLiteral("Vantorel") : name;
}

QStringList HomePageState::titleValues() const
{
    return ShellModules::titles(stringsOf());
}

QString HomePageState::moduleTitle(int index) const
{
    return ShellModules::title(index, stringsOf());
}

QStringList HomePageState::drawerTitles() const
{
    QStringList values;
    const AppStrings strings = stringsOf();
    // All modules are listed, allowed or not, so a position in the list equals the module index.
    for (int i = 0; i < ShellModules::Count; ++i)
        values << ShellModules::drawerTitle(i, strings);
    return values;
}

QString HomePageState::moduleIcon(int index) const
{
    return ShellModules::at(index).icon;
}

QColor HomePageState::moduleColor(int index) const
{
    return ShellModules::at(index).color;
}

int HomePageState::indexOfTitle(const QString& text) const
{
    return ShellModules::indexOfTitle(text, stringsOf());
}

void HomePageState::releaseOnceGone(QObject* page, QObject* host)
{
    if (!page)
        return;
    auto* item = qobject_cast<QQuickItem*>(page);
    // Taken now, because the page can no longer be asked for its window once it is destroyed. A
    // page that is not a Quick item leaves it null, and the window steps are skipped.
    QPointer<QQuickWindow> window = item ? item->window() : nullptr;
    // Queued: the page's component and its engine objects go in the same turn as the page.
    connect(
        page, &QObject::destroyed, this,
        [this, window, host = QPointer<QObject>(host)] { releaseWhenSettled(window, host); },
        Qt::QueuedConnection);
}

namespace {

PageState* firstBusyUnder(QObject* root)
{
    if (!root)
        return nullptr;
    // The root is tested by itself, since findChildren() returns its descendants without it.
    if (auto* state = qobject_cast<PageState*>(root); state && state->busy())
        return state;
    const QList<PageState*> states = root->findChildren<PageState*>();
    const auto busy = std::find_if(states.cbegin(), states.cend(), [](PageState* s) { return s->busy(); });
    return busy == states.cend() ? nullptr : *busy;
}

} // namespace

// Waits until the page now shown has finished its work, then frees what the old one used. The
// pointers are guarded because window, host and shell may go during a wait.
QCoro::Task<void> HomePageState::releaseWhenSettled(QPointer<QQuickWindow> window, QPointer<QObject> host)
{
    QPointer<HomePageState> self(this);
    const QDeadlineTimer deadline(SettleWaitMs);
    const auto shown = [&host] { return host ? host->property("currentItem").value<QObject*>() : nullptr; };
    // The current item is read afresh on each pass, so a page that has replaced it, or a second
    // busy state, is waited for as well.
    while (PageState* busy = firstBusyUnder(shown())) {
        if (deadline.hasExpired())
            break;
        // One deadline covers all passes: each wait gets the time left, not a new full period.
        co_await qCoro(busy, &PageState::busyChanged, std::chrono::milliseconds(deadline.remainingTime()));
        if (!self)
            co_return;
    }
    releaseUnused(window);
}

void HomePageState::releaseUnused(QQuickWindow* window)
{
    if (QQmlEngine* engine = qmlEngine(this)) {
        // The script objects first: they hold the types the cache would otherwise keep.
        engine->collectGarbage();
        engine->trimComponentCache();
    }
    // The renderer's buffers sized for the page left (its most batches).
    if (window)
        window->releaseResources();
    // The freed memory goes back from a worker, beside the next page's reads and first draw.
    HeapReturn::request(m_heap);
    // The page's nodes, its layer and their buffers go on the render thread over the next frames:
    // what they free goes back after them. A window not drawing frees nothing more there.
    if (window && window->isExposed())
        trimAfterFrames(window, FramesBeforeTrim);
}

// Counts down swapped frames by connecting anew each time: with 2, the first frame calls this
// again with 1 and the second asks for the heap follow-up. If the window goes between the signal
// and the handler, the follow-up is asked for at once.
void HomePageState::trimAfterFrames(QQuickWindow* window, int frames)
{
    QPointer<QQuickWindow> w = window;
    // Qt may emit this signal on the render thread; with this as context, the handler runs on the
    // shell's own thread.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, w, frames] {
            if (frames > 1 && w)
                trimAfterFrames(w, frames - 1);
            else
                HeapReturn::requestFollowUp(m_heap);
        },
        Qt::SingleShotConnection);
    // An idle window draws no frames, so one is requested to keep the count moving.
    window->update();
}
