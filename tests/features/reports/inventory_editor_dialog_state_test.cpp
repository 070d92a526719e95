/*
 * Tests the state object behind the inventory editor without any QML: calls and properties stand
 * for the user's input, and the fixture's lambdas answer the dialogs that the form asks for by
 * signal. open() builds a new form and connects it, and the answers are taken from the fixture's
 * fields when the signal comes, so a test can change them between steps. Adding photos and reading
 * labels are coroutines, run to their end with runTask, or held by the test when it has to act
 * halfway. What the form has gathered is checked through its getters, build() or result().
 */
#include "core/saas/saas_test_support.h"

#include "core/inventory/inventory_service.h"
#include "core/inventory/label_ocr_service.h"
#include "features/reports/inventory_editor_dialog_state.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/fake_file_picker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// A picture of a label with these lines, as a file; blank when there are none.
QString drawLabel(const QString& path, const QStringList& lines)
{
    // QImage::save does not create the folder, so it is made here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Each line adds 90 pixels: two lines give 120 + 180 = 300, and no lines leave a white picture
    // 120 high.
    QImage label(1000, 120 + 90 * int(lines.size()), QImage::Format_RGB32);
    label.fill(Qt::white);
    QPainter painter(&label);
    QFont font(QStringLiteral("Liberation Sans"));
    // Large, bold and black on white, because a real OCR program has to read it.
    font.setPixelSize(60);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Row i begins at 60 + 90 * i and is 80 high, so the first two take 60 to 140 and 150 to 230
    // and never touch.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(30, 60 + 90 * i, 940, 80), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    // The painter has to let go of the image before it is saved.
    painter.end();
    label.save(path);
    return path;
}

InventoryItem storedItem(const QString& type)
{
    InventoryItem item;
    item.id = QStringLiteral("INV-100");
    item.inventoryType = type;
    item.name = QStringLiteral("Drill");
    item.quantity = 2.5;
    item.unit = QStringLiteral("box");
    item.status = QStringLiteral("Good");
    item.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    item.updatedAt = item.createdAt;
    return item;
}

// An editor in local mode, with a camera and a file dialog, answering the dialogs it asks for
// as the test says.
struct InventoryEditorTest : SaasFixture {
    // Replaced by each open(); pointers taken from the earlier form, such as its camera, end with
    // it.
    std::unique_ptr<InventoryEditorDialogState> form;
    std::unique_ptr<FakeCameraService> cameras;
    // Not owned: the environment holds the picker, so this pointer is good only until the next
    // pick().
    FakeFilePicker* picker = nullptr;
    // Like offered and setupShown, this goes on collecting when open() builds another form, so a
    // test with several forms counts over all of them.
    QStringList notices;
    QString source = InventoryEditorDialogState::ChoosePhoto; // the photo sheet's answer
    QStringList offered;                                      // texts of "Scanned Label / Text"
    // The answer to an offered text: true also fills a blank name and blank notes from it, false
    // leaves them alone. The scanned text itself is set either way.
    bool useOffered = false;
    int setupShown = 0;
    // Empty until a text is offered, which keeps "never offered" apart from "offered while not
    // scanning".
    std::optional<bool> scanningWhenOffered;

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 2, 1), QTime(10, 0)));
        cameras = std::make_unique<FakeCameraService>(path("camera"));
        env.env().setCamera(cameras->share());
        // Without a pick of its own, a test has a file dialog that is cancelled, and picker is
        // never null.
        pick(std::nullopt);
    }
    // Installs a file dialog with one answer, where no value stands for a cancelled dialog. A
    // dialog is used up by its answer, so a test calls this again before each further photo it
    // chooses.
    void pick(std::optional<QString> answer)
    {
        auto fake = std::make_unique<FakeFilePicker>(std::move(answer));
        // Taken before the move, after which fake is empty.
        picker = fake.get();
        env.env().setFilePicker(std::move(fake));
    }
    void open(std::optional<InventoryItem> item, const QString& type = {})
    {
        form = std::make_unique<InventoryEditorDialogState>();
        QObject::connect(form.get(), &PageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        // These lambdas run inside the signal, so the form has its answer before the emitting call
        // returns. That spares the tests from acting while a coroutine waits for a dialog.
        QObject::connect(form.get(), &InventoryEditorDialogState::photoSourceRequested,
                         [this] { form->choosePhotoSource(source); });
        QObject::connect(form.get(), &InventoryEditorDialogState::ocrResultRequested,
                         [this](const QString& text) {
                             offered.append(text);
                             // Read before the result is closed, to catch the form while it still
                             // counts as scanning.
                             scanningWhenOffered = form->scanning();
                             form->closeOcrResult(useOffered);
                         });
        // By default the setup dialog is only counted and turned down; a test that wants to type
        // the text has to put in its own answer.
        QObject::connect(form.get(), &InventoryEditorDialogState::ocrSetupRequested, [this] {
            ++setupShown;
            form->closeOcrSetup(false);
        });
        // Called after the connections, so nothing the form signals while opening is missed.
        form->open(std::move(item), type);
    }
    QString path(const QString& name) const { return QDir(env.dir()).filePath(name); }
    // Writes a few bytes that are no picture, enough for tests that only copy the file or whose
    // OCR never decodes it. Use path() alone to name a file that is already there.
    QString file(const QString& name)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write("jpeg-bytes");
        return path(name);
    }
};

} // namespace

