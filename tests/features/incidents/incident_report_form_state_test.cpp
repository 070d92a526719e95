/*
 * Drives one incident report form through its properties, its file pick and its save, with a set
 * clock, a New York zone and a fake file picker. SetUp() makes the form after the clock is set,
 * because the id and the shown time are checked against that clock. For attachments, file() makes
 * source files on disk, answer() installs what the picker will return, and pick() runs the form's
 * task, so answer() has to come before pick(). Results are read from the form, from the copies in
 * its attachment folder, and from the map of save(), which IncidentPresentation::fromMap turns
 * back into a report.
 */
#include "features/incidents/incident_report_form_state.h"

#include "core/saas/saas_test_support.h"
#include "features/incidents/incident_presentation.h"
#include "support/event_wait.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct IncidentFormTest : SaasFixture {
    // On 7 March 2026 New York is still five hours behind UTC, so the clock's 13:05 UTC must show
    // as 8:05 AM.
    LocalZone zone{"America/New_York"};
    std::unique_ptr<IncidentReportFormState> form;
    // Not owned: the environment holds the picker, and each answer() points this at the newest
    // one. It is null until the first answer().
    FakeFilePicker* picker = nullptr;

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(13, 5, 30), Qt::UTC));
        form = std::make_unique<IncidentReportFormState>();
        form->setApartmentNumber(QStringLiteral("4B"));
    }
    QString file(const QString& name, qint64 size)
    {
        const QString path = QDir(env.dir()).filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the length without writing content, so a file at the size limit is cheap to make.
        EXPECT_TRUE(f.resize(size));
        return path;
    }
    // A list stands for the chosen paths, std::nullopt for a cancelled dialog.
    void answer(std::optional<QStringList> paths)
    {
        auto fake = FakeFilePicker::several(std::move(paths));
        // Taken before the move, which hands the fake over and leaves nothing here to ask for the
        // pointer.
        picker = fake.get();
        env.env().setFilePicker(std::move(fake));
    }
    void pick()
    {
        runTask(form->runPick());
        EXPECT_FALSE(form->busy());
    }
    // Leaves out the location, which is preset. The blanks and the newline around the texts are
    // there for save() to trim.
    void fillRequired()
    {
        form->setProperty("peopleInvolved", QStringLiteral("  Ana Ruiz "));
        form->setProperty("description", QStringLiteral("\nWater on the floor. "));
        form->setProperty("actionsTaken", QStringLiteral(" Mopped"));
    }
};

} // namespace

// The form starts as a new report of now, "Apartment" as location, type and status preset, and
// an identifier from the clock that names the attachment folder.
TEST_F(IncidentFormTest, StartsWithNowAndTheDefaults)
{
    // Milliseconds times 1000 leave three digits free below each millisecond: 1772888730000 gives
    // 1772888730000000, and a second form can take the number ending in 001.
    EXPECT_EQ(form->reportId(), QString::number(env.clock().now().toMSecsSinceEpoch() * 1000));
    EXPECT_EQ(form->title(), QStringLiteral("New Incident • Apt 4B"));
    EXPECT_EQ(form->dateTimeText(), QStringLiteral("3/7/2026 • 8:05 AM"));
    EXPECT_EQ(form->property("incidentType").toString(), QStringLiteral("Resident / Safety Incident"));
    EXPECT_EQ(form->property("status").toString(), QStringLiteral("Open"));
    EXPECT_EQ(form->property("location").toString(), QStringLiteral("Apartment"));
    EXPECT_EQ(form->attachmentFolder(),
              QDir::toNativeSeparators(env.env().documentsDir() + QStringLiteral("/Korvalinde/incidents/") +
                                       form->reportId()));
    // The month counts from 1, and the seconds become 0 instead of keeping the clock's 30.
    form->setDateAndTime(2025, 12, 24, 21, 40);
    EXPECT_EQ(form->dateTime(), QDateTime(QDate(2025, 12, 24), QTime(21, 40, 0)));
    EXPECT_EQ(form->dateTimeText(), QStringLiteral("12/24/2025 • 9:40 PM"));
}

// Two forms opened in one millisecond shared a report id, so one report (and its attachment
// folder) took the other's place.
TEST_F(IncidentFormTest, TwoFormsOpenedInOneMillisecondGetDifferentIds)
{
    IncidentReportFormState second;
    second.setApartmentNumber(QStringLiteral("4B"));
    // The clock has not moved, so both forms start from the same number and the later one must
    // step up by one.
    EXPECT_EQ(second.reportId().toLongLong(), form->reportId().toLongLong() + 1);
    EXPECT_NE(second.attachmentFolder(), form->attachmentFolder());
}

