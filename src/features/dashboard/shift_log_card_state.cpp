/*
 * Reads the shift log rows of the active organization, turns each into the words and flags the
 * card shows, and writes new or changed entries back. read() gathers the rows together with the
 * membership and the user id; applied() keeps the role and the id, and the permission checks
 * behind present() and canWriteInstructions() use those two. dialogStart() and dialogWords() fill
 * the entry dialog, whose answer saveActivity() turns into a Draft for save(). After a successful
 * write save() loads the card again instead of patching the row in place.
 */
#include "features/dashboard/shift_log_card_state.h"

#include "core/activity/activity_text.h"
#include "core/activity/shift_log_repository.h"
#include "core/app_error.h"
#include "core/localization/app_strings.h"
#include "core/saas/tenant/organization_source.h"
#include "core/store/json_text.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonDocument>

namespace {

// The match is exact and case-sensitive: "Owner" is not a manager, nor is the empty role that
// stands for no membership.
bool isManagerRole(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("admin") ||
           role == QLatin1String("manager");
}

// A missing entry_type reads as an empty string, as it does for the empty row dialogStart() gets
// for a new entry.
bool isInstruction(const QJsonObject& row)
{
    return row.value(QStringLiteral("entry_type")).toString() == ShiftLogValues::ManagerInstruction;
}

// The day is taken in local time, as staff see it: at 23:30 UTC a desk two hours ahead is already
// on the next date.
QDate shiftLogToday()
{
    return Environment::current().clock().now().toLocalTime().date();
}

} // namespace

ShiftLogCardState::ShiftLogCardState(QObject* parent)
    : CloudCardState(
          ChannelPrefix, ShiftLogRepository::Table, stringsOf().slLoadFailed(),
          {"id", "row", "instruction", "shiftLabel", "date", "authorLine", "entry", "updatedLine", "canEdit"},
          parent)
{
}

bool ShiftLogCardState::mayUpdate(const QString& role, const QString& userId, const QJsonObject& row)
{
    // Instructions are settled first, so being the author does not help here: someone who wrote
    // one and is no longer a manager cannot change it.
    if (isInstruction(row))
        return isManagerRole(role);
    // The check for an empty id keeps a user without one from matching a row whose author id reads
    // as empty text.
    if (!userId.isEmpty() && userId == jsonText(row.value(QStringLiteral("author_user_id"))))
        return true;
    // Managers and the front desk may change anybody's ordinary entry; other roles reach only
    // their own through the test above.
    return isManagerRole(role) || role == QLatin1String("front_desk");
}

bool ShiftLogCardState::canWriteInstructions() const
{
    return isManagerRole(m_role);
}

QCoro::Task<CloudCardState::CardRead> ShiftLogCardState::read(QPointer<CloudCardState> self)
{
    CardRead read;
    // The membership travels in the same CardRead as the rows, so applied() takes the role and the
    // user id from one load.
    read.membership = co_await OrganizationSource::current().currentMembership();
    read.organizationId = co_await activeOrganization();
    follow(self, read.organizationId);
    read.rows = co_await ShiftLogRepository::newestOfCloud(read.organizationId);
    read.userId = signedInUserId();
    co_return read;
}

void ShiftLogCardState::applied(const CardRead& read)
{
    m_userId = read.userId;
    // Without a membership the role is empty and fails each role test, which leaves only the right
    // to update one's own ordinary entries.
    m_role = read.membership ? read.membership->role : QString();
}

QVariantMap ShiftLogCardState::present(const QJsonObject& row) const
{
    const AppStrings s = stringsOf();
    const QString author =
        activityProfileName(row.value(QStringLiteral("author"))).value_or(s.slStaffMember());
    QString updated;
    // The updated line stays empty unless the row names an editor. An editor without a readable
    // name falls back to the author's name, which may itself be the general staff word.
    if (!jsonText(row.value(QStringLiteral("updated_by"))).isEmpty()) {
        const QString editor = activityProfileName(row.value(QStringLiteral("editor"))).value_or(author);
        updated = s.slUpdatedBy().arg(editor) + QStringLiteral(" • ") +
                  activityTimestamp(jsonText(row.value(QStringLiteral("updated_at"))), s);
    }
    return QVariantMap{
        {QStringLiteral("id"), jsonText(row.value(QStringLiteral("id")))},
        {QStringLiteral("row"), row.toVariantMap()},
        {QStringLiteral("instruction"), isInstruction(row)},
        {QStringLiteral("shiftLabel"), jsonTextOr(row, QLatin1String("shift_label"), s.slShiftFallback())},
        {QStringLiteral("date"), activityFormatDate(jsonText(row.value(QStringLiteral("shift_date"))))},
        {QStringLiteral("authorLine"),
         author + QStringLiteral(" • ") +
             activityTimestamp(jsonText(row.value(QStringLiteral("created_at"))), s)},
        {QStringLiteral("entry"), jsonText(row.value(QStringLiteral("entry")))},
        {QStringLiteral("updatedLine"), updated},
        {QStringLiteral("canEdit"), canEdit(row)},
    };
}

QVariant ShiftLogCardState::dialogStart(const QVariantMap& rowMap) const
{
    const QJsonObject row = QJsonObject::fromVariantMap(rowMap);
    QDate date = shiftLogToday();
    // A new entry starts at today. A stored date that cannot be parsed also leaves today in place,
    // so the dialog gets a valid date either way.
    if (!row.isEmpty()) {
        if (const auto stored = activityParseDate(jsonText(row.value(QStringLiteral("shift_date")))))
            date = *stored;
    }
    return QVariantMap{
        {QStringLiteral("year"), date.year()},
        {QStringLiteral("month"), date.month()},
        {QStringLiteral("day"), date.day()},
        {QStringLiteral("shiftLabel"), jsonText(row.value(QStringLiteral("shift_label")))},
        {QStringLiteral("entry"), jsonText(row.value(QStringLiteral("entry")))},
        {QStringLiteral("instruction"), isInstruction(row)},
    };
}

