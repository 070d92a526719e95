#pragma once

#include "core/store/parked_records.h"
#include "core/store/store_operation.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

// Records saved before photos went to the cloud still name local files: each goes up once more,
// with its photos, until one pass has no failure a retry may cure (the store's key plus
// `doneSuffix` then says so). One refused for good is parked with the reason, like a refused save.
// Records queued, parked or already uploaded by this read are left to their own path.
// `idOf(record)` names a record ("" skips it); `namesLocalPhotos(record, organization)` says
// whether it still names files here; `upload(record, organization)` writes it to the cloud.
template <typename Record, typename IdOf, typename NamesLocalPhotos, typename Upload>
QCoro::Task<void> uploadRecordsNamingLocalPhotos(StoreOperation& op, const QList<Record>& local,
                                                 QSet<QString>& uploaded, QString doneSuffix, IdOf idOf,
                                                 NamesLocalPhotos namesLocalPhotos, Upload upload)
{
    PreferencesStore& prefs = Environment::current().prefs();
    const QString doneKey = op.key() + doneSuffix;
    if (prefs.boolOr(doneKey, false))
        co_return;
    const QString org = op.organization();
    ParkedRecords parked = op.parked();
    const QStringList writes = op.writes().ids(); // the replay uploads these next
    const QStringList deletes = op.deletes().ids();
    const QMap<QString, QString> refused = parked.all();
    bool failed = false;
    for (const Record& record : local) {
        const QString id = idOf(record);
        if (id.isEmpty() || uploaded.contains(id) || writes.contains(id) || deletes.contains(id) ||
            refused.contains(id) || !namesLocalPhotos(record, org))
            continue;
        std::exception_ptr failure;
        try {
            co_await upload(record, org);
            uploaded.insert(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        if (retryCanCure(failure))
            failed = true;
        else
            parked.park(id, refusalReason(failure));
    }
    if (!failed)
        prefs.setBool(doneKey, true);
}
