/*
 * Runs the work order store and the request number counter against local preferences, with no
 * cloud connected. The store cases save, list and remove orders through WorkOrderService, and some
 * also read or plant the raw text under the orders key. The numbering cases save property settings
 * first, because the counter takes its scope from them, and then ask for numbers. The calls are
 * coroutines that runTask drives to their end, so later steps see what earlier ones stored.
 */
#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/work_order_service.h"

#include "core/directory/property_settings_service.h"
#include "core/saas/saas_test_support.h"
#include "platform/prefs/preferences_store.h"
#include "support/record_ids.h"

namespace {

// Spelled out here, so a service that stored its list under another key would fail the broken-text
// test below.
const QString OrdersKey = QStringLiteral("vantorel.work_orders.v2.local");

// The minute sets only createdAt, and must stay below 60 for QTime(9, minute) to be valid.
WorkOrder orderAt(const QString& id, int minute)
{
    WorkOrder w;
    w.id = id;
    w.title = QStringLiteral("Request ") + id;
    w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, minute));
    return w;
}

struct WorkOrderLocalTest : SaasFixture {
    WorkOrderService store;
};

} // namespace

// Without a ready cloud the store is this computer's list alone: no queue is ever written.
TEST_F(WorkOrderLocalTest, WithoutACloudTheListIsLocalAndNothingIsQueued)
{
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    EXPECT_TRUE(runTask(store.save(orderAt("a", 1))));
    EXPECT_TRUE(runTask(store.save(orderAt("b", 3))));
    EXPECT_TRUE(runTask(store.save(orderAt("c", 2))));
    // The same id as the first save: the entry is replaced, so the list still has three orders and
    // "a" carries the new status.
    WorkOrder changed = orderAt("a", 4);
    changed.status = QStringLiteral("In Progress");
    EXPECT_TRUE(runTask(store.save(changed)));
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(runTask(store.all()).first().status, QStringLiteral("In Progress"));
    EXPECT_TRUE(runTask(store.remove(QStringLiteral("b"))));
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"a", "c"}));

    // This order has no resident e-mail, so there is nobody to notify and the result is "Not Sent"
    // rather than "Pending".
    const ServiceRequestNotificationResult noEmail = runTask(store.notifyResident(orderAt("a", 4)));
    EXPECT_EQ(noEmail.status, QStringLiteral("Not Sent"));
    WorkOrder withEmail = orderAt("a", 4);
    withEmail.residentEmail = QStringLiteral("ana@example.test");
    EXPECT_EQ(runTask(store.notifyResident(withEmail)),
              (ServiceRequestNotificationResult{
                  "Pending", "Service request saved locally. Connect to cloud to send the resident email."}));
    // The dot matters: the list's own key is expected to exist, and only keys that extend it would
    // mean a queue was written.
    for (const QString& key : prefs().keys())
        EXPECT_FALSE(key.startsWith(OrdersKey + QLatin1Char('.'))) << key.toStdString();
    // Nothing is stored by an attempt that could not be made.
    EXPECT_EQ(runTask(store.all()).first().notificationStatus, QStringLiteral("Not Sent"));
}

TEST_F(WorkOrderLocalTest, StoredTextThatIsNotJsonFailsEveryOperationAndIsKept)
{
    // The text stops inside its first object. Save and remove must throw as well, since writing a
    // new list would replace text that may still be recovered.
    const QString broken = QStringLiteral(R"([{"id":"a")");
    prefs().setString(OrdersKey, broken);
    EXPECT_THROW(runTask(store.all()), AppError);
    EXPECT_THROW(runTask(store.save(orderAt("b", 1))), AppError);
    EXPECT_THROW(runTask(store.remove(QStringLiteral("a"))), AppError);
    EXPECT_EQ(prefs().stringOr(OrdersKey), broken);

    // JSON that is not a list, and elements that are not objects, read as nothing.
    prefs().setString(OrdersKey, QStringLiteral(R"({"id":"a"})"));
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    // The number and the string are skipped one by one; the object beside them is still read.
    prefs().setString(OrdersKey, QStringLiteral(R"([1,"x",{"id":"a"}])"));
    EXPECT_EQ(ids(runTask(store.all())), QStringList{"a"});
}

// Without an organization the scope is the company identity of the property settings.
TEST_F(WorkOrderLocalTest, NumbersCountPerCompanyIdentity)
{
    ServiceRequestNumberService numbers;
    PropertySettings settings;
    settings.companyName = QStringLiteral("  Acme Homes ");
    settings.email = QStringLiteral("Office@Acme.test");
    settings.address = QStringLiteral("1 Main St");
    settings.website = QStringLiteral("acme.test");
    runTask(PropertySettingsService().save(settings));
    const QString key = QStringLiteral("vantorel.service_request.sequence.") +
                        QString::fromLatin1(QByteArray("acme homes|office@acme.test|1 main st|acme.test")
                                                .toBase64(QByteArray::Base64UrlEncoding));
    EXPECT_EQ(runTask(numbers.nextNumber()), QStringLiteral("SR-000001"));
    EXPECT_EQ(prefs().getInt(key), 1);

    // Six digits is a minimum width: 999999 + 1 becomes the seven digits of SR-1000000, neither
    // cut nor wrapped.
    prefs().setInt(key, 999999);
    EXPECT_EQ(runTask(numbers.nextNumber()), QStringLiteral("SR-1000000"));

    // Two numbers asked for at once differ.
    auto first = numbers.nextNumber();
    // A second service object shares the count, because it lives in the preferences and not in the
    // object.
    auto second = ServiceRequestNumberService().nextNumber();
    const QString a = runTask(std::move(first));
    const QString b = runTask(std::move(second));
    EXPECT_NE(a, b);
    // Compared as a set, since which call gets the lower number is left open.
    EXPECT_EQ(QSet<QString>({a, b}), QSet<QString>({"SR-1000001", "SR-1000002"}));

    // One changed part of the identity gives another key, which has no count yet, so numbering
    // starts at 1.
    settings.companyName = QStringLiteral("Other Co");
    runTask(PropertySettingsService().save(settings));
    EXPECT_EQ(runTask(numbers.nextNumber()), QStringLiteral("SR-000001"));
}

// The key keeps base64's padding: "ab" is "YWI=".
TEST(ServiceRequestNumberTest, KeysAndNumbers)
{
    EXPECT_EQ(ServiceRequestNumberService::keyFor(QStringLiteral("ab")),
              QStringLiteral("vantorel.service_request.sequence.YWI="));
    // In UTF-8 these are the bytes C3 BF C3 BE, whose plain base64 has a "/"; the URL alphabet
    // writes "_" there.
    EXPECT_EQ(ServiceRequestNumberService::keyFor(QStringLiteral("\u00ff\u00fe")),
              QStringLiteral("vantorel.service_request.sequence.w7_Dvg=="));
    EXPECT_EQ(ServiceRequestNumberService::format(42), QStringLiteral("SR-000042"));
    EXPECT_EQ(ServiceRequestNumberService::format(12345678), QStringLiteral("SR-12345678"));
}
