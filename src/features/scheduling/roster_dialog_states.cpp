/*
 * Runs the three roster dialogs: adding staff, managing the list and editing one person. Each
 * public action returns at once if the dialog is busy, then starts a coroutine that opens the
 * tenant's cloud connection and calls the schedule service inside work(). The manage dialog works
 * on a copy of the page's roster, hands a whole row to the editor and closes once the editor has
 * saved. Results go out as signals: the number of people added, whether the roster changed, or
 * that a person was saved. An open method must run before each use, since it resets the error, the
 * busy state and the fields.
 */
#include "features/scheduling/roster_dialog_states.h"

#include "core/localization/app_strings.h"
#include "core/localization/choice_items.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/scheduling/schedule_terms.h"
#include "features/scheduling/maintenance_schedule_page_state.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

// Only a guard against reading a whole disk image into memory: no camera picture comes near it.
constexpr qint64 MaxPictureBytes = 100LL * 1024 * 1024;

// A missing column and a null one both read as "". Where the difference matters, as for
// photo_path, test the value itself.
QString rosterCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// ---- Add Maintenance Staff ----

AddStaffDialogState::AddStaffDialogState(QObject* parent)
    : PageState(parent), m_groupModel(new RowListModel(
                             {"position", "label"}, [this] { return groups(); }, this)),
      m_positionItemModel(new RowListModel(
          {"value", "label"}, [this] { return positionItems(); }, this))
{
}

QStringList AddStaffDialogState::positions()
{
    // These texts are the stored values, compared with the standard staff and sent to the store.
    // Only their labels go through ScheduleTerms::shown(), so translating them here would break
    // the matching.
    return {QStringLiteral("Porter"), QStringLiteral("Maintenance Technician"), QStringLiteral("Concierge")};
}

QVariantList AddStaffDialogState::groups() const
{
    const AppStrings s = stringsOf();
    QVariantList out;
    for (const QString& position : positions()) {
        // Counts the standard names for this position, not the people already on the roster.
        int count = 0;
        for (const auto& person : MaintenanceScheduleService::standardStaff())
            count += person.first == position ? 1 : 0;
        out.append(
            QVariantMap{{QStringLiteral("position"), position},
                        {QStringLiteral("label"), s.rosterGroupButton().arg(ScheduleTerms::shown(position, s),
                                                                            QString::number(count))}});
    }
    return out;
}

QVariantList AddStaffDialogState::positionItems() const
{
    const AppStrings s = stringsOf();
    return choiceItems(positions(), [&s](const QString& value) { return ScheduleTerms::shown(value, s); });
}

void AddStaffDialogState::setPosition(const QString& position)
{
    // Picking the position already shown is no input, so it leaves the unsaved mark alone.
    if (m_position == position)
        return;
    m_position = position;
    // A position chosen is input as a typed name is, until an add keeps it.
    m_positionChosen = true;
    // Must follow the flag, which noteInput() reads.
    noteInput();
    emit valuesChanged();
}

void AddStaffDialogState::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    noteInput();
    emit valuesChanged();
}

void AddStaffDialogState::noteInput()
{
    // A name of spaces alone does not count as input, just as runCustom() refuses it.
    setUnsavedInput(m_positionChosen || !m_name.trimmed().isEmpty());
}

void AddStaffDialogState::open()
{
    // The fields are set directly, because setPosition() would mark the default as the user's
    // choice and the fresh dialog as unsaved.
    m_position = QStringLiteral("Porter");
    m_positionChosen = false;
    m_name.clear();
    setUnsavedInput(false);
    m_added = 0;
    clearError();
    // Work that closes a dialog runs with keepBusy, so busy is let go here, at the next opening.
    releaseBusy();
    emit valuesChanged();
}

void AddStaffDialogState::openFor(MaintenanceSchedulePageState* page)
{
    if (page)
        open();
}