TEST_F(InventoryEditorTest, AddModeStartsWithTheDefaultsOfItsType)
{
    struct Case {
        QString type;
        bool tool;
        QString status;
        QString statusLabel;
    };
    // Only the exact tools type makes a tool; an empty or unknown type is handled as a supply.
    const QList<Case> cases{
        {InventoryItem::CleaningSupplies, false, "In Stock", "Stock Status"},
        {InventoryItem::MaintenanceTools, true, "Operational", "Equipment Status"},
        {QString(), false, "In Stock", "Stock Status"},
        {QStringLiteral("maintenance"), false, "In Stock", "Stock Status"}, // the test is case-sensitive
    };
    for (const Case& c : cases) {
        open(std::nullopt, c.type);
        EXPECT_EQ(form->title(), QStringLiteral("Add Inventory Item"));
        EXPECT_EQ(form->isTool(), c.tool) << c.type.toStdString();
        EXPECT_EQ(form->status(), c.status);
        // The default has to be the first choice, not merely one of them.
        EXPECT_EQ(form->statusChoices().first(), c.status);
        EXPECT_EQ(form->statusLabel(), c.statusLabel);
        EXPECT_EQ(form->property("quantity").toString(), QStringLiteral("1"));
        EXPECT_EQ(form->property("unit").toString(), QStringLiteral("each"));
        EXPECT_FALSE(form->hasScannedText());
    }
}

TEST_F(InventoryEditorTest, AnEditedItemShowsItsValuesAndKeepsAStatusOutsideTheChoices)
{
    InventoryItem tool = storedItem(InventoryItem::MaintenanceTools);
    tool.photos = {QStringLiteral("org-storage://inspection-media/o/inventory/INV-100/a.jpg")};
    tool.scannedText = QStringLiteral("0123");
    open(tool, InventoryItem::CleaningSupplies); // the item's own type wins
    EXPECT_EQ(form->title(), QStringLiteral("Edit Inventory Item"));
    EXPECT_TRUE(form->isTool());
    EXPECT_EQ(form->property("quantity").toString(), QStringLiteral("2.5"));
    // "Good" is no choice for a tool, so the control shows the first choice, while build() below
    // still gives "Good" because nothing was picked.
    EXPECT_EQ(form->shownStatus(), QStringLiteral("Operational"));
    EXPECT_EQ(form->photos(), tool.photos);
    EXPECT_TRUE(form->hasScannedText());

    // Moved on by an hour to show that the time of change is taken when the item is built, while
    // the time of creation stays that of the stored item.
    env.clock().set(QDateTime(QDate(2026, 2, 1), QTime(11, 0)));
    const InventoryItem kept = form->build();
    EXPECT_EQ(kept.id, tool.id);
    EXPECT_EQ(kept.status, QStringLiteral("Good"));
    EXPECT_EQ(kept.inventoryType, InventoryItem::MaintenanceTools);
    EXPECT_EQ(kept.createdAt, tool.createdAt);
    EXPECT_EQ(kept.updatedAt, QDateTime(QDate(2026, 2, 1), QTime(11, 0)));
    EXPECT_EQ(kept.quantity, 2.5);

    form->pickStatus(QStringLiteral("Needs Repair"));
    EXPECT_EQ(form->build().status, QStringLiteral("Needs Repair"));
    form->pickStatus(QString()); // a pick without a value
    // An empty pick counts as a pick: it leads to the default status of a tool, not back to the
    // stored "Good".
    EXPECT_EQ(form->build().status, QStringLiteral("Operational"));

    // Whole numbers lose their decimals, fractions stay short, and very small values change to
    // exponent form, as 1e-7 does with "1e-07". Negative values are shown as they are.
    const QList<std::pair<double, QString>> quantities{
        {3, "3"}, {0, "0"}, {0.1, "0.1"}, {-2, "-2"}, {1e-7, "1e-07"}};
    for (const auto& [quantity, text] : quantities)
        EXPECT_EQ(InventoryEditorDialogState::quantityText(quantity), text);
}

