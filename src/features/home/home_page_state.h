#pragma once

#include "core/directory/property_settings_source.h"
#include "core/page_state.h"
#include "core/saas/tenant/app_access_level.h"
#include "core/ui/leave_guard.h"
#include "platform/heap_return.h"

#include <QColor>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppLifecycle;
class QQuickWindow;
class StaffPresenceService;
class TimerFactory;

// The signed-in shell: which module is shown, which modules the user's access level may see,
// the frame's flags, the company shown in the frame, staff presence and sign-out (busy while it
// runs). The level is read once per shell; until it is known nothing but a progress ring is drawn.
class HomePageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY initialIndexChanged FINAL)
    Q_PROPERTY(bool ready READ ready NOTIFY levelChanged FINAL)
    Q_PROPERTY(int index READ index NOTIFY pageChanged FINAL)
    Q_PROPERTY(bool parkingOpen READ parkingOpen NOTIFY pageChanged FINAL)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged FINAL)
    Q_PROPERTY(QString identity READ identity NOTIFY pageChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged FINAL)
    Q_PROPERTY(QColor color READ color NOTIFY pageChanged FINAL)
    Q_PROPERTY(QString icon READ icon NOTIFY pageChanged FINAL)
    Q_PROPERTY(QVariantList allowedIndices READ allowedIndicesVariant NOTIFY levelChanged FINAL)
    Q_PROPERTY(QString levelLabel READ levelLabel NOTIFY levelChanged FINAL)
    Q_PROPERTY(QString linkNotice READ linkNotice NOTIFY levelChanged FINAL)
    Q_PROPERTY(bool isManager READ isManager NOTIFY levelChanged FINAL)
    Q_PROPERTY(bool staffMode READ staffMode NOTIFY levelChanged FINAL)
    Q_PROPERTY(bool isResident READ isResident NOTIFY levelChanged FINAL)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY sidebarCollapsedChanged FINAL)
    Q_PROPERTY(bool vendorsExpanded READ vendorsExpanded NOTIFY vendorsExpandedChanged FINAL)
    Q_PROPERTY(QString companyName READ companyName NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString buildingName READ buildingName NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString website READ website NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString logoBase64 READ logoBase64 NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QStringList titleValues READ titleValues NOTIFY titleChanged FINAL)
    Q_PROPERTY(QStringList drawerTitles READ drawerTitles NOTIFY titleChanged FINAL)
