/*
 * Keeps one request on screen: its own copy of the order, the settings and the resident read for
 * it, and the texts, colours and links worked out from them. The order has to be given before
 * start(), because loadContext() matches the resident against the order held when its read ends.
 * Status, assignment and e-mail work goes through WorkOrderService and brings its result back
 * through replaceOrder(). These three and the PDF export start only while the page is not busy, so
 * none of them overwrites the m_activity of a running work.
 */
#include "work_order_detail_page_state.h"

#include "core/saas/tenant/organization_source.h"
#include "work_order_display.h"

#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "core/work_orders/service_request_catalog.h"
#include "core/work_orders/work_order_pdf_service.h"
#include "core/work_orders/work_order_service.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/clipboard.h"
#include "platform/links/link_opener.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcWorkOrderDetail, "korvalinde.work_orders.detail")

namespace {

const QColor LocationBlue(0x17, 0x69, 0xAA);
const QColor EmailSent(0x0A, 0x9D, 0x79);
const QColor EmailFailed(0xD8, 0x4A, 0x5B);

// An empty value becomes a dash, so a request without a vendor or a cost still shows those rows.
QVariantMap row(const QString& key, const QString& label, const QString& value)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value.isEmpty() ? QStringLiteral("—") : value}};
}

// Names compared without case and without blanks: "Ana  Ruiz" is "ana ruiz".
QString nameKey(const QString& name)
{
    // The key is for comparing only. It keeps no blanks at all, so "Ana  Ruiz" and "anaruiz" share
    // one key.
    QString key = name.toCaseFolded();
    key.remove(QRegularExpression(QStringLiteral("\\s+")));
    return key;
}

// A failure of the page's work told as a notice in the page's own words.
PageWork detailNotice(QString (AppStrings::*words)() const)
{
    // The member pointer is called when a failure is described, not here, so the words are in the
    // language set at that moment.
    return PageWork{.asNotice = true,
                    .describe = [words](const std::exception&) { return (stringsOf().*words)(); }};
}

QCoro::Task<WorkOrderDetailContext> readContext()
{
    // The three reads run one after another. An exception from one of them leaves the coroutine
    // before the context is returned, so the page gets either the whole context or none of it.
    WorkOrderDetailContext context;
    context.level = co_await OrganizationSource::current().currentLevel();
    PropertySettingsService settings;
    context.settings = co_await settings.load();
    ResidentDirectoryService directory;
    context.residents = co_await directory.loadSaved();
    co_return context;
}

} // namespace

WorkOrderDetailPageState::WorkOrderDetailPageState(QObject* parent) : PageState(parent) {}

void WorkOrderDetailPageState::setOrder(const WorkOrder& order)
{
    // The page keeps its own copy: a newer one from the list does not replace it.
    if (m_orderGiven)
        return;
    // The flag, not the content of the order, marks the page as filled. Later changes go through
    // replaceOrder(), which does not look at it.
    m_orderGiven = true;
    m_order = order;
    emit orderChanged();
}

void WorkOrderDetailPageState::setWorkOrderMap(const QVariantMap& map)
{
    // An empty map does not use up the one order the page accepts; a filled map that follows is
    // still taken.
    if (map.isEmpty())
        return;
    setOrder(WorkOrder::fromJson(QJsonObject::fromVariantMap(map)));
}

QVariantMap WorkOrderDetailPageState::workOrderMap() const
{
    return m_order.toJson().toVariantMap();
}

void WorkOrderDetailPageState::setCanChangeAssignee(bool can)
{
    if (m_canChangeAssigneeInput == can)
        return;
    // loadContext() combines this with the access level into m_canChangeAssignee, while
    // showStatusTiles() reads it directly.
    m_canChangeAssigneeInput = can;
    emit contextChanged();
}

void WorkOrderDetailPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    loadContext();
}

