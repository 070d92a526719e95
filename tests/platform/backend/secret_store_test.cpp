// The keychain store: a missing or failing keychain costs only keeping across starts.
#include "platform/backend/secret_store.h"
#include "support/coro.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

TEST(KeychainSecretStore, ValuesLiveForTheProcessWhateverTheKeychainDoes)
{
    // A service name of its own, removed again: a developer's real keychain stays clean.
    KeychainSecretStore store(QStringLiteral("KorvalindeTest-") + QUuid::createUuid().toString(QUuid::Id128));
    const QString key = QStringLiteral("backend.test.session");
    runTask(store.write(key, QStringLiteral("refresh-1")));
    EXPECT_EQ(runTask(store.read(key)), std::optional<QString>(QStringLiteral("refresh-1")));
    runTask(store.remove(key));
    EXPECT_EQ(runTask(store.read(key)), std::nullopt);
}

} // namespace
