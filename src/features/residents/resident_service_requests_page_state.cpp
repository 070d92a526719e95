/*
 * Finds which resident the signed-in user is and files service requests in that resident's name.
 * The page's load() must have matched a resident by e-mail before a request can go out. The
 * dialog's submit() checks the input and leaves a result, which submitRequest() hands to
 * createRequest(). That coroutine numbers, builds and stores the work order, tries to send the
 * confirmation where it can, and emits submitted once the work has succeeded.
 */
#include "resident_service_requests_page_state.h"

#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/auth/saas_auth_service.h"
#include "core/saas/saas_runtime.h"
#include "core/store/record_id.h"
#include "core/work_orders/service_request_catalog.h"
#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/work_order_service.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"

namespace {

// reset() looks the category up in the catalog by this exact text, and the priority must be one
// that priorities() offers, or a fresh dialog would start on a value its list lacks.
const QString DefaultCategory = QStringLiteral("Appliances");
const QString DefaultPriority = QStringLiteral("Medium");

// The signed-in user's e-mail, trimmed and in lower case; empty without a ready cloud or a user.
QString signedInEmail()
{
    const auto session = SaasAuthService().currentSession();
    return session ? session->user.email.trimmed().toLower() : QString();
}

} // namespace

// ---- dialog ---------------------------------------------------------------------------------

ResidentRequestDialogState::ResidentRequestDialogState(QObject* parent) : PageState(parent)
{
    reset();
}

void ResidentRequestDialogState::reset()
{
    m_category = DefaultCategory;
    // value(0) yields an empty text instead of an invalid access when the category has no issues.
    m_requestType = ServiceRequestCatalog::definitionFor(DefaultCategory).issues.value(0);
    m_priority = DefaultPriority;
    m_description.clear();
    // submitRequest() acts on whatever result is present, so one from an earlier use must not
    // survive a reset.
    m_result.reset();
    emit changed();
}

bool ResidentRequestDialogState::submit()
{
    // Input made of spaces alone counts as empty. The trimmed text goes into the result, while the
    // field keeps what was typed.
    const QString description = m_description.trimmed();
    if (description.isEmpty()) {
        // An earlier submit may have left a result. Dropping it keeps a refused attempt from being
        // filed with the old texts.
        m_result.reset();
        showNotice(stringsOf().ownRequestDescribeRequired());
        return false;
    }
    m_result = ResidentRequestResult{m_category, m_requestType, description, m_priority};
    return true;
}

QStringList ResidentRequestDialogState::categories() const
{
    QStringList names;
    for (const ServiceRequestCategoryDefinition& c : ServiceRequestCatalog::categories())
        names.append(c.name);
    return names;
}

QStringList ResidentRequestDialogState::priorities() const
{
    // Not translated, because the chosen word is copied into the work order as it stands.
    return {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
            QStringLiteral("Emergency")};
}

void ResidentRequestDialogState::setCategory(const QString& category)
{
    m_category = category;
    // The issues belong to a category, so the old type may not exist in the new one. The first
    // issue of the new category takes its place.
    m_requestType = ServiceRequestCatalog::definitionFor(category).issues.value(0);
    emit changed();
}

QStringList ResidentRequestDialogState::requestTypes() const
{
    return ServiceRequestCatalog::definitionFor(m_category).issues;
}

void ResidentRequestDialogState::setRequestType(const QString& type)
{
    if (m_requestType == type)
        return;
    m_requestType = type;
    emit changed();
}

void ResidentRequestDialogState::setPriority(const QString& priority)
{
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit changed();
}

void ResidentRequestDialogState::setDescription(const QString& text)
{
    // Setting the same text again sends no signal, so a field bound in both directions does not
    // keep triggering itself.
    if (m_description == text)
        return;
    m_description = text;
    emit changed();
}

// ---- screen ---------------------------------------------------------------------------------

ResidentServiceRequestsPageState::ResidentServiceRequestsPageState(QObject* parent) : PageState(parent) {}

void ResidentServiceRequestsPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

QCoro::Task<void> ResidentServiceRequestsPageState::load()
{
    // Read once before the waits, so the saved directory and the cloud are searched for the same
    // user.
    const QString email = signedInEmail();
    // Unread, a directory matches no one.
    const auto standIn = std::optional<Resident>();
    const auto readStep = [&]() -> QCoro::Task<std::optional<Resident>> {
        const QList<Resident> residents = co_await ResidentDirectoryService().loadSaved();
        co_return match(residents, email);
    };
    // The two layers mean different things. An empty outer value ends the load and leaves the
    // resident as it was; an empty inner one means no match, which leads on to the cloud.
    const std::optional<std::optional<Resident>> saved = co_await readOr(standIn, readStep, true);
    if (!saved)
        co_return;
    std::optional<Resident> found = *saved;
    // A resident's computer keeps no directory: the cloud's (the account reads only its own
    // resident row and apartment) is asked when the saved one has no match.
    if (!found && !email.isEmpty() && SaasRuntime::cloudReady()) {
        const auto standIn2 = std::optional<Resident>();
        const auto read2Step = [&]() -> QCoro::Task<std::optional<Resident>> {
            DirectorySyncService directory;
            const bool keepPhotos = true;
            const std::optional<CloudDirectorySnapshot> snapshot = co_await directory.pull(keepPhotos);
            // A pull without a snapshot counts as no match.
            co_return snapshot ? match(snapshot->residents, email) : std::nullopt;
        };
        const std::optional<std::optional<Resident>> cloud = co_await readOr(standIn2, read2Step, true);
        if (!cloud)
            co_return;
        found = *cloud;
    }
    // Also runs when no one was found. This clears an earlier resident, and submitRequest() then
    // does nothing.
    setResident(found);
}