QCoro::Task<void> WorkOrderDetailPageState::loadContext()
{
    // Copied before the first suspension, so replacing the reader does not affect a read under
    // way.
    const ContextReader reader = m_contextReader;
    WorkOrderDetailContext context;
    // A failure leaves the defaults (no assignee change, the default company) rather than a page
    // that never leaves its spinner.
    m_activity = ReadingContext;
    const auto read_ = [&]() -> QCoro::Task<void> {
        if (reader)
            context = co_await reader();
        else
            context = co_await readContext();
    };
    const PageWork how = detailNotice(&AppStrings::srDetailContextFailed);
    const bool read = co_await work(read_, how);
    if (!read)
        co_return;
    // The access level outranks what the page was given: an input of true still ends as false at
    // the resident portal level.
    m_residentLevel = context.level == AppAccessLevel::residentPortal;
    m_canChangeAssignee = m_canChangeAssigneeInput && !m_residentLevel;
    m_settings = context.settings;
    m_resident = matchResident(m_order, context.residents);
    emit contextChanged();
    // The order itself is the same, but contactName(), contactPhone() and contactEmail() now draw
    // on the matched resident.
    emit orderChanged();
}

// Finds the resident whose contact details may stand for the request. The stored id is tried
// first; an id that matches nobody falls through to the apartment and the name. For apartment 12
// and the name "ana ruiz", a "Ben Cole" in 12 is passed over and "Ana Ruiz" in 12 is taken; with
// only Ben there, the result is none and the contact getters use the request's own fields.
std::optional<Resident> WorkOrderDetailPageState::matchResident(const WorkOrder& order,
                                                                const QList<Resident>& residents)
{
    if (order.requestLocationType != QLatin1String("Apartment"))
        return std::nullopt;
    if (!order.residentId.isEmpty()) {
        for (const Resident& r : residents) {
            if (r.id == order.residentId)
                return r;
        }
    }
    // Resident ids do not survive the cloud: the apartment's resident stands in, but only when
    // the request names nobody or names that resident, never another one's phone.
    const QString named = nameKey(order.residentName);
    for (const Resident& r : residents) {
        if (r.apartmentNumber != order.apartmentNumber)
            continue;
        // When the request names nobody, the first resident listed for the apartment is taken.
        if (named.isEmpty() || nameKey(r.name) == named)
            return r;
    }
    return std::nullopt;
}

bool WorkOrderDetailPageState::showStatusTiles() const
{
    // Residents do not progress or complete requests; the store's row rules refuse it.
    return m_canChangeAssigneeInput && !m_residentLevel;
}

// ---- what the page shows -----------------------------------------------------------------

QString WorkOrderDetailPageState::companyName() const
{
    // The default stands in until settings are read, and also when the stored name is empty.
    return m_settings.companyName.isEmpty() ? PropertySettings::DefaultCompanyName : m_settings.companyName;
}

QString WorkOrderDetailPageState::buildingName() const
{
    return m_settings.buildingName.isEmpty() ? stringsOf().srDetailBuildingFallback()
                                             : m_settings.buildingName;
}

QString WorkOrderDetailPageState::numberText() const
{
    // The id stands in for a request that has no number, as it does in suggestedFileName().
    return m_order.requestNumber.isEmpty() ? m_order.id : m_order.requestNumber;
}

QString WorkOrderDetailPageState::topTitle() const
{
    return stringsOf().srDetailTopTitle().arg(m_order.apartmentNumber);
}

QColor WorkOrderDetailPageState::categoryColor() const
{
    return QColor(ServiceRequestCatalog::definitionFor(m_order.requestCategory).color);
}

QString WorkOrderDetailPageState::titleText() const
{
    return m_order.title.isEmpty() ? stringsOf().srUntitled()
                                   : ServiceRequestCatalog::shownTitle(m_order.title, m_order.requestCategory,
                                                                       m_order.requestType, stringsOf());
}

QString WorkOrderDetailPageState::numberLine() const
{
    return stringsOf().srDetailNumberLine().arg(numberText());
}

