/*
 * Turns stored cloud values into the words shown on activity cards. Dates and times are parsed and
 * written out again, and audit events are matched by their action name to a sentence from
 * AppStrings. Nothing here throws on bad input: an unreadable date comes back as it was, an
 * unreadable time gives an empty text, and an unknown action falls back to its own name.
 */
#include "core/activity/activity_text.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"

#include <QDateTime>
#include <QHash>

QString activityDateString(const QDate& date)
{
    // Each field has a minimum width and is padded with zeros, so 7 March 987 gives "0987-03-07".
    // Texts of this form sort in date order.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString activityDateText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

// The day is the one written in the text, with no move to local time: "2026-03-07T23:30:00Z" gives
// 7 March in every time zone. activityTimestamp() does convert, so the two can show different days
// for the same stored value.
std::optional<QDate> activityParseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (time.isValid())
            date = time.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString activityFormatDate(const QString& text)
{
    const std::optional<QDate> date = activityParseDate(text);
    return date ? activityDateText(*date) : text;
}

std::optional<QString> activityProfileName(const QJsonValue& profile)
{
    if (!profile.isObject())
        return std::nullopt;
    // A full_name that is missing, null or not a string reads as empty here, and so counts as no
    // name.
    const QString name = profile.toObject().value(QStringLiteral("full_name")).toString().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString activityTimestamp(const QString& isoText, const AppStrings& strings)
{
    const QDateTime time = QDateTime::fromString(isoText.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // The date must be taken after the conversion, as the day can change with it:
    // "2026-03-08T02:00:00Z" is still the evening of 7 March at UTC-5.
    const QDateTime local = time.toLocalTime();
    const QString day = strings.locale().toString(local.date(), strings.es() ? QStringLiteral("ddd, d MMM")
                                                                             : QStringLiteral("ddd, MMM d"));
    // Both values go into one arg() call, which fills the markers in a single pass, so a percent
    // sign in the first is not taken for a marker.
    return strings.slTimestamp().arg(day, strings.systemTimeOfDay(local.time()));
}

namespace {

QString metadataText(const QJsonObject& metadata, const char* key)
{
    return jsonText(metadata.value(QLatin1String(key)));
}

} // namespace

// The optional parts are prepared first, then the action is compared with the known names, exact
// in spelling and case, and the first match returns. Metadata that is missing leaves its part out
// of the sentence and does not stop it.
QString auditActivitySentence(const QString& action, const QJsonValue& metadataValue,
                              const std::optional<QString>& targetName, const AppStrings& strings)
{
    const QJsonObject metadata = metadataValue.isObject() ? metadataValue.toObject() : QJsonObject();
    const QString target = targetName.value_or(strings.oaCompanyMember());
    const QString staffName = metadataText(metadata, "staff_name").trimmed();
    // The colon belongs to the suffix, so a blank staff_name leaves no stray colon behind the
    // verb.
    const QString staffSuffix = staffName.isEmpty() ? QString() : QStringLiteral(": ") + staffName;
    QString dateSuffix;
    // The presence of the key decides, not its value: with both keys, schedule_date is used. The
    // date is inserted as stored, not passed through activityFormatDate().
    if (metadata.contains(QStringLiteral("schedule_date")))
        dateSuffix = strings.oaOnDate().arg(metadataText(metadata, "schedule_date"));
    else if (metadata.contains(QStringLiteral("shift_date")))
        dateSuffix = strings.oaOnDate().arg(metadataText(metadata, "shift_date"));
    // Joins the parts in a fixed order: what was logged, the shift if it has a label, then the
    // date if there is one.
    const auto buildingActivity = [&](const QString& logged) {
        const QString label = metadataText(metadata, "shift_label").trimmed();
        return logged + (label.isEmpty() ? QString() : strings.oaDuringShift().arg(label)) + dateSuffix;
    };

    if (action == QLatin1String("access_suspended"))
        return strings.oaSuspendedAccess().arg(target);
    if (action == QLatin1String("access_restored"))
        return strings.oaRestoredAccess().arg(target);
    if (action == QLatin1String("member_invited"))
        return strings.oaInvitedMember().arg(target);
    if (action == QLatin1String("member_added"))
        return strings.oaAddedMember().arg(target);
    if (action == QLatin1String("member_removed"))
        return strings.oaRemovedMember().arg(target);
    if (action == QLatin1String("member_role_changed")) {
        const QString from = metadataText(metadata, "role_from");
        const QString to = metadataText(metadata, "role_to");
        // The longer sentence needs both ends of the change; with one missing, the shorter one is
        // used. Passing all three values to one arg() call keeps a member name that contains "%2"
        // as it is.
        if (!from.isEmpty() && !to.isEmpty())
            return strings.oaChangedAccessFromTo().arg(target, from, to);
        return strings.oaChangedAccess().arg(target);
    }
    if (action == QLatin1String("member_status_changed")) {
        const QString from = metadataText(metadata, "status_from");
        const QString to = metadataText(metadata, "status_to");
        if (!from.isEmpty() && !to.isEmpty())
            return strings.oaChangedStatusFromTo().arg(target, from, to);
        return strings.oaChangedStatus().arg(target);
    }
    using Words = QString (AppStrings::*)() const;
    // The tables are built once per process, so they hold the methods and not their texts: the
    // words are fetched at each call and follow the language of `strings`. A new action of this
    // kind needs only a new entry.
    static const QHash<QString, Words> staffVerbs{
        {QStringLiteral("maintenance_staff_added"), &AppStrings::oaStaffAdded},
        {QStringLiteral("maintenance_staff_updated"), &AppStrings::oaStaffUpdated},
        {QStringLiteral("maintenance_staff_deactivated"), &AppStrings::oaStaffDeactivated},
        {QStringLiteral("maintenance_staff_deleted"), &AppStrings::oaStaffRemoved},
    };
    // `*staff` is the member pointer stored in the table, and `.*` calls it on `strings`.
    if (const auto staff = staffVerbs.constFind(action); staff != staffVerbs.constEnd())
        return (strings.**staff)() + staffSuffix;
    static const QHash<QString, Words> scheduleVerbs{
        {QStringLiteral("maintenance_schedule_created"), &AppStrings::oaScheduleCreated},
        {QStringLiteral("maintenance_schedule_updated"), &AppStrings::oaScheduleUpdated},
        {QStringLiteral("maintenance_schedule_deleted"), &AppStrings::oaScheduleDeleted},
    };
    if (const auto schedule = scheduleVerbs.constFind(action); schedule != scheduleVerbs.constEnd())
        return (strings.**schedule)() + dateSuffix;
    if (action == QLatin1String("shift_log_added"))
        return buildingActivity(strings.oaActivityLogged());
    if (action == QLatin1String("shift_log_updated"))
        return buildingActivity(strings.oaActivityUpdated());
    // An action this build does not know: its own words, as stored.
    const QString words = QString(action).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    // For example, "invoice_sent" reads "invoice sent". An action that is empty or only
    // underscores leaves no words, so the general sentence stands in.
    return words.isEmpty() ? strings.oaOrganizationUpdated() : words;
}
