#pragma once

#include "core/page_state.h"
#include "core/row_list_model.h"
#include "core/scheduling/porter_daily_task_service.h"
#include "core/scheduling/porter_task_board.h"
#include "core/scheduling/porter_week.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class OrganizationRealtimeWatch;

// The porters' weekly task planner at the end of the staff schedule page: one porter's week
// under the seven weekdays, the shared task library, and every change to them through the
// porter task store. Only the newest load applies its lists: a drop acts on the placements on
// screen, so a board left from the porter selected before must never take one. Changes run one
// at a time under busy and reload; loads run beside them. Dialogs are asked for by signal and
// answered through the matching answer method (null: closed without a choice).
class PorterDailyTasksSectionState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canEdit READ canEdit WRITE setCanEdit NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int selectedPorter READ selectedPorter NOTIFY changed)
    Q_PROPERTY(bool showArchived READ showArchived WRITE setShowArchived NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // The error card's wording of the error text; "" when there is none.
    Q_PROPERTY(QString errorCard READ errorCard NOTIFY errorChanged)
    Q_PROPERTY(QString pdfButtonText READ pdfButtonText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    // The six chips: number, label, selected, editTooltip.
    Q_PROPERTY(RowListModel* porterChips READ porterChipModel CONSTANT)
    Q_PROPERTY(QString boardTitle READ boardTitle NOTIFY changed)
    Q_PROPERTY(QString boardCount READ boardCount NOTIFY changed)
    // The planner's help, its time window on the language's clock.
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    // Monday to Sunday: weekday, name (upper case), dayColor, count, cards [title, details, time,
    // tooltip, row, payload].
    Q_PROPERTY(RowListModel* days READ dayModel CONSTANT)
    // The listed library: title, details, active, row (the template), payload.
    Q_PROPERTY(RowListModel* library READ libraryModel CONSTANT)
    // Set while a card is dragged: the chips, days and library keep the rows drawn, so a reload
    // takes away neither the card being dragged nor the chip it is over. They are read again
    // when the drag ends.
    Q_PROPERTY(bool listsHeld READ listsHeld WRITE setListsHeld NOTIFY listsHeldChanged)
    Q_PROPERTY(int libraryCount READ libraryCount NOTIFY changed)
    // A read brought the task library (it is the organization's, kept across porters): before
    // that the planner knows nothing of it, not that it is empty.
    Q_PROPERTY(bool libraryRead READ libraryRead NOTIFY changed)
    Q_PROPERTY(QString libraryEmptyText READ libraryEmptyText NOTIFY changed)

public:
    using Row = QVariantMap;

    explicit PorterDailyTasksSectionState(QObject* parent = nullptr);
    ~PorterDailyTasksSectionState() override;

    bool canEdit() const { return m_canEdit; }
    void setCanEdit(bool canEdit);
    bool loading() const { return m_loading; }
    int selectedPorter() const { return m_selectedPorter; }
    bool showArchived() const { return m_showArchived; }
    void setShowArchived(bool on);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString errorCard() const;
    QString pdfButtonText() const;
    QString summaryText() const;
    QVariantList porterChips() const;
    RowListModel* porterChipModel() const { return m_porterChipModel; }
    QString boardTitle() const;
    QString boardCount() const;
    QString helpText() const;
    QVariantList days() const;
    RowListModel* dayModel() const { return m_dayModel; }
    QVariantList library() const;
    RowListModel* libraryModel() const { return m_libraryModel; }
    bool listsHeld() const { return m_listsHeld; }
    void setListsHeld(bool held);
    int libraryCount() const;
    QString libraryEmptyText() const;

    const QList<Row>& templates() const { return m_week.templates(); }
    const QList<Row>& placements() const { return m_week.placements(); }
    const QStringList& porterNames() const { return m_week.names(); }
    int loadsApplied() const { return m_loadsApplied; }
    bool libraryRead() const { return m_loadsApplied > 0; }

    // Columns per row and a column's width for the board's inner width.
    Q_INVOKABLE static int columnsFor(qreal innerWidth);
    Q_INVOKABLE static qreal columnWidthFor(qreal innerWidth);
    // What the details dialog shows of a placement: title, tags [text, color], details.
    Q_INVOKABLE QVariantMap placementDetails(const QVariantMap& row) const;
    // Whether a drop target takes this payload now.
    Q_INVOKABLE bool dayAccepts() const;
    Q_INVOKABLE bool chipAccepts(const QVariantMap& payload) const;

    // The section opened: the live watch starts and the first load runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectPorter(int porter);
    Q_INVOKABLE void dropOnDay(const QVariantMap& payload, int weekday);
    Q_INVOKABLE void dropOnChip(const QVariantMap& payload, int porter);
    Q_INVOKABLE void chooseTaskForDay(int weekday);
    Q_INVOKABLE void changePlacementTime(const QVariantMap& row);
    Q_INVOKABLE void removePlacement(const QVariantMap& row);
    Q_INVOKABLE void toggleTemplate(const QVariantMap& templateRow);
    // A template row edits it; anything else adds one.
    Q_INVOKABLE void saveTemplate(const QVariant& templateRow = {});
    Q_INVOKABLE void editPorterName(int porter);
    Q_INVOKABLE void savePdf();

    // The dialogs' answers.
    Q_INVOKABLE void answerTime(const QVariant& minuteOfDay);
    Q_INVOKABLE void answerTask(const QVariant& templateRow);
    Q_INVOKABLE void answerTemplate(const QVariant& draft);
    Q_INVOKABLE void answerPorterName(const QVariant& name);
    Q_INVOKABLE void answerArchive(bool archive);

    QCoro::Task<void> load();
    QCoro::Task<void> dropTask(PorterTaskDrag drag, int porter, int minuteOfDay, int weekday);
    QCoro::Task<void> removeRow(Row row);
    QCoro::Task<void> setTemplateActive(Row templateRow, bool active);
    QCoro::Task<void> writeTemplate(QString id, QString title, QString details);
    QCoro::Task<void> writePorterName(int porter, QString name);
    QCoro::Task<void> writePdf();

signals:
    void changed();
    void listsHeldChanged();
    // The lists read again: on every change while they are not held, and once when let go.
    void listsChanged();
    void timeRequested(int minuteOfDay);
    void chooseTaskRequested(const QVariantList& templates);
    // A template row, or null for a new task.
    void templateRequested(const QVariant& templateRow);
    void porterNameRequested(int porter, const QString& currentName);
    void archiveQuestion(const QString& title, const QString& text);

private:
    bool mayChange() const { return m_canEdit && !busy(); }
    // A change of the plan shown: it needs the porter shown read too.
    bool mayPlan() const { return mayChange() && shownHolds(); }
    // Another porter is shown, with no placements until a read of that porter's week.
    void showPorter(int porter);
    void placeLibraryTaskOnDay(const PorterTaskDrag& drag, int weekday);
    // The continuation is set before the signal goes out, so an answer given at once is taken.
    void askTime(int minuteOfDay, std::function<void(int)> then);
    // Reloads with the change controls kept off, then tells the notice if the section is still there.
    QCoro::Task<void> reloadThenTell(QString notice);

    bool m_canEdit = false;
    bool m_loading = true;
    int m_selectedPorter = 1;
    bool m_showArchived = false;
    QString m_searchText;
    bool m_listsHeld = false;
    PorterWeek m_week;
    QPointer<OrganizationRealtimeWatch> m_watch;
    int m_loadsApplied = 0;

    std::function<void(int)> m_afterTime;
    std::function<void(const Row&)> m_afterTask;
    std::function<void(const QString&, const QString&)> m_afterTemplate;
    std::function<void(const QString&)> m_afterName;
    std::function<void()> m_afterArchive;

    RowListModel* m_porterChipModel;
    RowListModel* m_dayModel;
    RowListModel* m_libraryModel;
};