QString WorkOrderDetailPageState::locationTag() const
{
    const AppStrings strings = stringsOf();
    // Whatever is not CommonArea is shown as an apartment here, whereas matchResident() asks for
    // exactly "Apartment". A common area without a name shows the label alone, with no bullet
    // after it.
    if (m_order.requestLocationType == CommonArea) {
        QString place = strings.srCommonAreaLabel();
        if (!m_order.commonArea.isEmpty())
            place += QStringLiteral(" • ") + ServiceRequestCatalog::shown(m_order.commonArea, strings);
        return place;
    }
    return strings.apartmentNumbered().arg(m_order.apartmentNumber.isEmpty() ? strings.srNotAssigned()
                                                                             : m_order.apartmentNumber);
}

QString WorkOrderDetailPageState::categoryText() const
{
    return ServiceRequestCatalog::shown(m_order.requestCategory, stringsOf());
}

QString WorkOrderDetailPageState::requestType() const
{
    return ServiceRequestCatalog::shown(m_order.requestType, stringsOf());
}

QString WorkOrderDetailPageState::priorityLabel() const
{
    return WorkOrderDisplay::valueLabel(m_order.priority, stringsOf());
}

QColor WorkOrderDetailPageState::priorityColor() const
{
    return WorkOrderDisplay::priorityColor(m_order.priority);
}

QString WorkOrderDetailPageState::noteText() const
{
    const AppStrings strings = stringsOf();
    if (m_order.requestLocationType == CommonArea) {
        return strings.srDetailNoteCommonArea().arg(
            m_order.commonArea.isEmpty() ? strings.srDetailSelectedCommonArea()
                                         : ServiceRequestCatalog::shown(m_order.commonArea, strings));
    }
    return strings.srDetailNoteApartment().arg(m_order.apartmentNumber);
}

QString WorkOrderDetailPageState::assignmentCardKey() const
{
    if (m_order.assignedToUserId.isEmpty())
        return {};
    // Order "a1" assigned to "u7" gives "a1:u7", so a reassignment yields another key and an
    // unassigned request yields an empty one.
    return m_order.id + QLatin1Char(':') + m_order.assignedToUserId;
}

QString WorkOrderDetailPageState::contactName() const
{
    // Name, phone and e-mail fall back separately. A matched resident with a name but no phone
    // gives the resident's name beside the phone written on the request.
    const QString name = m_resident && !m_resident->name.isEmpty() ? m_resident->name : m_order.residentName;
    return name.trimmed();
}

QString WorkOrderDetailPageState::contactPhone() const
{
    const QString phone =
        m_resident && !m_resident->phone.isEmpty() ? m_resident->phone : m_order.residentPhone;
    return phone.trimmed();
}

QString WorkOrderDetailPageState::contactEmail() const
{
    const QString email =
        m_resident && !m_resident->email.isEmpty() ? m_resident->email : m_order.residentEmail;
    return email.trimmed();
}

QString WorkOrderDetailPageState::notificationHeading() const
{
    const AppStrings strings = stringsOf();
    if (!strings.es())
        return strings.srEmailHeading().arg(m_order.notificationStatus);
    // The stored status is English; Spanish names it in its own words, as a heading does.
    QString status = WorkOrderDisplay::notificationLabel(m_order.notificationStatus, strings);
    // Indexing needs at least one character, so an empty label is left alone.
    if (!status.isEmpty())
        status[0] = status[0].toUpper();
    return strings.srEmailHeading().arg(status);
}

QString WorkOrderDetailPageState::notificationMessage() const
{
    const AppStrings strings = stringsOf();
    const QString& s = m_order.notificationStatus;
    // The order of the checks matters. A sent e-mail is reported as sent even if the address is
    // now blank, while a blank address outranks the pending and failed states. A failure without
    // stored error text ends at the last sentence.
    if (s == WorkOrder::Sent)
        return strings.srEmailSentTo().arg(m_order.residentEmail);
    if (m_order.residentEmail.trimmed().isEmpty())
        return strings.srEmailNoAddress();
    if (s == WorkOrder::Pending)
        return strings.srEmailQueued();
    if (s == WorkOrder::Failed && !m_order.notificationError.isEmpty())
        return m_order.notificationError;
    return strings.srEmailNotYet();
}

