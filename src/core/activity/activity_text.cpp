#include "core/activity/activity_text.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"

#include <QDateTime>
#include <QHash>

QString activityDateString(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString activityDateText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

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
    const QDateTime local = time.toLocalTime();
    const QString day = strings.locale().toString(local.date(), strings.es() ? QStringLiteral("ddd, d MMM")
                                                                             : QStringLiteral("ddd, MMM d"));
    return strings.slTimestamp().arg(day, strings.timeOfDay(local.time()));
}

namespace {

QString metadataText(const QJsonObject& metadata, const char* key)
{
    return jsonText(metadata.value(QLatin1String(key)));
}

} // namespace

QString auditActivitySentence(const QString& action, const QJsonValue& metadataValue,
                              const std::optional<QString>& targetName)
{
    const QJsonObject metadata = metadataValue.isObject() ? metadataValue.toObject() : QJsonObject();
    const QString target = targetName.value_or(QStringLiteral("a company member"));
    const QString staffName = metadataText(metadata, "staff_name").trimmed();
    const QString staffSuffix = staffName.isEmpty() ? QString() : QStringLiteral(": ") + staffName;
    QString dateSuffix;
    if (metadata.contains(QStringLiteral("schedule_date")))
        dateSuffix = QStringLiteral(" on ") + metadataText(metadata, "schedule_date");
    else if (metadata.contains(QStringLiteral("shift_date")))
        dateSuffix = QStringLiteral(" on ") + metadataText(metadata, "shift_date");
    const auto buildingActivity = [&](const QString& verb) {
        const QString label = metadataText(metadata, "shift_label").trimmed();
        return verb + QStringLiteral(" building activity") +
               (label.isEmpty() ? QString() : QStringLiteral(" during ") + label) + dateSuffix;
    };

    if (action == QLatin1String("access_suspended"))
        return QStringLiteral("Suspended access for ") + target;
    if (action == QLatin1String("access_restored"))
        return QStringLiteral("Restored access for ") + target;
    if (action == QLatin1String("member_invited"))
        return QStringLiteral("Invited ") + target;
    if (action == QLatin1String("member_added"))
        return QStringLiteral("Added ") + target;
    if (action == QLatin1String("member_removed"))
        return QStringLiteral("Removed ") + target;
    if (action == QLatin1String("member_role_changed")) {
        const QString from = metadataText(metadata, "role_from");
        const QString to = metadataText(metadata, "role_to");
        QString sentence = QStringLiteral("Changed ") + target + QStringLiteral(" access");
        if (!from.isEmpty() && !to.isEmpty())
            sentence += QStringLiteral(" from ") + from + QStringLiteral(" to ") + to;
        return sentence;
    }
    static const QHash<QString, QString> staffVerbs{
        {QStringLiteral("maintenance_staff_added"), QStringLiteral("Added maintenance staff")},
        {QStringLiteral("maintenance_staff_updated"), QStringLiteral("Updated maintenance staff")},
        {QStringLiteral("maintenance_staff_deactivated"), QStringLiteral("Deactivated maintenance staff")},
        {QStringLiteral("maintenance_staff_deleted"), QStringLiteral("Removed maintenance staff")},
    };
    if (const auto staff = staffVerbs.constFind(action); staff != staffVerbs.constEnd())
        return *staff + staffSuffix;
    static const QHash<QString, QString> scheduleVerbs{
        {QStringLiteral("maintenance_schedule_created"), QStringLiteral("Created a maintenance schedule")},
        {QStringLiteral("maintenance_schedule_updated"), QStringLiteral("Updated a maintenance schedule")},
        {QStringLiteral("maintenance_schedule_deleted"), QStringLiteral("Deleted a maintenance schedule")},
    };
    if (const auto schedule = scheduleVerbs.constFind(action); schedule != scheduleVerbs.constEnd())
        return *schedule + dateSuffix;
    if (action == QLatin1String("shift_log_added"))
        return buildingActivity(QStringLiteral("Logged"));
    if (action == QLatin1String("shift_log_updated"))
        return buildingActivity(QStringLiteral("Updated"));
    const QString words = QString(action).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    return words.isEmpty() ? QStringLiteral("Organization updated") : words;
}
