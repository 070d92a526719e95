#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The one format of every per-organization local key: the base key, then ".org." and the
// active organization while the cloud is ready and one is active, else ".local".
class TenantScopedStorage {
public:
    TenantScopedStorage() = delete;

    // The base is taken whole, dots included.
    static QCoro::Task<QString> key(QString base);
};