TEST_F(InventoryEditorTest, SavingTrimsTheTextsAndValidatesNothing)
{
    open(std::nullopt, InventoryItem::CleaningSupplies);
    struct Case {
        QString quantity;
        QString unit;
        double savedQuantity;
        QString savedUnit;
    };
    // A quantity that is not wholly a number is saved as 0: "1,5" fails on its comma, and "inf"
    // does not become infinity. Spaces around a number are dropped, so " 4.25 " gives 4.25. A unit
    // that is blank after trimming becomes "each".
    const QList<Case> cases{{"abc", "", 0, "each"},
                            {" 4.25 ", "  ", 4.25, "each"},
                            {"", " gal ", 0, "gal"},
                            {"1,5", "box", 0, "box"},
                            {"inf", "box", 0, "box"}};
    // One form serves all the cases, as build() can be called any number of times and takes the
    // fields as they are then.
    for (const Case& c : cases) {
        form->setProperty("quantity", c.quantity);
        form->setProperty("unit", c.unit);
        const InventoryItem item = form->build();
        EXPECT_EQ(item.quantity, c.savedQuantity) << c.quantity.toStdString();
        EXPECT_EQ(item.unit, c.savedUnit);
    }
    form->setProperty("name", QString());
    form->setProperty("brand", QStringLiteral("  Acme "));
    form->setProperty("serial", QStringLiteral(" SN-1 "));
    form->setProperty("notes", QStringLiteral("\n note \n"));
    // The test clock stands still unless told to move, so both times of the new item can be
    // compared with this one exactly.
    const QDateTime now = env.clock().now();
    const InventoryItem item = form->build();
    EXPECT_EQ(item.name, QString());
    EXPECT_EQ(item.brand, QStringLiteral("Acme"));
    EXPECT_EQ(item.serialNumber, QStringLiteral("SN-1"));
    EXPECT_EQ(item.notes, QStringLiteral("note"));
    EXPECT_EQ(item.status, QStringLiteral("In Stock"));
    // Only the prefix is checked, as the rest of a new id is not fixed.
    EXPECT_TRUE(item.id.startsWith(QStringLiteral("INV-")));
    EXPECT_EQ(item.createdAt, now);
    EXPECT_EQ(item.updatedAt, now);

    // Saving closes with the item; a form closed without saving gives nothing.
    form->save();
    ASSERT_TRUE(form->result());
    EXPECT_EQ(form->result()->brand, QStringLiteral("Acme"));
    // A new form, so that the result saved above cannot be taken for this one's.
    open(std::nullopt);
    form->close();
    // Saving after the close comes too late: the form has already ended without a result.
    form->save();
    EXPECT_FALSE(form->result());
}

