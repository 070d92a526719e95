/*
 * Checks how Resident converts to and from JSON and how copyWith derives a changed copy. Stored
 * text passes through parse, Resident::fromJson and toJson, so one comparison covers both
 * directions; the second test starts from a filled struct, and the third needs no JSON. The tests
 * share no state and need no application or network setup.
 */
#include "core/directory/resident.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonObject parse(const char* json)
{
    // Malformed text gives a null document and then an empty object, so a typo in a literal shows
    // up as a resident with default fields, not as a parse error.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Stored objects come from earlier versions and hand edits: each key is read as text, and
// only a missing status means "Occupied".
TEST(ResidentTest, ReadsEveryStoredShapeAsText)
{
    const struct {
        const char* json;
        const char* field;
        QString expected;
    } cases[] = {
        {R"({"id":"r1"})", "status", QStringLiteral("Occupied")},
        {R"({"status":null})", "status", QStringLiteral("Occupied")},
        {R"({"status":""})", "status", QString()},
        {R"({"status":"Vacant / Moved Out"})", "status", QStringLiteral("Vacant / Moved Out")},
        {R"({"apartmentNumber":101})", "apartmentNumber", QStringLiteral("101")},
        {R"({"apartmentNumber":12.5})", "apartmentNumber", QStringLiteral("12.5")},
        {R"({"keyTag":true})", "keyTag", QStringLiteral("true")},
        {R"({"name":null})", "name", QString()},
        {R"({})", "phone", QString()},
        {R"({"notes":"  kept as is "})", "notes", QStringLiteral("  kept as is ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject back = Resident::fromJson(parse(c.json)).toJson();
        // toString() gives an empty string for a value that is not text, so a 101 written back as
        // a number would fail against "101".
        EXPECT_EQ(back.value(QLatin1String(c.field)).toString(), c.expected);
    }
}

TEST(ResidentTest, WritesFourteenStringKeysAndReadsThemBack)
{
    Resident r;
    r.id = QStringLiteral("101_2_ab12");
    r.apartmentNumber = QStringLiteral("101");
    r.name = QStringLiteral("Ana Ruiz");
    r.phone = QStringLiteral("+1 555 0100");
    r.email = QStringLiteral("ana@example.com");
    r.keyTag = QStringLiteral("K-7");
    r.language = QStringLiteral("Spanish");
    r.adaEmergency = QStringLiteral("Wheelchair");
    // A missing status reads as "Occupied", so an empty one survives the round trip only if its
    // key is written too.
    r.status = QString();
    r.moveInDate = QStringLiteral("2024-05-01");
    r.moveOutDate = QStringLiteral("2026-01-31");
    r.notes = QStringLiteral("Dog");
    r.photoBase64 = QStringLiteral("iVBORw0KGgo=");
    r.photoPath = QStringLiteral("org/residents/a.png");
    const QJsonObject json = r.toJson();
    EXPECT_EQ(json.size(), 14);
    for (auto it = json.begin(); it != json.end(); ++it)
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
    EXPECT_EQ(Resident::fromJson(json), r);
}

TEST(ResidentTest, CopyWithChangesOnlyWhatIsGivenAndNeverTheIdentity)
{
    Resident r;
    r.id = QStringLiteral("r1");
    r.apartmentNumber = QStringLiteral("12B");
    r.name = QStringLiteral("Ana");
    r.photoPath = QStringLiteral("org/residents/a.png");
    const Resident photo = r.copyWith({.photoBase64 = QStringLiteral("AAAA")});
    EXPECT_EQ(photo.photoBase64, QStringLiteral("AAAA"));
    Resident expected = r;
    expected.photoBase64 = QStringLiteral("AAAA");
    EXPECT_EQ(photo, expected);
    // An empty string counts as given: it clears the field, unlike a field left out.
    EXPECT_EQ(r.copyWith({.status = QString(), .photoPath = QString()}).status, QString());
    EXPECT_EQ(r.copyWith({.status = QString(), .photoPath = QString()}).photoPath, QString());
}
