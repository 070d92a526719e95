/*
 * Checks the rules for parking documents, vehicle colours and garage plans by calling the
 * ParkingRules functions directly with fixed inputs. Where many inputs share one rule, a table
 * holds the input beside the expected result, and the row's text is added to a failure so the case
 * can be found. Results are often fed on into the next function, such as a status into its label
 * or an extension into its content type, so the pairs are checked as they are used together. The
 * tests share no state beyond a fixture that is built anew for each of them.
 */
#include "core/parking/parking_rules.h"

#include "core/localization/app_strings.h"
#include "support/png_bytes.h"
#include "support/test_env.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using ParkingRules::DocStatus;

// The language in use is the default English one.
struct ParkingRulesTest : ::testing::Test {
    TestEnv env;
};

// Wrapped in an optional so that a table row can hold either a document or std::nullopt. Taking a
// QJsonValue lets a row pass text or a JSON null for the expiry.
std::optional<QJsonObject> expiring(const QJsonValue& expiresOn)
{
    return QJsonObject{{"id", "d1"}, {"expires_on", expiresOn}};
}

} // namespace

// Compared as text with the local day: a document expiring today is still current.
TEST_F(ParkingRulesTest, ADocumentsStatusFollowsItsExpiryAgainstToday)
{
    // The day is passed in rather than read from the clock, so the rows stay valid whenever the
    // test runs. 2027 is no leap year, which makes 2027-02-28 the day just before.
    const QDate today(2027, 3, 1);
    const struct {
        const char* what;
        std::optional<QJsonObject> document;
        DocStatus status;
        const char* label;
    } cases[] = {
        {"expires today", expiring("2027-03-01"), DocStatus::Current, "Current"},
        {"expires tomorrow", expiring("2027-03-02"), DocStatus::Current, "Current"},
        {"expired yesterday", expiring("2027-02-28"), DocStatus::Expired, "Expired"},
        {"empty expiry", expiring(""), DocStatus::MissingExpiry, "Missing expiry"},
        {"null expiry", expiring(QJsonValue::Null), DocStatus::MissingExpiry, "Missing expiry"},
        {"no document", std::nullopt, DocStatus::Missing, "Missing"},
    };
    for (const auto& c : cases) {
        const DocStatus status = ParkingRules::docStatus(c.document, today);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(ParkingRules::statusLabel(status), QString::fromUtf8(c.label)) << c.what;
    }
    // Missing and MissingExpiry have different labels but share one colour.
    EXPECT_EQ(ParkingRules::statusColor(DocStatus::Current), QColor("#00A896"));
    EXPECT_EQ(ParkingRules::statusColor(DocStatus::Expired), QColor("#D64550"));
    EXPECT_EQ(ParkingRules::statusColor(DocStatus::Missing), QColor("#F08A24"));
    EXPECT_EQ(ParkingRules::statusColor(DocStatus::MissingExpiry), QColor("#F08A24"));
}

TEST_F(ParkingRulesTest, AnUploadsExtensionAndTypeComeFromItsNameOrTheFallback)
{
    // Only the part after the last dot counts, in lower case: archive.tar.jpg gives jpg. The
    // fallback is taken when there is no dot, nothing after it, or an extension that is not
    // accepted, as with license.docx.
    const struct {
        const char* name;
        const char* fallback;
        const char* extension;
        const char* type;
    } cases[] = {
        {"Registration.PDF", "pdf", "pdf", "application/pdf"},
        {"insurance", "pdf", "pdf", "application/pdf"},
        {"scan.", "pdf", "pdf", "application/pdf"},
        {"license.docx", "pdf", "pdf", "application/pdf"},
        {"card.JPEG", "pdf", "jpeg", "image/jpeg"},
        {"card.Png", "pdf", "png", "image/png"},
        {"archive.tar.jpg", "pdf", "jpg", "image/jpeg"},
        {"driver_license_1790000000000.jpg", "jpg", "jpg", "image/jpeg"},
        {"photo", "jpg", "jpg", "image/jpeg"},
    };
    for (const auto& c : cases) {
        const QString ext = ParkingRules::extension(QString::fromUtf8(c.name), QString::fromUtf8(c.fallback));
        EXPECT_EQ(ext, QString::fromUtf8(c.extension)) << c.name;
        // The type is asked for the extension just computed, not the expected one, so this follows
        // the chain an upload's name goes through.
        EXPECT_EQ(ParkingRules::documentContentType(ext), QString::fromUtf8(c.type)) << c.name;
    }
    // The drawing's picture type: PNG for anything but JPEG.
    EXPECT_EQ(ParkingRules::mime(QStringLiteral("pdf")), QStringLiteral("image/png"));
}

