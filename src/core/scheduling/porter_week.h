#pragma once

#include "core/scheduling/porter_daily_task_service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// One load of the porter planner: the task library, one porter's placements for the whole week
// and the six porter names, with the lookups the planner reads them by. Rows are maps keyed by
// column name. Before any load: nothing placed, no library, the default names.
class PorterWeek {
public:
    using Row = QVariantMap;

    // The three reads of the organization's plan for that porter, started together: the first
    // failure of the library or the placements, in that order, is thrown; names that cannot be
    // read are the defaults.
    static QCoro::Task<PorterWeek> read(PorterDailyTaskService service, QString organizationId, int porter);

    const QList<Row>& templates() const { return m_templates; }
    const QList<Row>& placements() const { return m_placements; }
    const QStringList& names() const { return m_names; }
    // Another porter is shown: none of this one's placements stays.
    void clearPlacements() { m_placements.clear(); }
    void setNames(QStringList names) { m_names = std::move(names); }

    // Weekday d's placements, earliest first.
    QList<Row> dayPlacements(int weekday) const;
    int workdayCount() const;
    // The n-th porter's name, and its label ("PORTER n · name").
    QString porterName(int n) const;
    QString porterLabel(int n) const;
    // The library as listed (see PorterTaskBoard::visibleTemplates), its active count and the
    // tasks a day may be given.
    QList<Row> visibleTemplates(bool showArchived, const QString& search) const;
    int activeCount() const;
    QList<Row> choosableTemplates() const;

private:
    QList<Row> m_templates;
    QList<Row> m_placements;
    QStringList m_names = PorterDailyTaskService::defaultNames();
};
