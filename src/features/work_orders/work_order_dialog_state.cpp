/*
 * Keeps the form state for creating or editing one service request. open() fills the fields from
 * an existing order or from defaults, and the select and set methods then change them, mark the
 * input as unsaved and emit changed. afterFirstFrame() follows an opening: it settles the
 * resident, starts the staff watch and begins the first staff read, whose rows applyStaff()
 * matches against the current assignee. save() checks the fields, stores the built WorkOrder in
 * m_result and emits finished, while cancel() finishes without a result. The session number ties
 * each staff read to the opening that began it, since opening and closing both raise it.
 */
#include "work_order_dialog_state.h"

#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/access_control.h"
#include "core/store/record_id.h"
#include "core/work_orders/service_request_catalog.h"
#include "features/work_orders/assignment_picker_state.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <cmath>

WorkOrderDialogState::WorkOrderDialogState(QObject* parent) : PageState(parent)
{
    // The staff line says "loading" while the staff is read.
    connect(this, &PageState::busyChanged, this, &WorkOrderDialogState::changed);
    // A blank form is open from construction on, so every getter has values before a caller opens
    // a real request.
    open(std::nullopt, {}, {}, {});
}

WorkOrderDialogState::~WorkOrderDialogState()
{
    // The pointer is null until afterFirstFrame() has run for the current opening.
    if (m_watch)
        m_watch->dispose();
}

void WorkOrderDialogState::open(std::optional<WorkOrder> order, const QString& apartmentNumber,
                                QStringList apartments, QList<Resident> residents)
{
    // Each opening starts afresh: no staff, no watch, a new session.
    ++m_session;
    // close() disposes the watch but keeps the pointer, so a watch can be disposed a second time
    // here or in the destructor.
    if (m_watch) {
        m_watch->dispose();
        m_watch.reset();
    }
    m_open = true;
    setUnsavedInput(false);
    m_firstFrameDone = false;
    m_staff.clear();
    m_order = std::move(order);
    m_apartments = std::move(apartments);
    m_residents = std::move(residents);
    m_result.reset();
    if (m_order) {
        const WorkOrder& w = *m_order;
        // A request stored without a location type is taken as an apartment request.
        m_locationKind = w.requestLocationType.isEmpty() ? Apartment : w.requestLocationType;
        m_apartment = w.apartmentNumber;
        m_commonArea = w.commonArea;
        m_selectedResidentId = w.residentId;
        // A missing category or type is worked out from the stored title, which is why the title
        // is read from the order and not from m_title.
        m_category = w.requestCategory.isEmpty() ? ServiceRequestCatalog::categoryForTitle(w.title)
                                                 : w.requestCategory;
        m_requestType =
            w.requestType.isEmpty() ? ServiceRequestCatalog::requestTypeForTitle(w.title) : w.requestType;
        m_title = w.title;
        m_description = w.description;
        m_assigneeName = w.assignedTo;
        m_assignedUserId = w.assignedToUserId;
        m_vendor = w.vendor;
        const QString assignee = w.assignedTo.trimmed();
        // Contractor work is recognised by the fixed Contractor text or by an assignee equal to
        // the vendor once both are trimmed. An empty assignee with an empty vendor stays in staff
        // mode.
        m_mode = assignee == Contractor || (!assignee.isEmpty() && assignee == w.vendor.trimmed())
                     ? ContractorMode
                     : StaffMode;
        // The cost is edited as text with two decimals, so 12.5 appears as "12.50"; parseCost()
        // turns it back into a number.
        m_cost = QString::number(w.cost, 'f', 2);
        m_priority = w.priority;
        m_status = w.status;
    } else {
        m_locationKind = Apartment;
        m_apartment = apartmentNumber;
        m_commonArea.clear();
        m_selectedResidentId.clear();
        m_category = ServiceRequestCatalog::categoryForTitle(QString());
        m_requestType = ServiceRequestCatalog::requestTypeForTitle(QString());
        m_description.clear();
        m_assigneeName.clear();
        m_assignedUserId.clear();
        m_vendor.clear();
        m_mode = StaffMode;
        m_cost.clear();
        m_priority = QStringLiteral("Medium");
        m_status = QStringLiteral("Open");
    }
    // Replaces any title copied from the order: the title is derived from category and type, and a
    // new request has no title until this runs.
    syncTitle();
    emit changed();
}