// Gives true when the store call went through, even if the person was already there, false when it
// failed, and no value when the dialog was destroyed meanwhile. After no value the caller must not
// touch a member.
QCoro::Task<std::optional<bool>> AddStaffDialogState::addOne(QString name, QString position)
{
    bool created = false;
    const auto adding = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        // Asked first: the add answers the same row whether it made it, found it or woke it.
        const std::optional<MaintenanceScheduleService::Row> before =
            co_await store.findRoster(cloud.organizationId, name, position);
        co_await store.addRosterStaff(cloud.organizationId, name, position);
        created = !before.has_value();
    };
    // Taken before the wait, because the dialog can be destroyed while the store answers.
    const QPointer<AddStaffDialogState> self(this);
    const PageWork how{};
    const bool done = co_await work(adding, how);
    if (!self)
        co_return std::nullopt;
    // Only new people are counted: a group of three with one already on the roster raises the
    // count by two.
    if (done && created) {
        ++m_added;
        emit valuesChanged();
    }
    co_return done;
}

void AddStaffDialogState::addGroup(const QString& position)
{
    if (!busy())
        runGroup(position);
}

// The position is passed by value because addGroup() does not wait: it returns at the first
// suspension, and a reference to its argument could then dangle.
QCoro::Task<void> AddStaffDialogState::runGroup(QString position)
{
    for (const auto& [group, name] : MaintenanceScheduleService::standardStaff()) {
        if (group != position)
            continue;
        const std::optional<bool> added = co_await addOne(name, group);
        // Tests whether there is a value, not whether it is true. A failed add lets the next name
        // run; only a destroyed dialog ends the loop.
        if (!added)
            co_return;
    }
}

void AddStaffDialogState::addAll()
{
    if (!busy())
        runAddAll();
}

QCoro::Task<void> AddStaffDialogState::runAddAll()
{
    int created = 0;
    const auto adding = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        // One service call adds the standard staff and answers how many it created, so no lookup
        // per person is needed here.
        created = co_await store.addStandardStaff(cloud.organizationId);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(adding, how);
    if (!done)
        co_return;
    // Added to what single and group adds made since opening: 2 earlier and 5 now report 7.
    m_added += created;
    emit valuesChanged();
    emit finished(m_added);
}

void AddStaffDialogState::addCustom()
{
    if (!busy())
        runCustom();
}

QCoro::Task<void> AddStaffDialogState::runCustom()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        setError(stringsOf().rosterEnterName());
        co_return;
    }
    // A failed add keeps the typed name, so the user can try again without typing it anew.
    const std::optional<bool> added = co_await addOne(name, m_position);
    // No value counts as false here, so a destroyed dialog is left untouched.
    if (added.value_or(false)) {
        // Cleared before setName(), whose noteInput() reads it; the other way round the dialog
        // would stay marked as unsaved. The position itself stays for the next person.
        m_positionChosen = false;
        setName(QString());
    }
}

void AddStaffDialogState::done()
{
    // Reports the count even when it is 0.
    if (!busy())
        emit finished(m_added);
}

void AddStaffDialogState::letGo()
{
    // Drops only the unsaved input. The position shown and the count of people added stay.
    m_positionChosen = false;
    m_name.clear();
    setUnsavedInput(false);
    emit valuesChanged();
}

// ---- Manage Staff ----

ManageStaffDialogState::ManageStaffDialogState(QObject* parent) : PageState(parent)
{
    // The model follows the opened signal, so m_rows must be filled before that signal goes out.
    m_rowModel =
        RowListModel::following(this, &ManageStaffDialogState::opened,
                                {"staffId", "name", "line", "color", "photoBase64", "photoUrl", "initial"},
                                [this] { return rows(); });
}