QColor WorkOrderDetailPageState::notificationColor() const
{
    if (m_order.notificationStatus == WorkOrder::Sent)
        return EmailSent;
    if (m_order.notificationStatus == WorkOrder::Failed)
        return EmailFailed;
    return LocationBlue;
}

QString WorkOrderDetailPageState::notificationButton() const
{
    // Empty means there is no action to offer. The test is on the request's own address, not on
    // contactEmail(), which may come from the matched resident. With an address, a pending e-mail
    // gives the send text and the remaining states the retry text.
    if (m_order.residentEmail.trimmed().isEmpty() || m_order.notificationStatus == WorkOrder::Sent)
        return {};
    const AppStrings strings = stringsOf();
    return m_order.notificationStatus == WorkOrder::Pending ? strings.srSendEmail() : strings.srRetryEmail();
}

QString WorkOrderDetailPageState::costText() const
{
    // Zero counts as no cost, which row() turns into a dash. A cost of 12.5 becomes "$12.50".
    if (m_order.cost == 0)
        return {};
    return QStringLiteral("$") + QString::number(m_order.cost, 'f', 2);
}

QVariantList WorkOrderDetailPageState::detailRows() const
{
    const AppStrings strings = stringsOf();
    // Taken from the app's strings, so the dates follow the language of the labels beside them.
    const QLocale locale = strings.locale();
    QVariantList rows;
    rows.append(row(QStringLiteral("description"), strings.descriptionLabel(), m_order.description));
    rows.append(row(QStringLiteral("assignedTo"), strings.srAssignedTo(),
                    ServiceRequestCatalog::shown(m_order.assignedTo, strings)));
    rows.append(row(QStringLiteral("vendor"), strings.srVendor(), m_order.vendor));
    rows.append(row(QStringLiteral("cost"), strings.srDetailCost(), costText()));
    rows.append(row(QStringLiteral("submitted"), strings.srDetailSubmitted(),
                    WorkOrderDisplay::formatDateTime(m_order.createdAt, locale)));
    // An open request shows the time passed up to this call; a completed one shows two rows
    // instead, the completion time and the fixed span from creation to completion. Created at
    // 10:00 and read at 11:30, the elapsed row is made from 5400 seconds.
    if (!m_order.completedAt) {
        const QDateTime now = Environment::current().clock().now();
        rows.append(row(QStringLiteral("elapsed"), strings.srDetailElapsed(),
                        WorkOrderDisplay::durationText(m_order.createdAt.secsTo(now))));
    } else {
        rows.append(row(QStringLiteral("completed"), strings.srStatusCompleted(),
                        WorkOrderDisplay::formatDateTime(*m_order.completedAt, locale)));
        rows.append(row(QStringLiteral("timeToComplete"), strings.srDetailTimeToComplete(),
                        WorkOrderDisplay::durationText(m_order.createdAt.secsTo(*m_order.completedAt))));
    }
    return rows;
}

QString WorkOrderDetailPageState::suggestedFileName(const WorkOrder& order, const QDate& today)
{
    const QString number = order.requestNumber.isEmpty() ? order.id : order.requestNumber;
    const QString apartment =
        order.apartmentNumber.isEmpty() ? QStringLiteral("unassigned") : order.apartmentNumber;
    // Joined, not formatted: a "%1" in a number must stay as it is.
    QString name = QStringLiteral("Service_Request_") + number + QStringLiteral("_Apt_") + apartment +
                   QLatin1Char('_') + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
    // These are the characters Windows does not allow in file names, with the control characters.
    // Each becomes one underscore, so the number "SR/12:4" is written "SR_12_4". The replacement
    // runs on the joined name, which covers the number and the apartment alike.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1F]"));
    name.replace(forbidden, QStringLiteral("_"));
    return name;
}

