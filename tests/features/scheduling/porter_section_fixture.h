/*
 * Gives the porter planner tests their data and their ears. The fixture writes library tasks and
 * placements for the test's organization and reads them back with the service calls, past the
 * section under test. SectionAsks connects to a section's signals and records what it requested or
 * announced, so a test can act on the section and then compare both the stored rows and the
 * recorded requests.
 */
#pragma once

#include "core/saas/data/data_e2e_fixture.h"
#include "core/scheduling/porter_task_rows.h"
#include "features/scheduling/porter_daily_tasks_section_state.h"

#include <QJsonArray>
#include <QJsonObject>

// The porter planner against the workspace server: the organization's library and placements
// written with the server key, and what the section asked of its dialogs and said.
struct PorterSectionFixture : DataE2eFixture {
    using Tables = SupabasePorterTaskRepository;
    // Set in SetUp after the base has run, since the workspace supplies it; the row helpers below
    // depend on it.
    QString org;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
    }

    QString libraryTask(const QString& title, const QString& details = {}, bool active = true) const
    {
        return porterRows().libraryTask(title, details, active);
    }
    QString placement(const QString& templateId, int porter, int weekday, const QString& time,
                      int sortOrder = 0) const
    {
        return porterRows().placement(templateId, porter, weekday, time, sortOrder);
    }
    PorterTaskRows porterRows() const { return PorterTaskRows{ws, org}; }
    // With no such row the result is an empty object rather than a failure, because at(0) on an
    // empty array gives an undefined value.
    QJsonObject stored(const QString& table, const QString& id) const
    {
        return ws.serviceSelect(table, "select=*&id=eq." + id).at(0).toObject();
    }
    // The query asks for no order, so a test should not rely on the position of a row in the
    // array.
    QJsonArray placementsOf(int porter) const
    {
        return ws.serviceSelect(Tables::PlacementsTable, "select=*&organization_id=eq." + org +
                                                             "&porter_number=eq." + QString::number(porter));
    }
};

// What the section asked for and told, in order.
struct SectionAsks {
    // Each kind of signal has a list of its own, so order is kept within a kind but not between
    // kinds.
    QList<int> times;
    QList<QVariantList> choosers;
    QList<QVariant> templates;
    QList<QPair<int, QString>> names;
    QStringList questions;
    QStringList notices;
    int busyChanges = 0;

    // The handlers hold this pointer and no context object, so the recorder must stay in place and
    // outlive any signal the section still sends.
    explicit SectionAsks(PorterDailyTasksSectionState& section)
    {
        using S = PorterDailyTasksSectionState;
        QObject::connect(&section, &S::timeRequested, [this](int minute) { times.append(minute); });
        QObject::connect(&section, &S::chooseTaskRequested,
                         [this](const QVariantList& l) { choosers.append(l); });
        QObject::connect(&section, &S::templateRequested,
                         [this](const QVariant& row) { templates.append(row); });
        QObject::connect(&section, &S::porterNameRequested, [this](int porter, const QString& name) {
            names.append({porter, name});
        });
        // Keeps the question's wording and drops the first argument.
        QObject::connect(&section, &S::archiveQuestion,
                         [this](const QString&, const QString& text) { questions.append(text); });
        QObject::connect(&section, &S::notice, [this](const QString& text, int) { notices.append(text); });
        QObject::connect(&section, &S::busyChanged, [this] { ++busyChanges; });
    }
};
