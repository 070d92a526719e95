/*
 * Tests the pages for saved apartment inspections: the detail page's state with its PDF and print
 * actions, and the history list in real QML. Records come in two ways: savedRecord() builds one in
 * memory for the detail page, while draft() makes one that is saved to the database and read back
 * through the history. File dialogs are answered by a fake picker that must have its answer before
 * the save starts. Some history tests replace the store's functions to bring about a failed
 * deletion or a refused upload, and do so before the page opens. Dates are stored in UTC and
 * expected in Eastern time.
 */
#include "core/app_context.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "features/inspections/inspection_detail_state.h"
#include "features/inspections/inspection_history_state.h"
#include "features/inspections/saved_inspection_presentation.h"
#include "platform/app_error.h"
#include "platform/environment.h"
#include "support/coro.h"
#include "support/fake_file_picker.h"
#include "support/pdf_text.h"
#include "support/qml_page_test.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using Instant = InspectionDateTime::Instant;

Instant savedAt(const char* isoUtc)
{
    // The text must be a UTC time with milliseconds, such as 2025-03-07T14:05:00.000Z.
    return InspectionDateTime::instant(QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs));
}

// A record read from a row, its items in the order given.
InspectionRecord savedRecord(const QList<QJsonObject>& items,
                             const QString& when = "2025-03-07T14:05:00.000Z", const QString& resident = {})
{
    // The items are written into the JSON text by hand to keep the order of the list. A
    // QJsonObject would sort its keys and put k10 before k2. Two items give "k0":{...},"k1":{...},
    // and an empty list gives an empty items object. The counts in the row below are fixed and do
    // not follow the items passed in.
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i)
        text += (i ? QStringLiteral(",") : QString()) + QStringLiteral("\"k%1\":").arg(i) +
                QString::fromUtf8(QJsonDocument(items[i]).toJson(QJsonDocument::Compact));
    return InspectionRecord::fromMap(
        {{"id", "1741356300000000_4B"},
         {"apartment_number", "4B"},
         {"resident_name", resident},
         {"inspector", "Sam Ortiz"},
         {"inspected_at", when},
         {"total", 3},
         {"satisfactory", 1},
         {"defects", 1},
         {"na", 1},
         {"payload", QStringLiteral(R"({"inspectionType":"Move In Inspection","items":{%1}})").arg(text)}});
}

// A null section leaves the key out altogether, which is how an item without a section is made. A
// default QJsonValue as status stands for an item nobody has answered.
QJsonObject checklistItem(const char* section, const char* name, QJsonValue status,
                          const char* description = "", const char* action = "")
{
    QJsonObject o{{"item", name},
                  {"status", status},
                  {"description", description},
                  {"actionRequired", action},
                  {"photos", QJsonArray()}};
    if (section)
        o.insert(QStringLiteral("section"), QString::fromLatin1(section));
    return o;
}

// Makes a draft with an empty checklist. The counts are fixed, so a test that adds items and cares
// about the numbers sets them itself. The id is not derived from the time given: callers pass ids
// that match it, for example 1741356300000000 microseconds for 14:05 UTC on 7 March 2025.
InspectionDraft draft(const QString& id, const char* when)
{
    InspectionDraft d;
    d.id = id;
    d.apartmentNumber = QStringLiteral("4B");
    d.inspector = QStringLiteral("Sam Ortiz");
    d.inspectedAt = savedAt(when);
    d.total = 2;
    d.satisfactory = 1;
    d.defects = 1;
    d.payload = {{"version", 2}, {"inspectionType", "Move Out Inspection"}, {"items", QJsonObject{}}};
    return d;
}

// The picker pointer is only a view of the fake, which the environment owns from SetUp() on. Tests
// use it to set the answer of the next save dialog and to read what the dialog was asked.
struct SavedInspectionPagesTest : ::testing::Test {
    TestEnv env;
    FakeFilePicker* picker = nullptr;

    void SetUp() override
    {
        auto owned = std::make_unique<FakeFilePicker>(std::nullopt);
        // Taken before the move, since the unique_ptr is empty afterwards.
        picker = owned.get();
        env.env().setFilePicker(std::move(owned));
    }
    QString path(const QString& name) const { return QDir(env.dir()).filePath(name); }
};