void WorkOrderDialogState::afterFirstFrame()
{
    // Runs once per opening; a second call would build another watch and read the staff again.
    if (m_firstFrameDone || !m_open)
        return;
    m_firstFrameDone = true;
    ensureResidentSelection();
    emit changed();
    // The watch gets loadAssignableStaff() as its reload for organization_members, so applyStaff()
    // can run again while the user is editing.
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        QStringList{QStringLiteral("organization_members")},
        OrganizationRealtimeWatch::reloadOf(this, &WorkOrderDialogState::loadAssignableStaff), m_watchTimers);
    m_watch->start();
    // The returned task is not awaited: a QCoro task starts at once and goes on by itself, so this
    // method returns while the read is pending.
    loadAssignableStaff();
}

QCoro::Task<void> WorkOrderDialogState::loadAssignableStaff()
{
    // Without the cloud the staff list stays empty and an edited request keeps its stored assignee
    // id, because applyStaff() does not run.
    if (!SaasRuntime::cloudReady())
        co_return;
    // Checking m_open alone would not do: a read begun in session 4 could end after a close (5)
    // and a reopening (6), when the form is open again but shows another request.
    const int session = m_session;
    const StaffReader reader =
        m_staffReader ? m_staffReader : StaffReader(&AssignmentPickerState::assignableStaff);
    QList<Row> rows;
    // The lambda is itself a coroutine that uses rows and reader through its captures, so it must
    // stay a named local that outlives the await below.
    const auto readStaff = [&]() -> QCoro::Task<void> { rows = co_await reader(); };
    const PageWork how{.busy = m_open, .asNotice = true, .describe = [](const std::exception&) {
                           return stringsOf().assignPickerError();
                       }};
    const bool read = co_await work(readStaff, how);
    // A failed or outdated read leaves m_staff and the assignee as they were.
    if (!read || !m_open || m_session != session)
        co_return;
    applyStaff(std::move(rows));
}

// Brings the assignment in line with freshly read staff. It does not mark the input as unsaved,
// since the user changed nothing.
void WorkOrderDialogState::applyStaff(QList<Row> rows)
{
    m_staff = std::move(rows);
    // A contractor assignment does not depend on the staff list.
    if (m_mode != ContractorMode) {
        std::optional<Row> match;
        const QString assignee = m_assigneeName.trimmed();
        for (const Row& row : std::as_const(m_staff)) {
            const QString userId = row.value(QStringLiteral("user_id")).toString();
            // A known id must match exactly, with no fallback to the name in this pass. Only
            // without an id is the name compared, ignoring case: "front desk" finds a member
            // stored as "Front Desk" and takes over that member's id and spelling.
            if (!m_assignedUserId.isEmpty()) {
                if (userId == m_assignedUserId) {
                    match = row;
                    break;
                }
            } else if (!assignee.isEmpty() &&
                       SupabaseStaffRepository::storedName(row).compare(assignee, Qt::CaseInsensitive) == 0) {
                match = row; // the last such member wins
            }
        }
        // Without a match the name stays while the id goes, so save() asks for an assignment, and
        // a later reload may still find the member by name.
        if (match) {
            m_assignedUserId = match->value(QStringLiteral("user_id")).toString();
            m_assigneeName = SupabaseStaffRepository::storedName(*match);
        } else {
            // A member no longer active loses the assignment's id.
            m_assignedUserId.clear();
        }
    }
    emit changed();
}

// Must follow every change of m_category or m_requestType, or the saved title would describe the
// earlier choice.
void WorkOrderDialogState::syncTitle()
{
    m_title = titleFor(m_category, m_requestType);
}

QString WorkOrderDialogState::titleFor(const QString& category, const QString& requestType)
{
    return ServiceRequestCatalog::titleFor(category, requestType);
}

// Keeps a selection that belongs to the current apartment; otherwise it selects the sole resident,
// or nobody when there are none or several, so that no one is picked by guesswork.
void WorkOrderDialogState::ensureResidentSelection()
{
    const QList<Resident> options = residentOptionList();
    if (!m_selectedResidentId.isEmpty()) {
        for (const Resident& r : options) {
            if (r.id == m_selectedResidentId)
                return;
        }
    }
    if (options.size() == 1)
        m_selectedResidentId = options.first().id;
    else
        m_selectedResidentId.clear();
}