// Each required field filled with blanks only shows its message and gives no report; the
// location left as "Apartment" with the other three filled is valid, and texts are trimmed.
TEST_F(IncidentFormTest, RequiredFieldsAndTrimmedTexts)
{
    // The location starts as "Apartment", so it has to be blanked for its message to appear.
    form->setProperty("location", QStringLiteral("   "));
    form->setProperty("peopleInvolved", QStringLiteral(" \t"));
    form->setProperty("description", QStringLiteral("\n"));
    form->setProperty("actionsTaken", QString());
    // An empty map is the sign of a refused save. This one call must set all four messages, so
    // checking cannot stop at the first bad field.
    EXPECT_TRUE(form->save().isEmpty());
    EXPECT_EQ(form->locationError(), QStringLiteral("Enter the location"));
    EXPECT_EQ(form->peopleError(), QStringLiteral("Enter the people involved"));
    EXPECT_EQ(form->descriptionError(), QStringLiteral("Describe what happened"));
    EXPECT_EQ(form->actionsError(), QStringLiteral("Enter the actions taken"));

    form->setProperty("location", QStringLiteral("Apartment"));
    fillRequired();
    form->setProperty("witnesses", QStringLiteral("  Doorman  "));
    form->setProperty("police911", true);
    form->setProperty("status", QStringLiteral("Closed"));
    const QVariantMap saved = form->save();
    ASSERT_FALSE(saved.isEmpty());
    // Messages left from the refused save must be gone after a good one.
    EXPECT_TRUE(form->locationError().isEmpty() && form->actionsError().isEmpty());
    const IncidentReport r = IncidentPresentation::fromMap(saved);
    EXPECT_EQ(r.id, form->reportId());
    EXPECT_EQ(r.apartmentNumber, QStringLiteral("4B"));
    EXPECT_EQ(r.location, QStringLiteral("Apartment"));
    EXPECT_EQ(r.peopleInvolved, QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(r.description, QStringLiteral("Water on the floor."));
    EXPECT_EQ(r.actionsTaken, QStringLiteral("Mopped"));
    EXPECT_EQ(r.witnesses, QStringLiteral("Doorman"));
    EXPECT_TRUE(r.police911);
    EXPECT_EQ(r.status, QStringLiteral("Closed"));
    EXPECT_EQ(r.dateTime, form->dateTime());
}

// Files up to 26,214,400 bytes are copied into the report's folder under a time prefix (the same
// file twice gives two copies); a larger one is skipped; removing an entry keeps its copy.
TEST_F(IncidentFormTest, PickedFilesAreCopiedWithinTheSizeLimit)
{
    // Exactly the limit is still accepted; the next file, one byte longer, is not.
    const QString limit =
        file(QStringLiteral("Leak photo #1.JPG"), IncidentReportFormState::MaxAttachmentBytes);
    const QString over = file(QStringLiteral("big.pdf"), IncidentReportFormState::MaxAttachmentBytes + 1);
    const QString pdf = file(QStringLiteral("notice.pdf"), 10);
    // Four paths give two attachments: the oversized file and the empty path are passed over, and
    // notice.pdf after them is still copied.
    answer(QStringList{limit, over, QString(), pdf});
    pick();
    ASSERT_EQ(picker->multipleRequests(), 1);
    EXPECT_EQ(picker->requests().first().nameFilters,
              QStringList{QStringLiteral("Photos and PDFs (*.jpg *.jpeg *.png *.webp *.pdf)")});
    ASSERT_EQ(form->attachments().size(), 2);
    EXPECT_EQ(form->attachButtonText(), QStringLiteral("2 FILES ATTACHED"));
    const QString first = form->attachments()[0];
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(form->attachmentFolder()).absoluteFilePath());
    // The blank and the "#" each become an underscore, so "Leak photo #1.JPG" ends as
    // "Leak_photo__1.JPG" with two in a row; the capitals of the ending stay.
    EXPECT_TRUE(QFileInfo(first).fileName().endsWith(QStringLiteral("_Leak_photo__1.JPG")));
    EXPECT_EQ(QFileInfo(first).size(), IncidentReportFormState::MaxAttachmentBytes);
    EXPECT_EQ(form->attachmentRows().value(1).toMap().value("pdf"), QVariant(true));

    answer(QStringList{pdf});
    pick();
    ASSERT_EQ(form->attachments().size(), 3);
    EXPECT_NE(form->attachments()[1], form->attachments()[2]);
    // section('_', 1) drops everything up to the first underscore, leaving "notice.pdf" for both,
    // so the two copies differ only in their prefix.
    EXPECT_EQ(QFileInfo(form->attachments()[1]).fileName().section('_', 1),
              QFileInfo(form->attachments()[2]).fileName().section('_', 1));

    const QString removed = form->attachments()[0];
    form->removeAttachment(0);
    // The list closes up after a removal, so index 0 now means the next entry and three
    // attachments become one.
    form->removeAttachment(0);
    EXPECT_EQ(form->attachButtonText(), QStringLiteral("1 FILES ATTACHED"));
    EXPECT_TRUE(QFileInfo::exists(removed));
    // Three copies from two picks: both removed entries still have theirs, and the oversized file
    // left none.
    EXPECT_EQ(QDir(form->attachmentFolder()).entryList(QDir::Files).size(), 3);

    answer(std::nullopt); // cancelled: nothing changes
    pick();
    EXPECT_EQ(form->attachments().size(), 1);

    fillRequired();
    // The saved report lists only the attachment still on the form, not the other copies in the
    // folder.
    EXPECT_EQ(IncidentPresentation::fromMap(form->save()).attachments, form->attachments());
}

// A file that cannot be copied ends the pick: what was copied before stays attached.
TEST_F(IncidentFormTest, AFailedCopyEndsThePick)
{
    const QString good = file(QStringLiteral("a.png"), 4);
    // gone.png is never created, so its copy fails. The count of one shows that the good path
    // after it is not reached, unlike after an oversized file, which is only skipped.
    answer(QStringList{good, QDir(env.dir()).filePath(QStringLiteral("gone.png")), good});
    pick();
    EXPECT_EQ(form->attachments().size(), 1);
}
