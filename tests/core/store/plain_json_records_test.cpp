#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/store/stored_records.h"
#include "core/work_orders/work_order_service.h"

#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The stores' lists read straight from their text give the records QJsonDocument gives of the
// same text, over the rows an older version, another program or a hand may have left.
const QList<QByteArray>& oddLists()
{
    static const QList<QByteArray> lists = {
        "[]",
        R"([{"id":"1","title":"Leak","createdAt":"2025-03-11T18:30:00.000","completedAt":null,"cost":0}])",
        // members missing, null, blank or of another kind than the record writes
        R"([{"id":"2"},{"id":"3","status":null,"priority":"","requestLocationType":"  ","cost":"12"},)"
        R"({"id":4,"apartmentNumber":101,"cost":12.5,"notificationStatus":true,"status":"Open"}])",
        // repeated ids and keys, escapes, text beyond ASCII, members this version does not read
        R"([{"id":"5","title":"Sink \"clogged\"\n\u00e9","title":"Sink","extra":{"a":[1,2]}},)"
        R"({"id":"5","residentName":"Peña – 東京","description":"tab\tline\\"}])",
        // older layouts of times: microseconds, a zone offset, the database's form, unreadable
        R"([{"id":"6","createdAt":"2025-03-11T18:30:00.123456","completedAt":"2025-03-12T08:00:00Z"},)"
        R"({"id":"7","createdAt":"2025-03-11 18:30:00+00","receivedAt":"2025-03-11T18:30:00.000+02:00"},)"
        R"({"id":"8","createdAt":"yesterday","pickedUpAt":"2025-03-13T09:00:00.000"}])",
        // elements that are no objects are skipped
        R"([1,"x",null,[],{"id":"9","name":"Ann","status":null}])",
        // texts the strict reader leaves to QJsonDocument
        "[{\"id\":\"10\",\"title\":\"raw\ttab\"},{\"id\":\"11\",\"cost\":-0}]",
        R"([{"id":"12","title":"\x"}])",
    };
    return lists;
}

template <typename Record>
void expectSameAsDocument(const std::function<QList<Record>(const QByteArray&)>& decode)
{
    for (const QByteArray& text : oddLists()) {
        SCOPED_TRACE(text.constData());
        const QList<Record> plain = decode(text);
        QList<Record> reference;
        for (const QJsonValue& element : QJsonDocument::fromJson(text).array()) {
            if (element.isObject())
                reference.append(Record::fromJson(element.toObject()));
        }
        ASSERT_EQ(plain.size(), reference.size());
        for (qsizetype i = 0; i < plain.size(); ++i)
            EXPECT_TRUE(plain[i] == reference[i]) << "record " << i;
    }
}

struct PlainJsonRecords : ::testing::Test {
    TestEnv env; // its manual clock dates the records whose time does not read
};

} // namespace

TEST_F(PlainJsonRecords, ReadAsQJsonDocumentReadsThem)
{
    expectSameAsDocument<WorkOrder>(
        [](const QByteArray& text) { return decodeStoredRecords<WorkOrder>(text, QString()); });
    expectSameAsDocument<PackageRecord>(
        [](const QByteArray& text) { return decodeStoredRecords<PackageRecord>(text, QString()); });
    expectSameAsDocument<Resident>(
        [](const QByteArray& text) { return ResidentDirectoryService::decode(text); });
}

TEST_F(PlainJsonRecords, UnreadableListsFailAsBefore)
{
    const QString unreadable = QStringLiteral("The stored service requests could not be read: ");
    for (const QByteArray& text : {QByteArray(R"([{"id":"1"},])"), QByteArray(R"([{"id":"1"}] x)"),
                                   QByteArray("[{\"id\":\"\xFF\"}]")}) {
        SCOPED_TRACE(text.constData());
        QJsonParseError error;
        QJsonDocument::fromJson(text, &error);
        ASSERT_NE(error.error, QJsonParseError::NoError);
        try {
            decodeStoredRecords<WorkOrder>(text, unreadable);
            ADD_FAILURE() << "read";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), unreadable + error.errorString() + QStringLiteral(" at offset ") +
                                       QString::number(error.offset) + QLatin1Char('.'));
        }
        EXPECT_TRUE(ResidentDirectoryService::decode(text).isEmpty());
    }
}
