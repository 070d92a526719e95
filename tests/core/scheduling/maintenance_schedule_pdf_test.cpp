#include "core/scheduling/maintenance_schedule_pdf_service.h"

#include "core/directory/property_settings_service.h"
#include "core/saas/saas_test_support.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "support/local_zone.h"
#include "support/pdf_text.h"
#include "support/test_images.h"

#include <optional>

namespace {

using StaffPdf = MaintenanceSchedulePdfService;

QVariantMap person(const QString& key, const QString& name, const QString& position,
                   const QString& color = {})
{
    return QVariantMap{{"_key", key}, {"_name", name}, {"_position", position}, {"_colorHex", color}};
}

QVariantMap shift(const QString& rosterId, const QString& date, const QVariant& start, const QVariant& end,
                  const QString& type = "Regular Shift", const QString& status = "Scheduled")
{
    return QVariantMap{{"roster_staff_id", rosterId}, {"schedule_date", date},
                       {"start_time", start},         {"end_time", end},
                       {"schedule_type", type},       {"status", status}};
}

// Pixels of the page at 2 per point whose colour is that one (within a small tolerance), as the
// box in points around them; none when there are none. Boxes' borders and text blend at their
// edges, so the inside of a box is what is found.
std::optional<QRectF> areaOf(const QImage& page, const QColor& colour)
{
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QColor c(line[x]);
            if (std::abs(c.red() - colour.red()) <= 3 && std::abs(c.green() - colour.green()) <= 3 &&
                std::abs(c.blue() - colour.blue()) <= 3) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    return QRectF(left / 2.0, top / 2.0, (right - left + 1) / 2.0, (bottom - top + 1) / 2.0);
}

// The x range of a day panel (0 = Monday), in points.
std::pair<double, double> dayColumn(int day)
{
    const double left = StaffPdf::MarginLeft + StaffPdf::TimeColumnWidth + day * StaffPdf::DayWidth;
    return {left, left + StaffPdf::DayWidth};
}

struct StaffSchedulePdfTest : SaasFixture {
    LocalZone zone{"America/New_York"};

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2025, 3, 12), QTime(15, 0), Qt::UTC));
    }
    QString build(const QList<QVariantMap>& entries, const QList<QVariantMap>& staff, const QString& name,
                  const PropertySettings& settings = company())
    {
        runTask(PropertySettingsService().save(settings));
        const QDateTime monday(QDate(2025, 3, 10), QTime(0, 0));
        return pdf_text::keep(runTask(StaffPdf::buildPdf(entries, staff, monday)), name);
    }
    static PropertySettings company()
    {
        PropertySettings s;
        s.companyName = "Harbor Living";
        s.buildingName = "Tower One";
        s.address = "12 Pier Road";
        return s;
    }
    static QString info(const QString& path, const QString& field)
    {
        for (const QString& line : pdf_text::info(path).split(QLatin1Char('\n'))) {
            if (line.startsWith(field + QLatin1Char(':')))
                return line.mid(field.size() + 1).trimmed();
        }
        return {};
    }
};

} // namespace

// ---- Readers ----

TEST(StaffPdfReaders, TimesHoursDatesAndKeysReadAsPrinted)
{
    const struct {
        QVariant text;
        std::optional<int> minutes;
        QString shown;
    } times[] = {
        {"08:30:00", 510, "08:30"},         {"25:00", 1500, "25:00"},
        {"8:30", std::nullopt, "--:--"},    {"ab:cd:00", std::nullopt, "ab:cd"},
        {"0830:00", std::nullopt, "0830:"}, {QVariant(), std::nullopt, "--:--"},
    };
    for (const auto& t : times) {
        EXPECT_EQ(StaffPdf::minutes(t.text), t.minutes) << t.text.toString().toStdString();
        EXPECT_EQ(StaffPdf::timeText(t.text), t.shown) << t.text.toString().toStdString();
    }
    const QStringList labels{"12a", "1a", "11a", "12p", "1p", "11p"};
    const int hours[] = {0, 1, 11, 12, 13, 23};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(StaffPdf::hourLabel(hours[i]), labels.at(i));
    EXPECT_EQ(StaffPdf::dateText(QDate(2025, 3, 3)), "3/3/2025");
    EXPECT_EQ(StaffPdf::keyForSchedule({{"roster_staff_id", "r1"}, {"staff_user_id", "u1"}}), "roster:r1");
    EXPECT_EQ(StaffPdf::keyForSchedule({{"roster_staff_id", ""}, {"staff_user_id", "u1"}}), "user:u1");
}