std::optional<QUrl> WorkOrderDetailPageState::contactLink(const QString& kind) const
{
    if (kind == QLatin1String("call")) {
        const QString phone = contactPhone();
        if (phone.isEmpty())
            return std::nullopt;
        // Built from parts rather than parsed: setPath() takes the phone as plain text, so a "#"
        // or "%" in it stays in the path and is not read as URL syntax.
        QUrl url;
        url.setScheme(QStringLiteral("tel"));
        url.setPath(phone);
        return url;
    }
    if (kind == QLatin1String("email")) {
        const QString email = contactEmail();
        if (email.isEmpty())
            return std::nullopt;
        // Encoded here, so that "&", "#" or "=" in a title cannot end the body early.
        const QByteArray subject =
            QUrl::toPercentEncoding(QStringLiteral("Service Request - Apartment ") + m_order.apartmentNumber);
        const QByteArray body =
            QUrl::toPercentEncoding(QStringLiteral("Regarding your service request: ") + m_order.title);
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(email);
        // Subject and body are already percent-encoded, and strict mode takes the query as encoded
        // text. The title "Leak & smell" arrives as "Leak%20%26%20smell", so the only bare "&" is
        // the one that separates subject from body.
        url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(subject) + QStringLiteral("&body=") +
                         QString::fromLatin1(body),
                     QUrl::StrictMode);
        return url;
    }
    // An unknown kind ends like a missing phone or address: contactResident() tells that the
    // contact is unavailable.
    return std::nullopt;
}

// ---- actions -------------------------------------------------------------------------------

void WorkOrderDetailPageState::replaceOrder(const WorkOrder& order)
{
    // Unlike setOrder() this replaces an order already given. The resident stays as matched when
    // the context was read.
    m_order = order;
    emit orderChanged();
}

void WorkOrderDetailPageState::setStatus(const QString& status)
{
    changeStatus(status);
}

QCoro::Task<void> WorkOrderDetailPageState::changeStatus(QString status)
{
    // Tested before m_activity is set, so a press during another work neither starts a second save
    // nor renames the running one.
    if (busy())
        co_return;
    // Changed on the stored request as it stands, not on the page's copy: what another
    // computer wrote meanwhile (vendor, cost) stays, and the page shows it.
    const WorkOrder current = m_order;
    // Filled by the lambda through a reference. It lives in this coroutine's frame, which lasts
    // until the awaited work is over.
    WorkOrderService::Changed changed;
    const auto save = [&]() -> QCoro::Task<void> {
        WorkOrderService store;
        changed = co_await store.changeStatus(current, status);
    };
    const PageWork how = detailNotice(&AppStrings::srSaveFailed);
    m_activity = SavingStatus;
    const bool saved = co_await work(save, how);
    if (!saved)
        co_return;
    replaceOrder(changed.order);
    // Without a ready cloud, saving on this computer is the expected result and nothing is told.
    // The notice is for a change that did not reach a cloud that is ready.
    if (!changed.synced && SaasRuntime::cloudReady())
        showNotice(stringsOf().srStatusSavedLocally());
}

void WorkOrderDetailPageState::changeAssignee()
{
    if (!m_canChangeAssignee || busy())
        return;
    // Nothing is saved yet: the current assignee goes out with the signal, and a choice comes in
    // through assign().
    emit pickerRequested(m_order.assignedToUserId);
}

void WorkOrderDetailPageState::assign(const QString& userId, const QString& displayName)
{
    saveAssignment(userId, displayName);
}

// The strings are taken by value, because references to the caller's strings could dangle once the
// coroutine suspends.
QCoro::Task<void> WorkOrderDetailPageState::saveAssignment(QString userId, QString displayName)
{
    // Tested again although changeAssignee() did so, since the page may have become busy between
    // the request for a picker and the choice. Choosing the present assignee saves nothing.
    if (!m_canChangeAssignee || busy() || userId == m_order.assignedToUserId)
        co_return;
    const WorkOrder current = m_order;
    WorkOrderService::Changed changed;
    const auto save = [&]() -> QCoro::Task<void> {
        WorkOrderService store;
        changed = co_await store.assign(current, userId, displayName);
    };
    const PageWork how = detailNotice(&AppStrings::srAssignmentFailed);
    m_activity = SavingAssignment;
    const bool saved = co_await work(save, how);
    if (!saved)
        co_return;
    const AppStrings strings = stringsOf();
    replaceOrder(changed.order);
    // Both outcomes are told here, unlike a status change: the new assignee's name when synced,
    // otherwise that the assignment is saved on this computer, whether or not a cloud is ready.
    showNotice(changed.synced ? strings.srAssignedToMessage().arg(displayName)
                              : strings.srAssignmentSavedLocally());
}