// What a detail page told and how often its busy flag moved.
struct Told {
    QStringList notices;
    int busyChanges = 0;
    explicit Told(InspectionDetailPageState& detail)
    {
        // The connections hold the address of this object, so a Told is made in place, after its
        // page, and never copied. The second argument of the notice is dropped.
        QObject::connect(&detail, &PageState::notice, [this](const QString& t, int) { notices << t; });
        QObject::connect(&detail, &InspectionDetailPageState::busyChanged, [this] { ++busyChanges; });
    }
};

// ---- Detail ------------------------------------------------------------------------------

TEST_F(SavedInspectionPagesTest, DefectLinesShowOnlyForDefectsAndMissingStatusReadsNotCompleted)
{
    InspectionDetailPageState detail;
    // Four items cover the cases: a defect with no description, texts on an item that is no
    // defect, a missing status, and "defect" in lower case.
    detail.setRecord(savedRecord({checklistItem("KITCHEN", "Stove", "Defect", "", "Replace burner"),
                                  checklistItem("KITCHEN", "Sink", "N/A", "Dripping", "Fix tap"),
                                  checklistItem("KITCHEN", "Fan", QJsonValue()),
                                  checklistItem("KITCHEN", "Oven", "defect", "x", "y")}));
    const QVariantList sections = detail.sections();
    ASSERT_EQ(sections.size(), 1);
    const QVariantList items = sections[0].toMap().value("items").toList();
    ASSERT_EQ(items.size(), 4);
    const QVariantMap stove = items[0].toMap();
    EXPECT_EQ(stove.value("description").toString(), "");
    // The label is added only where there is a text behind it: the empty description above stays
    // empty and does not become a lone label.
    EXPECT_EQ(stove.value("action").toString(), "Action Required: Replace burner");
    const QVariantMap sink = items[1].toMap();
    // "Dripping" and "Fix tap" are in the record but must not show, because the status is N/A.
    EXPECT_EQ(sink.value("description").toString(), "");
    EXPECT_EQ(sink.value("action").toString(), "");
    const QVariantMap fan = items[2].toMap();
    EXPECT_EQ(fan.value("status").toString(), "Not completed");
    EXPECT_EQ(fan.value("colour").value<QColor>(), QColor(0x7A, 0x87, 0x97));
    // Only exactly "Defect" is a defect.
    EXPECT_EQ(items[3].toMap().value("action").toString(), "");
    EXPECT_EQ(items[3].toMap().value("colour").value<QColor>(), QColor(0x7A, 0x87, 0x97));
}

// The history's cards carry what the list shows; the detail opened from one reads the checklist
// of that inspection whole, and its report is made from it.
TEST_F(SavedInspectionPagesTest, ADetailOpenedFromTheListShowsTheWholeChecklist)
{
    // The draft is saved first, so that the detail page has something to read beyond what the card
    // carries.
    InspectionDraft d = draft(QStringLiteral("1741356300000000_4B"), "2025-03-07T14:05:00.000Z");
    d.payload.insert(
        QStringLiteral("items"),
        QJsonObject{{"KITCHEN::Stove", checklistItem("KITCHEN", "Stove", "Defect", "", "Replace")},
                    {"KITCHEN::Sink", checklistItem("KITCHEN", "Sink", "Satisfactory")}});
    // The payload's object sorts its keys, so Sink would come before Stove. itemOrder carries the
    // order of the checklist, and the checks below expect Stove first.
    d.itemOrder = QStringList{"KITCHEN::Stove", "KITCHEN::Sink"};
    runTask(InspectionDatabaseService::shared().saveInspection(d));
    InspectionHistoryPageState history;
    history.setApartmentNumber(QStringLiteral("4B"));
    history.reload();
    // reload() returns at once. Waiting for the end of the work and for the card keeps cards()[0]
    // from being read on an empty list.
    ASSERT_TRUE(waitUntil([&] { return !history.busy() && history.cards().size() == 1; }));

    InspectionDetailPageState detail;
    detail.setRecordMap(history.cards()[0].toMap().value(QStringLiteral("record")).toMap());
    // The checklist is read after the record is set, so sections() is empty at first. Both
    // conditions are needed: not busy alone could also be true before there is anything to show.
    ASSERT_TRUE(waitUntil([&] { return !detail.busy() && !detail.sections().isEmpty(); }));
    const QVariantList items = detail.sections()[0].toMap().value("items").toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("item").toString(), "Stove");
    EXPECT_EQ(items[1].toMap().value("item").toString(), "Sink");
    EXPECT_EQ(detail.record().itemOrder, d.itemOrder);
    EXPECT_EQ(detail.title(), "Inspection • Apartment 4B");
}

