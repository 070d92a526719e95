/*
 * Holds the members read for the picker and the one selected, and works out whether that choice
 * may be saved. A successful read() replaces the list and starts the selection over from the
 * current assignee; select() then takes only ids in that list, and result() gives an answer only
 * while canSave() holds. The selection is an optional, so "nobody chosen" stays distinct from an
 * empty id.
 */
#include "assignment_picker_state.h"

#include "core/localization/app_strings.h"
#include "core/saas/data/supabase_staff_repository.h"
#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/cloud_tenancy.h"
AssignmentPickerState::AssignmentPickerState(QObject* parent) : PageState(parent)
{
    // canSave follows the read.
    connect(this, &PageState::busyChanged, this, &AssignmentPickerState::changed);
    connect(this, &PageState::errorChanged, this, &AssignmentPickerState::changed);
}

void AssignmentPickerState::setCurrentUserId(const QString& id)
{
    if (m_currentUserId == id)
        return;
    m_currentUserId = id;
    emit changed();
}

QString AssignmentPickerState::userIdOf(const Row& row)
{
    return row.value(QStringLiteral("user_id")).toString();
}

QString AssignmentPickerState::memberName(const Row& row)
{
    // The profile may be missing from the row; only a map is looked into, and a name of blanks
    // counts as no name. With the user id "1234567890" the fallback then shows "12345678".
    const QVariant profiles = row.value(QStringLiteral("profiles"));
    if (profiles.typeId() == QMetaType::QVariantMap) {
        const QString name = profiles.toMap().value(QStringLiteral("full_name")).toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    QString id = userIdOf(row);
    if (id.size() > 8)
        id.truncate(8);
    return stringsOf().assignMemberFallback().arg(id);
}

QVariantList AssignmentPickerState::members() const
{
    QVariantList list;
    for (const Row& row : m_rows) {
        const QString id = userIdOf(row);
        list.append(QVariantMap{{QStringLiteral("userId"), id},
                                {QStringLiteral("name"), memberName(row)},
                                {QStringLiteral("roleLabel"),
                                 AccessControl::labelFor(row.value(QStringLiteral("role")).toString())},
                                {QStringLiteral("selected"), m_selectedUserId && *m_selectedUserId == id}});
    }
    return list;
}

bool AssignmentPickerState::canSave() const
{
    // With "u1" assigned, selecting "u1" gives false and selecting "u2" gives true, once no read
    // runs and no error stands.
    return !busy() && error().isEmpty() && m_selectedUserId && *m_selectedUserId != m_currentUserId;
}

void AssignmentPickerState::load()
{
    read();
}

QCoro::Task<QList<AssignmentPickerState::Row>> AssignmentPickerState::assignableStaff()
{
    const std::optional<CloudTenancy> cloud = co_await CloudTenancy::ready();
    if (!cloud)
        co_return {};
    co_return co_await SupabaseStaffRepository(*cloud->client).listAssignableStaff(cloud->organizationId);
}

QCoro::Task<void> AssignmentPickerState::read()
{
    const Reader reader = m_reader;
    QList<Row> rows;
    // A failure keeps the members of the last good read.
    const auto readRows = [&]() -> QCoro::Task<void> {
        if (reader)
            rows = co_await reader();
        else
            rows = co_await assignableStaff();
    };
    const PageWork how{.describe = [](const std::exception&) { return stringsOf().assignPickerError(); },
                       .newest = true};
    const bool read = co_await work(readRows, how);
    if (!read)
        co_return;
    m_rows = rows;
    // The earlier selection may not be in the new list, so it is dropped. Preselecting the
    // assignee below is not input, hence the cleared flag.
    m_selectedUserId.reset();
    setUnsavedInput(false);
    for (const Row& row : std::as_const(m_rows)) {
        if (!m_currentUserId.isEmpty() && userIdOf(row) == m_currentUserId)
            m_selectedUserId = m_currentUserId;
    }
    emit changed();
}

void AssignmentPickerState::close()
{
    // A read still running belongs to the picker as it was opened.
    choiceChanged();
    // Rows and selection stay as they are; the next successful read replaces them.
    setUnsavedInput(false);
}

void AssignmentPickerState::select(const QString& userId)
{
    // An id that is not listed changes nothing and emits nothing.
    for (const Row& row : std::as_const(m_rows)) {
        if (userIdOf(row) == userId) {
            m_selectedUserId = userId;
            // Another member than the one assigned is a choice the ways out ask about.
            setUnsavedInput(userId != m_currentUserId);
            emit changed();
            return;
        }
    }
}

std::optional<StaffAssignment> AssignmentPickerState::result() const
{
    if (!canSave())
        return std::nullopt;
    // canSave() has checked that the optional holds a value, which the dereference needs.
    return StaffAssignment{*m_selectedUserId, selectedName()};
}

QString AssignmentPickerState::selectedName() const
{
    if (!m_selectedUserId)
        return {};
    // Looked up in the rows rather than kept at selection, and taken from storedName(), not from
    // memberName(), whose fallback depends on the language.
    for (const Row& row : m_rows) {
        if (userIdOf(row) == *m_selectedUserId)
            return SupabaseStaffRepository::storedName(row);
    }
    return {};
}
