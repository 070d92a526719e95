#pragma once

#include "core/page_state.h"
#include "core/row_list_model.h"
#include "core/saas/data/supabase_staff_repository.h"
#include "core/saas/tenant/app_access_level.h"
#include "core/scheduling/maintenance_schedule_service.h"
#include "core/scheduling/schedule_week.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class OrganizationRealtimeWatch;

// The staff schedule page ("Staff Schedulers"): one week of the active organization's schedule
// read from the cloud, the company's maintenance members and the roster merged into the
// schedulable people, and the board laid out from them. Managers add, edit and delete entries;
// every other level sees the same week read-only. Only the newest load applies: one finishing
// after a later one started changes nothing. A load shows `loading`; a change runs under busy.
class MaintenanceSchedulePageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool isManager READ isManager NOTIFY accessChanged)
    Q_PROPERTY(QDateTime weekStart READ weekStart NOTIFY weekChanged)
    Q_PROPERTY(QString workGroup READ workGroup WRITE setWorkGroup NOTIFY workGroupChanged)
    Q_PROPERTY(int selectedDayIndex READ selectedDayIndex WRITE selectDay NOTIFY selectedDayChanged)
    // The width the board has; below 1,560 it is compact (one day at a time).
    Q_PROPERTY(qreal boardWidth READ boardWidth WRITE setBoardWidth NOTIFY boardWidthChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY boardWidthChanged)
    Q_PROPERTY(bool noStaff READ noStaff NOTIFY boardChanged)
    // What the board draws: its title, the staff it shows, whether it shows none, the hour rows'
    // height and the day columns' width, the 24 hour labels, the day chips (roles label,
    // selected) and the day columns shown (roles index, weekday, monthDay, offLine, cards); a
    // card: id, top, height, left, width, shortForm, color, name, time, tooltip, photo, carryOver.
    Q_PROPERTY(QString boardTitle READ boardTitle NOTIFY boardChanged)
    Q_PROPERTY(QString boardStaffCount READ boardStaffCount NOTIFY boardChanged)
    Q_PROPERTY(bool boardEmpty READ boardEmpty NOTIFY boardChanged)
    Q_PROPERTY(double hourHeight READ hourHeight NOTIFY boardChanged)
    Q_PROPERTY(double dayWidth READ dayWidth NOTIFY boardChanged)
    Q_PROPERTY(QStringList hourLabels READ hourLabels NOTIFY boardChanged)
    Q_PROPERTY(RowListModel* dayChips READ dayChipModel NOTIFY boardChanged)
    Q_PROPERTY(RowListModel* boardColumns READ boardColumnModel NOTIFY boardChanged)
    // "March 3–9, 2025".
    Q_PROPERTY(QString weekLabel READ weekLabel NOTIFY weekChanged)
    // The seven coverage cards, Monday first: roles title, staff, hours, covered.
    Q_PROPERTY(RowListModel* coverage READ coverageModel NOTIFY boardChanged)
    // The birthdays within 30 days, nearest first, of every staff row whatever the work group:
    // roles name, initials, line, photoBase64, photoUrl. Today is read at each rebuild.
    Q_PROPERTY(RowListModel* birthdays READ birthdayModel NOTIFY boardChanged)
    // The work-group chips in order: value, label, selected.
    Q_PROPERTY(RowListModel* workGroupChips READ workGroupChipModel NOTIFY workGroupChanged)

