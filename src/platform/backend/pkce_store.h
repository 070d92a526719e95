#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class SecretStore;

// The verifier of the pending code-exchange (PKCE) flow. It is kept in the secret store,
// not the preferences: with the code of an e-mail link it is enough to sign in, and links
// pass through mail servers, browsers and the loopback callback. It is written before the
// sign-up or recovery request goes out, read when the link comes back (also after a
// restart, where a keychain runs), and removed once the exchange has succeeded. One flow at a
// time: a newer sign-up or recovery replaces the verifier of an older one.
class PkceStore {
public:
    enum class Flow { SignUp, Recovery };
    struct Pending {
        QString verifier;
        Flow flow = Flow::SignUp;
    };

    PkceStore(std::shared_ptr<SecretStore> secrets, QString key);

    // Makes a new verifier for flow, keeps it and returns its challenge (S256).
    QCoro::Task<QString> begin(Flow flow);
    QCoro::Task<std::optional<Pending>> pending();
    QCoro::Task<void> clear();

    // 43..128 characters of [A-Za-z0-9._~-]: base64url of 64 random bytes.
    static QString newVerifier();
    // base64url without padding of SHA-256(verifier).
    static QString challengeOf(const QString& verifier);

private:
    std::shared_ptr<SecretStore> m_secrets;
    QString m_key;
};
