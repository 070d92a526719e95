/*
 * Builds a porter's weekly task plan as a PDF and checks it by reading the finished file back: its
 * text, document fields, page count and images. The builder is handed only the porter and the task
 * rows, so company details have to be saved in the property settings before each build, and the
 * language has to be chosen before it too. Most tests follow the path from rows through build() to
 * a kept file, then search its cleaned-up text. The first test leaves the PDF out and checks how
 * single row values are read and worded.
 */
#include "core/scheduling/porter_daily_task_pdf_service.h"

#include "core/app_context.h"
#include "core/directory/property_settings_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_test_support.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "support/pdf_text.h"
#include "support/test_images.h"

#include <QRegularExpression>

namespace {

using PlanPdf = PorterDailyTaskPdfService;

// Printed once for each day without tasks, so counting it in the text counts the free days.
const QString DayOffLine = QStringLiteral("DAY OFF — no recurring tasks assigned");

// Mirrors a stored row, with title and details nested under task_template. Weekdays run from 1 for
// Monday to 7 for Sunday. The porter is that of the single task and may differ from the porter the
// plan is made for.
QVariantMap planRow(int weekday, const QString& time, const QString& title, const QString& details = {},
                    const QVariant& porter = 2)
{
    return QVariantMap{{"weekday", weekday},
                       {"task_time", time},
                       {"porter_number", porter},
                       {"task_template", QVariantMap{{"title", title}, {"details", details}}}};
}

// The pages' text with blanks collapsed and empty lines dropped.
QString planText(const QString& path, int page = 0)
{
    QStringList out;
    for (const QString& line : pdf_text::layoutText(path, page).split(QLatin1Char('\n'))) {
        // Layout text pads columns with blanks. Collapsing them lets a time, a porter and a title
        // be matched as one line, such as "6:30 AM Porter 2 Open doors A".
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            out.append(simple);
    }
    return out.join(QLatin1Char('\n'));
}

QString planInfo(const QString& path, const QString& field)
{
    for (const QString& line : pdf_text::info(path).split(QLatin1Char('\n'))) {
        // The colon is part of the match, so "Page" would not pick up the "Page size" line. Only
        // the first colon is cut off, and colons inside the value are kept.
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

struct PorterPlanPdfTest : SaasFixture {
    QString build(const QString& porterName, int porterNumber, const QList<QVariantMap>& rows,
                  const PropertySettings& settings = company(), const QString& name = "porter_plan.pdf")
    {
        // The settings are not passed to the builder, so they must be saved first or the plan
        // would show the details of an earlier state.
        runTask(PropertySettingsService().save(settings));
        return pdf_text::keep(runTask(PlanPdf::buildWeekPdf(porterName, porterNumber, rows)), name);
    }
    static PropertySettings company()
    {
        PropertySettings s;
        s.companyName = "Harbor Living";
        s.buildingName = "Tower One";
        s.address = "12 Pier Road";
        return s;
    }
    // Takes the date from the application's clock, not the system's, so that it can agree with the
    // printed one when the test environment sets the time.
    static QString today() { return PlanPdf::dateText(Environment::current().clock().now().date()); }
};

} // namespace

TEST(PorterPlanReaders, RowValuesFallBackAsDocumented)
{
    // Numbers are also accepted as text. Time is counted in minutes from midnight: 06:30 is 6 × 60
    // + 30 = 390. An unreadable part counts as 0 while the other is kept, so "xx:15:00" gives 15
    // and "09:yy:00" gives 540, but "7" without a colon gives 0. A weekday that is no number
    // becomes 0, and a missing or unreadable porter becomes 1.
    const struct {
        QVariantMap row;
        int weekday;
        int minutes;
        int porter;
    } cases[] = {
        {{{"weekday", 3}, {"task_time", "06:30:00"}, {"porter_number", 4}}, 3, 390, 4},
        {{{"weekday", "5"}, {"task_time", "22:00"}, {"porter_number", "6"}}, 5, 1320, 6},
        {{{"weekday", "Monday"}, {"task_time", "7"}, {"porter_number", "x"}}, 0, 0, 1},
        {{{"weekday", QVariant()}, {"task_time", "xx:15:00"}}, 0, 15, 1},
        {{{"task_time", "09:yy:00"}}, 0, 540, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlanPdf::weekdayOf(c.row), c.weekday) << c.row.value("weekday").toString().toStdString();
        EXPECT_EQ(PlanPdf::minutesOf(c.row), c.minutes) << c.row.value("task_time").toString().toStdString();
        EXPECT_EQ(PlanPdf::porterOf(c.row), c.porter);
    }
    const AppStrings english(QLocale(QLocale::English, QLocale::UnitedStates));
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    // The edges of the 12-hour clock: minute 720 is 12:00 PM, and minute 30 is 12:30 AM in English
    // but 0:30 in Spanish.
    const struct {
        int minute;
        const char* english;
        const char* spanish;
    } times[] = {{390, "6:30 AM", "6:30"},
                 {720, "12:00 PM", "12:00"},
                 {750, "12:30 PM", "12:30"},
                 {30, "12:30 AM", "0:30"},
                 {1320, "10:00 PM", "22:00"}};
    for (const auto& t : times) {
        EXPECT_EQ(PlanPdf::timeText(t.minute, english), QString::fromUtf8(t.english));
        EXPECT_EQ(PlanPdf::timeText(t.minute, spanish), QString::fromUtf8(t.spanish));
    }
    // Month first, with no leading zeros.
    EXPECT_EQ(PlanPdf::dateText(QDate(2026, 3, 7)), "3/7/2026");

    // The template may arrive as a map or as a list holding a map. A plain string, alone or inside
    // a list, counts as no template.
    EXPECT_EQ(
        PlanPdf::templateOf({{"task_template", QVariantList{QVariantMap{{"title", "A"}}}}})->value("title"),
        "A");
    EXPECT_FALSE(PlanPdf::templateOf({{"task_template", QVariantList{"A"}}}));
    EXPECT_FALSE(PlanPdf::templateOf({{"task_template", "A"}}));
}

TEST_F(PorterPlanPdfTest, AnEmptyWeekShowsSevenDaysOffTheNoteAndThePrintedLine)
{
    // A blank name falls back to "Porter 2", which is why the title expected below says "Porter 2"
    // twice.
    const QString path = build("  ", 2, {});
    EXPECT_EQ(pdf_text::pageCount(path), 1);
    const QString text = planText(path);
    EXPECT_EQ(text.count(DayOffLine), 7) << text.toStdString();
    // Each search starts where the previous day was found, so the days have to appear in this
    // order and not merely somewhere on the page.
    qsizetype at = 0;
    for (const char* day : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"}) {
        const qsizetype next = text.indexOf(QString::fromUtf8(day), at);
        EXPECT_GT(next, at - 1) << day;
        at = next;
    }
    for (const char* expected :
         {"Harbor Living", "Tower One", "12 Pier Road", "RECURRING TASKS",
          "Porter 2 · Porter 2 Weekly Task Plan", "Recurring tasks by weekday and start time",
          "Follow building procedures and product labels.", "report hazards to the supervisor.",
          "Task placement window: 6:00 AM – 10:00 PM Generated by Korvalinde"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    // The printed date stands only above the closing footer line, and nothing may follow that
    // line.
    EXPECT_TRUE(text.endsWith("Printed " + today() +
                              "\nTask placement window: 6:00 AM – 10:00 PM Generated by Korvalinde"))
        << text.toStdString();
    // A plan of a single page carries no page number.
    EXPECT_FALSE(text.contains("Page 1"));
    EXPECT_EQ(planInfo(path, "Title"), "Porter 2 · Porter 2 Weekly Task Plan");
    EXPECT_EQ(planInfo(path, "Author"), "Harbor Living");
    EXPECT_EQ(planInfo(path, "Subject"), "Recurring weekly maintenance task plan");
    // 612 x 792 points is US Letter, 8.5 by 11 inches at 72 points to the inch.
    EXPECT_TRUE(planInfo(path, "Page size").startsWith("612 x 792 pts"));
}

// The porter's name is printed as typed, even when it looks like a placeholder.
TEST_F(PorterPlanPdfTest, APorterNameHoldingPlaceholdersIsPrintedAsTyped)
{
    // Filling a text with one arg() call after another would replace a "%1" or "%2" that came in
    // with the name. Name and number have to go in together, or the name last.
    for (const QString& name : {QStringLiteral("Ana %1 Ruiz"), QStringLiteral("Ana %2 Ruiz")}) {
        const QString path = build(name, 4, {});
        const QString title = name + QStringLiteral(" · Porter 4 Weekly Task Plan");
        EXPECT_EQ(planInfo(path, "Title"), title);
        EXPECT_TRUE(planText(path).contains(title)) << planText(path).toStdString();
    }
}

// With Spanish chosen the plan's own words, the weekdays and the times are Spanish; the task's own
// instructions print as typed.
TEST_F(PorterPlanPdfTest, WithSpanishChosenThePlanSpeaksSpanish)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    const QString path =
        build(" ", 3, {planRow(1, "06:30:00", "", "Mop the lobby."), planRow(7, "21:15", "Trash")});
    // Switched back as soon as the file is built, so the language does not leak into later work.
    // The finished file is not affected.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    const QString text = planText(path);
    for (const char* expected :
         {"TAREAS RECURRENTES", "Portero 3 · Plan Semanal de Tareas del Portero 3",
          "Tareas recurrentes por día de la semana y hora de inicio", "LUNES", "MARTES", "DOMINGO",
          "DÍA LIBRE — sin tareas recurrentes asignadas", "6:30 Portero 2 Tarea", "Mop the lobby.",
          "21:15 Portero 2 Trash", "Siga los procedimientos del edificio",
          "Horario para ubicar tareas: 6:00 – 22:00 Generado por Korvalinde"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains("Impreso el " + today())) << text.toStdString();
    // "Portero 2" does not contain "Porter 2", so the correct Spanish wording cannot trip this
    // check. The blank before AM and PM ties them to a time.
    for (const char* english : {"RECURRING", "Weekly Task Plan", "DAY OFF", "MONDAY", "Porter 2", " AM",
                                " PM", "Printed", "Generated by", "Follow building"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(english))) << english;
    EXPECT_EQ(planInfo(path, "Title"), "Portero 3 · Plan Semanal de Tareas del Portero 3");
    EXPECT_EQ(planInfo(path, "Subject"), "Plan semanal de tareas de mantenimiento recurrentes");
}

TEST_F(PorterPlanPdfTest, TasksComeMondayFirstAndEarliestFirst)
{
    // As the store reads them: Sunday first, the latest time first.
    const QList<QVariantMap> rows{
        planRow(7, "08:00:00", "Sunday sweep"), planRow(3, "12:30:00", "Noon mop", "Lobby and mail room"),
        planRow(3, "00:30:00", "Night check"),  planRow(1, "22:00:00", "Close gym", {}, 3),
        planRow(1, "06:30:00", "Open doors A"), planRow(1, "06:30:00", "Open doors B"),
        planRow(9, "06:30:00", "Never shown"),  QVariantMap{{"weekday", 2}, {"task_time", "07:00:00"}},
    };
    // Weekday 9 is no day of the week and its row is left out. The Tuesday row has no template and
    // no porter, so it prints as "Task" for Porter 1. The two 06:30 tasks keep the order they came
    // in. Sorting goes by minutes, which puts 12:30 AM (30) before 12:30 PM (750).
    const QString path = build("Ana Ruiz", 2, rows);
    const QString text = planText(path);
    const QStringList order{"MONDAY",
                            "6:30 AM Porter 2 Open doors A",
                            "6:30 AM Porter 2 Open doors B",
                            "10:00 PM Porter 3 Close gym",
                            "TUESDAY",
                            "7:00 AM Porter 1 Task",
                            "WEDNESDAY",
                            "12:30 AM Porter 2 Night check",
                            "12:30 PM Porter 2 Noon mop",
                            "Lobby and mail room",
                            "THURSDAY",
                            "FRIDAY",
                            "SATURDAY",
                            "SUNDAY",
                            "8:00 AM Porter 2 Sunday sweep"};
    qsizetype at = 0;
    for (const QString& expected : order) {
        // The search goes on from the end of the previous match, so a line printed too early is
        // not found and the test stops there.
        const qsizetype next = text.indexOf(expected, at);
        ASSERT_GE(next, at) << expected.toStdString() << "\n" << text.toStdString();
        at = next + expected.size();
    }
    // Thursday, Friday and Saturday; the dropped weekday 9 row adds no day of its own.
    EXPECT_EQ(text.count(DayOffLine), 3);
    EXPECT_FALSE(text.contains("Never shown"));
    EXPECT_TRUE(text.contains("Ana Ruiz · Porter 2 Weekly Task Plan"));
}

TEST_F(PorterPlanPdfTest, BlankSettingsAndABadLogoGiveTheDefaults)
{
    PropertySettings blank;
    blank.companyName = "  ";
    blank.buildingName = "";
    blank.address = " ";
    // A logo that cannot be decoded must not stop the build. The plan then has no image and shows
    // a single letter in its place.
    blank.logoBase64 = "not base64 at all!";
    const QString path = build("Ben", 1, {}, blank, "porter_plan_blank.pdf");
    const QString text = planText(path);
    EXPECT_TRUE(text.contains("Korvalinde")) << text.toStdString();
    EXPECT_TRUE(text.contains("Property"));
    // The same name also stands in the footer, so this field is the surer sign that a blank
    // company name was replaced.
    EXPECT_EQ(planInfo(path, "Author"), "Korvalinde");
    EXPECT_TRUE(pdf_text::imageSizes(path).isEmpty());
    // The letter has to start a line and be followed by a blank or the line's end, so a longer
    // word beginning with K does not count.
    EXPECT_TRUE(QRegularExpression("(^|\\n)K(\\s|$)").match(pdf_text::text(path, 1)).hasMatch())
        << pdf_text::text(path, 1).toStdString();

    PropertySettings logo = company();
    logo.logoBase64 = test_images::pngBase64(test_images::flat(QSize(60, 60), Qt::darkBlue));
    const QString withLogo = build("Ben", 1, {}, logo, "porter_plan_logo.pdf");
    // With a readable logo there is one image, and the single letter is gone.
    EXPECT_EQ(pdf_text::imageSizes(withLogo).size(), 1);
    EXPECT_FALSE(QRegularExpression("(^|\\n)K(\\s|$)").match(pdf_text::text(withLogo, 1)).hasMatch());
}

TEST_F(PorterPlanPdfTest, ALongWeekRunsOnWithHeaderAndFooterAndNoCardSplit)
{
    QList<QVariantMap> rows;
    for (int day = 1; day <= 7; ++day) {
        for (int i = 0; i < 4; ++i) {
            // Each of the 7 × 4 = 28 tasks gets its own mark, from D1T0 to D7T3. It stands in the
            // title and again after "End" at the close of the instructions, so both ends of a card
            // can be found.
            const QString mark = QStringLiteral("D%1T%2").arg(day).arg(i);
            QString details;
            for (int w = 0; w < 40; ++w)
                details += QStringLiteral("Scrub the landing rails and wipe handles ");
            // The hour is padded to two digits, giving 06:00:00 to 09:00:00.
            rows.append(planRow(day, QStringLiteral("%1:00:00").arg(6 + i, 2, 10, QChar('0')), "Task " + mark,
                                details + "End" + mark));
        }
    }
    const QString path = build("Cy", 4, rows);
    const int pages = pdf_text::pageCount(path);
    // Guards the checks below: a plan that fitted on a few pages would hardly test the page
    // breaks.
    ASSERT_GE(pages, 4);
    for (int page = 1; page <= pages; ++page) {
        const QString text = planText(path, page);
        EXPECT_TRUE(text.contains("RECURRING TASKS")) << page;
        EXPECT_TRUE(text.contains("Harbor Living")) << page;
        EXPECT_TRUE(text.contains("Task placement window: 6:00 AM – 10:00 PM Generated by Korvalinde"))
            << page;
        // A card's name and the end of its instructions are on one page.
        static const QRegularExpression title("Task (D\\dT\\d)");
        // Runs over the cards that begin on this page and looks for each one's closing mark on the
        // same page, which a card cut by a page break would not have.
        for (auto it = title.globalMatch(text); it.hasNext();) {
            const QString mark = it.next().captured(1);
            EXPECT_TRUE(text.contains("End" + mark)) << mark.toStdString() << " on page " << page;
        }
    }
    EXPECT_TRUE(planText(path, pages).contains("Printed " + today()));
}

TEST_F(PorterPlanPdfTest, AnotherPorterNumberIsAnArgumentError)
{
    // 0 and 7 lie just outside the accepted range of 1 to 6.
    for (const int porter : {0, 7}) {
        try {
            runTask(PlanPdf::buildWeekPdf("Ana", porter, {}));
            // Reached only when the builder accepts the number; without it a missing refusal would
            // pass unnoticed.
            ADD_FAILURE() << porter;
        } catch (const std::exception& e) {
            // The message names the argument and ends with the refused value, 0 or 7.
            EXPECT_EQ(errorText(e), QStringLiteral("Invalid argument (porterNumber): Choose Porter 1 through "
                                                   "Porter 6.: %1")
                                        .arg(porter));
        }
    }
}