QList<ManageStaffDialogState::Row> ManageStaffDialogState::sorted(QList<Row> rows)
{
    // Position and name form one key, which groups people by position. Capitals sort before small
    // letters, so "PorterZoe" comes before "Porteramy". Equal keys keep the order of the roster.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const QString ka = rosterCell(a, "position") + rosterCell(a, "name");
        const QString kb = rosterCell(b, "position") + rosterCell(b, "name");
        // QString's operator< compares UTF-16 code units, as asked.
        return ka < kb;
    });
    return rows;
}

QString ManageStaffDialogState::birthdayShort(const QVariant& value)
{
    const AppStrings s = stringsOf();
    const std::optional<QDate> date = MaintenanceScheduleService::readDate(value);
    // A value that gives no date reads as not set. Otherwise only month and day are shown: 5 March
    // fills in the short month name, then 5.
    if (!date)
        return s.rosterBirthdayNotSet();
    return s.rosterBirthdayShort()
        .arg(s.locale().monthName(date->month(), QLocale::ShortFormat))
        .arg(date->day());
}

QString ManageStaffDialogState::detailLine(const Row& row)
{
    const QString separator = QStringLiteral("  •  ");
    const QString phone = rosterCell(row, "phone");
    const AppStrings s = stringsOf();
    return ScheduleTerms::shown(rosterCell(row, "position"), s) + separator +
           (phone.trimmed().isEmpty() ? s.rosterPhoneNotSet() : phone) + separator +
           birthdayShort(row.value(QStringLiteral("birthday")));
}

QString ManageStaffDialogState::shownColor(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // A missing or malformed color falls back to the first palette entry for display only; the row
    // keeps its value.
    return MaintenanceScheduleService::isColorHex(text) ? text
                                                        : MaintenanceScheduleService::palette().first();
}

QString ManageStaffDialogState::initialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    // "  maria" gives "M", and a blank name gives "?".
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

void ManageStaffDialogState::open(QList<Row> roster)
{
    // Sorted once here; rows() and the lookups then use this copy until the next opening.
    m_rows = sorted(std::move(roster));
    clearError();
    releaseBusy();
    emit opened();
}

void ManageStaffDialogState::openFor(MaintenanceSchedulePageState* page)
{
    if (page)
        open(page->roster());
}

QVariantList ManageStaffDialogState::rows() const
{
    QVariantList out;
    for (const Row& row : m_rows) {
        const QVariant bytes = row.value(QStringLiteral("_photoBytes"));
        // The picture bytes become Base64 text, so the model carries them as a string. Bytes and
        // address are both passed on, and either may be empty.
        out.append(QVariantMap{
            {QStringLiteral("staffId"), rosterCell(row, "id")},
            {QStringLiteral("name"), rosterCell(row, "name")},
            {QStringLiteral("line"), detailLine(row)},
            {QStringLiteral("color"), shownColor(row.value(QStringLiteral("color_hex")))},
            {QStringLiteral("photoBase64"),
             bytes.isNull() ? QString() : QString::fromLatin1(bytes.toByteArray().toBase64())},
            {QStringLiteral("photoUrl"), rosterCell(row, "photo_url").trimmed()},
            {QStringLiteral("initial"), initialOf(rosterCell(row, "name"))},
        });
    }
    return out;
}

// Returns a copy, so changing it does not alter the list. An unknown id gives no value, and the
// callers then do nothing.
std::optional<ManageStaffDialogState::Row> ManageStaffDialogState::rowById(const QString& id) const
{
    for (const Row& row : m_rows) {
        if (rosterCell(row, "id") == id)
            return row;
    }
    return std::nullopt;
}

void ManageStaffDialogState::askRemove(const QString& id)
{
    if (busy())
        return;
    // Only asks. Nothing is removed until the answer comes back through confirmRemove() with the
    // same id.
    if (const std::optional<Row> row = rowById(id))
        emit removeQuestion(id, stringsOf().rosterRemoveText().arg(rosterCell(*row, "name")));
}

void ManageStaffDialogState::confirmRemove(const QString& id)
{
    if (!busy())
        runRemove(id);
}