TEST(StaffPdfReaders, TheBoxColourFollowsTheTypeThenThePersonThenThePosition)
{
    const struct {
        QString position;
        QString type;
        QString color;
        QColor fill;
    } cases[] = {
        {"Porter", "Sick", "#6EC6E8", QColor("#FFCDD2")},
        {"Porter", "Vacation", "#6EC6E8", QColor("#E1BEE7")},
        {"Porter", "On Call", "", QColor("#FFECB3")},
        {"Porter", "Overtime", "", QColor("#BBDEFB")},
        {"Porter", "Regular Shift", "#6EC6E8", QColor("#6EC6E8")},
        {"Porter", "Training", "#6ec6e8", QColor("#6EC6E8")},
        {"Concierge", "Holiday", "#6EC6E", QColor("#B2EBF2")},
        {"Porter", "Regular Shift", "", QColor("#F0F4C3")},
        {"Maintenance Technician", "Regular Shift", "", QColor("#D1C4E9")},
        {"Maintenance Staff", "Regular Shift", "", QColor("#CFD8DC")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StaffPdf::color(c.position, c.type, c.color), c.fill)
            << c.position.toStdString() << " " << c.type.toStdString() << " " << c.color.toStdString();
}

// ---- Day panels ----

TEST(StaffPdfDay, OverlapsTakeTheFirstFreeLaneAndOnlyTheGroupsWorkingEntriesCount)
{
    const QList<QVariantMap> staff{person("roster:a", "Ana", "Porter"), person("roster:b", "Ben", "Porter")};
    const QList<QVariantMap> entries{
        shift("a", "2025-03-10", "08:00:00", "16:00:00"),
        shift("b", "2025-03-10", "16:00:00", "00:00:00"),
        shift("a", "2025-03-10", "12:00:00", "20:00:00", "Overtime", "Cancelled"),
        shift("b", "2025-03-10", "00:00:00", "00:00:00", "Day Off"),
        shift("gone", "2025-03-10", "09:00:00", "10:00:00"), // removed from the roster
        shift("a", "2025-03-11", "08:00:00", "16:00:00"),
    };
    const QList<StaffPdf::PdfItem> items = StaffPdf::dayItems(QDate(2025, 3, 10), staff, entries);
    ASSERT_EQ(items.size(), 3);
    // Staff order, then entry order: Ana's two, then Ben's.
    EXPECT_EQ(items.at(0).start, 480);
    EXPECT_EQ(items.at(0).lane, 0);
    EXPECT_EQ(items.at(1).start, 720);
    EXPECT_EQ(items.at(1).lane, 1);
    EXPECT_EQ(items.at(1).entry.value("_name").toString(), "Ana");
    EXPECT_EQ(items.at(2).start, 960);
    EXPECT_EQ(items.at(2).end, 1440);
    EXPECT_EQ(items.at(2).lane, 0); // starts just as the first ends
}

TEST(StaffPdfDay, AnEntrysDayIsTheFirstTenCharactersOfItsDateInTheIsoForm)
{
    const QList<QVariantMap> staff{person("roster:a", "Ana", "Porter")};
    const struct {
        QVariant date;
        bool onTheDay;
    } cases[] = {
        {"2025-03-11", true},
        {"2025-03-11T08:00:00Z", true},
        {"2025-03-12", false},
        {"2025-3-11", false},
        {" 2025-03-11", false},
        {"+2025-03-11", false},
        {"2025-03-1", false},
        {"2025-02-30", false},
        {QString("２０２５-03-11"), false},
        {"2025/03/11", false},
        {"", false},
        {QVariant(), false},
        {"2025-03-11 23:59", true},
    };
    for (const auto& c : cases) {
        const QList<StaffPdf::PdfItem> items = StaffPdf::dayItems(
            QDate(2025, 3, 11), staff, {shift("a", c.date.toString(), "08:00:00", "16:00:00")});
        EXPECT_EQ(items.size(), c.onTheDay ? 1 : 0) << c.date.toString().toStdString();
    }
}

TEST(StaffPdfDay, ABoxRunsFromItsStartToItsEndOrMidnightWithinTheBody)
{
    const QList<QVariantMap> staff{person("roster:a", "Ana", "Porter")};
    const struct {
        QVariant start;
        QVariant end;
        double top;
        double height;
    } cases[] = {
        {"22:00:00", "06:00:00", 396.5, 35},  // cut at midnight
        {"00:00:00", "00:00:00", 0.5, 431},   // the whole day
        {"09:00:00", "09:15:00", 162.5, 9},   // raised to 10 points
        {"23:45:00", "00:15:00", 428, 3.5},   // what is left of the body
        {"23:59:00", "23:59:30", 432.2, 0},   // starts in the last point: nothing
        {"10:00:00", QVariant(), 180.5, 251}, // no end: to midnight
        {QVariant(), "02:00:00", 0.5, 35},    // no start: from midnight
    };
    for (const auto& c : cases) {
        const QList<StaffPdf::PdfItem> items =
            StaffPdf::dayItems(QDate(2025, 3, 11), staff, {shift("a", "2025-03-11", c.start, c.end)});
        ASSERT_EQ(items.size(), 1);
        const QRectF box = StaffPdf::boxRect(items.first(), 100);
        EXPECT_NEAR(box.top(), c.top, 1e-6) << c.start.toString().toStdString();
        EXPECT_NEAR(box.height(), c.height, 1e-6) << c.start.toString().toStdString();
        EXPECT_NEAR(box.left(), 0.5, 1e-6);
        EXPECT_NEAR(box.width(), 99, 1e-6);
    }
    StaffPdf::PdfItem second;
    second.lane = 1;
    second.end = 60;
    EXPECT_NEAR(StaffPdf::boxRect(second, 51.25).left(), 51.75, 1e-6);
    EXPECT_EQ(
        StaffPdf::dayItems(QDate(2025, 3, 12), staff, {shift("a", "2025-03-11", "22:00:00", "06:00:00")})
            .size(),
        0);
}

// ---- The document ----

TEST_F(StaffSchedulePdfTest, EachGroupWithStaffGetsOnePageAndNoStaffGetsOneSentence)
{
    const QList<QVariantMap> concierges{person("roster:c", "Cora", "Concierge")};
    const QList<QVariantMap> others{person("user:m", "Mia Member", "Maintenance Staff"),
                                    person("roster:p", "Pat", "Porter")};
    const struct {
        QList<QVariantMap> staff;
        QStringList titles;
    } cases[] = {
        {concierges, {"Concierge STAFF SCHEDULE"}},
        {others, {"Maintenance STAFF SCHEDULE"}},
        {others + concierges, {"Maintenance STAFF SCHEDULE", "Concierge STAFF SCHEDULE"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = build({}, c.staff, QStringLiteral("staff_groups_%1.pdf").arg(++n));
        ASSERT_EQ(pdf_text::pageCount(path), c.titles.size());
        for (int page = 0; page < c.titles.size(); ++page) {
            const QString text = pdf_text::text(path, page + 1);
            EXPECT_TRUE(text.contains(c.titles.at(page))) << text.toStdString();
            for (const char* line :
                 {"Harbor Living", "Tower One", "12 Pier Road", "Week of 3/10/2025 – 3/16/2025",
                  "Generated 3/12/2025", "Regular Shift", "Vacation / Sick",
                  "24-hour timeline • 30-minute scheduling is supported in the app", "TIME", "12a", "11p",
                  "Monday", "3/10", "Sunday", "3/16", "Generated by Vantorel"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page + 1)));
        }
        const QString size = info(path, "Page size");
        EXPECT_TRUE(size.startsWith("792 x 612")) << size.toStdString();
        EXPECT_EQ(info(path, "Title"), "Maintenance Staff Weekly Schedule");
        EXPECT_EQ(info(path, "Author"), "Harbor Living");
        EXPECT_EQ(info(path, "Subject"), "Weekly staffing schedule");
    }
    const QString empty = build({shift("c", "2025-03-10", "08:00:00", "16:00:00")}, {}, "staff_none.pdf");
    ASSERT_EQ(pdf_text::pageCount(empty), 1);
    EXPECT_EQ(pdf_text::text(empty, 1).simplified(), "No staff scheduled.");
}

TEST_F(StaffSchedulePdfTest, BoxesAreDrawnOnTheirOwnDayInTheirColours)
{
    const QList<QVariantMap> staff{
        person("roster:full", "Full Day", "Porter", "#112233"),
        person("roster:night", "Night Owl", "Porter", "#22AA44"),
        person("roster:short", "Short", "Porter", "#AA2266"),
        person("roster:late", "Late", "Porter", "#3366AA"),
        person("roster:sick", "Sick Sue", "Porter", "#6EC6E8"),
        person("roster:off", "Off Olly", "Porter", "#998800"),
        person("roster:cx", "Cancel Cy", "Porter", "#00CCCC"),
        person("user:m", "Mia Member", "Maintenance Staff"),
    };
    const QList<QVariantMap> entries{
        shift("full", "2025-03-10", "00:00:00", "00:00:00"),
        shift("night", "2025-03-11", "22:00:00", "06:00:00"),
        shift("short", "2025-03-13", "09:00:00", "09:15:00"),
        shift("late", "2025-03-14", "23:45:00", "00:15:00"),
        shift("sick", "2025-03-15", "08:00:00", "16:00:00", "Sick"),
        shift("off", "2025-03-15", "08:00:00", "16:00:00", "Day Off"),
        shift("cx", "2025-03-16", "08:00:00", "16:00:00", "Regular Shift", "Cancelled"),
        QVariantMap{{"staff_user_id", "m"},
                    {"schedule_date", "2025-03-12"},
                    {"start_time", "13:00:00"},
                    {"end_time", "21:00:00"},
                    {"schedule_type", "Regular Shift"}},
    };
    const QString path = build(entries, staff, "staff_boxes.pdf");
    const QImage page = pdf_text::renderPage(path, 1, 144).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());

    const std::optional<QRectF> full = areaOf(page, QColor("#112233"));
    const std::optional<QRectF> night = areaOf(page, QColor("#22AA44"));
    ASSERT_TRUE(full && night);
    // The night shift ends where the full day does, at the body's bottom, two hours high.
    EXPECT_NEAR(night->bottom(), full->bottom(), 1);
    EXPECT_NEAR(night->height(), 35, 1.5);
    EXPECT_NEAR(full->height(), 431, 1.5);
    // Alone in its day: the panel's width less a point; on Tuesday and nothing on Wednesday.
    EXPECT_NEAR(night->width(), StaffPdf::DayWidth - 1, 1.5);
    EXPECT_GE(night->left(), dayColumn(1).first);
    EXPECT_LE(night->right(), dayColumn(1).second);

    const std::optional<QRectF> shortBox = areaOf(page, QColor("#AA2266"));
    const std::optional<QRectF> late = areaOf(page, QColor("#3366AA"));
    ASSERT_TRUE(shortBox && late);
    EXPECT_NEAR(shortBox->height(), 9, 1.5);
    EXPECT_NEAR(late->height(), 3.5, 1.5);
    EXPECT_NEAR(late->bottom(), full->bottom(), 1);

    // "Sick" wins over the person's colour; a member without one is grey; a day off is not drawn,
    // a cancelled shift is.
    const std::optional<QRectF> sick = areaOf(page, QColor("#FFCDD2"));
    ASSERT_TRUE(sick);
    EXPECT_GE(sick->left(), dayColumn(5).first);
    EXPECT_FALSE(areaOf(page, QColor("#6EC6E8")).has_value());
    const std::optional<QRectF> member = areaOf(page, QColor("#CFD8DC"));
    ASSERT_TRUE(member);
    EXPECT_GE(member->left(), dayColumn(2).first);
    EXPECT_LE(member->right(), dayColumn(2).second);
    EXPECT_FALSE(areaOf(page, QColor("#998800")).has_value());
    EXPECT_TRUE(areaOf(page, QColor("#00CCCC")).has_value());

    const QString text = pdf_text::text(path, 1);
    EXPECT_TRUE(text.contains("22:00-06:00"));
    EXPECT_TRUE(text.contains("Sick Sue"));
    EXPECT_FALSE(text.contains("Off Olly"));
}

TEST_F(StaffSchedulePdfTest, BlankSettingsGiveTheInitialsBoxAndTheDefaultNames)
{
    PropertySettings blank;
    blank.companyName = "   ";
    blank.buildingName = "";
    blank.address = "  ";
    blank.logoBase64 = "not base64 at all!";
    const QString path = build({}, {person("roster:p", "Pat", "Porter")}, "staff_blank.pdf", blank);
    const QString text = pdf_text::text(path, 1);
    EXPECT_TRUE(text.contains("VTL"));
    EXPECT_TRUE(text.contains("Vantorel\n"));
    EXPECT_TRUE(text.contains("Property"));
    EXPECT_EQ(info(path, "Author"), "Vantorel");
    EXPECT_TRUE(pdf_text::imageSizes(path).isEmpty());

    PropertySettings logo = company();
    logo.logoBase64 = test_images::pngBase64(test_images::flat(QSize(60, 60), Qt::darkBlue));
    const QString withLogo = build({}, {person("roster:p", "Pat", "Porter")}, "staff_logo.pdf", logo);
    EXPECT_EQ(pdf_text::imageSizes(withLogo).size(), 1);
    EXPECT_FALSE(pdf_text::text(withLogo, 1).contains("VTL"));
}