public:
    explicit MaintenanceSchedulePageState(QObject* parent = nullptr);
    ~MaintenanceSchedulePageState() override;

    bool loading() const { return m_loading; }
    bool isManager() const { return m_level && *m_level == AppAccessLevel::manager; }
    QDateTime weekStart() const { return m_weekStart; }
    QString workGroup() const { return m_workGroup; }
    void setWorkGroup(const QString& group);
    int selectedDayIndex() const { return m_selectedDay; }
    void selectDay(int index);
    qreal boardWidth() const { return m_boardWidth; }
    void setBoardWidth(qreal width);
    bool compact() const { return m_boardWidth < 1560; }
    bool noStaff() const { return !m_loading && m_week.staff().isEmpty(); }
    QString boardTitle() const;
    QString boardStaffCount() const;
    bool boardEmpty() const;
    double hourHeight() const;
    double dayWidth() const;
    QStringList hourLabels() const;
    RowListModel* dayChipModel() const { return m_dayChipModel; }
    RowListModel* boardColumnModel() const { return m_boardColumnModel; }
    QString weekLabel() const;
    QVariantList coverage() const;
    RowListModel* coverageModel() const { return m_coverageModel; }
    QVariantList birthdays() const;
    RowListModel* birthdayModel() const { return m_birthdayModel; }
    QVariantList workGroupChips() const;
    // Roles value, label and selected.
    RowListModel* workGroupChipModel() const { return m_workGroupChipModel; }

    const ScheduleWeek& week() const { return m_week; }
    QList<QDateTime> weekDays() const { return ScheduleWeek::weekDays(m_weekStart); }
    // The dates the load asks for: the Sunday before the week to the Monday after it.
    QDate loadFrom() const { return m_weekStart.date().addDays(-1); }
    QDate loadTo() const { return m_weekStart.date().addDays(7); }
    int loadsApplied() const { return m_loadsApplied; }
    // The roster rows as listRoster gave them (not the merged staff rows).
    const QList<ScheduleWeek::Row>& roster() const { return m_roster; }

    // The concierges of a coverage run: roster rows of position "Concierge", in staff order.
    static QList<ScheduleWeek::Row> coverageConcierges(const QList<ScheduleWeek::Row>& staff);
    // Which of n concierges takes shift s (0–2) of day d (0 = Monday): (3d + s) mod n.
    static int coverageIndex(int day, int shift, int concierges) { return (3 * day + shift) % concierges; }
    // "Maintenance_Staff_Schedule_2025-03-10_to_2025-03-16.pdf".
    static QString pdfFileName(const QDate& weekStart);
    // "No new staff were added.", "1 staff member added.", "14 staff members added.".
    static QString staffAddedMessage(int count);

    // The page opened: the live watch starts and the first load runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previousWeek();
    Q_INVOKABLE void nextWeek();
    Q_INVOKABLE void thisWeek();
    // The editor for a new entry on that day (none: the week start) for that person ("": none),
    // or for an entry; managers only.
    Q_INVOKABLE void addShift(int dayIndex = -1, const QString& staffKey = {});
    Q_INVOKABLE void editEntry(const QString& entryId);
    // A card's "Delete shift": asks first (deleteQuestion), managers only.
    Q_INVOKABLE void askDelete(const QString& entryId);
    // The question's "DELETE".
    Q_INVOKABLE void confirmDelete(const QString& entryId);
    // The shift editor closed; saved: reload, then say so.
    Q_INVOKABLE void editorClosed(bool saved);
    QCoro::Task<void> afterEditor(bool saved);

    // Manager tools. The first three run under busy; the roster dialogs do not.
    Q_INVOKABLE void copyLastWeek();
    // Asks first (coverageQuestion), or says why it cannot.
    Q_INVOKABLE void generateConciergeCoverage();
    // The question's "CREATE COVERAGE".
    Q_INVOKABLE void confirmCoverage();
    Q_INVOKABLE void saveWeekPdf();
    Q_INVOKABLE void openAddStaff();
    // The add dialog closed with that count; below 0: without a result.
    Q_INVOKABLE void addStaffClosed(int count);
    Q_INVOKABLE void openManageStaff();
    Q_INVOKABLE void manageStaffClosed(bool changed);
    QCoro::Task<void> runCopyWeek();
    QCoro::Task<void> runCoverage();
    QCoro::Task<void> runSaveWeekPdf();
    QCoro::Task<void> afterAddStaff(std::optional<int> count);
    QCoro::Task<void> afterManageStaff(bool changed);

    QCoro::Task<void> load();
    QCoro::Task<void> changeWeek(int step);
    QCoro::Task<void> deleteEntry(QString entryId);

signals:
    void loadingChanged();
    void accessChanged();
    void weekChanged();
    void workGroupChanged();
    void selectedDayChanged();
    void boardWidthChanged();
    void boardChanged();
    // The shift editor is to open: date (local midnight), entry (empty map for a new one) and
    // staffKey ("" for none).
    void editorRequested(const QDateTime& date, const QVariantMap& entry, const QString& staffKey);
    void deleteQuestion(const QString& entryId);
    void coverageQuestion();
    void addStaffRequested();
    void manageStaffRequested();

private:
    QVariantList dayChips() const;
    QVariantList boardColumns() const;
    struct WeekRead {
        std::optional<AppAccessLevel> level; // read first, kept even when a read after it fails
        QList<ScheduleWeek::Row> entries;
        QList<ScheduleWeek::Row> members;
        QList<ScheduleWeek::Row> roster;
    };
    // Reads the access level, then the week over the client and organization of this read.
    static QCoro::Task<void> readWeek(QDate from, QDate to, WeekRead& into);
    void setLevel(AppAccessLevel level);
    void setLoading(bool on);
    void apply(WeekRead read);
    void dropShown() override;
    std::optional<ScheduleWeek::Row> entryById(const QString& id) const;

    QDateTime m_weekStart;
    bool m_loading = true;
    std::optional<AppAccessLevel> m_level;
    int m_selectedDay = 0;
    QString m_workGroup = QStringLiteral("All");
    qreal m_boardWidth = 1920;
    QList<ScheduleWeek::Row> m_members;
    QList<ScheduleWeek::Row> m_roster;
    ScheduleWeek m_week;
    QPointer<OrganizationRealtimeWatch> m_watch;
    // The newest load's number, shared with the loads in flight so that an older one can tell.
    int m_loadsApplied = 0;
    RowListModel* m_coverageModel = nullptr;
    RowListModel* m_birthdayModel = nullptr;
    RowListModel* m_dayChipModel = nullptr;
    RowListModel* m_boardColumnModel = nullptr;
    RowListModel* m_workGroupChipModel = nullptr;
};
