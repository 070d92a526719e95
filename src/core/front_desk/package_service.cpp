#include "core/front_desk/package_service.h"

#include "core/saas/saas_runtime.h"
#include "core/store/store_log.h"
#include "core/store/stored_records.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// The parcel with the notification's outcome; a sent notice keeps no message.
PackageRecord parcelWithOutcome(const PackageRecord& parcel, const PackageNotificationResult& outcome)
{
    return parcel.copyWith(outcome.status,
                           outcome.status == PackageRecord::Sent ? QString() : outcome.message);
}

using EffectRun = RecordStoreHooks<PackageRecord>::EffectRun;

// The notice's outcome as the owed-effects ledger keeps it; "Failed" is the server's answer for a
// resident with no contact of the kind asked for.
EffectRun effectOf(const PackageNotificationResult& outcome)
{
    return notificationEffect<PackageRecord>(outcome, PackageRecord::Pending, QStringLiteral("Failed"));
}

} // namespace

// The parcels' side of the local-first engine: the cloud table through the repository, a row
// signed for on the server as final, and the arrival notice a received parcel owes.
class PackageService::Hooks : public RecordStoreHooks<PackageRecord> {
public:
    explicit Hooks(SupabasePackageRepository repository) : m_repository(repository) {}

    // The store whose cloud writes the effects note (set once the store is made).
    LocalFirstStore<PackageRecord>* store = nullptr;

    QList<PackageRecord> decode(const QByteArray& stored) const override
    {
        QList<PackageRecord> parcels = PackageService::decode(stored);
        ::sortNewestFirst(parcels);
        return parcels;
    }
    QString encode(const QList<PackageRecord>& parcels) const override
    {
        return PackageService::encode(parcels);
    }
    QString listUnwritable() const override
    {
        return QStringLiteral("The parcels could not be saved on this computer.");
    }
    bool newer(const PackageRecord& a, const PackageRecord& b) const override
    {
        return a.receivedAt > b.receivedAt;
    }
    bool decodesEachObject() const override { return true; }

    QCoro::Task<QList<PackageRecord>> cloudList(QString organization) override
    {
        co_return co_await m_repository.list(organization);
    }
    QCoro::Task<void> cloudWrite(PackageRecord parcel, QString organization) override
    {
        co_await m_repository.save(parcel, organization);
    }
    // A parcel signed for on the server: a replay never undoes the pickup.
    bool finalRow(const PackageRecord& row) const override { return !row.signedReceiptId.isEmpty(); }

    // A parcel an earlier version left queued with its notice pending (that version sent the
    // notice once the replay brought the row up) owes it, unless signed for meanwhile.
    bool owedUnnoted(const Unnoted& seen) const override
    {
        return seen.queued && seen.before.notificationStatus == PackageRecord::Pending &&
               seen.now.notificationStatus == PackageRecord::Pending && seen.now.signedReceiptId.isEmpty();
    }

    // The arrival notice still owed: the outcome is kept here and in the parcel's row.
    QCoro::Task<EffectRun> runEffect(StoreOperation& op, PackageRecord parcel) override
    {
        const PackageNotificationResult outcome = co_await notify(op, parcel);
        co_await storeOutcome(op, parcelWithOutcome(parcel, outcome));
        co_return effectOf(outcome);
    }

    // Keeps the notice's outcome on the stored parcel (when it is there: stored text that is not
    // JSON is left as it is) and in its cloud row.
    QCoro::Task<void> storeOutcome(StoreOperation& op, PackageRecord updated)
    {
        try {
            const QList<PackageRecord> parcels = co_await readLocal(op.key());
            const bool found = std::any_of(parcels.begin(), parcels.end(),
                                           [&](const PackageRecord& p) { return p.id == updated.id; });
            if (found)
                co_await putLocal(op.key(), updated);
        } catch (...) {
            qCWarning(lcStore).noquote()
                << "The parcel's notification state was not kept here:" << currentErrorText();
        }
        co_await store->share(op, std::move(updated));
    }