// Sections stand in the order in which their first item appears. Here that is KITCHEN, then OTHER
// for the item without a section, then BATH; the later Sink joins the KITCHEN group already made,
// which then holds two.
TEST_F(SavedInspectionPagesTest, ItemsWithoutSectionGoUnderOtherAfterTheSectionsSeenBefore)
{
    InspectionDetailPageState detail;
    detail.setRecord(savedRecord(
        {checklistItem("KITCHEN", "Stove", "Satisfactory"), checklistItem(nullptr, "Mystery", "N/A"),
         checklistItem("BATH", "Tub", "Satisfactory"), checklistItem("KITCHEN", "Sink", "Satisfactory")}));
    QStringList names;
    for (const QVariant& section : detail.sections())
        names << section.toMap().value("name").toString();
    EXPECT_EQ(names, (QStringList{"KITCHEN", "OTHER", "BATH"}));
    EXPECT_EQ(detail.sections()[0].toMap().value("items").toList().size(), 2);
}

// In Spanish the stored words read in Spanish; what the user wrote stays as written.
TEST_F(SavedInspectionPagesTest, InSpanishTheStoredWordsReadInSpanish)
{
    // The language is set before the record, so the sections are built from Spanish words.
    runTask(env.context().locale().setLanguage(QStringLiteral("es")));
    InspectionDetailPageState detail;
    detail.setRecord(savedRecord({checklistItem("KITCHEN", "Stove", "Defect", "Quemador suelto", "Cambiar"),
                                  checklistItem("KITCHEN", "Bike hook", "Satisfactory"),
                                  checklistItem(nullptr, "Sink", "N/A")}));
    // "Stove" is a word of the checklist and becomes "Estufa", while "Bike hook" has no
    // translation and stays. The description keeps the user's text and gets only a Spanish label
    // in front.
    const QVariantList sections = detail.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].toMap().value("name").toString(), QStringLiteral("COCINA"));
    EXPECT_EQ(sections[1].toMap().value("name").toString(), QStringLiteral("OTRO"));
    const QVariantList items = sections[0].toMap().value("items").toList();
    EXPECT_EQ(items[0].toMap().value("item").toString(), QStringLiteral("Estufa"));
    EXPECT_EQ(items[0].toMap().value("status").toString(), QStringLiteral("Defecto"));
    EXPECT_EQ(items[0].toMap().value("description").toString(),
              QStringLiteral("Descripción: Quemador suelto"));
    EXPECT_EQ(items[1].toMap().value("item").toString(), QStringLiteral("Bike hook"));
    EXPECT_EQ(items[1].toMap().value("status").toString(), QStringLiteral("Satisfactorio"));
    EXPECT_EQ(detail.meta()[1].toMap().value("value").toString(), QStringLiteral("Inspección de Entrada"));

    const QVariantMap card = SavedInspectionPresentation::card(detail.record(), stringsOf());
    EXPECT_EQ(card.value("chips").toList().first().toMap().value("text").toString(),
              QStringLiteral("INSPECCIÓN DE ENTRADA"));
    EXPECT_EQ(card.value("title").toString(), QStringLiteral("Apartamento 4B • Inspección de Entrada"));
    // Translation is for display only; the record keeps its English type, so it still matches the
    // stored words whatever the language.
    EXPECT_EQ(detail.record().inspectionType, QStringLiteral("Move In Inspection"));
}

