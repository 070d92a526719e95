/*
 * Pins how a request title is filed under a category and an issue, and how a WorkOrder is read
 * from, written to and copied as data. The two are linked: reading an order whose category or type
 * is blank or null fills it in from the title through the same catalog rules. The reading cases
 * run from a table with one stored shape per row, and a fixed clock makes the fallback date
 * predictable.
 */
#include "core/work_orders/service_request_catalog.h"
#include "core/work_orders/work_order.h"

#include "support/test_env.h"

#include <QJsonDocument>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Text that does not parse yields an empty object, so a mistyped row would be read as an order
// with defaults instead of failing here.
QJsonObject parseOrder(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(ServiceRequestCatalogTest, FilesATitleUnderACategoryAndAnIssue)
{
    // The two washer rows keep the issues Dishwasher and Washer apart, although the first title
    // also contains the text of the second issue. Capitals and outer spaces in a title make no
    // difference, as the smoke detector row shows.
    const struct {
        QString title;
        QString category;
        QString type;
    } cases[] = {
        {"", "Other", "Other / Custom Request"},
        {"   ", "Other", "Other / Custom Request"},
        // The Floor issue "Broken" is met before the keyword "window".
        {"Broken window", "Floor", "Broken"},
        // No issue text matches: the keyword decides and the first issue is taken.
        {"Window glass cracked", "Windows", "Glass Broken"},
        {"Toilet running", "Plumbing", "Bathtub Drain Clogged"},
        // "switch" is tried before "light".
        {"Light switch", "Electrical", "Light Fixture"},
        {"Dishwasher leaking", "Appliances", "Dishwasher"},
        {"New washer", "Appliances", "Washer"},
        {"  SMOKE DETECTOR beeping ", "Life Safety", "Gas Detector"},
        {"Noise from upstairs", "Other", "Other / Custom Request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(ServiceRequestCatalog::categoryForTitle(c.title), c.category);
        // Category and type come from two separate calls, so each row also holds them to the same
        // filing decision.
        EXPECT_EQ(ServiceRequestCatalog::requestTypeForTitle(c.title), c.type);
    }
}

TEST(ServiceRequestCatalogTest, DefinitionsMatchNamesExactly)
{
    const auto& categories = ServiceRequestCatalog::categories();
    // Has to stop the test on failure, because first() on an empty list is not allowed.
    ASSERT_EQ(categories.size(), 9);
    EXPECT_EQ(categories.first().name, QStringLiteral("Appliances"));
    EXPECT_EQ(ServiceRequestCatalog::definitionFor(QStringLiteral("Plumbing")).issues.first(),
              QStringLiteral("Bathtub Drain Clogged"));
    // The lookup is case-sensitive, and an unknown name yields the "Other" definition instead of
    // an error, so callers get a definition either way.
    EXPECT_EQ(ServiceRequestCatalog::definitionFor(QStringLiteral("plumbing")).name, QStringLiteral("Other"));
    EXPECT_EQ(ServiceRequestCatalog::definitionFor(QStringLiteral("Windows")).issues.first(),
              QStringLiteral("Glass Broken"));
}

// Stored requests come from earlier versions and hand edits: each field has its own default.
TEST(WorkOrderTest, ReadsEveryStoredShape)
{
    TestEnv env;
    const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    // An unreadable createdAt falls back to the current time, which has to stand still for the
    // expected text to match.
    env.clock().set(now);
    // Missing, null, empty and blank are different inputs. A null priority becomes "Medium" but an
    // empty one is kept; requestNumber borrows the id only when its key is absent; a blank
    // location type or category counts as not given.
    const struct {
        const char* json;
        // Holds either a pointer to a member, called with the order to read that field, or a
        // lambda where the value must first be turned into text.
        std::function<QString(const WorkOrder&)> field;
        QString expected;
    } cases[] = {
        {R"({"id":"17"})", &WorkOrder::requestNumber, "17"},
        {R"({"id":17})", &WorkOrder::requestNumber, "17"},
        {R"({})", &WorkOrder::requestNumber, ""},
        {R"({"id":"17","requestNumber":""})", &WorkOrder::requestNumber, ""},
        {R"({"requestLocationType":"  "})", &WorkOrder::requestLocationType, "Apartment"},
        {R"({"title":"Broken window","requestCategory":"  "})", &WorkOrder::requestCategory, "Floor"},
        {R"({"title":"Toilet running","requestType":null})", &WorkOrder::requestType,
         "Bathtub Drain Clogged"},
        {R"({"title":"x","requestCategory":"Windows"})", &WorkOrder::requestCategory, "Windows"},
        {R"({"priority":null})", &WorkOrder::priority, "Medium"},
        {R"({"priority":""})", &WorkOrder::priority, ""},
        {R"({})", &WorkOrder::status, "Open"},
        {R"({})", &WorkOrder::notificationStatus, "Not Sent"},
        {R"({"apartmentNumber":101})", &WorkOrder::apartmentNumber, "101"},
        {R"({"cost":null})", [](const WorkOrder& w) { return QString::number(w.cost); }, "0"},
        {R"({"cost":"12"})", [](const WorkOrder& w) { return QString::number(w.cost); }, "0"},
        {R"({"cost":12.5})", [](const WorkOrder& w) { return QString::number(w.cost); }, "12.5"},
        {R"({"createdAt":"yesterday"})", [](const WorkOrder& w) { return WorkOrder::isoText(w.createdAt); },
         WorkOrder::isoText(now)},
        {R"({"createdAt":"2026-01-02T03:04:05.678"})",
         [](const WorkOrder& w) { return WorkOrder::isoText(w.createdAt); }, "2026-01-02T03:04:05.678"},
        {R"({"completedAt":"soon"})",
         [](const WorkOrder& w) { return QString::number(w.completedAt.has_value()); }, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.field(WorkOrder::fromJson(parseOrder(c.json))), c.expected);
    }
}

TEST(WorkOrderTest, WritesTheFieldsInOrderAndReadsThemBack)
{
    TestEnv env;
    WorkOrder w;
    w.id = QStringLiteral("1767225600000000");
    w.requestNumber = QStringLiteral("SR-000001");
    // The outer spaces have to survive the round trip: reading does not trim this field.
    w.apartmentNumber = QStringLiteral(" 4B ");
    w.title = QStringLiteral("Sink \"clogged\"");
    w.cost = 42.5;
    w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 30));
    // In UTC, while createdAt is local time, so the round trip covers both kinds of date.
    w.completedAt = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
    QString text;
    w.appendJson(text);
    // Order can only be checked on the text, since QJsonObject sorts its keys.
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"id":"1767225600000000","requestNumber":"SR-000001",)")));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("createdAt":"2026-01-01T09:30:00.000")")));
    const QJsonObject json = QJsonDocument::fromJson(text.toUtf8()).object();
    // appendJson and toJson are two ways of writing the same order and must agree on names and
    // values.
    EXPECT_EQ(json, w.toJson());
    // A field added to or dropped from the written form changes this count, so it must be updated
    // along with both writers.
    EXPECT_EQ(json.size(), 23);
    EXPECT_EQ(WorkOrder::fromJson(json), w);

    w.completedAt.reset();
    // The key must still be written, with null as its value: value() of a missing key is
    // undefined, for which isNull() is false.
    EXPECT_TRUE(w.toJson().value(QStringLiteral("completedAt")).isNull());
}

TEST(WorkOrderTest, CopyChangesOnlyTheGivenFieldsAndNeverClearsCompletion)
{
    WorkOrder done;
    done.status = QStringLiteral("Completed");
    done.completedAt = QDateTime(QDate(2026, 2, 1), QTime(8, 0));
    done.vendor = QStringLiteral("Acme");
    // Fields left out of the braces mean "keep". An empty completedAt therefore cannot mean
    // "clear", and the reopened order still has its completion date.
    const WorkOrder reopened = done.copyWith({.status = QStringLiteral("Open")});
    EXPECT_EQ(reopened.status, QStringLiteral("Open"));
    EXPECT_EQ(reopened.completedAt, done.completedAt);
    EXPECT_EQ(reopened.vendor, QStringLiteral("Acme"));
    EXPECT_EQ(done.copyWith({}), done);
}