public:
    explicit HomePageState(QObject* parent = nullptr);
    ~HomePageState() override;

    // Heartbeat drivers of the shell's presence service; null for the application's own.
    // Takes effect at open().
    void setPresenceDrivers(AppLifecycle* lifecycle, TimerFactory* timers);
    // The guard asked before a module with unsaved input is left; null for the one of this
    // shell's QML engine.
    void setLeaveGuard(LeaveGuard* guard) { m_leaveGuard = guard; }

    // Opens the shell at initialIndex: reads the settings and the level, starts presence.
    // Runs once; QML runs it when the component is complete.
    Q_INVOKABLE void open();

    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    bool ready() const { return m_level.has_value(); }
    std::optional<AppAccessLevel> level() const { return m_level; }
    int index() const { return m_index; }
    bool parkingOpen() const { return m_parkingOpen; }
    QString pageKey() const;
    QString identity() const;
    QString title() const;
    QColor color() const;
    QString icon() const;
    QList<int> allowedIndices() const;
    QVariantList allowedIndicesVariant() const;
    QString levelLabel() const;
    bool isManager() const { return m_level == AppAccessLevel::manager; }
    bool staffMode() const { return isManager() || m_level == AppAccessLevel::frontDesk; }
    bool isResident() const { return m_level == AppAccessLevel::residentPortal; }
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    bool vendorsExpanded() const { return m_vendorsExpanded; }
    // Trimmed, "Vantorel" when blank.
    QString companyName() const;
    QString buildingName() const { return m_settings.buildingName.trimmed(); }
    QString website() const { return m_settings.website.trimmed(); }
    QString logoBase64() const { return m_settings.logoBase64; }
    QStringList titleValues() const;
    QStringList drawerTitles() const;
    StaffPresenceService* presence() const { return m_presence.get(); }

    // Why a dashboard link opened this shell at the level's first module rather than at the one
    // it asked for; empty otherwise.
    QString linkNotice() const { return m_linkNotice; }
    // The frame's module choice: ignored unless the level sees the module. Leaving a page with
    // unsaved input asks first (here and for the other ways to another page below).
    Q_INVOKABLE void select(int index);
    // The buildings page's way back to the inspections.
    Q_INVOKABLE void backToInspections();
    Q_INVOKABLE void openParking();
    Q_INVOKABLE void closeParking();
    Q_INVOKABLE void toggleSidebarCollapsed();
    Q_INVOKABLE void toggleVendorsExpanded();
    // The user's sign-out: asks first when a page holds unsaved input, then signs out and shows
    // the sign-in page; a failed sign-out leaves the shell open.
    Q_INVOKABLE void signOut();
    // The presence service's sign-out: nobody is there to answer, so it asks nothing. What the
    // user saved is already stored; only input no save kept goes.
    void signOutUnasked();

    Q_INVOKABLE QString moduleTitle(int index) const;
    Q_INVOKABLE QString moduleIcon(int index) const;
    Q_INVOKABLE QColor moduleColor(int index) const;
    // The index whose title is the text, or -1.
    Q_INVOKABLE int indexOfTitle(const QString& text) const;
    // The current module's row among the allowed ones, or -1.
    Q_INVOKABLE int allowedRow() const;

    // The page being left: once it is gone, what it alone held is given back (its compiled
    // types, the script heap it left, the window's cached graphics resources, freed memory the
    // allocator still keeps), so touring the modules does not keep each one's cost. Given the page
    // `host`, that waits until its current page has its reads done, or for at most SettleWaitMs:
    // the collection and the trim hold the window's thread and the heaps meanwhile.
    Q_INVOKABLE void releaseOnceGone(QObject* page, QObject* host = nullptr);
    static constexpr int SettleWaitMs = 2000;
    // The frames drawn after a page left is gone before what its drawing freed is given back: the
    // render thread drops the page's nodes and layer at the first, and their buffers and pictures
    // go a frame or two later (a trim after the first frame left several MB of them resident).
    static constexpr int FramesBeforeTrim = 3;
    // Where that freed memory goes back (the C library's heaps unless a test gives its own).
    void setHeap(HeapReturn::Allocator heap) { m_heap = std::move(heap); }

    void classBegin() override {}
    void componentComplete() override { open(); }

signals:
    void initialIndexChanged();
    void levelChanged();
    void pageChanged();
    void titleChanged();
    void sidebarCollapsedChanged();
    void vendorsExpandedChanged();
    void settingsChanged();
    // The sign-out finished and the sign-in page was asked for.
    void signedOut();

private:
    // Runs `then` once the module may be left (at once, or after a "discard" answer).
    void leaveThen(std::function<void()> then);
    void choose(int index);
    void reloadSettings();
    QCoro::Task<void> readLevel();
    QCoro::Task<void> readSettings();
    QCoro::Task<void> runSignOut();
    void applyLevel(AppAccessLevel level);
    bool showsParking() const;
    QCoro::Task<void> releaseWhenSettled(QPointer<QQuickWindow> window, QPointer<QObject> host);
    void releaseUnused(QQuickWindow* window);
    void trimAfterFrames(QQuickWindow* window, int frames);

    int m_initialIndex = 0;
    int m_index = 0;
    QString m_linkNotice;
    bool m_opened = false;
    std::optional<AppAccessLevel> m_level;
    bool m_parkingOpen = false;
    bool m_sidebarCollapsed = false;
    bool m_vendorsExpanded = false;
    PropertySettingsView m_settings;
    std::unique_ptr<StaffPresenceService> m_presence;
    AppLifecycle* m_lifecycle = nullptr;
    TimerFactory* m_timers = nullptr;
    QPointer<LeaveGuard> m_leaveGuard;
    HeapReturn::Allocator m_heap = HeapReturn::system();
};