TEST_F(ParkingRulesTest, ADownloadSuggestsTheStoredNameWithoutAnyFolder)
{
    // Both slash and backslash end a folder, whatever the platform. When what remains is empty or
    // only dots, as for "folder/" and "..", the fixed name is suggested instead.
    const struct {
        const char* stored;
        const char* suggested;
    } cases[] = {
        {"insurance.pdf", "insurance.pdf"},  {"../../x.pdf", "x.pdf"},
        {"/etc/passwd", "passwd"},           {"C:\\Users\\ana\\plate.jpg", "plate.jpg"},
        {"folder/", "vehicle_document.pdf"}, {"..", "vehicle_document.pdf"},
        {"", "vehicle_document.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParkingRules::suggestedName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.suggested))
            << c.stored;
}

TEST_F(ParkingRulesTest, PathsNamesAndDaysHaveTheirStoredForms)
{
    // The number is beyond the 32-bit range, so a narrowing on the way into the path would show
    // here.
    EXPECT_EQ(ParkingRules::documentPath("org", "bld", "asg", "insurance", 1790000000123, "pdf"),
              QStringLiteral("org/bld/asg/insurance-1790000000123.pdf"));
    EXPECT_EQ(ParkingRules::photoName("registration", 1790000000123),
              QStringLiteral("registration_1790000000123.jpg"));
    // The year is padded to four digits. Without that, "987-02-03" would sort after "2036-12-31"
    // when days are compared as text.
    EXPECT_EQ(ParkingRules::dateOnly(QDate(987, 2, 3)), QStringLiteral("0987-02-03"));
    EXPECT_EQ(ParkingRules::dateOnly(QDate(2036, 12, 31)), QStringLiteral("2036-12-31"));
    EXPECT_EQ(ParkingRules::swatchOf(QStringLiteral("Tan")), QColor("#B99A68"));
    // An unknown name and an empty one share a grey that none of the nine colours uses.
    EXPECT_EQ(ParkingRules::swatchOf(QStringLiteral("Purple")), QColor("#64748B"));
    EXPECT_EQ(ParkingRules::swatchOf(QString()), QColor("#64748B"));
    // The colour choice offers the nine colours in this order, each with its swatch.
    const QStringList nine{"Black #252a31", "White #f4f6f8", "Silver #aeb8c2", "Gray #626d78", "Red #c7393f",
                           "Blue #2474c8",  "Green #32845b", "Tan #b99a68",    "Other #8056b3"};
    QStringList offered;
    // QColor::name() writes lower-case hex, which is why the expected list does too.
    for (const ParkingRules::VehicleColor& c : ParkingRules::vehicleColors())
        offered.append(c.name + QLatin1Char(' ') + ParkingRules::swatchOf(c.name).name());
    EXPECT_EQ(offered, nine);
}

TEST_F(ParkingRulesTest, OnlyTheWhiteCarOfTheNineGetsADarkIconOnThePlan)
{
    QStringList dark;
    for (const ParkingRules::VehicleColor& c : ParkingRules::vehicleColors()) {
        // The icon is judged against the plan's swatch, not the one swatchOf gives: the two differ
        // at least for unknown names.
        if (ParkingRules::wantsDarkIcon(ParkingRules::planSwatchOf(c.name)))
            dark.append(c.name);
    }
    EXPECT_EQ(dark, QStringList{QStringLiteral("White")});
    // An unknown or empty colour is the plan's own grey, which keeps a white icon.
    for (const QString& name : {QString(), QStringLiteral("white"), QStringLiteral("Purple")})
        EXPECT_EQ(ParkingRules::planSwatchOf(name), QColor(0x7C, 0x87, 0x93)) << name.toStdString();
    EXPECT_FALSE(ParkingRules::wantsDarkIcon(QColor(0x7C, 0x87, 0x93)));
    // Relative luminance as WCAG defines it (its published values for pure red and mid grey), and
    // the threshold above 0.62: #CCCCCC (0.604) keeps a white icon, #D0D0D0 (0.631) a dark one.
    EXPECT_NEAR(ParkingRules::relativeLuminance(QColor("#FF0000")), 0.2126, 1e-4);
    // The three channel weights add up to 1, so a grey's luminance is just its linearised channel:
    // 128/255 is 0.502, which linearises to about 0.2159.
    EXPECT_NEAR(ParkingRules::relativeLuminance(QColor("#808080")), 0.2159, 1e-4);
    EXPECT_FALSE(ParkingRules::wantsDarkIcon(QColor("#CCCCCC")));
    EXPECT_TRUE(ParkingRules::wantsDarkIcon(QColor("#D0D0D0")));
}

TEST_F(ParkingRulesTest, APlansFractionsAreNumbersOnlyAndItsRatioComesFromTheDecodedPicture)
{
    // Three ways to have no fraction: a key holding JSON null, a key holding text, and below a key
    // that is absent.
    const QJsonObject space{{"plan_x", 0.25}, {"plan_y", QJsonValue()}, {"plan_label_locked", "0.5"}};
    EXPECT_EQ(ParkingRules::planFraction(space, "plan_x"), 0.25);
    EXPECT_EQ(ParkingRules::planFraction(space, "plan_y"), std::nullopt);
    EXPECT_EQ(ParkingRules::planFraction(space, "plan_label_locked"), std::nullopt) << "text is no fraction";
    EXPECT_EQ(ParkingRules::planFraction(space, "missing"), std::nullopt);

    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    // Width over height, 300 / 100. This ratio and the 40 / 160 below are exact in binary, so
    // plain equality is enough.
    EXPECT_EQ(ParkingRules::planAspectRatio(pngBytes(wide)), 3.0);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to tell the format from, so it is named here.
    QImage(40, 160, QImage::Format_RGB32).save(&buffer, "JPG");
    EXPECT_EQ(ParkingRules::planAspectRatio(jpeg), 0.25);
    EXPECT_EQ(ParkingRules::planAspectRatio(QByteArray("not a picture")), std::nullopt);
    // Twenty bytes hold the PNG signature (8), the first chunk's length and type (8) and the width
    // (4), but not the height.
    EXPECT_EQ(ParkingRules::planAspectRatio(pngBytes(wide).left(20)), std::nullopt) << "a cut file";
    EXPECT_EQ(ParkingRules::planPath("o1", "b2", 1789000000123, "jpeg"),
              "o1/b2/garage-plan-1789000000123.jpeg");
}

// A stored colour reads in the language in use; an unknown stored name reads as stored.
TEST_F(ParkingRulesTest, AVehicleColourReadsInTheLanguageAndStaysEnglishInTheStore)
{
    // Both languages are built explicitly, so the result does not hang on the one in use.
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    const AppStrings english(QLocale(QLocale::English));
    for (const auto& [stored, shown] : {std::pair{"Silver", "Plateado"}, std::pair{"Tan", "Beige"},
                                        std::pair{"Other", "Otro"}, std::pair{"Purple", "Purple"}}) {
        EXPECT_EQ(ParkingRules::vehicleColorShown(QString::fromUtf8(stored), spanish),
                  QString::fromUtf8(shown));
        // The stored name is itself the English one, so English shows every row unchanged, Purple
        // included.
        EXPECT_EQ(ParkingRules::vehicleColorShown(QString::fromUtf8(stored), english),
                  QString::fromUtf8(stored));
    }
}