    QCoro::Task<PackageNotificationResult> notify(StoreOperation& op, PackageRecord parcel)
    {
        const QString organization = op.organization();
        co_return co_await m_repository.notifyArrival(std::move(parcel), organization);
    }

private:
    SupabasePackageRepository m_repository;
};

PackageService::PackageService(SupabasePackageRepository repository)
    : m_hooks(std::make_shared<Hooks>(repository)),
      m_store(std::make_shared<LocalFirstStore<PackageRecord>>(
          StoreKeys{
              .base = BaseKey, .seeded = SeededSuffix, .writes = PendingWritesSuffix, .parked = ParkedSuffix},
          StoreSentences{
              .queueUnwritable = QStringLiteral("The parcel sync queue could not be saved on this computer."),
              .parkedUnwritable =
                  QStringLiteral("The parcels the cloud refused could not be noted on this computer.")},
          *m_hooks))
{
    m_hooks->store = m_store.get();
}

QList<PackageRecord> PackageService::decode(const QString& stored)
{
    return decode(stored.toUtf8());
}

QList<PackageRecord> PackageService::decode(const QByteArray& utf8)
{
    return decodeStoredRecords<PackageRecord>(
        utf8, QStringLiteral("The parcels stored on this computer could not be read: "));
}

QString PackageService::encode(const QList<PackageRecord>& packages)
{
    QJsonArray list;
    for (const PackageRecord& p : packages)
        list.append(p.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QCoro::Task<QList<PackageRecord>> PackageService::all()
{
    LocalFirstStore<PackageRecord>::Listing listed = co_await m_store->listing();
    co_return listed.records;
}

QCoro::Task<QList<PackageRecord>> PackageService::allWith(QList<QLatin1String> members)
{
    co_return co_await m_store->listedWith(std::move(members));
}

QCoro::Task<RecordCounts<PackageRecord>> PackageService::countedWith(QList<QLatin1String> members,
                                                                     QList<MemberSpans> spans)
{
    co_return co_await m_store->countedWith(std::move(members), 0, std::move(spans));
}

QCoro::Task<PackageService::Listing> PackageService::listing()
{
    co_return co_await m_store->listing();
}

QCoro::Task<PackageService::Listing> PackageService::localListing()
{
    co_return co_await m_store->localListing();
}

QCoro::Task<bool> PackageService::receive(PackageRecord package)
{
    StoreOperation op = co_await m_store->begin();
    const CloudOutcome outcome = co_await m_store->saveOwingIn(op, std::move(package));
    co_return outcome == CloudOutcome::Shared || outcome == CloudOutcome::LocalOnly;
}

// One write: the parcel's row here, then in the cloud. A stored text that is not JSON fails
// before anything is written; what else waits in the queue is replayed by the next read.
QCoro::Task<bool> PackageService::save(PackageRecord package)
{
    StoreOperation op = co_await m_store->begin();
    const CloudOutcome outcome = co_await m_store->saveIn(op, std::move(package));
    co_return outcome == CloudOutcome::Shared || outcome == CloudOutcome::LocalOnly;
}

QCoro::Task<PackageNotificationResult> PackageService::notifyResident(PackageRecord package)
{
    StoreOperation op = co_await m_store->begin();
    if (!op.cloud() || !SaasRuntime::client()) {
        const PackageRecord kept = package.copyWith(PackageRecord::Pending, SavedLocallyMessage);
        try {
            co_await m_hooks->putLocal(op.key(), kept);
        } catch (...) {
            // Stored text that is not JSON is left as it is.
            qCWarning(lcStore).noquote() << "The parcel was not kept here:" << currentErrorText();
        }
        co_return PackageNotificationResult{PackageRecord::Pending, SavedLocallyMessage, {}};
    }
    const PackageNotificationResult result = co_await m_hooks->notify(op, package);
    const PackageRecord updated = parcelWithOutcome(package, result);
    co_await m_hooks->storeOutcome(op, updated);
    if (op.hasOrganization())
        m_store->effectRan(op, package.id, effectOf(result));
    co_return result;
}
