/*
 * Supplies a card of recent audit log entries that only owners, admins and managers get to see.
 * read() checks the role and fetches the rows, applied() or loadFailed() then settles whether the
 * card is shown, and present() turns a stored row into the texts for display.
 */
#include "features/dashboard/organization_activity_card_state.h"

#include "core/activity/activity_text.h"
#include "core/activity/audit_log_repository.h"
#include "core/localization/app_strings.h"
#include "core/saas/tenant/organization_source.h"
#include "core/store/json_text.h"

// The names listed here match the keys of the map that present() builds; change both together.
OrganizationActivityCardState::OrganizationActivityCardState(QObject* parent)
    : CloudCardState(ChannelPrefix, AuditLogRepository::Table, stringsOf().oaLoadFailed(),
                     {"id", "sentence", "actorLine"}, parent)
{
}

QCoro::Task<CloudCardState::CardRead> OrganizationActivityCardState::read(QPointer<CloudCardState> self)
{
    CardRead read;
    read.membership = co_await OrganizationSource::current().currentMembership();
    // No membership gives an empty role, which fails the check below like any other unlisted role.
    const QString role = read.membership ? read.membership->role : QString();
    if (role != QLatin1String("owner") && role != QLatin1String("admin") &&
        role != QLatin1String("manager")) {
        // Returns before the organization is looked up, so no audit rows are requested for these
        // roles.
        read.stopped = true;
        co_return read;
    }
    read.organizationId = co_await activeOrganization();
    follow(self, read.organizationId);
    read.rows = co_await AuditLogRepository::newestOfCloud(read.organizationId);
    co_return read;
}

void OrganizationActivityCardState::applied(const CardRead& read)
{
    setShown(!read.stopped);
}

// A failed load shows the card even if an earlier read had hidden it.
void OrganizationActivityCardState::loadFailed()
{
    setShown(true);
}

void OrganizationActivityCardState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

QVariantMap OrganizationActivityCardState::present(const QJsonObject& row) const
{
    const AppStrings s = stringsOf();
    // A row without an actor name is credited to the localized system label.
    const QString actor = activityProfileName(row.value(QStringLiteral("actor"))).value_or(s.oaSystem());
    return QVariantMap{
        {QStringLiteral("id"), jsonText(row.value(QStringLiteral("id")))},
        {QStringLiteral("sentence"),
         auditActivitySentence(jsonText(row.value(QStringLiteral("action"))),
                               row.value(QStringLiteral("metadata")),
                               activityProfileName(row.value(QStringLiteral("target"))), s)},
        {QStringLiteral("actorLine"),
         actor + QStringLiteral(" • ") +
             activityTimestamp(jsonText(row.value(QStringLiteral("created_at"))), s)},
    };
}
