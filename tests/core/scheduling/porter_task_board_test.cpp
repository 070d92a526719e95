/*
 * Checks the calculations behind the porter board on rows built in memory: times, labels, error
 * texts, column layout, sorting, filtering, drag rules and the PDF file name. No store or database
 * takes part; a row is a QVariantMap shaped like the ones a read returns, with text times and an
 * embedded task. Most tests walk a table of cases, and on a mismatch many of them print the input
 * that failed.
 */
#include "core/scheduling/porter_task_board.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using Row = QVariantMap;

// Takes a QVariant rather than text so that a missing time can be tested as well.
Row timed(const QVariant& time)
{
    return Row{{"task_time", time}};
}

// The task id is derived from the placement id, "p1" giving "t-p1", so a test can tell which of
// the two a drag carried.
Row placed(const QString& id, int weekday, const QString& time, int porter = 2)
{
    return Row{{"id", id},
               {"weekday", weekday},
               {"porter_number", porter},
               {"task_time", time},
               {"task_template_id", "t-" + id}};
}

Row libraryTask(const QString& title, const QString& details, bool active)
{
    return Row{{"id", title.toLower()}, {"title", title}, {"details", details}, {"is_active", active}};
}

// Rows without a title are listed by their id, which keeps them visible in an expected list.
QStringList titles(const QList<Row>& rows)
{
    QStringList out;
    for (const Row& row : rows)
        out.append(row.value("title").toString().isEmpty() ? row.value("id").toString()
                                                           : row.value("title").toString());
    return out;
}

// One case for each slot: the slot's own default, a real name, the default in lower case, the
// default in capitals with spaces, an empty name, and the default of a different porter.
const QStringList Names{"Porter 1", "Day Crew", "porter 3", " PORTER 4 ", "", "porter 5"};

} // namespace

TEST(PorterTaskBoardRows, StartTimesReadAsTheBoardAndTheDragNeedThem)
{
    TestEnv env;
    // Without a colon the two readings part: "0630" shows as 0 but is dragged as 360, which is
    // 6:00 AM. With a colon, a part that is no number counts as 0, so "x:15:00" gives 15 and
    // "07:y" gives 420, and spaces are ignored: " 8 : 30 " is 8 * 60 + 30 = 510.
    const struct {
        QVariant time;
        int shown;   // the card's time
        int dragged; // what a drag carries
    } cases[] = {
        {"06:30:00", 390, 390}, {"22:00", 1320, 1320}, {"0630", 0, 360},       {QVariant(), 0, 360},
        {"x:15:00", 15, 15},    {"07:y", 420, 420},    {" 8 : 30 ", 510, 510},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PorterTaskBoard::taskMinutes(timed(c.time)), c.shown) << c.time.toString().toStdString();
        EXPECT_EQ(PorterTaskBoard::minuteOf(timed(c.time)), c.dragged) << c.time.toString().toStdString();
    }
    EXPECT_EQ(PorterTaskBoard::formatTime(0), "12:00 AM");
    EXPECT_EQ(PorterTaskBoard::formatTime(390), "6:30 AM");
    // Whole numbers may arrive as doubles; text that is no number and a missing value both read as
    // 0.
    EXPECT_EQ(PorterTaskBoard::integer(QVariant(3.0)), 3);
    EXPECT_EQ(PorterTaskBoard::integer(QVariant("x")), 0);
    EXPECT_EQ(PorterTaskBoard::integer(QVariant()), 0);
}

TEST(PorterTaskBoardRows, ATitleComesFromTheEmbeddedTaskOrReadsUnavailable)
{
    TestEnv env;
    const Row task{{"title", "Mop lobby"}, {"details", "  Wet floor sign  "}};
    // The embedded task may be a map or a list holding one. An empty list, a missing value or a
    // task without a title reads as unavailable, but details are still shown when they exist.
    const struct {
        QVariant embedded;
        const char* title;
        const char* details;
    } cases[] = {
        {task, "Mop lobby", "Wet floor sign"},
        {QVariantList{task}, "Mop lobby", "Wet floor sign"},
        {QVariantList{}, "Unavailable task", ""},
        {QVariant(), "Unavailable task", ""},
        {Row{{"details", "only details"}}, "Unavailable task", "only details"},
    };
    for (const auto& c : cases) {
        const Row row{{"task_template", c.embedded}};
        EXPECT_EQ(PorterTaskBoard::taskTitle(row), c.title);
        EXPECT_EQ(PorterTaskBoard::taskDetails(row), c.details);
    }
}

