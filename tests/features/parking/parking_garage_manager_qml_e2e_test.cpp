/*
 * Drives the parking garage manager page end to end: the fixture stores a small garage through the
 * service, loads the page in a window and compares what the controls show with the stored rows.
 * SetUp writes the rows first, then a test calls open, which waits for the three space cards and
 * hands back the page state. From there the tests click controls, call the state or emit its
 * signals, and wait for the screen to follow. Server faults, a fake camera and a set clock make
 * slow changes, failed reads, failed pictures and expired documents repeatable.
 */
#include "features/parking/parking_garage_manager_page_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "support/fake_camera.h"
#include "support/local_zone.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QImage>
#include <QQuickItem>

namespace {

// Takes the id from the first row of an insert's answer. An empty array gives an empty string
// rather than a crash, because Qt turns the missing element into an empty object and then an empty
// string.
QString parkingScreenRowId(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// A manager's garage on screen: an accessible space with a resident whose documents are partly
// current, one whose access preference the space misses, and a free space.
struct ParkingScreenE2eTest : DataE2eFixture, QmlPageTest {
    // Built with the fixture, so the zone is in place before SetUp runs. The clock's 17:00 UTC on
    // 1 March 2027 is noon in New York, well away from midnight, so the date is the same in both
    // zones.
    LocalZone zone{"America/New_York"};
    QString org;
    QString building;
    // Kept beyond SetUp because the assign dialog test uses this id as the resident it chooses.
    QString ana;

    void SetUp() override
    {
        // Must come first: the organization id read on the next line belongs to the workspace, and
        // insert puts that id on each row it stores.
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        // The document dates below are chosen around this day. Moving the clock past 1 May 2029,
        // or back before 31 January 2027, would change which of Ana's two documents is current.
        env.clock().set(QDateTime(QDate(2027, 3, 1), QTime(17, 0), Qt::UTC));
        signIn(workspace.manager);
        building = insert("buildings", {{"name", "Harbor View Tower"}});
        const QString apt = insert("apartments", {{"building_id", building}, {"apartment_number", "12A"}});
        ana =
            insert("residents", {{"building_id", building}, {"name", "Ana Morales"}, {"apartment_id", apt}});
        const QString bo = insert("residents", {{"building_id", building}, {"name", "Bo Chen"}});
        // Accessible, which is what Ana's assignment asks for, so this card must show no mismatch.
        const QString p1 = insert(
            "parking_spaces",
            {{"building_id", building}, {"label", "P-01"}, {"display_order", 3}, {"is_accessible", true}});
        // Has no near_entrance flag, while Bo's assignment below asks for one. That gap is what
        // brings up the mismatch line on this card.
        const QString p2 =
            insert("parking_spaces", {{"building_id", building}, {"label", "P-02"}, {"display_order", 2}});
        // No assignment refers to this space, so its id is not kept. It is the free space whose
        // assign button the tests click.
        insert("parking_spaces",
               {{"building_id", building}, {"label", "P-03"}, {"display_order", 1}, {"near_entrance", true}});
        const QString a1 = insert("parking_assignments", {{"building_id", building},
                                                          {"parking_space_id", p1},
                                                          {"resident_id", ana},
                                                          {"apartment_id", apt},
                                                          {"vehicle_model", "Toyota Camry"},
                                                          {"vehicle_plate", "KLM 4412"},
                                                          {"vehicle_color", "Silver"},
                                                          {"needs_accessible_space", true},
                                                          {"accommodation_notes", "Wheelchair van"}});
        insert("parking_assignments", {{"building_id", building},
                                       {"parking_space_id", p2},
                                       {"resident_id", bo},
                                       {"needs_near_entrance", true}});
        insert("parking_documents", {{"building_id", building},
                                     {"assignment_id", a1},
                                     {"parking_space_id", p1},
                                     {"document_type", "driver_license"},
                                     {"file_path", org + "/x/1.pdf"},
                                     {"expires_on", "2029-05-01"}});
        // Ended 29 days before the clock's day, while the licence above runs into 2029. Together
        // they make the partly current case behind the "documents need attention" status.
        insert("parking_documents", {{"building_id", building},
                                     {"assignment_id", a1},
                                     {"parking_space_id", p1},
                                     {"document_type", "insurance"},
                                     {"file_path", org + "/x/2.pdf"},
                                     {"expires_on", "2027-01-31"}});
    }
    // The row is taken by value, so the organization id is added to a copy and callers need not
    // give it. The id returned links later rows to this one, which is why SetUp stores the
    // building, then residents and spaces, then assignments, then documents.
    QString insert(const QString& table, QJsonObject row)
    {
        row.insert("organization_id", org);
        return parkingScreenRowId(ws.serviceInsert(table, row));
    }
    // Each call replaces the harness, so states and items obtained from an earlier open must not
    // be used afterwards. The wait is tied to the fixture's three spaces: a test that adds a space
    // to the tower before opening, or makes the page open on another building, would time out
    // here.
    ParkingGarageManagerPageState* open(QSize size)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->load(QStringLiteral("ParkingGarageManagerPage"),
                                  {{"width", size.width()}, {"height", size.height()}, {"canManage", true}});
        EXPECT_NE(root, nullptr);
        auto* state = root->property("pageState").value<ParkingGarageManagerPageState*>();
        EXPECT_TRUE(
            qml->waitFor([&] { return !state->loading() && state->spaceCardModel()->rowCount() == 3; }));
        // Loaded rows do not mean finished delegates; settling lets the cards be built and laid
        // out before a test looks them up or takes a picture.
        qml->settle();
        return state;
    }
    // Scrolls the page so that the named card's top shows.
    void reveal(const QString& card)
    {
        auto* flick = qml->find("parkingScroller");
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        // Mapped to the content item rather than the window, so the result does not depend on how
        // far the page is already scrolled.
        const qreal y = qml->find(card)->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        // Leaves 16 pixels above the card and keeps within the scroll range. With content 1200
        // high in a 900 high view the limit is 300, so a card at 700 scrolls to 300 instead of
        // 684, and a card at 10 gives 0 instead of -6.
        flick->setProperty("contentY", std::clamp<qreal>(y - 16, 0, most));
        qml->settle();
    }
    // A camera named "Desk" whose preview is a plain brown picture.
    bool addDeskCamera(FakeCameraService& cameras) const
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(0x8D, 0x6E, 0x63));
        const QString image = env.dir() + QStringLiteral("/view.png");
        if (!picture.save(image))
            return false;
        cameras.addCamera(QStringLiteral("Desk"), image);
        return true;
    }
    // The first document row's camera button that shows; null when none does.
    QQuickItem* firstShownPhotoButton() const
    {
        for (QObject* button : qml->findAll(QStringLiteral("photoButton"))) {
            auto* item = qobject_cast<QQuickItem*>(button);
            // isVisible also takes the ancestors into account, so a button inside a hidden row or
            // card is passed over even when its own flag is set.
            if (item && item->isVisible())
                return item;
        }
        return nullptr;
    }
    // Looks for a control within one card. Names such as assignButton and mismatchLine repeat from
    // card to card, so a search of the whole page could answer with another card's control. Gives
    // the first match, or null when the card has none.
    QQuickItem* inside(const QString& card, const QString& name) const
    {
        for (QQuickItem* child : qml->find(card)->findChildren<QQuickItem*>()) {
            if (child->objectName() == name)
                return child;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ParkingScreenE2eTest, TheGarageShowsItsSpacesAtBothSizes)
{
    // Both rounds read the same stored rows, since nothing is changed between them; what differs
    // is the width, 1440 and then 800.
    for (const QSize size : {QSize(1440, 900), QSize(800, 900)}) {
        open(size);
        EXPECT_EQ(text("spacesLine"), QStringLiteral("3 parking spaces"));
        // Ana's licence is valid until 2029 but her insurance ended in January 2027, so the space
        // counts as assigned with a document still to be put right.
        EXPECT_EQ(inside("spaceCard_P-01", "spaceStatus")->property("text").toString(),
                  QStringLiteral("Assigned · documents need attention"));
        // The two mismatch lines are checked as a pair: P-01 is accessible as Ana needs and stays
        // quiet, P-02 is not near the entrance as Bo needs and must say so.
        EXPECT_FALSE(inside("spaceCard_P-01", "mismatchLine")->isVisible());
        EXPECT_TRUE(inside("spaceCard_P-02", "mismatchLine")->isVisible());
        EXPECT_TRUE(inside("spaceCard_P-03", "assignButton")->isVisible());
        EXPECT_TRUE(inside("spaceCard_P-03", "nearPill")->isVisible());
        shoot(QStringLiteral("parking_page_%1.png").arg(sizeName(size)));
        reveal(QStringLiteral("spaceCard_P-02"));
        shoot(QStringLiteral("parking_page_cards_%1.png").arg(sizeName(size)));
    }
}

TEST_F(ParkingScreenE2eTest, AssignSpaceWaitsForAResidentAndEveryChangeControlWaitsForAChange)
{
    ParkingGarageManagerPageState* state = open(QSize(1440, 900));
    reveal(QStringLiteral("spaceCard_P-03"));
    ASSERT_TRUE(qml->click(inside("spaceCard_P-03", "assignButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("assignSpaceDialog"); }));
    ASSERT_NE(qml->find("assignConfirm"), nullptr);
    EXPECT_FALSE(qml->find("assignConfirm")->isEnabled());
    // Sets the resident on the dialog directly instead of working its chooser; the confirm
    // button's enabled state has to follow this property.
    qml->findObject("assignSpaceDialog")->setProperty("residentId", ana);
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("assignConfirm")->isEnabled(); }));
    shoot(QStringLiteral("parking_assign_dialog_1440x900.png"));
    // Cancelling leaves P-03 unassigned, so its assign button is still there for the busy check
    // further down.
    ASSERT_TRUE(qml->click(QStringLiteral("assignCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("assignSpaceDialog"); }));

    // A change held at the server: every control that starts one waits, and so does the building
    // choice, since the change re-reads its own building.
    FaultRule slow;
    slow.method = QStringLiteral("POST");
    slow.pathPrefix = QStringLiteral("/rest/v1/parking_spaces");
    slow.match = org;
    // The checks from here to the wait for the end of busy must fit in this second and a half.
    // With a much shorter delay the change could finish first and the controls would rightly be
    // enabled again.
    slow.delayMs = 1500;
    ws.addFault(slow); // taken by that one request
    state->addSpace(QStringLiteral("P-04"), false, false);
    // Checked with no wait in between: the state has to be busy as soon as addSpace returns,
    // otherwise a second click could start another change.
    ASSERT_TRUE(state->busy());
    qml->settle();
    for (const char* name : {"renameBuildingButton", "refreshButton", "addSpaceButton", "savePdfButton"}) {
        ASSERT_NE(qml->find(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_FALSE(qml->find(QString::fromLatin1(name))->isEnabled()) << name;
    }
    EXPECT_FALSE(inside("spaceCard_P-03", "assignButton")->isEnabled());
    for (const char* name : {"editVehicleButton", "endAssignmentButton"})
        EXPECT_FALSE(inside("spaceCard_P-01", QString::fromLatin1(name))->isEnabled()) << name;
    // Every document row's buttons, on both assigned cards.
    for (const char* name : {"downloadButton", "uploadButton", "photoButton"}) {
        const QList<QObject*> buttons = qml->findAll(QString::fromLatin1(name));
        // Two cards are assigned, so at least two buttons of each name are expected. Without this
        // floor an empty list would let the loop below pass without checking anything.
        EXPECT_GE(buttons.size(), 2) << name;
        for (QObject* b : buttons)
            EXPECT_FALSE(qobject_cast<QQuickItem*>(b)->isEnabled()) << name;
    }
    ASSERT_NE(qml->find("buildingChoiceBox"), nullptr);
    EXPECT_FALSE(qml->find("buildingChoiceBox")->isEnabled());
    ASSERT_TRUE(qml->waitFor([&] { return !state->busy(); }));
    // The three spaces of the fixture and the new P-04. The card appears through a fresh read of
    // the building, so the count is waited for and not read once.
    ASSERT_TRUE(qml->waitFor([&] { return state->spaceCardModel()->rowCount() == 4; }));
    EXPECT_TRUE(qml->find("addSpaceButton")->isEnabled());
    EXPECT_TRUE(qml->find("buildingChoiceBox")->isEnabled());
}

// With Spanish chosen the garage page, its space cards and its dialogs show no English of the
// application's own and nothing cut, at 1280×800.
TEST_F(ParkingScreenE2eTest, TheGarageAndItsDialogsSpeakSpanish)
{
    // Comes before open, so the page is loaded with Spanish already chosen, and stays in scope
    // until the test ends.
    const SpanishChosen spanish;
    ParkingGarageManagerPageState* state = open(QSize(1280, 800));
    // Stored names and values, which stay as they were entered in any language. They are handed to
    // the screen check so that it does not report them as untranslated English; new fixture text
    // that shows on the page belongs here too.
    const QStringList typed{
        "Harbor View Tower", "Ana Morales", "Bo Chen",       "P-01", "P-02", "P-03", "12A",
        "Toyota Camry",      "KLM 4412",    "Wheelchair van"};
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    // A count reads the same for one space and for many.
    EXPECT_EQ(state->availableLine(), QStringLiteral("Disponibles: %1").arg(state->availableCount()));
    shoot(QStringLiteral("parking_page_es_1280x800.png"));
    for (const QString card : {"spaceCard_P-01", "spaceCard_P-02", "spaceCard_P-03"}) {
        SCOPED_TRACE(card.toStdString());
        reveal(card);
        EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
        shoot(QStringLiteral("parking_%1_es_1280x800.png").arg(card));
    }

    // Opens one dialog by its button, checks it and closes it again, so the next walk starts from
    // the bare page. A failed ASSERT returns from this lambda alone, and the walks after it still
    // run.
    const auto walk = [&](QQuickItem* button, const QString& dialog) {
        SCOPED_TRACE(dialog.toStdString());
        ASSERT_TRUE(qml->click(button));
        ASSERT_TRUE(qml->waitFor([&] { return shown(dialog); }));
        qml->settle();
        EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
        // Every button of the dialog lies whole inside the window.
        const QRectF window(QPointF(0, 0), QSizeF(qml->window()->size()));
        for (QQuickItem* item : qml->findObject(dialog)->findChildren<QQuickItem*>()) {
            // The button type is matched by class name, which avoids Qt's private headers. Buttons
            // without an object name are skipped.
            if (item->inherits("QQuickAbstractButton") && item->isVisible() &&
                !item->objectName().isEmpty()) {
                // The rectangle is moved to scene coordinates to compare it with the window. In a
                // window 800 high, a button 40 high at y 770 ends at 810 and fails, though most of
                // it can be seen.
                EXPECT_TRUE(
                    window.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))))
                    << item->objectName().toStdString();
            }
        }
        shoot(QStringLiteral("parking_%1_es_1280x800.png").arg(dialog));
        // Closes through the dialog's own method, so the walk works for each dialog without
        // knowing the name of its cancel button.
        QMetaObject::invokeMethod(qml->findObject(dialog), "close");
        ASSERT_TRUE(qml->waitFor([&] { return !shown(dialog); }));
    };
    // Each reveal goes before its walk because the click needs the button inside the visible part
    // of the page.
    reveal(QStringLiteral("spaceCard_P-01"));
    walk(inside("spaceCard_P-01", "editVehicleButton"), QStringLiteral("vehicleDialog"));
    reveal(QStringLiteral("spaceCard_P-03"));
    walk(inside("spaceCard_P-03", "assignButton"), QStringLiteral("assignSpaceDialog"));
    reveal(QStringLiteral("summaryCard"));
    walk(qml->find("addSpaceButton"), QStringLiteral("addSpaceDialog"));
    reveal(QStringLiteral("buildingCard"));
    walk(qml->find("renameBuildingButton"), QStringLiteral("renameBuildingDialog"));
}

// An upload's expiry question opens the date picker within the range asked; a day picked is the
// answer, and a picker closed unpicked answers "no date", once.
TEST_F(ParkingScreenE2eTest, TheExpiryPickerAnswersTheUploadsQuestion)
{
    ParkingGarageManagerPageState* page = open(QSize(1280, 800));
    QList<QPair<bool, QDate>> answers;
    QObject::connect(page->documentsPanel(), &ParkingDocumentsPanelState::expiryAnswered, page,
                     [&](bool chosen, const QDate& day) {
                         answers.append({chosen, day});
                     });
    const auto day = [](int y, int m, int d) { return QVariantMap{{"year", y}, {"month", m}, {"day", d}}; };
    const QVariantMap range{
        {"firstDate", day(2027, 1, 1)}, {"lastDate", day(2030, 12, 31)}, {"initialDate", day(2027, 6, 15)}};

    // The test emits the panel's question itself, in place of an upload, so no file has to be
    // chosen. Months count from 1 in these maps: month 12 must arrive as December in the check of
    // lastDate.
    emit page->documentsPanel()->expiryRequested(range);
    ASSERT_TRUE(qml->waitFor([&] { return shown("expiryPicker"); }));
    QObject* picker = qml->findObject("expiryPicker");
    EXPECT_EQ(picker->property("firstDate").toDate(), QDate(2027, 1, 1));
    EXPECT_EQ(picker->property("lastDate").toDate(), QDate(2030, 12, 31));
    shoot(QStringLiteral("parking_expiry_picker_1280x800.png"));
    // The pick must come before the close, as a close with no pick before it is itself an answer.
    // The count of one afterwards shows that closing does not add a "no date" to the day already
    // given.
    QMetaObject::invokeMethod(picker, "picked", Q_ARG(int, 2028), Q_ARG(int, 6), Q_ARG(int, 30));
    QMetaObject::invokeMethod(picker, "close");
    ASSERT_TRUE(qml->waitFor([&] { return !shown("expiryPicker"); }));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.at(0), qMakePair(true, QDate(2028, 6, 30)));

    emit page->documentsPanel()->expiryRequested(range);
    ASSERT_TRUE(qml->waitFor([&] { return shown("expiryPicker"); }));
    // The second question reuses the same picker object, so the day picked the first time must not
    // carry over: the close that follows has to give false and a null date.
    EXPECT_EQ(qml->findObject("expiryPicker"), picker);
    QMetaObject::invokeMethod(picker, "close");
    ASSERT_TRUE(qml->waitFor([&] { return !shown("expiryPicker"); }));
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers.at(1), qMakePair(false, QDate()));
}

// A document row's camera button opens the page's photo dialog with the computer's camera; its
// cancel closes it, lets the camera go and asks for no expiry.
TEST_F(ParkingScreenE2eTest, ThePhotoButtonOpensTheCameraDialogAndItsCancelLetsTheCameraGo)
{
    FakeCameraService cameras(env.dir() + QStringLiteral("/pictures"));
    ASSERT_TRUE(addDeskCamera(cameras));
    // Put in place before the page is opened, so the page finds the fake camera and not a real
    // one.
    env.env().setCamera(cameras.share());
    ParkingGarageManagerPageState* page = open(QSize(1440, 900));
    int expiryAsked = 0;
    QObject::connect(page->documentsPanel(), &ParkingDocumentsPanelState::expiryRequested, page,
                     [&] { ++expiryAsked; });

    reveal(QStringLiteral("spaceCard_P-01"));
    ASSERT_TRUE(qml->click(firstShownPhotoButton()));
    ASSERT_TRUE(qml->waitFor([&] { return opened(QStringLiteral("documentPhotoDialog")); }));
    EXPECT_EQ(cameras.openedPresets(), QList<CameraPreset>{CameraPreset::High});
    EXPECT_EQ(cameras.liveSessions(), 1);
    shoot(QStringLiteral("parking_photo_dialog_1440x900.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("documentPhotoDialogCancel")));
    // Closing the dialog and releasing the camera may not happen in the same moment, so both are
    // waited for together before the released sessions are counted.
    ASSERT_TRUE(qml->waitFor(
        [&] { return !shown(QStringLiteral("documentPhotoDialog")) && cameras.liveSessions() == 0; }));
    EXPECT_EQ(cameras.releasedSessions(), 1);
    EXPECT_EQ(expiryAsked, 0);
    EXPECT_FALSE(page->busy());
}

// A failed read of the building chosen: the error under the building's name and nothing of the
// building before, in either language.
TEST_F(ParkingScreenE2eTest, AFailedSwitchShowsTheErrorAndNothingOfTheBuildingBefore)
{
    // Older than the tower: the page opens on the tower.
    const QString annex = insert("buildings", {{"name", "Annex"}, {"created_at", "2020-01-01T09:00:00Z"}});
    insert("parking_spaces", {{"building_id", annex}, {"label", "A-01"}, {"display_order", 1}});
    // The failure is narrowed by the annex's id, so the tower's spaces still load and open can see
    // its three cards. It has to stay in force for both language rounds.
    const QString down = faults.failRequests("GET", "/rest/v1/parking_spaces", {annex, org});
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "es" : "en");
        // Filled only in the Spanish round and before open; it ends with the round, ahead of the
        // next page.
        std::optional<SpanishChosen> language;
        if (spanish)
            language.emplace();
        ParkingGarageManagerPageState* state = open(QSize(1280, 800));
        state->chooseBuilding(annex);
        ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
        qml->settle();
        // The choice stays on the annex even though its read failed, so the error stands under the
        // name of the building that was asked for.
        EXPECT_EQ(state->selectedBuildingId(), annex);
        EXPECT_TRUE(shown("parkingErrorCard"));
        EXPECT_FALSE(shown("parkingContent"));
        EXPECT_EQ(qml->findAll("spaceCard_P-01").size(), 0);
        if (spanish) {
            EXPECT_EQ(
                spanishScreenFaults(qml->window(), {"Harbor View Tower", "Annex", "Service unavailable"}),
                "");
        }
        shoot(QStringLiteral("parking_failed_switch_%1_1280x800.png").arg(spanish ? "es" : "en"));
    }
    // Shows that the planned failure was really met, so the error card did not come from some
    // other cause.
    EXPECT_GT(faults.taken(down), 0);
}

// A picture the camera cannot take closes the photo dialog, lets the camera go and says why on the
// page, in English and in Spanish; no expiry is asked.
TEST_F(ParkingScreenE2eTest, AFailedPictureClosesThePhotoDialogAndSaysWhy)
{
    FakeCameraService cameras(env.dir() + QStringLiteral("/pictures"));
    ASSERT_TRUE(addDeskCamera(cameras));
    // Only the capture fails; the camera still opens, which lets the test reach the dialog's
    // capture button.
    cameras.failCaptures(QStringLiteral("Sensor lost"));
    env.env().setCamera(cameras.share());
    // The sentence around the reason is translated, while "Sensor lost" comes from the camera and
    // appears unchanged in both languages.
    const struct {
        bool spanish;
        const char* notice;
    } languages[] = {{false, "Camera could not be opened: Sensor lost"},
                     {true, "No se pudo abrir la cámara: Sensor lost"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.notice);
        std::optional<SpanishChosen> spanish;
        if (l.spanish)
            spanish.emplace();
        ParkingGarageManagerPageState* page = open(QSize(1440, 900));
        int expiryAsked = 0;
        QObject::connect(page->documentsPanel(), &ParkingDocumentsPanelState::expiryRequested, page,
                         [&] { ++expiryAsked; });
        reveal(QStringLiteral("spaceCard_P-01"));
        ASSERT_TRUE(qml->click(firstShownPhotoButton()));
        // The dialog can be open before the camera is, so both are awaited; a capture pressed too
        // early would not test a failed picture.
        ASSERT_TRUE(qml->waitFor([&] {
            return opened(QStringLiteral("documentPhotoDialog")) &&
                   page->documentsPanel()->camera()->isOpen();
        }));
        qml->settle();
        ASSERT_TRUE(qml->click(QStringLiteral("documentPhotoDialogCapture")));
        // One wait covers the closed dialog, the released camera and the notice, so their order
        // does not matter. The notice is looked up anew on each try and may be null until it
        // exists. The camera service is shared by both rounds, so no session may be left over from
        // the first.
        ASSERT_TRUE(qml->waitFor([&] {
            QQuickItem* notice = qml->find(QStringLiteral("parkingNotice"));
            return !shown(QStringLiteral("documentPhotoDialog")) && cameras.liveSessions() == 0 && notice &&
                   notice->isVisible() &&
                   notice->property("message").toString() == QString::fromUtf8(l.notice);
        })) << "the dialog stayed open or the notice did not say why";
        qml->settle();
        shoot(QStringLiteral("parking_photo_failed_%1_1440x900.png")
                  .arg(QLatin1String(l.spanish ? "es" : "en")));
        EXPECT_EQ(expiryAsked, 0);
        EXPECT_FALSE(page->busy());
    }
}