QVariantMap ShiftLogCardState::dialogWords(bool instruction, bool updating) const
{
    const AppStrings s = stringsOf();
    QString title;
    QString primary;
    // The two flags pick one of four title and button pairs: instruction with updating off gives
    // the add-instruction words, both off gives the log-activity words. Label and hint depend on
    // the instruction flag alone.
    if (instruction) {
        title = updating ? s.slUpdateInstructionTitle() : s.slAddInstructionTitle();
        primary = updating ? s.slSaveInstruction() : s.slAddInstruction();
    } else {
        title = updating ? s.slUpdateActivityTitle() : s.slLogActivityTitle();
        primary = updating ? s.slSaveUpdate() : s.slRecordActivity();
    }
    return QVariantMap{
        {QStringLiteral("title"), title},
        {QStringLiteral("entryLabel"), instruction ? s.slInstructionLabel() : s.slActivityLabel()},
        {QStringLiteral("entryHint"), instruction ? s.slInstructionHint() : s.slActivityHint()},
        {QStringLiteral("primary"), primary},
    };
}

QString ShiftLogCardState::shiftLabelError(const QString& text) const
{
    // Text of spaces alone is refused, in line with saveActivity(), which trims before it stores.
    return text.trimmed().isEmpty() ? stringsOf().slEnterShift() : QString();
}

QString ShiftLogCardState::entryError(const QString& text) const
{
    return text.trimmed().isEmpty() ? stringsOf().slEnterEntry() : QString();
}

QString ShiftLogCardState::dateText(int year, int month, int day) const
{
    return activityDateText(QDate(year, month, day));
}

QDate ShiftLogCardState::firstPickerDate() const
{
    // Only the year is counted back: with today at 7 March 2026 the range starts on 1 January
    // 2021.
    return QDate(shiftLogToday().year() - 5, 1, 1);
}

QDate ShiftLogCardState::lastPickerDate() const
{
    return shiftLogToday();
}

QVariantList ShiftLogCardState::pickerRange() const
{
    const QDate first = firstPickerDate();
    const QDate last = lastPickerDate();
    return QVariantList{first.year(), first.month(), first.day(), last.year(), last.month(), last.day()};
}

void ShiftLogCardState::setSaving(bool saving)
{
    // Signals only a real change, so bindings on saving are not evaluated again for the same
    // value.
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void ShiftLogCardState::saveActivity(const QVariantMap& row, int year, int month, int day,
                                     const QString& shiftLabel, const QString& entry, bool instruction)
{
    std::optional<QJsonObject> existing;
    // An empty map means a new entry; otherwise the whole row goes along, since save() needs its
    // id.
    if (!row.isEmpty())
        existing = QJsonObject::fromVariantMap(row);
    // The task is not awaited: save() goes on by itself after this returns. It takes its arguments
    // by value, so they outlive the caller's references.
    save(existing, Draft{QDate(year, month, day), shiftLabel.trimmed(), entry.trimmed(), instruction});
}

QCoro::Task<void> ShiftLogCardState::save(std::optional<QJsonObject> existing, Draft draft)
{
    // Set before the first wait, so saving is already true when saveActivity() returns to the
    // dialog.
    setSaving(true);
    QPointer<ShiftLogCardState> self(this);
    // Taken before any wait, so the write goes to the organization the card had when the user
    // confirmed. Only when it is empty does the write ask for the active one.
    const QString remembered = organizationId();
    const AppStrings s = stringsOf();
    const QString failure = existing ? s.slUpdateFailed() : s.slAddFailed();
    const ShiftLogValues values{draft.date, draft.shiftLabel, draft.entry, draft.managerInstruction};
    // Captures by reference are sound because this coroutine awaits the write below, and its frame
    // keeps the locals alive until then.
    const auto write = [&]() -> QCoro::Task<void> {
        const std::optional<ShiftLogRepository> repository = ShiftLogRepository::current();
        const QString user = signedInUserId();
        QString organization = remembered;
        if (organization.isEmpty()) {
            const std::optional<QString> active =
                co_await OrganizationSource::current().activeOrganizationId();
            organization = active.value_or(QString());
        }
        // This text does not reach the user: describe below replaces any error with the add or
        // update failure sentence.
        if (!repository || user.isEmpty() || organization.isEmpty())
            throw AppError::state(QStringLiteral("Sign in"));
        // An update is addressed by the stored row's id and passes no user; an add passes the
        // signed-in user.
        if (existing)
            co_await repository->update(organization, jsonText(existing->value(QStringLiteral("id"))),
                                        values);
        else
            co_await repository->add(organization, user, values);
    };
    const PageWork how{.busy = false, .describe = [failure](const std::exception&) { return failure; }};
    const bool done = co_await work(write, how);
    // The card may have been destroyed during the wait, so self is tested before any member is
    // touched, and again after the reload.
    if (!self)
        co_return;
    if (done) {
        // The reload comes before the notice, so the message is told once the reload has ended.
        co_await load(false);
        if (!self)
            co_return;
        if (draft.managerInstruction)
            showNotice(existing ? s.slInstructionUpdated() : s.slInstructionRecorded());
        else
            showNotice(existing ? s.slActivityUpdated() : s.slActivityRecorded());
    }
    // Reached after a failure too, so the dialog's controls are not left in the saving state. On
    // success saving lasts through the reload.
    setSaving(false);
}