TEST_F(InventoryEditorTest, UseInItemFillsOnlyABlankNameAndBlankNotes)
{
    // One character more than a name taken from a label may have, so the cut shows.
    const QString longLine = QString(61, u'x');
    struct Case {
        QString name;
        QString notes;
        QString text;
        QString newName;
        QString newNotes;
    };
    // In the first case two blank lines are passed over, and the 61 characters of the third become
    // a name of 60, while the notes keep the whole text with its line ends. A name of two spaces
    // counts as blank in the third case. In the last one no line has any text, so the name stays
    // empty, yet the notes still get the heading and the text.
    const QList<Case> cases{
        {"", "", "\r\n   \r\n" + longLine + "\r\nSN 55", QString(60, u'x'),
         "Scanned label/text:\n\r\n   \r\n" + longLine + "\r\nSN 55"},
        {"Drill", "", "MODEL 7\nSN 5", "Drill", "Scanned label/text:\nMODEL 7\nSN 5"},
        {"  ", "kept", " MODEL 7 ", "MODEL 7", "kept"},
        {"", "", "\n \n", "", "Scanned label/text:\n\n \n"},
    };
    for (const Case& c : cases) {
        // A new form for each case, so no name or notes are left over from the one before.
        open(std::nullopt, InventoryItem::MaintenanceTools);
        form->setName(c.name);
        form->setNotes(c.notes);
        form->useInItem(c.text);
        EXPECT_EQ(form->name(), c.newName) << c.text.toStdString();
        EXPECT_EQ(form->notes(), c.newNotes) << c.text.toStdString();
    }
}

// The real program reads the label of a chosen photo; the text is offered and replaces what
// was scanned before, also on a supply whose barcode it held.
TEST_F(InventoryEditorTest, ScanningALabelOffersTheTextReadAndRescanningReplacesABarcode)
{
    const QString label = drawLabel(path("Pictures/label.png"), {"DEWALT DRILL", "MODEL DW7150"});
    pick(label);
    open(std::nullopt, InventoryItem::MaintenanceTools);
    useOffered = true;
    // True has the label read once the photo is added; with false the photo is only added.
    runTask(form->runAddPhoto(true));
    // Fatal, since the next lines index the list; the notices are printed because a failed reading
    // would be told there.
    ASSERT_EQ(offered.size(), 1) << notices.join(u'|').toStdString();
    EXPECT_TRUE(offered[0].contains(QStringLiteral("DW7150"))) << offered[0].toStdString();
    EXPECT_EQ(scanningWhenOffered, true); // the photo and label buttons are off meanwhile
    EXPECT_FALSE(form->scanning());
    EXPECT_EQ(form->scannedText(), offered[0]);
    EXPECT_EQ(form->name(), QStringLiteral("DEWALT DRILL"));
    EXPECT_EQ(form->photos().size(), 1);
    // One dialog was enough: the photo that was added is also the one that is read.
    EXPECT_EQ(picker->requests().size(), 1);

    InventoryItem supply = storedItem(InventoryItem::CleaningSupplies);
    supply.scannedText = QStringLiteral("0123456789012");
    supply.photos = {label};
    // The new form starts with the barcode as its scanned text. The list of offered texts goes on,
    // so this reading's text is at index 1.
    open(supply);
    useOffered = false;
    pick(label);
    EXPECT_TRUE(form->hasScannedText());
    // Reads a photo the item already has instead of adding one.
    runTask(form->runScanExistingPhoto());
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(form->scannedText(), offered[1]); // set before the result was closed
    EXPECT_EQ(form->name(), QStringLiteral("Drill"));
    EXPECT_EQ(form->notes(), QString());
    EXPECT_TRUE(form->build().scannedText.contains(QStringLiteral("DW7150")));
}