void ResidentServiceRequestsPageState::setResident(std::optional<Resident> resident)
{
    m_resident = std::move(resident);
    emit residentChanged();
}

QString ResidentServiceRequestsPageState::headerLine() const
{
    return stringsOf().ownRequestsLine().arg(apartmentNumber());
}

std::optional<Resident> ResidentServiceRequestsPageState::match(const QList<Resident>& residents,
                                                                const QString& email)
{
    const QString wanted = email.trimmed().toLower();
    // Without this check an empty e-mail would match the first resident who has none stored.
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Resident& r : residents) {
        // Case and outer spaces do not count. If two residents share an e-mail, the first in the
        // list wins.
        if (r.email.trimmed().toLower() == wanted)
            return r;
    }
    return std::nullopt;
}

WorkOrder ResidentServiceRequestsPageState::buildRequest(const Resident& resident,
                                                         const ResidentRequestResult& request,
                                                         const QDateTime& now, const QString& number)
{
    // The resident's contact data is copied into the order, so the order keeps the values held at
    // the time of the request.
    WorkOrder w;
    w.id = newRecordId();
    w.requestNumber = number;
    w.apartmentNumber = resident.apartmentNumber;
    w.requestLocationType = QStringLiteral("Apartment");
    w.commonArea.clear();
    w.residentId = resident.id;
    w.residentName = resident.name;
    w.residentPhone = resident.phone;
    w.residentEmail = resident.email;
    // The title joins both choices with a middle dot: category "Appliances" and type "Oven" give
    // "Appliances · Oven".
    w.title = request.category + QStringLiteral(" \u00B7 ") + request.requestType;
    w.requestCategory = request.category;
    w.requestType = request.requestType;
    w.description = request.description;
    w.priority = request.priority;
    w.status = QStringLiteral("Open");
    w.cost = 0;
    // The starting value. createRequest() changes it to Pending when the resident has an e-mail.
    w.notificationStatus = WorkOrder::NotSent;
    w.createdAt = now;
    w.completedAt.reset();
    return w;
}

void ResidentServiceRequestsPageState::submitRequest(ResidentRequestDialogState* dialog)
{
    // The dialog pointer may be null, its result is empty until a submit was accepted, and the
    // resident is empty until a match was found.
    if (dialog && dialog->result() && m_resident)
        createRequest(*dialog->result());
}

QCoro::Task<void> ResidentServiceRequestsPageState::createRequest(ResidentRequestResult request)
{
    if (!m_resident)
        co_return;
    // A copy, because a load may replace m_resident while the steps below wait.
    const Resident resident = *m_resident;
    // Stays empty when the resident has no e-mail, which is how the closing notice tells that case
    // apart.
    std::optional<ServiceRequestNotificationResult> result;
    WorkOrder order;
    const auto step3 = [&]() -> QCoro::Task<void> {
        const QDateTime now = Environment::current().clock().now().toLocalTime();
        const QString number = co_await ServiceRequestNumberService().nextNumber();
        order = buildRequest(resident, request, now, number);
        WorkOrderService store;
        if (order.residentEmail.trimmed().isEmpty()) {
            co_await store.save(order);
            co_return;
        }
        // Saved once, its confirmation owed: "Pending" until the e-mail is sent.
        order = order.copyWith({.notificationStatus = WorkOrder::Pending});
        const bool saved = co_await store.saveOwingConfirmation(order);
        // The e-mail is tried at once only if the save reported true and the cloud is ready.
        // Otherwise the result carries the pending message and the status stays Pending.
        if (saved && SaasRuntime::cloudReady())
            result = co_await store.notifyResident(order);
        else
            result =
                ServiceRequestNotificationResult{WorkOrder::Pending, stringsOf().ownRequestPendingEmail()};
    };
    // The exception's own text is left out: the resident reads one general sentence in the
    // screen's language.
    const PageWork how3{.busy = false, .asNotice = true, .describe = [](const std::exception&) {
                            return stringsOf().srSaveFailed();
                        }};
    const bool done = co_await work(step3, how3);
    // After a failure submitted is not emitted, so listeners hear only of requests whose work went
    // through.
    if (!done)
        co_return;
    showNotice(result ? result->message : stringsOf().ownRequestNoEmail());
    emit submitted(order.id);
}