TEST_F(SavedInspectionPagesTest, AnEmptyResidentIsVacantAndTheDateIsTheFullEasternDate)
{
    InspectionDetailPageState detail;
    // 02:30 UTC on 10 March 2024 is 21:30 on Saturday 9 March in New York, so a date taken in UTC
    // would show the wrong day.
    detail.setRecord(savedRecord({}, "2024-03-10T02:30:00.000Z"));
    const QVariantList meta = detail.meta();
    EXPECT_EQ(meta[0].toMap().value("value").toString(), "Saturday, March 9, 2024");
    // Entry 3 of the details is the resident, empty in this record; the page shows a word instead
    // of a blank.
    EXPECT_EQ(meta[3].toMap().value("value").toString(), "Vacant");
}

TEST_F(SavedInspectionPagesTest, TheSuggestedFileNameCarriesTheEasternDate)
{
    // 02:30 UTC on 10 March is the evening of 9 March in New York.
    EXPECT_EQ(InspectionDetailPageState::suggestedFileName(savedRecord({}, "2024-03-10T02:30:00.000Z")),
              "Inspection_Apt_4B_2024-03-09.pdf");
}

TEST_F(SavedInspectionPagesTest, ALockedFileIsWrittenBesideIt)
{
    // A folder in the chosen file's place stands for a file another program holds.
    ASSERT_TRUE(QDir().mkpath(path("Report.pdf")));
    picker->answerSave(path("Report.pdf"));
    InspectionDetailPageState detail;
    detail.setRecord(savedRecord({checklistItem("KITCHEN", "Stove", "Defect")}));
    Told told(detail);
    runTask(detail.runSavePdf());
    // The notice must name the file really written, Report_2.pdf, and not the one chosen in the
    // dialog.
    EXPECT_EQ(told.notices, QStringList{"PDF saved: " + QDir::toNativeSeparators(path("Report_2.pdf"))});
    EXPECT_TRUE(pdf_text::text(path("Report_2.pdf")).contains("KITCHEN | Stove"));
}

TEST_F(SavedInspectionPagesTest, SavingWritesTheReportWhereTheDialogSays)
{
    picker->answerSave(path("saved.pdf"));
    InspectionDetailPageState detail;
    detail.setRecord(savedRecord({checklistItem("KITCHEN", "Stove", "Defect")}, "2024-03-10T02:30:00.000Z"));
    Told told(detail);
    // runTask() returns only when the file is written and the notice sent, so the checks below
    // need no wait.
    runTask(detail.runSavePdf());
    ASSERT_EQ(picker->saveRequests().size(), 1);
    const SaveFileRequest& request = picker->saveRequests().first();
    EXPECT_EQ(request.title, "Save Inspection Report as PDF");
    EXPECT_EQ(request.suggestedName, "Inspection_Apt_4B_2024-03-09.pdf");
    EXPECT_EQ(request.extensions, QStringList{"pdf"});
    ASSERT_EQ(told.notices.size(), 1);
    EXPECT_EQ(told.notices[0], "PDF saved: " + QDir::toNativeSeparators(path("saved.pdf")));
    // Reading the text back from the PDF shows that the report was made from this record, where a
    // check for the file alone would accept an empty page.
    EXPECT_TRUE(pdf_text::text(path("saved.pdf")).contains("KITCHEN | Stove"));
    EXPECT_FALSE(detail.busy());
}

TEST_F(SavedInspectionPagesTest, CancellingTheDialogSaysNothingAndGivesTheButtonsBack)
{
    picker->answerSave(std::nullopt);
    InspectionDetailPageState detail;
    detail.setRecord(savedRecord({}));
    Told told(detail);
    runTask(detail.runSavePdf());
    EXPECT_TRUE(told.notices.isEmpty());
    // Two changes mean the flag went on and came back off. A flag left on would keep the buttons
    // disabled after a cancelled dialog.
    EXPECT_EQ(told.busyChanges, 2); // on, then off
    EXPECT_FALSE(detail.busy());
    EXPECT_TRUE(QDir(env.dir()).entryList({"*.pdf"}).isEmpty());
}