TEST_F(InventoryEditorTest, NoTextReadOffersTypingItAndTypedTextChangesNeitherNameNorNotes)
{
    // A picture without text makes the form ask for the setup dialog, where a readable label would
    // have its text offered.
    pick(drawLabel(path("Pictures/blank.png"), {}));
    InventoryItem tool = storedItem(InventoryItem::MaintenanceTools);
    tool.scannedText = QStringLiteral("old text");
    open(tool);
    QStringList prefilled;
    QObject::connect(form.get(), &InventoryEditorDialogState::manualTextRequested,
                     [&](const QString& text) { prefilled.append(text); });
    // Takes away the fixture's own answer, which turns the dialog down; otherwise both lambdas
    // would answer the same request.
    QObject::disconnect(form.get(), &InventoryEditorDialogState::ocrSetupRequested, nullptr, nullptr);
    QObject::connect(form.get(), &InventoryEditorDialogState::ocrSetupRequested,
                     [&] { form->closeOcrSetup(true); });
    runTask(form->runAddPhoto(true));
    // The request for typed text may come after the task has ended, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !prefilled.isEmpty(); }));
    EXPECT_EQ(prefilled, QStringList{QString()}); // the text read (none) replaced the old one
    EXPECT_FALSE(form->scanning());
    // The typed text is trimmed at both ends, the line break included, and keeps its inner space.
    form->closeManualText(true, QStringLiteral("  SN 44-12 \n"));
    EXPECT_EQ(form->scannedText(), QStringLiteral("SN 44-12"));
    EXPECT_EQ(form->name(), QStringLiteral("Drill"));
    EXPECT_EQ(form->notes(), QString());
    // With false the text handed over is ignored, and the one typed before stays.
    form->closeManualText(false, QStringLiteral("dropped"));
    EXPECT_EQ(form->scannedText(), QStringLiteral("SN 44-12"));
}

TEST_F(InventoryEditorTest, AFailedReadingIsANoticeWithoutItsExceptionWordAndKeepsTheText)
{
    // Both places to look for the program lead to a folder that is never made, so it is not found
    // even on a computer that has it.
    LabelOcrService::Options missing;
    missing.installRoots = {path("nowhere")};
    missing.searchPath = QStringList{path("nowhere")};
    LabelOcrService::instance().setOptions(missing);
    InventoryItem tool = storedItem(InventoryItem::MaintenanceTools);
    tool.scannedText = QStringLiteral("kept");
    tool.photos = {file("Pictures/a.jpg")};
    open(tool);
    runTask(form->runScanExistingPhoto());
    // The whole list is compared, so the message must stand alone, with nothing before it and no
    // second notice after it.
    EXPECT_EQ(notices,
              QStringList{"Tesseract OCR is not installed on this Windows computer. Install Tesseract "
                          "OCR, then try Scan Label / Text again."});
    EXPECT_EQ(form->scannedText(), QStringLiteral("kept"));
    EXPECT_FALSE(form->scanning());
    EXPECT_TRUE(offered.isEmpty());
    // The setup dialog is for a reading that found no text; a reading that failed gives only the
    // notice.
    EXPECT_EQ(setupShown, 0);
}

// Closed while the label is read: the text read changes nothing and nothing is offered.
TEST_F(InventoryEditorTest, AnEditorClosedDuringTheReadingChangesNothing)
{
    const QString bin = path("bin");
    QDir().mkpath(bin);
    // A script takes the OCR program's name and place, so the test decides how long the reading
    // lasts.
    QFile script(QDir(bin).filePath(QStringLiteral("tesseract")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script creates the file "started", looks every 0.02 seconds for the file "gate", and
    // only then prints its text. The first file tells the test that the reading is under way, and
    // the second lets it end.
    script.write(
        QStringLiteral("#!/bin/sh\ntouch '%1'\nwhile [ ! -f '%2' ]; do sleep 0.02; done\necho LATE TEXT\n")
            .arg(path("started"), path("gate"))
            .toUtf8());
    // Linux refuses to run a file that is still open for writing, so it is closed first.
    script.close();
    // A newly written file is not executable, and the script has to be run as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    LabelOcrService::Options standIn;
    standIn.installRoots = {path("nowhere")};
    standIn.searchPath = QStringList{bin};
    LabelOcrService::instance().setOptions(standIn);

    InventoryItem tool = storedItem(InventoryItem::MaintenanceTools);
    tool.scannedText = QStringLiteral("kept");
    tool.photos = {file("Pictures/a.jpg")};
    open(tool);
    int changes = 0;
    QObject::connect(form.get(), &InventoryEditorDialogState::changed, [&] { ++changes; });
    // The task is kept and not run to its end, so the editor can be closed while the program is
    // still at work.
    QCoro::Task<void> reading = form->runOcr(tool.photos.first());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path("started")); }));
    EXPECT_TRUE(form->scanning());
    form->close();
    // Counted after the close, as closing may itself signal a change; only changes from here on
    // would come from the late text.
    const int changesAtClose = changes;
    // Opening it for writing creates the file, and its mere existence lets the script go on.
    QFile(path("gate")).open(QIODevice::WriteOnly);
    // The reading is followed to its end, so the late text has arrived before the checks below;
    // without this they would pass too early.
    runTask(std::move(reading));
    EXPECT_EQ(changes, changesAtClose);
    EXPECT_EQ(form->scannedText(), QStringLiteral("kept"));
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

