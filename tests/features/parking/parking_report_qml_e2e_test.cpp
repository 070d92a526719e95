/*
 * Checks the PDF report of the parking page from the loaded rows to the file on disk. The fixture
 * fills a workspace with a building, two spaces, one assignment and a drawing, and replaces the
 * file dialog with a fake whose answer is set before a save starts. Two tests drive the page state
 * directly and read notices, dialog requests and the PDF text; the last one presses the button in
 * the loaded QML page and waits for the notice to appear.
 */
#include "features/parking/parking_garage_manager_page_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"
#include "support/pdf_text.h"
#include "support/png_bytes.h"
#include "support/qml_page_test.h"
#include "support/test_images.h"

#include <QDir>
#include <QFile>

namespace {

// A manager's garage with a drawing: a placed space with a car on it and a free space, read from
// the workspace server, in New York time on 1 March 2027 at noon.
struct ParkingReportE2eTest : DataE2eFixture, QmlPageTest {
    LocalZone zone{"America/New_York"};
    QString org;
    QString building;
    QString freeSpace;
    // Filled through openState(), in the order the page sends them; the button test reads the
    // notice from the page instead.
    QStringList notices;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        // New York is five hours behind UTC on this date, as daylight time has not begun, so 17:00
        // UTC becomes the 12:00 expected in the report heading.
        env.clock().set(QDateTime(QDate(2027, 3, 1), QTime(17, 0), Qt::UTC));
        signIn(workspace.manager);
        building = insert("buildings", {{"name", "Harbor View Tower"}});
        const QString ana = insert("residents", {{"building_id", building}, {"name", "Ana Morales"}});
        // P-01 gets plan coordinates and P-02 gets none, which is what makes one space placed and
        // the other not. The ids are kept because the assignment needs this one and a test deletes
        // the other.
        const QString placed = insert("parking_spaces", {{"building_id", building},
                                                         {"label", "P-01"},
                                                         {"display_order", 2},
                                                         {"plan_x", 0.25},
                                                         {"plan_y", 0.5}});
        freeSpace =
            insert("parking_spaces", {{"building_id", building}, {"label", "P-02"}, {"display_order", 1}});
        insert("parking_assignments", {{"building_id", building},
                                       {"parking_space_id", placed},
                                       {"resident_id", ana},
                                       {"vehicle_plate", "KLM 4412"},
                                       {"vehicle_color", "Blue"}});
        // The same path is used for the upload and for the layout row, so the page can find the
        // stored picture through the row.
        const QString drawing = org + "/" + building + "/garage-plan-1.png";
        const WorkspaceReply put =
            serviceRequest("POST", QStringLiteral("/storage/v1/object/parking-private/") + drawing,
                           pngBytes(test_images::flat(QSize(800, 400), QColor(0xE0, 0xF0, 0xE0))),
                           {{"Content-Type", "image/png"}});
        // A fatal failure here keeps the test body from running without its drawing.
        ASSERT_EQ(put.status, 200) << put.body.toStdString();
        insert("parking_garage_layouts",
               {{"building_id", building}, {"layout_path", drawing}, {"file_name", "plan.png"}});
    }
    // Takes the row by value and adds the organization to that copy, so callers leave it out.
    // Returns the id the server gave the new row, for use in rows that refer to it; a reply
    // without a string id gives an empty string.
    QString insert(const QString& table, QJsonObject row)
    {
        row.insert("organization_id", org);
        return ws.serviceInsert(table, row).at(0).toObject().value(QStringLiteral("id")).toString();
    }
    std::unique_ptr<ParkingGarageManagerPageState> openState()
    {
        auto page = std::make_unique<ParkingGarageManagerPageState>();
        page->setCanManage(true);
        // Connected before the load, so a notice sent during loading would be recorded too and
        // break the exact comparisons in the tests.
        QObject::connect(page.get(), &PageState::notice,
                         [this](const QString& text) { notices.append(text); });
        runTask(page->load());
        return page;
    }
    // Installs a picker that answers the save dialog with this path, or cancels it for nullopt.
    // The environment takes ownership, and the returned pointer is for reading the recorded
    // requests until another picker is installed.
    FakeFilePicker* saveTo(std::optional<QString> path)
    {
        auto picker = std::make_unique<FakeFilePicker>(std::nullopt);
        picker->answerSave(std::move(path));
        FakeFilePicker* seen = picker.get();
        env.env().setFilePicker(std::move(picker));
        return seen;
    }
};

} // namespace

