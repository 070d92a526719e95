/*
 * Checks how a notification is built from a JSON row when columns are missing, null or of the
 * wrong type, and how its read copy is made. Each row goes from text through read() into
 * fromMap(), with no server involved.
 */
#include "core/portal/resident_notification.h"

#include "support/test_env.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

struct ResidentNotificationTest : ::testing::Test {
    TestEnv env;
    // The fixed time is what a row without a usable `created_at` must take; a running clock would
    // make that comparison fail by chance.
    void SetUp() override { env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC)); }
};

// Text that does not parse gives an empty object, so a typing error in a row would look like a row
// with no columns.
ResidentNotification read(const char* json)
{
    return ResidentNotification::fromMap(QJsonDocument::fromJson(json).object());
}

} // namespace

// A row is never refused: each odd column takes its documented value, so the portal never shows
// a stale time, a wrong read state or a lost type.
TEST_F(ResidentNotificationTest, OddColumnsTakeTheirDocumentedValues)
{
    const QDateTime now = env.clock().now();
    const QDateTime stored(QDate(2026, 3, 3), QTime(18, 5, 0, 123), Qt::UTC);
    // A missing or null type becomes `general`, while an empty one stays empty. Only a JSON true
    // counts as read, not the text "true" or the number 1. Both spellings of the date give the
    // same instant: .123456 is cut to 123 milliseconds, and a space may stand for the T.
    const struct {
        const char* row;
        QString type;
        bool isRead;
        QDateTime createdAt;
    } cases[] = {
        {R"({"id":"n1"})", "general", false, now},
        {R"({"type":null,"is_read":true,"created_at":"2026-03-03T18:05:00.123456+00:00"})", "general", true,
         stored},
        {R"({"type":"","is_read":"true","created_at":"not a date"})", "", false, now},
        {R"({"type":"package_arrival","is_read":1,"created_at":null})", "package_arrival", false, now},
        {R"({"is_read":false,"created_at":"2026-03-03 18:05:00.123+00"})", "general", false, stored},
        {R"({"created_at":42})", "general", false, now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const ResidentNotification n = read(c.row);
        EXPECT_EQ(n.type, c.type);
        EXPECT_EQ(n.isRead, c.isRead);
        EXPECT_EQ(n.createdAt, c.createdAt);
    }
}

TEST_F(ResidentNotificationTest, TextColumnsReadAsTextAndMissingOnesAreEmpty)
{
    // The id is a number here and must come out as the text "7"; `resident_id` is null and must
    // come out empty.
    const ResidentNotification n = read(R"({"id":7,"organization_id":"org","recipient_user_id":"u",
        "resident_id":null,"package_id":"PKG-1","title":"New parcel","body":"At the desk",
        "title_es":"Nuevo paquete","body_es":"En recepción"})");
    EXPECT_EQ(n.id, QStringLiteral("7"));
    EXPECT_EQ(n.organizationId, QStringLiteral("org"));
    EXPECT_EQ(n.recipientUserId, QStringLiteral("u"));
    EXPECT_EQ(n.residentId, QString());
    EXPECT_EQ(n.packageId, QStringLiteral("PKG-1"));
    EXPECT_EQ(n.title, QStringLiteral("New parcel"));
    EXPECT_EQ(n.bodyEs, QStringLiteral("En recepción"));
    EXPECT_EQ(read("{}").title, QString());

    const ResidentNotification copy = n.asRead();
    EXPECT_TRUE(copy.isRead);
    ResidentNotification back = copy;
    // Setting the one changed field back makes the copy equal to `n` only if asRead() touched
    // nothing else.
    back.isRead = false;
    EXPECT_EQ(back, n); // the other eleven fields unchanged
}