TEST_F(SavedInspectionPagesTest, AFailedBuildAndAMissingPrinterAreToldInOneLine)
{
    // An item that is no map cannot be drawn: the build fails.
    InspectionRecord broken = savedRecord({});
    // The record is made whole and then damaged in its payload, because savedRecord() accepts only
    // objects as items.
    broken.payload.insert("items", QJsonObject{{"k0", "not a map"}});
    InspectionDetailPageState detail;
    detail.setRecord(broken);
    Told told(detail);
    runTask(detail.runSavePdf());
    ASSERT_EQ(told.notices.size(), 1);
    EXPECT_TRUE(told.notices[0].startsWith("Unable to save PDF: ")) << told.notices[0].toStdString();
    // The report is built before the dialog is shown, so a failed build never asks the user for a
    // file name.
    EXPECT_TRUE(picker->saveRequests().isEmpty());

    // This computer has no printer: the no-printer sentence.
    detail.setRecord(savedRecord({}));
    runTask(detail.runPrint());
    ASSERT_EQ(told.notices.size(), 2);
    EXPECT_EQ(told.notices[1],
              "Unable to print report: Exception: No printer is available on this computer.");
    EXPECT_FALSE(detail.busy());
}

// ---- History -----------------------------------------------------------------------------

struct SavedInspectionHistoryQmlTest : SavedInspectionPagesTest, QmlPageTest {
    InspectionHistoryPageState* history = nullptr;

    void open(QSize size = QSize(900, 800))
    {
        // A new harness replaces the one before it, so a test may open the page several times, at
        // another size or in another language.
        qml = std::make_unique<QmlHarness>(size);
        QObject* page = qml->loadQml(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Korvalinde.Inspections
StackView {
    width: %1; height: %2
    initialItem: InspectionHistoryPage { apartmentNumber: "4B" }
}
)")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .toUtf8());
        ASSERT_NE(page, nullptr);
        // The page, its state object and the end of the first load are awaited in this order, so a
        // test can use history and its cards as soon as open() returns.
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("inspectionHistoryPage") != nullptr; }));
        history = qml->findObject("inspectionHistoryPage")
                      ->property("history")
                      .value<InspectionHistoryPageState*>();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return !history->busy(); }));
    }
};

TEST_F(SavedInspectionHistoryQmlTest, AnApartmentWithoutInspectionsSaysSo)
{
    // Nothing has been saved in this environment, so the page must show its message in place of an
    // empty list.
    open();
    EXPECT_EQ(text("historyMessage"), "No saved inspections yet.");
    EXPECT_EQ(text("savedInspectionTitle"), "Inspection History • Apartment 4B");
}

TEST_F(SavedInspectionHistoryQmlTest, DeletingAsksFirstThenRemovesTheInspection)
{
    auto& store = InspectionDatabaseService::shared();
    // Two inspections a day apart, the older saved first, so that the order on the page cannot
    // simply be the order of saving.
    runTask(store.saveInspection(draft("1741356300000000_4B", "2025-03-07T14:05:00.000Z")));
    runTask(store.saveInspection(draft("1741442700000000_4B", "2025-03-08T14:05:00.000Z")));
    open();
    ASSERT_EQ(history->cards().size(), 2);
    // Newest first, dated in Eastern time.
    EXPECT_EQ(text("historyCardDate"), "Sat, Mar 8");
    EXPECT_TRUE(
        text("historyCardLine").startsWith("9:05 AM EST • Move Out Inspection • Inspector: Sam Ortiz"));

    ASSERT_TRUE(qml->click("historyCardMenu"));
    // The menu entry may not exist until the menu opens, hence the test for null before the one
    // for visibility.
    ASSERT_TRUE(qml->waitFor(
        [&] { return qml->find("historyCardDelete") && qml->find("historyCardDelete")->isVisible(); }));
    ASSERT_TRUE(qml->click("historyCardDelete"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("deleteInspectionDialog"); }));
    // Cancel keeps it.
    ASSERT_TRUE(qml->click("deleteInspectionCancel"));
    // The dialog has to be gone before the menu is opened again, or the next click could meet it.
    ASSERT_TRUE(qml->waitFor(
        [&] { return !qml->findObject("deleteInspectionDialog")->property("visible").toBool(); }));
    EXPECT_EQ(runTask(store.inspectionsForApartment("4B")).size(), 2);

    ASSERT_TRUE(qml->click("historyCardMenu"));
    ASSERT_TRUE(qml->waitFor(
        [&] { return qml->find("historyCardDelete") && qml->find("historyCardDelete")->isVisible(); }));
    ASSERT_TRUE(qml->click("historyCardDelete"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("deleteInspectionDialog"); }));
    ASSERT_TRUE(qml->click("deleteInspectionConfirm"));
    ASSERT_TRUE(qml->waitFor([&] { return !history->busy() && history->cards().size() == 1; }));
    const QList<InspectionRecord> left = runTask(store.inspectionsForApartment("4B"));
    ASSERT_EQ(left.size(), 1);
    // The first card's menu was used, and the newest stands first, so the inspection of 7 March is
    // the one left.
    EXPECT_EQ(left.first().id, "1741356300000000_4B");
}