QCoro::Task<void> ManageStaffDialogState::runRemove(QString id)
{
    const auto removing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        co_await store.removeRosterStaff(cloud.organizationId, id);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(removing, how);
    // The removed person is still in m_rows; the list is right again only after the next open().
    // After a failure the dialog stays open.
    if (done)
        emit finished(true);
}

void ManageStaffDialogState::edit(const QString& id)
{
    if (busy())
        return;
    // The whole stored row goes out, since the editor needs columns the model leaves out, such as
    // photo_path and phone.
    if (const std::optional<Row> row = rowById(id))
        emit editRequested(*row);
}

void ManageStaffDialogState::editorClosed(bool saved)
{
    // A saved edit closes this dialog too, reporting a change, because its rows are now out of
    // date. A cancelled edit leaves the list open.
    if (saved)
        emit finished(true);
}

void ManageStaffDialogState::done()
{
    if (!busy())
        emit finished(false);
}

// ---- Roster person editor ----

EditRosterStaffDialogState::EditRosterStaffDialogState(QObject* parent) : PageState(parent) {}

void EditRosterStaffDialogState::open(Row row)
{
    m_row = std::move(row);
    m_name = rosterCell(m_row, "name");
    m_phone = rosterCell(m_row, "phone");
    m_birthday = MaintenanceScheduleService::readDate(m_row.value(QStringLiteral("birthday")));
    const QString color = rosterCell(m_row, "color_hex");
    m_color = color.isEmpty() ? MaintenanceScheduleService::palette().first() : color;
    const QString path = rosterCell(m_row, "photo_path");
    // A null path stays apart from an empty one, because the save sends this value back when no
    // new picture is picked.
    m_photoPath =
        m_row.value(QStringLiteral("photo_path")).isNull() ? std::nullopt : std::optional<QString>(path);
    m_photoUrl = rosterCell(m_row, "photo_url").trimmed();
    const QVariant bytes = m_row.value(QStringLiteral("_photoBytes"));
    m_photoBytes = bytes.isNull() ? QByteArray() : bytes.toByteArray();
    // A set name marks a newly picked picture. Without this reset, a pick from the last person
    // could make the save upload this person's loaded bytes again.
    m_newPhotoName.reset();
    clearError();
    releaseBusy();
    // Runs after the name is set, since the avatar letter is taken from it.
    redraw();
    emit opened();
    emit nameChanged();
    emit phoneChanged();
}

void EditRosterStaffDialogState::openFor(ManageStaffDialogState* manage, const QVariantMap& row)
{
    if (manage)
        open(row);
}

QString EditRosterStaffDialogState::title() const
{
    return stringsOf().rosterEditTitle().arg(rosterCell(m_row, "position"));
}

void EditRosterStaffDialogState::setName(const QString& name)
{
    if (m_name == name)
        return;
    // The avatar letter does not follow the typing; it changes at the next redraw(), for example
    // when a color is picked.
    m_name = name;
    emit nameChanged();
}

void EditRosterStaffDialogState::setPhone(const QString& phone)
{
    if (m_phone == phone)
        return;
    m_phone = phone;
    emit phoneChanged();
}

QString EditRosterStaffDialogState::birthdayText() const
{
    const AppStrings s = stringsOf();
    if (!m_birthday)
        return s.rosterBirthdayNotSet();
    return s.rosterBirthdayLong().arg(
        QStringLiteral("%1/%2/%3").arg(m_birthday->month()).arg(m_birthday->day()).arg(m_birthday->year()));
}

QDate EditRosterStaffDialogState::today()
{
    return Environment::current().clock().now().toLocalTime().date();
}

QString EditRosterStaffDialogState::shownColor() const
{
    // Only the display falls back to the palette. m_color keeps the stored text, and that is what
    // a save sends.
    return ManageStaffDialogState::shownColor(m_color);
}