// The report is made from the rows the page shows, with no read of its own: a space removed at
// the server after the load is still in it, and the drawing the load fetched is printed.
TEST_F(ParkingReportE2eTest, TheReportIsSavedFromTheRowsShownWhereTheDialogSays)
{
    auto page = openState();
    // Makes sure the drawing arrived with the load, since the report takes it from there.
    ASSERT_FALSE(page->garage().planBytes().isEmpty());
    serviceRequest("DELETE", QStringLiteral("/rest/v1/parking_spaces?id=eq.") + freeSpace);
    const QString target = QDir(env.dir()).filePath(QStringLiteral("garage.pdf"));
    FakeFilePicker* dialog = saveTo(target);

    runTask(page->runSavePdf());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Parking report saved as PDF.")});
    EXPECT_FALSE(page->busy());
    ASSERT_EQ(dialog->saveRequests().size(), 1);
    EXPECT_EQ(dialog->saveRequests()[0].title, QStringLiteral("Save parking garage report"));
    EXPECT_EQ(dialog->saveRequests()[0].suggestedName, QStringLiteral("Parking_Garage_Report.pdf"));
    EXPECT_EQ(dialog->saveRequests()[0].extensions, QStringList{QStringLiteral("pdf")});

    ASSERT_TRUE(QFile::exists(target));
    const QString first = pdf_text::text(target, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Harbor View Tower · 2027-03-01 12:00")))
        << first.toStdString();
    // P-01 has the assignment and P-02 has none, hence 2, 1 and 1. A fresh read after the deletion
    // would have found one space and none available.
    EXPECT_TRUE(first.contains(QStringLiteral("2 spaces · 1 assigned · 1 available")));
    EXPECT_TRUE(first.contains(QStringLiteral("KLM 4412")));
    EXPECT_FALSE(first.contains(QStringLiteral("No garage drawing has been uploaded.")));
    // The 800 x 400 drawing, printed 539 points wide, needs no more pixels than it has.
    EXPECT_EQ(pdf_text::imageSizes(target), QStringList{QStringLiteral("800 x 400")});
    // The space deleted at the server is printed on the second page.
    EXPECT_TRUE(pdf_text::text(target, 2).contains(QStringLiteral("P-02")));
}

// Cancelling says nothing and writes nothing; a write that fails says why in one sentence and
// leaves no file, and the page stays as it was.
TEST_F(ParkingReportE2eTest, ACancelIsSilentAndAFailedWriteIsToldWithoutAFile)
{
    auto page = openState();
    saveTo(std::nullopt);
    runTask(page->runSavePdf());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(page->error(), QString());
    EXPECT_FALSE(page->busy());

    // This folder is never created, so the file cannot be opened for writing. The later check also
    // shows that saving does not create the folder on its own.
    const QString folder = QDir(env.dir()).filePath(QStringLiteral("gone"));
    saveTo(QDir(folder).filePath(QStringLiteral("garage.pdf")));
    runTask(page->runSavePdf());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("The parking report could not be saved: ")))
        << notices[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(page->error(), QString());
    EXPECT_FALSE(page->busy());
    // Both spaces are still listed, so the failed save did not disturb the loaded rows.
    EXPECT_EQ(page->spaceCardModel()->rowCount(), 2);
}

// Follows the same save through the QML page. The picker must be in place before the click,
// because the click is what opens the dialog.
TEST_F(ParkingReportE2eTest, TheButtonSavesTheReportAndSaysSo)
{
    const QString target = QDir(env.dir()).filePath(QStringLiteral("from_button.pdf"));
    saveTo(target);
    qml = std::make_unique<QmlHarness>(QSize(1440, 900));
    QObject* root = qml->load(QStringLiteral("ParkingGarageManagerPage"),
                              {{"width", 1440}, {"height", 900}, {"canManage", true}});
    ASSERT_NE(root, nullptr);
    auto* state = root->property("pageState").value<ParkingGarageManagerPageState*>();
    // Waiting for the two rows as well as for the end of loading rules out a moment when loading
    // has not started yet.
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading() && state->spaceCardModel()->rowCount() == 2; }));
    qml->settle();
    ASSERT_TRUE(qml->click("savePdfButton"));
    // The save runs on after the click returns, so the test waits up to 20 seconds for the notice
    // before it looks for the file.
    ASSERT_TRUE(qml->waitFor([&] { return shown("parkingNotice"); }, 20'000));
    EXPECT_EQ(text("parkingNoticeText"), QStringLiteral("Parking report saved as PDF."));
    EXPECT_TRUE(QFile::exists(target));
    shoot(QStringLiteral("parking_report_saved_1440x900.png"));
}
