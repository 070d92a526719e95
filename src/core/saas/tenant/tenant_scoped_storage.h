#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The one format of every per-organization local key: the base key, then ".org." and the
// active organization while the cloud is ready and one is active, else ".local".
class TenantScopedStorage {
public:
    TenantScopedStorage() = delete;

    // The base is taken whole, dots included.
    static QCoro::Task<QString> key(QString base);

    // The organization key() scopes to: the active one while the cloud is ready, never empty.
    static QCoro::Task<std::optional<QString>> organization();
    // key() for an organization organization() gave.
    static QString keyFor(const QString& base, const std::optional<QString>& organization);
    // The organization a key of keyFor(base, ...) was made for; empty for the local key.
    static QString organizationOfKey(const QString& base, const QString& key);

    // Whether the application still works where an operation that began in this organization
    // (empty: without one, on the local key) began: for an organization, the cloud ready, a user
    // signed in and it the active organization as remembered; without one, none of these. Asks
    // the server nothing, so an operation can ask it right before it writes.
    static bool stillWorksIn(const QString& organizationId);

    // Where a store works now: whether the cloud is ready, organization() and key(base).
    struct Scope {
        bool cloud = false;
        std::optional<QString> organizationId;
        QString key;
        QString userId; // the signed-in user while the cloud is ready, else empty
    };
    static QCoro::Task<Scope> scope(QString base);
};