QStringList EditRosterStaffDialogState::palette()
{
    return MaintenanceScheduleService::palette();
}

QString EditRosterStaffDialogState::photoBase64() const
{
    return m_photoBytes.isEmpty() ? QString() : QString::fromLatin1(m_photoBytes.toBase64());
}

void EditRosterStaffDialogState::redraw()
{
    m_avatarLabel = ManageStaffDialogState::initialOf(m_name);
    emit valuesChanged();
}

void EditRosterStaffDialogState::pickBirthday(int year, int month, int day)
{
    const QDate picked(year, month, day);
    // A date that does not exist, such as 30 February, is ignored without a message. FirstBirthday
    // and today are themselves accepted.
    if (busy() || !picked.isValid() || picked < FirstBirthday || picked > today())
        return;
    m_birthday = picked;
    redraw();
}

void EditRosterStaffDialogState::clearBirthday()
{
    if (busy())
        return;
    // With no date here, the save passes an empty birthday to the store.
    m_birthday.reset();
    redraw();
}

void EditRosterStaffDialogState::pickColor(const QString& hex)
{
    if (busy())
        return;
    m_color = hex;
    redraw();
}

void EditRosterStaffDialogState::pickPicture()
{
    if (!busy())
        runPickPicture();
}

QCoro::Task<void> EditRosterStaffDialogState::runPickPicture()
{
    OpenFileRequest request;
    const AppStrings s = stringsOf();
    request.title = s.rosterPickPictureTitle();
    request.nameFilters = {s.piPickPhotosFilter()};
    request.startIn = OpenFileRequest::Start::Pictures;
    const QPointer<EditRosterStaffDialogState> self(this);
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    // A cancelled picker leaves the current picture and any error as they are.
    if (!self || !path || path->isEmpty())
        co_return;
    QByteArray bytes;
    try {
        bytes = co_await readFileInBackground(*path, MaxPictureBytes);
    } catch (const std::exception&) {
        // A failed read is treated like an empty file, and both end in the message below.
        bytes.clear();
    }
    // Checked a second time because the read was another wait in which the dialog could go.
    if (!self)
        co_return;
    if (bytes.isEmpty()) {
        setError(stringsOf().rosterPictureUnreadable());
        co_return;
    }
    m_photoBytes = bytes;
    // From here on a save uploads the picture; until then it is only shown.
    m_newPhotoName = QFileInfo(*path).fileName();
    // The old address belongs to the picture just replaced. The stored path is kept until a save
    // gives a new one.
    m_photoUrl.clear();
    clearError();
    redraw();
}

void EditRosterStaffDialogState::save()
{
    if (!busy())
        runSave();
}

QCoro::Task<void> EditRosterStaffDialogState::runSave()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        setError(stringsOf().rosterEnterRealName());
        co_return;
    }
    // The fields are copied before the first wait, so the upload and the update use the same
    // values even if the user types on or the dialog goes away. The lambda refers to these copies,
    // not to the members.
    const QString id = rosterCell(m_row, "id");
    const QString phone = m_phone;
    const std::optional<QDate> birthday = m_birthday;
    const QString color = m_color;
    const std::optional<QString> storedPath = m_photoPath;
    const std::optional<QString> newName = m_newPhotoName;
    const QByteArray bytes = m_photoBytes;
    const auto saving = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        const QString& org = cloud.organizationId;
        // Without a new picture the stored path is written back unchanged, so the person keeps the
        // photo.
        std::optional<QString> path = storedPath;
        // The upload comes first because the update stores the path it returns. If it throws, the
        // update does not run and the row is left as it was.
        if (newName && !bytes.isEmpty())
            path = co_await store.uploadRosterPhoto(org, bytes, *newName, id);
        co_await store.updateRosterStaff(org, id, name, phone, birthday, color, path);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(saving, how);
    if (done)
        emit saved();
}
