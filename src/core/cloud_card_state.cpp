/*
 * Runs the load cycle of a card. load() awaits the derived card's read() through work(), hands the
 * result to applied(), then replaces m_rows and emits rowsChanged, which makes the row model read
 * rows() anew. Channel events enter through the callbacks set in follow() and end in load(false)
 * or rowDeleted(). The card may be destroyed while a read is awaited, so whatever runs afterwards
 * reaches it through a QPointer.
 */
#include "core/cloud_card_state.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/backend/backend_client.h"

CloudCardState::CloudCardState(QString channelPrefix, QString table, QString loadFailure,
                               const QByteArrayList& roles, QObject* parent)
    : PageState(parent), m_cloudReady(SaasRuntime::cloudReady()), m_loadFailure(std::move(loadFailure)),
      m_rowModel(new RowListModel(
          roles, [this] { return rows(); }, this)),
      m_channel(std::move(channelPrefix), QStringList{std::move(table)})
{
    // No row is held yet: the first reading asks present() of none.
    connect(this, &CloudCardState::rowsChanged, m_rowModel, &RowListModel::reread);
}

CloudCardState::~CloudCardState() = default;

QVariantList CloudCardState::rows() const
{
    QVariantList shown;
    shown.reserve(m_rows.size());
    for (const QJsonValue& row : m_rows)
        shown.append(present(row.toObject()));
    return shown;
}

void CloudCardState::start()
{
    load(true);
}

void CloudCardState::refresh()
{
    load(false);
}

void CloudCardState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void CloudCardState::follow(const QPointer<CloudCardState>& self, const QString& organizationId)
{
    if (!self)
        return;
    CloudCardState* card = self.data();
    card->m_organizationId = organizationId;
    // The card's address serves as its own text for the channel: two cards alive at once never
    // share an address, even when they follow the same organization.
    card->m_channel.follow(
        organizationId, QString::number(reinterpret_cast<quintptr>(card)),
        [self]() {
            // The callbacks hold the QPointer rather than the bare card, so an event delivered
            // after the card is destroyed does nothing.
            if (self)
                self->load(false);
        },
        [self](const QJsonObject& oldKey) {
            if (self)
                self->rowDeleted(oldKey);
        });
}

void CloudCardState::rowDeleted(const QJsonObject& oldKey)
{
    // Without an id the deleted row cannot be matched, so the rows stay and no reload starts.
    const QJsonValue id = oldKey.value(QStringLiteral("id"));
    if (id.isUndefined() || id.isNull())
        return;
    QJsonArray kept;
    for (const QJsonValue& row : std::as_const(m_rows)) {
        if (row.toObject().value(QStringLiteral("id")) != id)
            kept.append(row);
    }
    // Another organization's delete, or one a reload already showed.
    if (kept.size() == m_rows.size())
        return;
    m_rows = kept;
    emit rowsChanged();
    // The shortened list is already on screen, and it stays if this reload fails.
    load(false);
}

QCoro::Task<QString> CloudCardState::activeOrganization()
{
    // Neither a missing nor an empty id gets past this point, so a read() that awaits this never
    // queries with an empty organization.
    const std::optional<QString> organization = co_await OrganizationSource::current().activeOrganizationId();
    if (!organization || organization->isEmpty())
        throw AppError::state(QStringLiteral("No active organization"));
    co_return *organization;
}

QString CloudCardState::signedInUserId()
{
    BackendClient* client = SaasRuntime::client();
    const auto user = client ? client->auth().currentUser() : std::nullopt;
    return user ? user->id : QString();
}

QCoro::Task<void> CloudCardState::load(bool spinner)
{
    // m_loading starts out true, so the spinner must be lowered here too, or a card without a
    // cloud would show it for good.
    if (!SaasRuntime::cloudReady()) {
        setLoading(false);
        co_return;
    }
    if (spinner)
        setLoading(true);
    QPointer<CloudCardState> self(this);
    CardRead read;
    // The lambda captures this frame's locals by reference; they outlive it because work() is
    // awaited right here.
    const auto step = [&]() -> QCoro::Task<void> { read = co_await this->read(self); };
    // Copied so that the describe callback does not read a member of a card that may be gone.
    // Whatever was thrown, the user sees this one sentence.
    const QString failure = m_loadFailure;
    const PageWork how{
        .busy = false, .describe = [failure](const std::exception&) { return failure; }, .keepError = true};
    const bool done = co_await work(step, how);
    // Nothing of the card may be touched after the await until this check has passed.
    if (!self)
        co_return;
    readEnded(done);
    if (!done) {
        setLoading(false);
        loadFailed();
        co_return;
    }
    // A stopped read leaves m_rows, the organization id and the error text as they were, and emits
    // no rowsChanged.
    if (read.stopped) {
        applied(read);
        setLoading(false);
        co_return;
    }
    // Set before applied(), which therefore sees the new organization id while rowObjects() still
    // gives the previous rows.
    m_organizationId = read.organizationId;
    applied(read);
    QJsonArray objects;
    // Entries that are not objects are dropped, as present() would otherwise be asked to show an
    // empty object.
    for (const QJsonValue& row : std::as_const(read.rows)) {
        if (row.isObject())
            objects.append(row);
    }
    m_rows = objects;
    clearError();
    setLoading(false);
    emit rowsChanged();
}