// Photos are copied when added: a new item's into a "draft-" folder of each moment, an edited
// item's into its own (sanitised) folder; removing one keeps its file.
TEST_F(InventoryEditorTest, PhotosAreCopiedWhenAddedAndRemovingOneKeepsItsFile)
{
    pick(file("Pictures/one.jpg"));
    open(std::nullopt, InventoryItem::CleaningSupplies);
    runTask(form->runAddPhoto(false));
    // The draft folder is named after the moment, so the clock has to move for the second copy to
    // get a folder of its own. The same file is chosen both times.
    env.clock().advanceMs(1500);
    pick(path("Pictures/one.jpg")); // a fake dialog answers once
    runTask(form->runAddPhoto(false));
    ASSERT_EQ(form->photos().size(), 2) << notices.join(u'|').toStdString();
    const QString first = form->photos()[0];
    const QString second = form->photos()[1];
    const QDir root(InventoryService::photoRoot());
    EXPECT_TRUE(QFileInfo(first).absolutePath().startsWith(root.filePath(QStringLiteral("draft-"))));
    EXPECT_TRUE(QFileInfo(second).absolutePath().startsWith(root.filePath(QStringLiteral("draft-"))));
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_EQ(form->photoCountText(), QStringLiteral("2 photos"));

    // Photos are removed by position, and those behind move up: the second photo is the only one
    // left in the built item.
    form->removePhoto(0);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(form->build().photos, QStringList{second});
    EXPECT_EQ(form->photoCountText(), QStringLiteral("1 photo"));

    // A cloud identifier is made one folder inside the root.
    InventoryItem cloud = storedItem(InventoryItem::MaintenanceTools);
    // Used as it stands, this id would lead two folders up and out of the photo root.
    cloud.id = QStringLiteral("../../x");
    open(cloud);
    pick(path("Pictures/one.jpg"));
    runTask(form->runAddPhoto(false));
    ASSERT_EQ(form->photos().size(), 1);
    // The slash at the end keeps out a neighbouring folder whose name merely begins like the
    // root's.
    EXPECT_TRUE(QFileInfo(form->photos()[0]).absolutePath().startsWith(root.absolutePath() + u'/'));
    // The expected folder name comes from the service itself, so the rule for making an id into a
    // folder name is not repeated here.
    EXPECT_EQ(QFileInfo(form->photos()[0]).dir().dirName(),
              InventoryService::photoFolder(cloud.id).value().section(u'/', -1));

    // A dismissed sheet and a cancelled file dialog add nothing.
    pick(std::nullopt);
    runTask(form->runAddPhoto(false));
    // An empty source is the photo sheet dismissed without a choice, so no file dialog is needed.
    source = QString();
    runTask(form->runAddPhoto(false));
    EXPECT_EQ(form->photos().size(), 1);
}