TEST_F(SavedInspectionHistoryQmlTest, AFailedDeletionIsToldInOneSentenceAndTheListReloads)
{
    runTask(InspectionDatabaseService::shared().saveInspection(
        draft("1741356300000000_4B", "2025-03-07T14:05:00.000Z")));
    // Counts the reads of the list, since the reload after a failed deletion leaves the same
    // single card and could not be seen otherwise.
    int reads = 0;
    auto& current = SavedInspectionStore::current();
    // The real function is copied out before it is replaced, so the counting version can call it
    // without calling itself.
    auto read = current.forApartment;
    // The captures live in the stored function object and not in the coroutine's frame, so this
    // function must not be replaced while a read is still running.
    current.forApartment = [&reads,
                            read](QString apartment) -> QCoro::Task<InspectionDatabaseService::Listing> {
        ++reads;
        co_return co_await read(apartment);
    };
    current.remove = [](QString) -> QCoro::Task<void> {
        throw AppError::network(QStringLiteral("The cloud could not be reached."));
        // Never reached, but its presence makes the lambda a coroutine. The exception is then kept
        // in the task and thrown where it is awaited, as a real failure would be, and not at the
        // call itself.
        co_return;
    };
    open();
    // Taken after open(), whose first load has already been counted; only a further read proves
    // the reload.
    const int before = reads;
    history->deleteInspection("1741356300000000_4B");
    ASSERT_TRUE(qml->waitFor([&] { return reads > before && !history->busy(); }));
    EXPECT_TRUE(qml->waitFor([&] {
        return text("historyNoticeText").startsWith("The inspection could not be deleted: ");
    })) << text("historyNoticeText").toStdString();
    // The inspection was not deleted, so its card must still be there after the reload.
    EXPECT_EQ(history->cards().size(), 1);
}

