#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Where the backend client keeps secrets (the signed-in session with its refresh token, the
// pending PKCE verifier). Never the preferences store, never a log.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The value under key, or none when nothing is kept (a store error counts as nothing kept).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Keeps value under key; false when the store could not keep it (it is still remembered
    // for the life of the process where the store can do that).
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// Secrets in memory only: kept while the object lives. Tests share one object between two
// clients to stand for a keychain that survives a restart.
class InMemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool contains(const QString& key) const { return m_values.contains(key); }
    QString value(const QString& key) const { return m_values.value(key); }

private:
    QHash<QString, QString> m_values;
};

// The system keychain through QtKeychain (Windows Credential Manager, Secret Service). Where
// no keychain service runs (CI, a bare Linux session) every call fails at once: values are
// then remembered in memory for this process only and nothing is kept across starts.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Korvalinde"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
    QHash<QString, QString> m_memory; // what this process wrote, also when the keychain refused it
    QHash<QString, bool> m_removed;   // removed in this process: never read back from the keychain
};