TEST_F(InventoryEditorTest, TheCameraGivesAPhotoOrTellsWhyNot)
{
    // The photo sheet now answers with the camera, and the file dialog plays no part in this test.
    source = InventoryEditorDialogState::TakePhoto;
    open(std::nullopt, InventoryItem::MaintenanceTools);
    // No camera has been added yet, so the form can only tell that there is none.
    runTask(form->runAddPhoto(false));
    EXPECT_EQ(notices, QStringList{"No camera was detected on this device."});

    const QString picture = drawLabel(path("shot.png"), {"X"});
    cameras->addCamera(QStringLiteral("back"), picture);
    // The camera is found but cannot be opened; the notice has to carry the device's own words,
    // here "busy".
    cameras->failOpen(QStringLiteral("back"), QStringLiteral("busy"));
    runTask(form->runAddPhoto(false));
    EXPECT_EQ(notices.last(), QStringLiteral("Camera could not be opened: busy"));
    cameras->clearFailures();

    // CANCEL gives nothing; CAPTURE a photo copied into the item's folder. The camera is let go.
    for (const bool capture : {false, true}) {
        // Stands in for the camera dialog's buttons. The signal comes at several steps, so it acts
        // only when the camera is open and not already taking a picture.
        QMetaObject::Connection answer =
            QObject::connect(form->camera(), &StillCamera::changed, [&, capture] {
                if (!form->camera()->isOpen() || form->camera()->capturing())
                    return;
                StillCamera* camera = form->camera();
                // Put off until the signal has returned, so that the camera is not captured from
                // or cancelled inside its own notification. With the camera as context, the call
                // is dropped if the camera goes first.
                QTimer::singleShot(0, camera,
                                   [camera, capture] { capture ? camera->capture() : camera->cancel(); });
            });
        runTask(form->runAddPhoto(false));
        // Otherwise the first round's CANCEL would also answer in the second round, next to its
        // CAPTURE.
        QObject::disconnect(answer);
        EXPECT_FALSE(form->camera()->isOpen());
    }
    // The cancelled round added nothing, so the one photo is from the captured round.
    ASSERT_EQ(form->photos().size(), 1);
    EXPECT_TRUE(form->photos()[0].startsWith(InventoryService::photoRoot()));
    // Three opens: the busy one, the cancelled one and the captured one. The first try had no
    // camera to open.
    EXPECT_EQ(cameras->openedPresets(), QList<CameraPreset>(3, CameraPreset::Medium)); // with the failed open
    EXPECT_EQ(cameras->liveSessions(), 0);
    // The two notices are those of the missing and the busy camera; neither CANCEL nor CAPTURE
    // adds one.
    EXPECT_EQ(notices.size(), 2);
}

// A camera slow to open: the still camera says it is starting (its dialog shows a ring) until the
// camera is open; CANCEL meanwhile gives nothing once it opens, and the camera is let go.
TEST_F(InventoryEditorTest, TheCameraIsStartingUntilItOpensAndCancelMeanwhileGivesNothing)
{
    source = InventoryEditorDialogState::TakePhoto;
    open(std::nullopt, InventoryItem::MaintenanceTools);
    cameras->addCamera(QStringLiteral("back"), drawLabel(path("shot.png"), {"X"}));
    // One form and one camera serve both rounds, so the single connection below answers in each of
    // them.
    StillCamera* camera = form->camera();
    // Once open, the dialog's CAPTURE is pressed: a photo is added unless CANCEL came first.
    const QMetaObject::Connection answer = QObject::connect(camera, &StillCamera::changed, [camera] {
        if (camera->isOpen() && !camera->capturing())
            QTimer::singleShot(0, camera, [camera] { camera->capture(); });
    });

    for (const bool cancelWhileStarting : {false, true}) {
        SCOPED_TRACE(cancelWhileStarting);
        // Holds the opening back until the test releases it, which keeps the camera in its
        // starting state for as long as the checks need.
        cameras->setHoldOpens(true);
        // Kept and not run to its end, as it cannot finish before the held opening is released
        // below.
        QCoro::Task<void> adding = form->runAddPhoto(false);
        // The source is chosen and the camera listed; its opening waits on the test.
        ASSERT_TRUE(waitUntil([&] { return cameras->heldOpens() == 1; }));
        EXPECT_TRUE(camera->starting());
        EXPECT_FALSE(camera->isOpen());
        if (cancelWhileStarting)
            camera->cancel();
        // In the second round the camera opens only after the CANCEL, so the form has to let it go
        // again without taking a picture.
        cameras->finishHeldOpens();
        // Followed to the end, so the camera's state and the photo count below are final for this
        // round.
        runTask(std::move(adding));
        EXPECT_FALSE(camera->starting());
        EXPECT_FALSE(camera->isOpen());
        // The first round's photo only.
        EXPECT_EQ(form->photos().size(), 1);
    }
    QObject::disconnect(answer);
    // Counted at the camera over both rounds: the cancelled one did not even take a picture that
    // was then thrown away.
    EXPECT_EQ(cameras->picturesTaken(), 1);
    EXPECT_EQ(cameras->liveSessions(), 0);
}