// Clears the fields of the other kind, so going to a common area and back means choosing the
// apartment again. Any kind other than CommonAreaKind counts as an apartment.
void WorkOrderDialogState::selectLocation(const QString& kind)
{
    if (kind == CommonAreaKind) {
        m_locationKind = CommonAreaKind;
        m_apartment.clear();
        m_selectedResidentId.clear();
    } else {
        m_locationKind = Apartment;
        m_commonArea.clear();
    }
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::selectApartment(const QString& number)
{
    m_apartment = number;
    // Cleared first, so picking the same apartment again also drops a choice made among several
    // residents.
    m_selectedResidentId.clear();
    ensureResidentSelection();
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::selectResident(const QString& id)
{
    m_selectedResidentId = id;
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::selectCommonArea(const QString& area)
{
    m_commonArea = area;
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::selectCategory(const QString& name)
{
    // The name is taken from the catalog entry rather than from the argument, so category and
    // issue come from the same definition.
    const ServiceRequestCategoryDefinition& entry = ServiceRequestCatalog::definitionFor(name);
    m_category = entry.name;
    // Needs at least one issue in every category, as first() on an empty list is invalid;
    // shownRequestType() relies on the same rule.
    m_requestType = entry.issues.first();
    syncTitle();
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::selectRequestType(const QString& issue)
{
    m_requestType = issue;
    syncTitle();
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::chooseAssignment(const QString& value)
{
    if (value == ContractorValue) {
        m_mode = ContractorMode;
        m_assignedUserId.clear();
        // The vendor text is a separate field and survives switching between contractor and staff.
        m_assigneeName = Contractor;
    } else {
        // A value that matches no loaded member leaves the assignment alone, though the form still
        // counts as changed.
        for (const Row& row : std::as_const(m_staff)) {
            if (row.value(QStringLiteral("user_id")).toString() == value) {
                m_mode = StaffMode;
                m_assignedUserId = value;
                m_assigneeName = SupabaseStaffRepository::storedName(row);
                break;
            }
        }
    }
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::setDescription(const QString& text)
{
    // A text field that writes back the value it was just given must not mark the form as changed
    // or set off another round of updates.
    if (m_description == text)
        return;
    m_description = text;
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::setVendor(const QString& text)
{
    if (m_vendor == text)
        return;
    m_vendor = text;
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::setCost(const QString& text)
{
    if (m_cost == text)
        return;
    m_cost = text;
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::setPriority(const QString& priority)
{
    // Unlike the text setters there is no comparison here, so choosing the current priority again
    // also counts as input.
    m_priority = priority;
    setUnsavedInput(true);
    emit changed();
}

void WorkOrderDialogState::setStatus(const QString& status)
{
    m_status = status;
    setUnsavedInput(true);
    emit changed();
}

bool WorkOrderDialogState::save()
{
    const AppStrings strings = stringsOf();
    // The checks form one chain, so only the first problem is shown, and the form stays open with
    // its input intact.
    QString failure;
    if (m_locationKind == Apartment && m_apartment.isEmpty())
        failure = strings.srCheckApartment();
    else if (m_locationKind == CommonAreaKind && m_commonArea.trimmed().isEmpty())
        failure = strings.srCheckCommonArea();
    else if (m_category == ServiceRequestCatalog::OtherCategory && m_description.trimmed().isEmpty())
        failure = strings.srCheckDescription();
    else if (m_mode == StaffMode && (m_assignedUserId.isEmpty() || m_assigneeName.trimmed().isEmpty()))
        failure = strings.srCheckAssignment();
    else if (m_mode == ContractorMode && m_vendor.trimmed().isEmpty())
        failure = strings.srCheckVendor();
    if (!failure.isEmpty()) {
        showNotice(failure);
        return false;
    }
    // The result is stored before finished is emitted, so a listener can read it straight away.
    m_result = build();
    close();
    emit finished(true);
    return true;
}

QString WorkOrderDialogState::discardQuestion() const
{
    return stringsOf().discardUnsavedWorkOrder();
}

void WorkOrderDialogState::cancel()
{
    // An empty result is how a listener sees that nothing is to be saved.
    m_result.reset();
    close();
    emit finished(false);
}

void WorkOrderDialogState::close()
{
    m_open = false;
    setUnsavedInput(false);
    // Makes a staff read still under way drop its rows when it returns. The field values
    // themselves stay until the next open().
    ++m_session;
    if (m_watch)
        m_watch->dispose();
}

// Builds a fresh WorkOrder from the fields; what an edit must keep from the old one is copied
// explicitly, so a new WorkOrder field that should survive editing needs its own line here.
WorkOrder WorkOrderDialogState::build() const
{
    const QDateTime now = Environment::current().clock().now().toLocalTime();
    WorkOrder w;
    w.id = m_order ? m_order->id : newRecordId();
    w.requestNumber = m_order ? m_order->requestNumber : QString();
    // Only the fields of the chosen location kind are filled, so a common area request carries no
    // apartment or resident.
    const bool atApartment = m_locationKind != CommonAreaKind;
    w.apartmentNumber = atApartment ? m_apartment : QString();
    w.requestLocationType = m_locationKind;
    w.commonArea = atApartment ? QString() : m_commonArea.trimmed();
    if (atApartment) {
        if (const std::optional<Resident> resident = selectedResident()) {
            w.residentId = resident->id;
            w.residentName = resident->name;
            w.residentPhone = resident->phone;
            w.residentEmail = resident->email;
        } else if (m_order && m_order->apartmentNumber == m_apartment) {
            // With no directory resident selected, an unchanged apartment keeps the contact stored
            // on the request. A request for 4B keeps its contact while it stays at 4B and loses it
            // when moved to 5A.
            w.residentId = m_order->residentId;
            w.residentName = m_order->residentName;
            w.residentPhone = m_order->residentPhone;
            w.residentEmail = m_order->residentEmail;
        }
        // Moved to another apartment without a resident chosen: the old apartment's resident
        // does not follow the request.
    }
    w.title = m_title.trimmed();
    w.requestCategory = m_category;
    w.requestType = m_requestType;
    w.description = m_description.trimmed();
    w.priority = m_priority;
    w.status = m_status;
    const bool contractor = m_mode == ContractorMode;
    // open() recognises this fixed text, so a saved contractor request opens in contractor mode
    // again.
    w.assignedTo = contractor ? Contractor : m_assigneeName.trimmed();
    w.assignedToUserId = contractor ? QString() : m_assignedUserId;
    w.vendor = m_vendor.trimmed();
    w.cost = parseCost(m_cost);
    // Every save starts as not sent, so an edit does not carry over the outcome of an earlier
    // notification.
    w.notificationStatus = WorkOrder::NotSent;
    w.notificationError.clear();
    w.createdAt = m_order ? m_order->createdAt : now;
    // A request that was already completed keeps its first completion time when edited; one
    // completed just now gets the current time. Any other status leaves the time unset, so
    // completing it again later gives a new one.
    if (m_status == QLatin1String("Completed"))
        w.completedAt =
            m_order && m_order->completedAt ? m_order->completedAt : std::optional<QDateTime>(now);
    return w;
}

double WorkOrderDialogState::parseCost(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QList<Resident> WorkOrderDialogState::residentOptionList() const
{
    QList<Resident> options;
    for (const Resident& r : m_residents) {
        if (r.apartmentNumber == m_apartment)
            options.append(r);
    }
    return options;
}

QVariantList WorkOrderDialogState::residentOptions() const
{
    QVariantList list;
    for (const Resident& r : residentOptionList())
        list.append(QVariantMap{{QStringLiteral("value"), r.id}, {QStringLiteral("label"), r.name}});
    return list;
}

std::optional<Resident> WorkOrderDialogState::selectedResident() const
{
    // The search below covers all residents, not just those of the current apartment, so it relies
    // on selectApartment() and selectLocation() clearing an outdated id.
    if (m_selectedResidentId.isEmpty())
        return std::nullopt;
    for (const Resident& r : m_residents) {
        if (r.id == m_selectedResidentId)
            return r;
    }
    return std::nullopt;
}

QVariantMap WorkOrderDialogState::selectedResidentMap() const
{
    const std::optional<Resident> resident = selectedResident();
    // An empty map means nobody is selected; a selected resident without a phone or e-mail gets a
    // "not provided" text instead.
    if (!resident)
        return {};
    const AppStrings strings = stringsOf();
    return {
        {QStringLiteral("phone"), resident->phone.isEmpty() ? strings.srPhoneNotProvided() : resident->phone},
        {QStringLiteral("email"),
         resident->email.isEmpty() ? strings.srEmailNotProvided() : resident->email}};
}

// These texts are the values stored in the request; commonAreaOptions() translates only the
// labels, so saved data does not depend on the display language.
QStringList WorkOrderDialogState::commonAreas()
{
    return {QStringLiteral("Lobby"),
            QStringLiteral("Hallway / Corridor"),
            QStringLiteral("Stairwell"),
            QStringLiteral("Elevator"),
            QStringLiteral("Laundry Room"),
            QStringLiteral("Garage / Parking"),
            QStringLiteral("Basement"),
            QStringLiteral("Roof / Rooftop"),
            QStringLiteral("Community Room"),
            QStringLiteral("Exterior / Grounds"),
            QStringLiteral("Trash / Recycling Area"),
            QStringLiteral("Other Common Area")};
}

QVariantList WorkOrderDialogState::commonAreaOptions()
{
    const AppStrings strings = stringsOf();
    QVariantList list;
    for (const QString& area : commonAreas()) {
        list.append(QVariantMap{{QStringLiteral("value"), area},
                                {QStringLiteral("label"), ServiceRequestCatalog::shown(area, strings)}});
    }
    return list;
}

QVariantList WorkOrderDialogState::categories() const
{
    const AppStrings strings = stringsOf();
    QVariantList list;
    for (const ServiceRequestCategoryDefinition& entry : ServiceRequestCatalog::categories()) {
        list.append(QVariantMap{{QStringLiteral("name"), entry.name},
                                {QStringLiteral("label"), ServiceRequestCatalog::shown(entry.name, strings)},
                                {QStringLiteral("icon"), entry.icon},
                                {QStringLiteral("color"), entry.color},
                                {QStringLiteral("selected"), entry.name == m_category}});
    }
    return list;
}

QStringList WorkOrderDialogState::issues() const
{
    return ServiceRequestCatalog::definitionFor(m_category).issues;
}

QVariantList WorkOrderDialogState::issueOptions() const
{
    const AppStrings strings = stringsOf();
    QVariantList list;
    for (const QString& issue : issues()) {
        list.append(QVariantMap{{QStringLiteral("value"), issue},
                                {QStringLiteral("label"), ServiceRequestCatalog::shown(issue, strings)}});
    }
    return list;
}

// Falls back to the category's first issue when the stored type is not on its list. Only the shown
// value changes, m_requestType does not.
QString WorkOrderDialogState::shownRequestType() const
{
    const QStringList all = issues();
    return all.contains(m_requestType) ? m_requestType : all.first();
}

QVariantList WorkOrderDialogState::assignmentOptions() const
{
    QVariantList list;
    for (const Row& row : m_staff) {
        list.append(QVariantMap{{QStringLiteral("value"), row.value(QStringLiteral("user_id")).toString()},
                                {QStringLiteral("label"), staffLabel(row)}});
    }
    // The contractor entry comes last and is offered even when no staff could be read.
    list.append(QVariantMap{{QStringLiteral("value"), ContractorValue},
                            {QStringLiteral("label"), stringsOf().srContractor()}});
    return list;
}

QString WorkOrderDialogState::assignmentValue() const
{
    if (m_mode == ContractorMode)
        return ContractorValue;
    for (const Row& row : m_staff) {
        if (!m_assignedUserId.isEmpty() &&
            row.value(QStringLiteral("user_id")).toString() == m_assignedUserId)
            return m_assignedUserId;
    }
    // Nothing is preselected while the assigned member is not in the loaded list, for instance
    // before the first read ends.
    return {};
}

QString WorkOrderDialogState::staffLine() const
{
    const AppStrings strings = stringsOf();
    // Checked first, because the list is still empty during the first read and would otherwise be
    // reported as having no staff.
    if (busy())
        return strings.srStaffLoading();
    if (m_staff.isEmpty())
        return strings.srStaffNone();
    return strings.srStaffActive();
}

QStringList WorkOrderDialogState::priorities()
{
    return {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
            QStringLiteral("Emergency")};
}

QStringList WorkOrderDialogState::statuses()
{
    // build() compares the status with the literal "Completed" and open() starts with "Open", so
    // these texts must change together.
    return {QStringLiteral("Open"), QStringLiteral("In Progress"), QStringLiteral("Completed")};
}

QString WorkOrderDialogState::staffLabel(const Row& row)
{
    return SupabaseStaffRepository::storedName(row) + QStringLiteral(" · ") +
           AccessControl::labelFor(row.value(QStringLiteral("role")).toString());
}