// An inspection the cloud refused for good is named above the list with the reason, in the
// page's language; the others are not.
TEST_F(SavedInspectionHistoryQmlTest, AnInspectionTheCloudRefusedIsNamedWithTheReason)
{
    InspectionRecord refused = savedRecord({}, "2025-03-08T14:05:00.000Z");
    // savedRecord() gives every record the same id, so the refused one needs its own for the
    // reason to be matched to it and not to the other.
    refused.id = QStringLiteral("1741442700000000_4B");
    const InspectionRecord shared = savedRecord({});
    SavedInspectionStore::current().forApartment =
        [refused, shared](QString) -> QCoro::Task<InspectionDatabaseService::Listing> {
        // The listing holds the records first and then the refusals, each an inspection id with
        // the reason. Only the first of the two records has one.
        co_return InspectionDatabaseService::Listing{
            {refused, shared},
            {{refused.id, QStringLiteral("The object exceeded the maximum allowed size.")}}};
    };
    open();
    // A refused inspection is still listed as a card; the message above the list comes in addition
    // to it.
    EXPECT_EQ(history->cards().size(), 2);
    EXPECT_EQ(text("sharingProblem"),
              "The inspection of Apartment 4B on Saturday, March 8, 2025, 9:05 AM EST could not be shared "
              "with the cloud: The object exceeded the maximum allowed size. It stays on this computer.");
    shoot(QStringLiteral("inspection_history_not_shared_en.png"));

    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    // The list is read again after the change of language, and the sentence checked below is the
    // one made by that reload.
    runTask(history->runReload());
    EXPECT_TRUE(text("sharingProblem").startsWith("La inspección del Apartamento 4B del sábado"))
        << text("sharingProblem").toStdString();
    // The sentence around it is Spanish, but the reason stays in the words in which the cloud gave
    // it.
    EXPECT_TRUE(text("sharingProblem")
                    .endsWith("no se pudo compartir con la nube: The object exceeded the maximum "
                              "allowed size. Se conserva en este equipo."))
        << text("sharingProblem").toStdString();
    shoot(QStringLiteral("inspection_history_not_shared_es.png"));
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

TEST_F(SavedInspectionHistoryQmlTest, ACardOpensItsDetail)
{
    runTask(InspectionDatabaseService::shared().saveInspection(
        draft("1741356300000000_4B", "2025-03-07T14:05:00.000Z")));
    open();
    ASSERT_TRUE(qml->click("historyCard-0"));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("inspectionDetailPage") != nullptr; }));
    // The history and the detail both name their title savedInspectionTitle, so a lookup may still
    // find the one below. Two titles in the scene are therefore accepted as a sign that the detail
    // has been built.
    ASSERT_TRUE(qml->waitFor([&] {
        return text("savedInspectionTitle") == "Inspection • Apartment 4B" ||
               qml->findAll("savedInspectionTitle").size() == 2;
    }));
    EXPECT_TRUE(qml->find("savePdfButton")->isVisible());
    EXPECT_TRUE(qml->find("printButton")->isVisible());
}

// The items of a saved inspection stand one under the other as soon as the detail opens, at the
// widths of a laptop and a desktop window: no chip on the next row, no rule through a text.
TEST_F(SavedInspectionHistoryQmlTest, TheDetailsRowsDoNotOverlapWhenItOpens)
{
    InspectionDraft d = draft("1741442700000000_4B", "2025-03-08T14:05:00.000Z");
    QJsonObject items;
    QStringList order;
    // Even items are defects with a long description, odd ones are satisfactory and have none, so
    // tall and short rows alternate and a wrong height pushes into the next row.
    for (int i = 0; i < 8; ++i) {
        const QString key = QStringLiteral("KITCHEN::Item %1").arg(i);
        // The byte array has to be a named variable, because constData() points into it and is
        // used in the calls below.
        const QByteArray name = QStringLiteral("Item %1").arg(i).toUtf8();
        items.insert(key, i % 2 ? checklistItem("KITCHEN", name.constData(), "Satisfactory")
                                : checklistItem("KITCHEN", name.constData(), "Defect",
                                                "The burner knob is loose and turns without lighting the "
                                                "flame; the igniter clicks but nothing catches",
                                                "Replace the knob and the igniter"));
        order << key;
    }
    d.payload.insert(QStringLiteral("items"), items);
    d.itemOrder = order;
    runTask(InspectionDatabaseService::shared().saveInspection(d));
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        open(size);
        ASSERT_TRUE(qml->click("historyCard-0"));
        ASSERT_TRUE(qml->waitFor([&] {
            // The history must have left the view and the section must be showing before positions
            // are measured; during the change of pages the detail may still be settling.
            auto* s = qml->find("detailSection-0");
            return s && s->isVisible() && !qml->find("inspectionHistoryPage")->isVisible();
        }));
        auto* section = qml->find("detailSection-0");
        const auto rows = qml->findAll("detailItem");
        ASSERT_EQ(rows.size(), 8);
        const auto inSection = [&](QQuickItem* item) {
            // All boxes are turned into coordinates of the section, since items with different
            // parents cannot be compared by their own x and y.
            return item->mapRectToItem(section, item->boundingRect());
        };
        qreal bottom =
            inSection(qobject_cast<QQuickItem*>(qml->findAll("detailSectionName").first())).bottom();
        for (QObject* o : rows) {
            auto* row = qobject_cast<QQuickItem*>(o);
            const QRectF box = inSection(row);
            // Each row must start at or below the end of the one before, with half a pixel allowed
            // for rounding. If that one ends at 100, a top of 99.5 passes and 99 fails. The check
            // relies on the rows coming in the order in which they are shown.
            EXPECT_GE(box.top(), bottom - 0.5) << "row " << rows.indexOf(o) << " at " << size.width();
            // Its own parts inside it.
            for (const char* part : {"detailStatus", "detailDescription", "detailRule"}) {
                auto* p = row->findChild<QQuickItem*>(QString::fromLatin1(part));
                ASSERT_NE(p, nullptr) << part;
                // The part must exist in each row but may be hidden, as a description is where
                // there is none; a hidden part takes no part in the layout check.
                if (!p->isVisible())
                    continue;
                const QRectF r = inSection(p);
                EXPECT_GE(r.top(), box.top() - 0.5) << part << " at " << size.width();
                EXPECT_LE(r.bottom(), box.bottom() + 0.5) << part << " at " << size.width();
            }
            // Moves the limit to the end of this row for the next one, and after the last row
            // leaves it at the end of the list.
            bottom = box.bottom();
        }
        // The last row must end within the section, or it would run into whatever follows.
        EXPECT_LE(bottom, section->height()) << size.width();
        shoot(QStringLiteral("inspection_detail_%1.png").arg(size.width()));
    }
}

} // namespace

