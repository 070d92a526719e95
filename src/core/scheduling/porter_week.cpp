/*
 * Loads one porter's week and answers the planner's questions about it. read starts three service
 * calls, waits for them in turn and fills one PorterWeek; the lookups then pass the stored rows to
 * PorterTaskBoard, so they need no further reads.
 */
#include "core/scheduling/porter_week.h"

#include "core/page_state.h"
#include "core/scheduling/porter_task_board.h"

#include <exception>

// The parameters are taken by value because the coroutine can suspend, and references might
// outlive what they point to.
QCoro::Task<PorterWeek> PorterWeek::read(PorterDailyTaskService service, QString organizationId, int porter)
{
    PorterWeek week;
    QCoro::Task<QList<Row>> templates = service.listTaskTemplates(organizationId);
    QCoro::Task<QList<Row>> placements = service.listForPorterWeek(organizationId, porter);
    QCoro::Task<QStringList> names = service.listPorterNames(organizationId);
    // The first failure is held until the three reads have been awaited, so none is still running
    // when it is rethrown. If the library and the placements both fail, the library's error is
    // kept.
    std::exception_ptr failure;
    try {
        week.m_templates = co_await std::move(templates);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    try {
        week.m_placements = co_await std::move(placements);
    } catch (const std::exception&) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        week.m_names = co_await std::move(names);
    } catch (const std::exception& error) {
        // A missing or unreadable names row never shows: the default names stand in.
        qCInfo(lcPageWork) << "porter names not read:" << errorText(error);
        week.m_names = PorterDailyTaskService::defaultNames();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return week;
}

QList<PorterWeek::Row> PorterWeek::dayPlacements(int weekday) const
{
    // The stored placements belong to one porter already, so only the weekday is filtered.
    return PorterTaskBoard::dayPlacements(m_placements, weekday);
}

int PorterWeek::workdayCount() const
{
    return PorterTaskBoard::workdayCount(m_placements);
}

QString PorterWeek::porterName(int n) const
{
    return PorterTaskBoard::porterName(m_names, n);
}

QString PorterWeek::porterLabel(int n) const
{
    return PorterTaskBoard::porterLabel(m_names, n);
}

QList<PorterWeek::Row> PorterWeek::visibleTemplates(bool showArchived, const QString& search) const
{
    return PorterTaskBoard::visibleTemplates(m_templates, showArchived, search);
}

int PorterWeek::activeCount() const
{
    return PorterTaskBoard::activeCount(m_templates);
}

QList<PorterWeek::Row> PorterWeek::choosableTemplates() const
{
    return PorterTaskBoard::choosableTemplates(m_templates);
}
