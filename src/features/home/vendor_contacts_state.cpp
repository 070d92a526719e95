/*
 * Loads the organization's vendors as rows and writes additions, edits and removals back to the
 * same cloud table. read() and present() serve the loading side; edit() and remove() start save()
 * and removeRow(), which pack their values into a step and hand it to write(). That one runs the
 * step, then reloads the rows or records the failure. m_writeFailed links both sides, since
 * message() uses it to decide whether an error shows beside listed vendors.
 */
#include "features/home/vendor_contacts_state.h"

#include "core/app_error.h"
#include "core/localization/app_strings.h"
#include "core/store/json_text.h"
#include "core/vendors/vendor_repository.h"

// message() depends on both the error and the rows, so a change of either is passed on as
// messageChanged. Changes of m_writeFailed have no signal of their own and are announced where
// they are made.
VendorContactsState::VendorContactsState(QObject* parent)
    : CloudCardState(ChannelPrefix, VendorRepository::Table, stringsOf().vdUnavailable(),
                     {"id", "name", "phone"}, parent)
{
    connect(this, &PageState::errorChanged, this, &VendorContactsState::messageChanged);
    connect(this, &CloudCardState::rowsChanged, this, &VendorContactsState::messageChanged);
}

QString VendorContactsState::message() const
{
    // With three vendors listed, a failed reload gives an empty message, while a failed removal
    // gives its sentence.
    if (error().isEmpty() || (hasRows() && !m_writeFailed))
        return {};
    return error();
}

QString VendorContactsState::nameError(const QString& text) const
{
    // Length counts after trimming, so " A " is one character and is refused.
    return text.trimmed().size() < 2 ? stringsOf().vdEnterName() : QString();
}

QString VendorContactsState::phoneError(const QString& text) const
{
    return text.trimmed().size() < 3 ? stringsOf().vdEnterPhone() : QString();
}

QString VendorContactsState::removeQuestion(const QVariantMap& row) const
{
    return stringsOf().vdRemoveLine().arg(row.value(QStringLiteral("name")).toString());
}

// The organization id must be known before follow() and list() can use it. The repository is kept
// as a local of the coroutine, so it outlives the awaited list().
QCoro::Task<CloudCardState::CardRead> VendorContactsState::read(QPointer<CloudCardState> self)
{
    CardRead read;
    read.organizationId = co_await activeOrganization();
    follow(self, read.organizationId);
    const std::optional<VendorRepository> repository = VendorRepository::current();
    if (!repository)
        throw AppError::state(QStringLiteral("The cloud is not ready"));
    read.rows = co_await repository->list(read.organizationId);
    co_return read;
}

// The id is kept in the map because edit() and remove() get this row back and find the vendor by
// it.
QVariantMap VendorContactsState::present(const QJsonObject& row) const
{
    return QVariantMap{
        {QStringLiteral("id"), jsonText(row.value(QStringLiteral("id")))},
        {QStringLiteral("name"), jsonText(row.value(QStringLiteral("name")))},
        {QStringLiteral("phone"), jsonText(row.value(QStringLiteral("phone")))},
    };
}

// Clearing the flag lets a failed read take over from an earlier failed write; otherwise the
// read's error would show beside the rows.
void VendorContactsState::loadFailed()
{
    // The read's sentence shows only while no vendor is listed.
    m_writeFailed = false;
    emit messageChanged();
}

// An empty result means the write has started, not that it succeeded: the task is not awaited, and
// a later failure surfaces through message(). The text is trimmed but not checked here, so
// nameError() and phoneError() have to be asked beforehand.
QString VendorContactsState::edit(const QVariantMap& row, const QString& name, const QString& phone)
{
    // Vendors live only in the organization's table: without the cloud the dialog keeps them.
    if (!cloudReady() || !VendorRepository::current())
        return stringsOf().vdNeedsCloud();
    std::optional<QJsonObject> existing;
    if (!row.isEmpty())
        existing = QJsonObject::fromVariantMap(row);
    save(existing, name.trimmed(), phone.trimmed());
    return {};
}

void VendorContactsState::remove(const QVariantMap& row)
{
    removeRow(QJsonObject::fromVariantMap(row));
}

QCoro::Task<void> VendorContactsState::save(std::optional<QJsonObject> existing, QString name, QString phone)
{
    // Read once at the start, so the write goes to the organization that was current when the
    // dialog was confirmed. The step captures values and not this, so it can finish even if the
    // card is destroyed meanwhile.
    const QString organization = organizationId();
    const auto step = [existing, organization, name, phone]() -> QCoro::Task<void> {
        const std::optional<VendorRepository> repository = VendorRepository::current();
        const QString user = signedInUserId();
        // A user id is required for updates as well, though only add() stores it with the call.
        if (!repository || organization.isEmpty() || user.isEmpty())
            throw AppError::state(QStringLiteral("Sign in"));
        if (existing)
            co_await repository->update(organization, jsonText(existing->value(QStringLiteral("id"))), name,
                                        phone);
        else
            co_await repository->add(organization, user, name, phone);
    };
    co_await write(step, stringsOf().vdSaveFailed());
}

QCoro::Task<void> VendorContactsState::removeRow(QJsonObject row)
{
    const QString organization = organizationId();
    const QString id = jsonText(row.value(QStringLiteral("id")));
    const auto step = [organization, id]() -> QCoro::Task<void> {
        const std::optional<VendorRepository> repository = VendorRepository::current();
        if (!repository || organization.isEmpty())
            throw AppError::state(QStringLiteral("Sign in"));
        co_await repository->remove(organization, id);
    };
    co_await write(step, stringsOf().vdRemoveFailed());
}

// Takes the step by value because a coroutine lambda reads its captures from the closure, which
// must stay alive until the step ends. Busy is held here rather than by work(), so it spans the
// write and the reload after it.
QCoro::Task<void> VendorContactsState::write(std::function<QCoro::Task<void>()> step, QString failure)
{
    QPointer<VendorContactsState> self(this);
    holdBusy();
    m_writeFailed = false;
    const auto run = [&]() -> QCoro::Task<void> { co_await step(); };
    // The exception's own text is dropped in favour of the caller's sentence, so "Sign in" from a
    // step is replaced by it.
    const PageWork how{.busy = false, .describe = [failure](const std::exception&) { return failure; }};
    const bool done = co_await work(run, how);
    // The card may be destroyed during any await, so self is tested after each one before a member
    // is touched.
    if (!self)
        co_return;
    if (done) {
        co_await load(false);
        if (!self)
            co_return;
    } else {
        m_writeFailed = true;
        emit messageChanged();
    }
    releaseBusy();
}