// For review: the history of an apartment and the detail it opens, in checklist order.
TEST_F(SavedInspectionHistoryQmlTest, ScreenshotsOfTheHistoryAndTheDetail)
{
    // Makes pictures for people to look at and checks little itself, so an ordinary run skips it
    // and returns here.
    if (!qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
        GTEST_SKIP() << "screenshots only when KORVALINDE_SCREENSHOT_DIR is set";
    InspectionDraft d = draft("1741442700000000_4B", "2025-03-08T14:05:00.000Z");
    d.residentName = QStringLiteral("Ann Lee");
    // The counts match the four items added below: two satisfactory, one defect and one N/A.
    d.total = 4;
    d.satisfactory = 2;
    d.defects = 1;
    d.na = 1;
    d.payload.insert(QStringLiteral("items"),
                     QJsonObject{{"KITCHEN::Stove", checklistItem("KITCHEN", "Stove", "Defect",
                                                                  "Burner loose", "Replace knob")},
                                 {"KITCHEN::Sink", checklistItem("KITCHEN", "Sink", "Satisfactory")},
                                 {"BATHROOM::Toilet", checklistItem("BATHROOM", "Toilet", "Satisfactory")},
                                 {"BATHROOM::Tub", checklistItem("BATHROOM", "Tub", "N/A")}});
    // Sorted by key, the payload would start with BATHROOM; this list keeps KITCHEN first, as on
    // the checklist.
    d.itemOrder = QStringList{"KITCHEN::Stove", "KITCHEN::Sink", "BATHROOM::Toilet", "BATHROOM::Tub"};
    runTask(InspectionDatabaseService::shared().saveInspection(d));
    // A second, older inspection, so that the history shows more than one card and card 0 is the
    // one with items.
    runTask(InspectionDatabaseService::shared().saveInspection(
        draft("1741356300000000_4B", "2025-03-07T14:05:00.000Z")));
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        // Set before open(), so that both pages are built in the language of the picture.
        runTask(env.context().locale().setLanguage(language));
        open();
        ASSERT_EQ(history->cards().size(), 2);
        qml->screenshot(QStringLiteral("inspection_history_%1.png").arg(language));
        ASSERT_TRUE(qml->click("historyCard-0"));
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("inspectionDetailPage") != nullptr; }));
        // The condition is never true, so this waits out the whole time and lets the page change
        // come to rest before the picture is taken. The result is ignored on purpose.
        qml->waitFor([] { return false; }, 300);
        qml->screenshot(QStringLiteral("inspection_detail_%1.png").arg(language));
    }
}