TEST(PorterTaskBoardWords, PorterLabelsNameOnlyRealNames)
{
    TestEnv env;
    // A name is added after the dot unless it is blank or equals the porter's own default,
    // ignoring case and outer spaces. Porter 6 keeps "porter 5" because that is not its own
    // default.
    const struct {
        int porter;
        const char* label;
    } cases[] = {
        {1, "PORTER 1"}, {2, "PORTER 2 · Day Crew"}, {3, "PORTER 3"}, {4, "PORTER 4"},
        {5, "PORTER 5"}, {6, "PORTER 6 · porter 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PorterTaskBoard::porterLabel(Names, c.porter), c.label) << c.porter;
    // Trimmed but not recased, unlike the label, which drops this name as a default. Blank names
    // and slots beyond the end of the list fall back to "Porter N".
    EXPECT_EQ(PorterTaskBoard::porterName(Names, 4), "PORTER 4");
    EXPECT_EQ(PorterTaskBoard::porterName(Names, 5), "Porter 5");
    EXPECT_EQ(PorterTaskBoard::porterName(QStringList{}, 2), "Porter 2");
}

TEST(PorterTaskBoardWords, ErrorsOfMissingTablesReadAsTheirMigrations)
{
    TestEnv env;
    const QString names =
        "Apply migration 0036_maintenance_porter_names.sql in Supabase to save real porter names.";
    const QString tables =
        "The porter task tables are not installed yet. Apply migrations "
        "0035_maintenance_recurring_porter_tasks.sql and 0036_maintenance_porter_names.sql "
        "in Supabase, then refresh.";
    const QString saveHint = "Apply migration 0036_maintenance_porter_names.sql in Supabase to save porter "
                             "names for your organization.";
    // In these cases the card chooses its text by the table named in the error, while the name
    // save reacts to the words "schema cache" in either case. So the third error changes only on
    // the card, the fourth only for the name save, and an unrelated error passes through both
    // untouched.
    const struct {
        const char* error;
        QString card;
        QString nameSave;
    } cases[] = {
        {"Could not find the table 'public.maintenance_porter_names' in the schema cache", names, saveHint},
        {"Could not find the table 'public.maintenance_task_templates' in the schema cache", tables,
         saveHint},
        {"relation maintenance_recurring_tasks does not exist", tables,
         "relation maintenance_recurring_tasks does not exist"},
        {"Something in the SCHEMA CACHE", "Something in the SCHEMA CACHE", saveHint},
        {"Exception: Select a company workspace to manage porter tasks.",
         "Exception: Select a company workspace to manage porter tasks.",
         "Exception: Select a company workspace to manage porter tasks."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PorterTaskBoard::displayError(c.error), c.card) << c.error;
        EXPECT_EQ(PorterTaskBoard::porterNameFailure(c.error), c.nameSave) << c.error;
    }
}

TEST(PorterTaskBoardLayout, DayColumnsFlowByTheBoardsWidth)
{
    // The counts fit one column per full 230 of width, held between 1 and 7: 460 gives 2, 1610
    // gives 7, and 2400 stays at 7. Gaps of 8 between columns come off before dividing, so 1000
    // with 4 columns gives (1000 - 24) / 4 = 244.
    const struct {
        qreal width;
        int columns;
        qreal columnWidth;
    } cases[] = {{229, 1, 229},  {100, 1, 100},         {460, 2, 226},
                 {1000, 4, 244}, {1610, 7, 1562.0 / 7}, {2400, 7, 2352.0 / 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(PorterTaskBoard::columnsPerRow(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(PorterTaskBoard::columnWidth(c.width), c.columnWidth) << c.width;
    }
}

TEST(PorterTaskBoardLayout, ADayListsItsPlacementsByTimeKeepingReadOrderForTies)
{
    // The two 07:00 rows are separated by a Tuesday row and must still come out in read order,
    // which needs a stable sort. Weekday 0 belongs to no day.
    const QList<Row> read{placed("late", 1, "09:00:00"),    placed("tieA", 1, "07:00:00"),
                          placed("tuesday", 2, "06:00:00"), placed("tieB", 1, "07:00:00"),
                          placed("early", 1, "06:30:00"),   placed("nowhere", 0, "06:00:00")};
    QStringList ids;
    for (const Row& row : PorterTaskBoard::dayPlacements(read, 1))
        ids.append(row.value("id").toString());
    EXPECT_EQ(ids, (QStringList{"early", "tieA", "tieB", "late"}));
    // Counts distinct days, not placements: days 1 and 2 have work, and weekday 0 is left out.
    EXPECT_EQ(PorterTaskBoard::workdayCount(read), 2);
}

TEST(PorterTaskBoardLibrary, ArchivedTasksAreHiddenUnlessAskedAndSearchReadsInstructions)
{
    const QList<Row> library{libraryTask("Windows", "Lobby glass", true),
                             libraryTask("Stairs", "Mop every landing", true),
                             libraryTask("Boiler", "Check the gauge", false)};
    // Search text is trimmed and matched without regard to case, so "  MOP " finds Stairs through
    // its instructions. An archived task that matches, such as Boiler for "gauge", still stays
    // hidden until archived tasks are asked for.
    const struct {
        bool showArchived;
        const char* search;
        QStringList shown;
    } cases[] = {
        {false, "", {"Windows", "Stairs"}}, {true, "", {"Windows", "Stairs", "Boiler"}},
        {false, "  MOP ", {"Stairs"}},      {false, "gauge", {}},
        {true, "gauge", {"Boiler"}},        {false, "lobby", {"Windows"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(PorterTaskBoard::visibleTemplates(library, c.showArchived, c.search)), c.shown)
            << c.search << c.showArchived;
    EXPECT_EQ(PorterTaskBoard::activeCount(library), 2);

    QList<Row> chooser = library;
    chooser.append(Row{{"id", "untitled"}, {"is_active", true}});
    chooser.append(libraryTask("attic", "", true));
    // The flag as text does not count as active, so this row must be missing from the chooser.
    chooser.append(Row{{"id", "text-true"}, {"title", "Flag as text"}, {"is_active", "true"}});
    // Sorting ignores case, as "attic" would otherwise follow the capitalised titles, and the row
    // without a title comes first. The archived Boiler is left out.
    EXPECT_EQ(titles(PorterTaskBoard::choosableTemplates(chooser)),
              (QStringList{"untitled", "attic", "Stairs", "Windows"}));
}

// A drag carries either a placement or a library task, and an unset placementId marks the latter.
// The drop rules depend on that difference, so it also has to survive the trip through a map.
TEST(PorterTaskBoardDrops, TargetsTakeOnlyWhatTheyShould)
{
    const Row row = placed("p1", 3, "07:30:00", 2);
    const PorterTaskDrag placement = PorterTaskDrag::ofPlacement(row);
    const PorterTaskDrag library = PorterTaskDrag::ofTemplate(libraryTask("Stairs", "", true));
    EXPECT_EQ(placement.templateId, "t-p1");
    EXPECT_EQ(placement.placementId, "p1");
    EXPECT_EQ(placement.minuteOfDay, 450);
    EXPECT_EQ(library.templateId, "stairs");
    EXPECT_FALSE(library.placementId);
    // A library task has no time of its own and starts at 360, 6:00 AM.
    EXPECT_EQ(library.minuteOfDay, 360);
    // Through QML and back.
    EXPECT_EQ(PorterTaskDrag::fromMap(placement.toMap())->row, row);
    EXPECT_FALSE(PorterTaskDrag::fromMap(library.toMap())->placementId);
    // A map that is not a drag gives an empty result, so callers must test it before use.
    EXPECT_FALSE(PorterTaskDrag::fromMap(Row{{"title", "x"}}));

    // A day takes drops when editing is allowed and nothing is running. A chip needs the same and
    // a placement besides, so library tasks are refused in all three cases.
    const struct {
        bool canEdit;
        bool busy;
        bool day;
        bool chipForPlacement;
    } rules[] = {{true, false, true, true}, {true, true, false, false}, {false, false, false, false}};
    for (const auto& r : rules) {
        EXPECT_EQ(PorterTaskBoard::dayAccepts(r.canEdit, r.busy), r.day);
        EXPECT_EQ(PorterTaskBoard::chipAccepts(r.canEdit, r.busy, placement), r.chipForPlacement);
        EXPECT_FALSE(PorterTaskBoard::chipAccepts(r.canEdit, r.busy, library));
    }

    // The first target is the drag's own place; each of the others changes one of porter, time and
    // weekday, which is enough to make it a different place.
    const struct {
        int porter;
        int minute;
        int weekday;
        bool same;
    } targets[] = {{2, 450, 3, true}, {5, 450, 3, false}, {2, 480, 3, false}, {2, 450, 4, false}};
    for (const auto& t : targets)
        EXPECT_EQ(PorterTaskBoard::isSamePlace(placement, t.porter, t.minute, t.weekday), t.same)
            << t.porter << " " << t.minute << " " << t.weekday;
    // A library task is not in the plan yet, so even its own default minute is no match.
    EXPECT_FALSE(PorterTaskBoard::isSamePlace(library, 2, 360, 3));
    // A time without ":" is read as midnight on the card but dragged at 6:00 AM: never the same place.
    const PorterTaskDrag odd = PorterTaskDrag::ofPlacement(placed("p2", 3, "0730", 2));
    EXPECT_FALSE(PorterTaskBoard::isSamePlace(odd, 2, odd.minuteOfDay, 3));
}

TEST(PorterTaskBoardWords, ThePdfFileNameKeepsOnlySafeCharacters)
{
    const QDate july3(2026, 7, 3);
    // Runs of other characters collapse into one underscore, so "Day & Crew / Nights" becomes
    // Day_Crew_Nights, while hyphens and existing underscores stay. The "é" is replaced too,
    // leaving "Jos_-Luis_B".
    const struct {
        int porter;
        const char* name;
        const char* file;
    } cases[] = {
        {2, "Day Crew", "Porter_2_Day_Crew_Weekly_Tasks_2026-07-03.pdf"},
        {4, "Day & Crew / Nights", "Porter_4_Day_Crew_Nights_Weekly_Tasks_2026-07-03.pdf"},
        {1, "Porter 1", "Porter_1_Porter_1_Weekly_Tasks_2026-07-03.pdf"},
        {6, "José-Luis_B", "Porter_6_Jos_-Luis_B_Weekly_Tasks_2026-07-03.pdf"},
    };
    // The names are decoded from UTF-8 first, so "é" is handled as one character rather than two
    // bytes.
    for (const auto& c : cases)
        EXPECT_EQ(PorterTaskBoard::pdfFileName(c.porter, QString::fromUtf8(c.name), july3), c.file);
}
