/*
 * Gives the schedule tests a fixed time and place and short helpers for seeding rows. SetUp starts
 * the workspace environment first, then keeps the organization id and sets the clock, so derived
 * fixtures call it before they make a page. The roster and entry helpers insert through the
 * workspace's service calls and return the new row's id; the id from roster is what entry needs to
 * tie a shift to a person. seedWeek builds a full week from both and fills anaId and
 * maintenanceMember.
 */
#pragma once

#include "core/saas/data/data_e2e_fixture.h"
#include "core/scheduling/maintenance_schedule_service.h"
#include "features/scheduling/maintenance_schedule_page_state.h"
#include "support/local_zone.h"

#include <QJsonArray>
#include <QJsonObject>

// The schedule against the workspace server in New York time, the clock on Wednesday
// 12 March 2025 (the week of Monday 10 March): a roster of porters and a concierge, and a helper
// for entries.
struct SchedulePageFixture : DataE2eFixture {
    // As a member it is in place before SetUp runs, so local dates already follow New York when
    // the clock is set.
    LocalZone zone{"America/New_York"};
    QString org;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        // 15:00 UTC is 11:00 in New York, which is on summer time by this date, so both zones
        // agree that it is Wednesday.
        env.clock().set(QDateTime(QDate(2025, 3, 12), QTime(15, 0), Qt::UTC));
    }

    // An empty array gives an empty string instead of failing, because Qt returns an undefined
    // value for an index out of range.
    static QString firstIdOf(const QJsonArray& rows)
    {
        return rows.at(0).toObject().value(QStringLiteral("id")).toString();
    }

    QString roster(const QString& name, const QString& position, const QString& color = {})
    {
        QJsonObject row{{"organization_id", org}, {"name", name}, {"position", position}};
        // Without a colour the key is left out of the row altogether, not sent as empty text.
        if (!color.isEmpty())
            row.insert("color_hex", color);
        return firstIdOf(ws.serviceInsert(MaintenanceScheduleService::RosterTable, row));
    }
    // The date is the day the shift starts; an end at or before the start, such as 22:00 to 06:00,
    // runs into the next day. The position is written as "Porter" whatever the roster person's own
    // position.
    QString entry(const QString& rosterId, const QString& date, const QString& start, const QString& end,
                  const QString& type = QStringLiteral("Regular Shift"), const QString& notes = {})
    {
        QJsonObject row{{"organization_id", org}, {"roster_staff_id", rosterId},
                        {"schedule_date", date},  {"start_time", start},
                        {"end_time", end},        {"schedule_type", type},
                        {"status", "Scheduled"},  {"position", "Porter"}};
        if (!notes.isEmpty())
            row.insert("notes", notes);
        return firstIdOf(ws.serviceInsert(MaintenanceScheduleService::SchedulesTable, row));
    }
    // Fetches ids alone, with no limit on dates, so its size is the number of entries the
    // organization has in any week.
    QJsonArray entries() const
    {
        return ws.serviceSelect(MaintenanceScheduleService::SchedulesTable,
                                QStringLiteral("select=id&organization_id=eq.") + org);
    }
    // A week for the pictures: two porters with overlapping days, an overnight shift, a concierge's
    // half day, a day off and a member of staff.
    void seedWeek()
    {
        const QString ana = roster("Ana Ruiz", "Porter", "#8FD694");
        anaId = ana;
        const QString ben = roster("Ben Okafor", "Porter");
        const QString cora = roster("Cora Lind", "Concierge");
        const QString tom = roster("Tom Hale", "Maintenance Technician", "#B9A7E8");
        entry(ana, "2025-03-10", "08:00:00", "16:00:00");
        entry(ben, "2025-03-10", "12:00:00", "20:00:00");
        entry(tom, "2025-03-10", "09:00:00", "10:00:00", "On Call");
        entry(ben, "2025-03-11", "22:00:00", "06:00:00");
        entry(cora, "2025-03-12", "16:00:00", "12:00:00");
        entry(ana, "2025-03-12", "07:00:00", "15:00:00", "Overtime");
        entry(tom, "2025-03-13", "10:00:00", "10:15:00");
        entry(ana, "2025-03-14", "00:00:00", "00:00:00", "Day Off");
        entry(cora, "2025-03-15", "08:00:00", "16:00:00", "Vacation");
        entry(tom, "2025-03-16", "06:00:00", "14:00:00");
        // A workspace member, not a roster person: the entry below is tied by staff_user_id and
        // has no roster_staff_id, so it is inserted without the entry helper.
        const auto mia = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                      QStringLiteral("active"), QStringLiteral("Mia Maintenance"));
        ws.serviceInsert(MaintenanceScheduleService::SchedulesTable,
                         QJsonObject{{"organization_id", org},
                                     {"staff_user_id", mia.id},
                                     {"schedule_date", "2025-03-13"},
                                     {"start_time", "13:00:00"},
                                     {"end_time", "21:00:00"},
                                     {"schedule_type", "Regular Shift"},
                                     {"status", "Confirmed"},
                                     {"position", "Maintenance Staff"}});
        maintenanceMember = mia;
    }
    // Filled by seedWeek, like anaId; before that call neither refers to a real row.
    WorkspaceUser maintenanceMember;
    QString anaId;
};