void WorkOrderDetailPageState::retryNotification()
{
    sendNotification();
}

QCoro::Task<void> WorkOrderDetailPageState::sendNotification()
{
    // A double press must not send two e-mails.
    if (busy())
        co_return;
    const WorkOrder order = m_order;
    ServiceRequestNotificationResult result;
    const auto request = [&]() -> QCoro::Task<void> {
        WorkOrderService store;
        result = co_await store.notifyResident(order);
    };
    // Only an unreadable local list fails here; cloud and server problems come as a result.
    const PageWork how = detailNotice(&AppStrings::srSaveFailed);
    m_activity = SendingEmail;
    const bool requested = co_await work(request, how);
    if (!requested)
        co_return;
    // Only the two notification fields change, and they are set on the order the page holds now. A
    // sent e-mail clears the old error; with another status the message is kept, and
    // notificationMessage() shows it when that status is Failed.
    replaceOrder(m_order.copyWith(
        {.notificationStatus = result.status,
         .notificationError = result.status == WorkOrder::Sent ? QString() : result.message}));
    showNotice(result.message);
}

void WorkOrderDetailPageState::contactResident(const QString& kind)
{
    const std::optional<QUrl> link = contactLink(kind);
    const AppStrings strings = stringsOf();
    if (!link) {
        showNotice(strings.srContactUnavailable());
        return;
    }
    try {
        // There are three outcomes: true means the link was opened and nothing is told, false
        // means nothing took it, and an exception goes to the handler below.
        if (Environment::current().links().open(*link))
            return;
        // Nothing takes telephone links here: the number, so the call can be made by hand.
        if (kind == QLatin1String("call"))
            showNotice(strings.srNoCallingApp().arg(contactPhone()), NoCallingAppNoticeMs);
        else
            showNotice(strings.srContactNotOpened());
    } catch (...) {
        // The log gets the error's own text, while the user sees only the page's general sentence.
        qCWarning(lcWorkOrderDetail).noquote()
            << QStringLiteral("Contact link not opened: ") + currentErrorText();
        showNotice(strings.srContactFailed());
    }
}

void WorkOrderDetailPageState::copyPhone()
{
    const QString phone = contactPhone();
    // Without a number the clipboard keeps what it held and no notice claims a copy.
    if (phone.isEmpty())
        return;
    Clipboard::setText(phone);
    showNotice(stringsOf().srPhoneCopied());
}

void WorkOrderDetailPageState::savePdf()
{
    runSavePdf();
}

QCoro::Task<void> WorkOrderDetailPageState::runSavePdf()
{
    if (busy())
        co_return;
    // The PDF is built from this copy, so the order and the suggested file name stay those of the
    // moment the export began.
    const WorkOrder order = m_order;
    const AppStrings strings = stringsOf();
    m_activity = SavingPdf;
    // The saved notice names no path: told here rather than formatted with one.
    const QDate today = Environment::current().clock().now().toLocalTime().date();
    PdfSave words{.title = strings.srSavePdfTitle(),
                  .suggestedName = suggestedFileName(order, today),
                  .failed = strings.srPdfFailed()};
    const auto build = [&order] { return WorkOrderPdfService::buildPdf(order); };
    // Calls the inherited savePdf(), which this class's own method of that name hides. An empty
    // result means no saved notice.
    const std::optional<QString> written = co_await PageState::savePdf(std::move(words), build);
    if (written)
        showNotice(strings.srPdfSaved());
}
