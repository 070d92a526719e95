/*
 * Loads the resident directory page, the profile with its edit dialog, and the sync card as QML
 * without a cloud, and drives them by clicks and typed text. A test stores residents first, then
 * opens a page at a chosen window size, waits for its state object to finish, and compares the
 * texts shown with what was saved. Opening a page replaces the previous window, so items and state
 * objects taken from the old one must not be used afterwards. File dialogs are answered by a fake
 * picker that tests exchange before each choice. Two import tests need no window and use the state
 * objects alone.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/directory_state.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/resident_directory_page_state.h"
#include "features/residents/resident_edit_dialog_state.h"
#include "features/residents/resident_profile_page_state.h"
#include "support/fake_file_picker.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"
#include "support/test_workbook.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

Resident screenResident(const QString& id, const QString& apartment, const QString& name)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = name;
    // right(4) returns the whole id when it is shorter: "r0007" gives "(555) 010-0007", while "r1"
    // gives "(555) 010-r1".
    r.phone = QStringLiteral("(555) 010-%1").arg(id.right(4));
    r.email = name.toLower().replace(' ', '.') + QStringLiteral("@example.com");
    r.language = QStringLiteral("English");
    return r;
}

// The resident screens in local mode, in a window of the given size.
struct ResidentScreensSmokeTest : SaasFixture, QmlPageTest {

    // The next open-file dialogs answer with a file of these bytes.
    void answerDialogsWith(const QString& name, const QByteArray& bytes)
    {
        const QString path = env.dir() + QLatin1Char('/') + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Replaces the picker of the running environment. Tests also call this while a page is
        // open, and the next dialog then gets the new file.
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(path));
    }
    // Call it before opening a page that should show these residents, as the page reads the store
    // when it opens.
    void store(const QList<Resident>& residents) { runTask(ResidentDirectoryService().save(residents)); }
    QList<Resident> stored() { return runTask(ResidentDirectoryService().loadSaved()); }

    QQuickItem* open(const QString& component, QSize size, QVariantMap properties = {})
    {
        // The previous harness goes away here, and with it the window, the items and the state
        // objects that a test got from it.
        qml = std::make_unique<QmlHarness>(size);
        // The window size wins over a width or height among the given properties, so that the page
        // fills its window exactly.
        properties.insert(QStringLiteral("width"), size.width());
        properties.insert(QStringLiteral("height"), size.height());
        auto* item = qobject_cast<QQuickItem*>(qml->load(component, properties));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(item, nullptr);
        return item;
    }
    // Returns once the first load is over and the layout has settled, so callers can read cards
    // and texts at once. The state belongs to the page and lives until the next open().
    ResidentDirectoryPageState* openDirectory(QSize size)
    {
        auto* page = open(QStringLiteral("ResidentDirectoryPage"), size);
        auto* state = page->property("directoryState").value<ResidentDirectoryPageState*>();
        EXPECT_TRUE(qml->waitFor([&] { return !state->loading(); }));
        qml->settle();
        return state;
    }
    // A popup (dialog, picker) fully opened, its entry transition over.
    bool opened(const QString& name) const
    {
        // A Qt Quick Controls popup is a QObject but no Item, so it is looked up as an object. One
        // that does not exist counts as not opened, which lets tests poll for it.
        QObject* o = qml->findObject(name);
        return o && o->property("opened").toBool();
    }
    // The apartment numbers from top to bottom. Only cards the list has created are found, so for
    // a long directory this is a small part of the model.
    QStringList cardsOnScreen() const
    {
        QStringList numbers;
        auto* list = qml->find("apartmentList");
        auto* content = list->property("contentItem").value<QQuickItem*>();
        QList<QQuickItem*> cards;
        for (QQuickItem* card : content->childItems()) {
            // The content item can hold other children, and the list may keep delegates that it
            // does not show; neither is a card on screen.
            if (card->objectName().startsWith(QLatin1String("apartmentCard-")) && card->isVisible())
                cards.append(card);
        }
        // A list view does not keep its delegates in visual order among the children, so they are
        // sorted by position.
        std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        for (QQuickItem* card : cards)
            numbers.append(card->property("apartmentNumber").toString());
        return numbers;
    }
};

} // namespace

TEST_F(ResidentScreensSmokeTest, TheDirectoryListsApartmentsInOrderSearchesAndShowsTheEmptyState)
{
    // Stored out of order, with two residents sharing apartment 2: four residents, but three
    // apartments.
    store({screenResident("r1", "1001", "Zoe Park"), screenResident("r2", "2", "Amy Lane"),
           screenResident("r3", "110", "Bo Chen"), screenResident("r4", "2", "Cy Lane")});
    auto* state = openDirectory(QSize(1440, 900));
    EXPECT_EQ(text("headerSubtitle"), "Imported Building • 4 residents • 3 apartments");
    EXPECT_FALSE(shown("refreshCloudButton"));
    EXPECT_FALSE(shown("directoryBackBar"));
    auto* model = state->apartments();
    ASSERT_EQ(model->rowCount(), 3);
    QStringList order;
    for (int i = 0; i < 3; ++i)
        order.append(model->data(model->index(i), ResidentApartmentsModel::ApartmentNumberRole).toString());
    // Numeric order again, although the stored list starts with 1001.
    EXPECT_EQ(order, (QStringList{"2", "110", "1001"}));
    EXPECT_EQ(qml->find("apartmentCard-2")->findChild<QObject*>("apartmentSubtitle")->property("text"),
              "2 residents");
    EXPECT_EQ(qml->find("apartmentCard-110")->findChild<QObject*>("apartmentSubtitle")->property("text"),
              "1 resident");

    // Every card has a child of this name, so the search starts from the card of apartment 2 and
    // not from the window.
    ASSERT_TRUE(qml->click(qml->find("apartmentCard-2")->findChild<QQuickItem*>("apartmentToggle")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("residentRow").size() == 2; }));
    qml->settle();
    qml->screenshot(QStringLiteral("resident_directory_1440x900.png"));

    // Neither the leading spaces nor the capitals may matter. Amy Lane and Cy Lane both match and
    // both live in apartment 2, so one card is left.
    ASSERT_TRUE(qml->setText("residentSearchField", "  LANE"));
    ASSERT_TRUE(qml->waitFor([&] { return cardsOnScreen() == QStringList{"2"}; }));
    EXPECT_TRUE(shown("clearSearchButton"));
    ASSERT_TRUE(qml->setText("residentSearchField", "nobody"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("residentEmptyState"); }));
    EXPECT_FALSE(shown("apartmentList"));
    // A search that leaves no resident says so; an import would not help.
    EXPECT_EQ(text("residentEmptyTitle"), QString::fromUtf8("No resident matches “nobody”."));
    EXPECT_FALSE(shown("emptyImportButton"));
    qml->screenshot(QStringLiteral("resident_directory_no_match_1440x900.png"));
    // The header still counts the whole directory.
    EXPECT_EQ(text("headerSubtitle"), "Imported Building • 4 residents • 3 apartments");
    ASSERT_TRUE(qml->click("clearSearchButton"));
    // Clearing the search must bring back all three apartments without another load.
    EXPECT_TRUE(qml->waitFor([&] { return model->rowCount() == 3; }));
}

// In Spanish too, a search that leaves no resident says so.
TEST_F(ResidentScreensSmokeTest, TheNoMatchStateSpeaksSpanish)
{
    const SpanishChosen spanish;
    store({screenResident("r1", "1001", "Zoe Park"), screenResident("r2", "2", "Amy Lane")});
    openDirectory(QSize(1440, 900));
    ASSERT_TRUE(qml->setText("residentSearchField", "nadie"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("residentEmptyState"); }));
    EXPECT_EQ(text("residentEmptyTitle"), QString::fromUtf8("Ningún residente coincide con «nadie»."));
    EXPECT_FALSE(shown("emptyImportButton"));
    // The typed search and the residents' names are data and stay as they are in any language, so
    // they are passed as words to accept.
    EXPECT_EQ(spanishScreenFaults(qml->window(), {"nadie", "Zoe Park", "Amy Lane"}), "");
    qml->screenshot(QStringLiteral("resident_directory_no_match_es_1440x900.png"));
}

TEST_F(ResidentScreensSmokeTest, DemoDataReplacesTheDirectoryAtNarrowWidth)
{
    store({screenResident("r1", "7", "Stored Person")});
    auto* state = openDirectory(QSize(800, 900));
    ASSERT_TRUE(qml->click("demoDataButton"));
    ASSERT_TRUE(qml->waitFor([&] { return state->buildingLabel() == "Demo Building"; }));
    EXPECT_EQ(text("headerSubtitle"), "Demo Building • 3 residents • 2 apartments");
    // The stored list equals the demo list exactly: "Stored Person" was replaced, not kept beside
    // the new residents.
    EXPECT_EQ(stored(), demoResidents());
    // The search also finds apartment numbers. Two of the three demo residents live in 511, hence
    // the two rows after the card is opened.
    ASSERT_TRUE(qml->setText("residentSearchField", "511"));
    ASSERT_TRUE(qml->waitFor([&] { return cardsOnScreen() == QStringList{"511"}; }));
    ASSERT_TRUE(qml->click(qml->find("apartmentCard-511")->findChild<QQuickItem*>("apartmentToggle")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("residentRow").size() == 2; }));
    qml->settle();
    qml->screenshot(QStringLiteral("resident_directory_800x900.png"));
}

TEST_F(ResidentScreensSmokeTest, TheEmptyDirectoryOffersTheImport)
{
    openDirectory(QSize(1440, 900));
    EXPECT_EQ(text("headerSubtitle"), "No building imported • 0 residents • 0 apartments");
    EXPECT_TRUE(shown("residentEmptyState"));
    // Nothing was searched here, so the text invites an import, unlike the empty state of a search
    // without a match.
    EXPECT_EQ(text("residentEmptyTitle"), QStringLiteral("Your Resident Directory is ready."));
    EXPECT_TRUE(shown("emptyImportButton"));
    qml->screenshot(QStringLiteral("resident_directory_empty_1440x900.png"));
}

// Thousands of residents: the list makes cards only for what is in view, scrolls to the end
// and filters as the user types.
TEST_F(ResidentScreensSmokeTest, ALargeDirectoryIsVirtualised)
{
    QList<Resident> many;
    // Four residents to an apartment: 2000 / 4 gives 500 apartments, numbered 200 to 699. The ids
    // are padded to four digits, so r0000 to r1999 also give distinct phone numbers.
    for (int i = 0; i < 2000; ++i)
        many.append(screenResident(QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QString::number(200 + i / 4), QStringLiteral("Person %1").arg(i)));
    store(many);
    auto* state = openDirectory(QSize(1440, 900));
    ASSERT_EQ(state->apartments()->rowCount(), 500);
    // The limit is generous for a window 900 pixels high but far below 500, the number of cards a
    // list without virtualisation would create.
    EXPECT_LT(cardsOnScreen().size(), 40);
    auto* list = qml->find("apartmentList");
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    qml->settle();
    // The last apartment is 200 + 1999 / 4 = 699 in whole numbers. Its card must exist after the
    // jump, and the number of cards must still be small.
    EXPECT_TRUE(cardsOnScreen().contains("699"));
    EXPECT_LT(cardsOnScreen().size(), 40);
    // Exactly one resident has this name, the last one made, so only apartment 699 may remain.
    ASSERT_TRUE(qml->setText("residentSearchField", "Person 1999"));
    EXPECT_TRUE(qml->waitFor([&] { return cardsOnScreen() == QStringList{"699"}; }))
        << cardsOnScreen().join(',').toStdString();
    qml->screenshot(QStringLiteral("resident_directory_filtered_2000.png"));
}

TEST_F(ResidentScreensSmokeTest, TheProfileShowsMissingValuesOccupancyAndNotes)
{
    Resident r = screenResident("r1", "511", "Jordan Ellis");
    // The phone is cleared and the helper sets no key tag, so both rows must say so in words
    // instead of staying blank. The email is still there for comparison.
    r.phone.clear();
    r.status = Resident::MovedOut;
    r.moveInDate = "2021-04-01";
    store({r});
    open(QStringLiteral("ResidentProfilePage"), QSize(1440, 900), {{"resident", residentToMap(r)}});
    qml->settle();
    EXPECT_EQ(text("profileTitle"), "Jordan Ellis");
    EXPECT_EQ(text("profileApartment"), "Apartment 511");
    // Each information row has a value item of the same name, so it is looked up inside its row.
    const auto valueOf = [&](const char* row) {
        return qml->find(row)->findChild<QObject*>("infoRowValue")->property("text").toString();
    };
    EXPECT_EQ(valueOf("phoneRow"), "Not provided");
    EXPECT_EQ(valueOf("emailRow"), "jordan.ellis@example.com");
    EXPECT_EQ(valueOf("keyTagRow"), "Not provided");
    EXPECT_EQ(text("occupancyStatus"), "Vacant / Moved Out");
    EXPECT_EQ(qml->find("occupancyIcon")->property("name"), "house");
    EXPECT_EQ(qml->find("occupancyIcon")->property("color").value<QColor>(), QColor(0xE0, 0x4F, 0x5F));
    // A date row appears only when there is a date: this resident has a move-in date but no
    // move-out date, even though the status says moved out.
    EXPECT_TRUE(shown("moveInRow"));
    EXPECT_FALSE(shown("moveOutRow"));
    EXPECT_EQ(text("notesText"), "No notes added.");
    EXPECT_EQ(text("photoButton"), "ADD PHOTO");
    EXPECT_TRUE(shown("noPhotoText"));
    qml->screenshot(QStringLiteral("resident_profile_1440x900.png"));

    // This resident is not in the store. The page shows the one it is handed through its property.
    Resident occupied = screenResident("r2", "2", "Amy Lane");
    open(QStringLiteral("ResidentProfilePage"), QSize(800, 900), {{"resident", residentToMap(occupied)}});
    qml->settle();
    EXPECT_EQ(qml->find("occupancyIcon")->property("name"), "check_circle");
    EXPECT_EQ(qml->find("occupancyIcon")->property("color").value<QColor>(), QColor(0x1B, 0x9E, 0x5A));
    EXPECT_FALSE(shown("moveInRow"));
    EXPECT_FALSE(shown("moveOutRow"));
    qml->screenshot(QStringLiteral("resident_profile_800x900.png"));

    // The dialog of an 800-pixel window is still wide enough for two fields a row.
    ASSERT_TRUE(qml->click("profileEditIconButton"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("residentEditDialog"); }));
    // Equal heights in scene coordinates mean that the two fields share a row. Their own y values
    // could not be compared if they had different parents.
    EXPECT_EQ(qml->find("nameField")->mapToScene({0, 0}).y(),
              qml->find("phoneField")->mapToScene({0, 0}).y());
    qml->screenshot(QStringLiteral("resident_edit_dialog_800x900.png"));
}

TEST_F(ResidentScreensSmokeTest, TheEditDialogPicksAndClearsDatesAndSavesTrimmedTexts)
{
    // Fixes "today" for the move-out picker. Noon UTC on the 9th falls in March in every time
    // zone, so the expected month does not depend on the machine.
    env.clock().set(QDateTime(QDate(2026, 3, 9), QTime(12, 0), Qt::UTC));
    Resident r = screenResident("r1", "511", "Jordan Ellis");
    r.moveInDate = "2023-07-15";
    store({r});
    auto* page =
        open(QStringLiteral("ResidentProfilePage"), QSize(1440, 900), {{"resident", residentToMap(r)}});
    auto* profile = page->property("profileState").value<ResidentProfilePageState*>();
    ASSERT_TRUE(qml->click("profileEditIconButton"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("residentEditDialog"); }));
    qml->settle();
    // Two fields to a row from 620 pixels on.
    const auto top = [&](const char* name) { return qml->find(name)->mapToScene({0, 0}); };
    EXPECT_EQ(top("nameField").y(), top("phoneField").y());
    EXPECT_EQ(top("emailField").y(), top("languageField").y());
    EXPECT_LT(top("nameField").y(), top("emailField").y());
    qml->screenshot(QStringLiteral("resident_edit_dialog_1440x900.png"));

    // The move-in picker opens at the stored date, the move-out one at today.
    ASSERT_TRUE(qml->click(qml->find("moveInField")->findChild<QQuickItem*>("dateFieldTap")));
    // Both date fields contain a picker of this name, so each is looked up from its own field.
    auto* picker = qml->find("moveInField")->findChild<QObject*>("datePicker");
    ASSERT_TRUE(qml->waitFor([&] { return picker->property("opened").toBool(); }));
    EXPECT_EQ(text("pickerMonthTitle"), "July 2023");
    qml->screenshot(QStringLiteral("resident_date_picker_1440x900.png"));
    QMetaObject::invokeMethod(picker, "close");
    // Waits until the first picker has left the screen before the other field is clicked.
    ASSERT_TRUE(qml->waitFor([&] { return !picker->property("visible").toBool(); }));
    auto* moveOutPicker = qml->find("moveOutField")->findChild<QObject*>("datePicker");
    ASSERT_TRUE(qml->click(qml->find("moveOutField")->findChild<QQuickItem*>("dateFieldTap")));
    ASSERT_TRUE(qml->waitFor([&] { return moveOutPicker->property("visible").toBool(); }));
    // The picker counts its months from zero, so 2 is March, the month of the fixed clock.
    EXPECT_EQ(moveOutPicker->property("month").toInt(), 2);
    EXPECT_EQ(moveOutPicker->property("year").toInt(), 2026);
    QMetaObject::invokeMethod(moveOutPicker, "close");
    // Emits the choice directly instead of clicking a day. Here the month counts from one, unlike
    // the month property above: 2024, 1, 5 becomes "2024-01-05".
    QMetaObject::invokeMethod(moveOutPicker, "picked", Q_ARG(int, 2024), Q_ARG(int, 1), Q_ARG(int, 5));
    EXPECT_EQ(text("moveOutField"), "2024-01-05");
    ASSERT_TRUE(qml->waitFor([&] { return !moveOutPicker->property("visible").toBool(); }));
    // A wrongly picked date can be removed again.
    ASSERT_TRUE(qml->click(qml->find("moveInField")->findChild<QQuickItem*>("clearDateButton")));
    EXPECT_EQ(text("moveInField"), "");

    // The spaces at both ends must be gone from the saved number, while the one inside it stays.
    ASSERT_TRUE(qml->setText("phoneField", "  (555) 222-0000  "));
    ASSERT_TRUE(qml->click("editSaveButton"));
    ASSERT_TRUE(qml->waitFor([&] { return !profile->busy() && text("residentNoticeText") != ""; }));
    EXPECT_EQ(text("residentNoticeText"), "Resident information saved.");
    // The three edits are checked in the store and not just on the page: a trimmed phone number, a
    // newly picked date and a cleared one.
    const Resident saved = stored().at(0);
    EXPECT_EQ(saved.phone, "(555) 222-0000");
    EXPECT_EQ(saved.moveOutDate, "2024-01-05");
    EXPECT_EQ(saved.moveInDate, "");
    EXPECT_EQ(profile->shown().moveOutDate, "2024-01-05");
}

TEST_F(ResidentScreensSmokeTest, TheNarrowEditDialogStacksItsFieldsAndCancelReturnsNothing)
{
    Resident r = screenResident("r1", "511", "Jordan Ellis");
    store({r});
    auto* page =
        open(QStringLiteral("ResidentProfilePage"), QSize(560, 900), {{"resident", residentToMap(r)}});
    auto* profile = page->property("profileState").value<ResidentProfilePageState*>();
    // Both ways of closing the dialog must discard the typed text. The second pass also shows that
    // the dialog opens again after a cancel.
    for (const char* closer : {"editCancelButton", "editCloseButton"}) {
        ASSERT_TRUE(qml->click("profileEditIconButton"));
        ASSERT_TRUE(qml->waitFor([&] { return opened("residentEditDialog"); }));
        qml->settle();
        const auto top = [&](const char* name) { return qml->find(name)->mapToScene({0, 0}); };
        // One above the other and at the same left edge: at 560 pixels there is a single column.
        EXPECT_LT(top("nameField").y(), top("phoneField").y());
        EXPECT_EQ(top("nameField").x(), top("phoneField").x());
        ASSERT_TRUE(qml->setText("nameField", "Someone Else"));
        if (QLatin1String(closer) == QLatin1String("editCancelButton"))
            qml->screenshot(QStringLiteral("resident_edit_dialog_560x900.png"));
        ASSERT_TRUE(qml->click(closer));
        ASSERT_TRUE(qml->waitFor([&] { return !shown("residentEditDialog"); })) << closer;
        // Checked on the page and in the store, since a cancelled edit could leak into either of
        // them.
        EXPECT_EQ(profile->shown().name, "Jordan Ellis") << closer;
        EXPECT_EQ(stored().at(0).name, "Jordan Ellis") << closer;
    }
}

TEST_F(ResidentScreensSmokeTest, WithoutACloudTheSyncCardIsAbsent)
{
    // Hides the fixture's member of the same name; the card is loaded on its own and not inside a
    // page.
    QmlHarness qml(QSize(800, 400));
    auto* card = qobject_cast<QQuickItem*>(qml.load(QStringLiteral("CloudDirectorySyncCard")));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());
    // Being invisible is not enough: with a height of 0 the card asks for no room in a layout
    // either.
    EXPECT_EQ(card->implicitHeight(), 0);
}

TEST_F(ResidentScreensSmokeTest, ALocalImportMergesIntoTheDirectoryAndSaysItStaysOnThisDevice)
{
    Resident kept = screenResident("kept", "101", "Ana Old");
    kept.email = "ana@example.com";
    kept.notes = "Has a cat";
    store({kept});
    test_workbook::Sheet sheet{QStringLiteral("West Wing"), {}};
    // Apartment 101 has the stored resident's email, so that row updates him or her, while
    // apartment 2 is new. Two records result, not three.
    for (const QStringList& row : QList<QStringList>{{"Unit", "Resident Name", "Email"},
                                                     {"101", "Ana New", "ana@example.com"},
                                                     {"2", "Ben Ode", "ben@example.com"}}) {
        test_workbook::Row cells;
        for (const QString& text : row)
            cells.append(text);
        sheet.rows.append(cells);
    }
    answerDialogsWith("west.xlsx", test_workbook::make({sheet}));
    auto* state = openDirectory(QSize(1440, 900));
    ASSERT_TRUE(qml->click("importExcelButton"));
    // The import runs on after the click. Its notice must have arrived too, or the page could be
    // caught before the work began.
    ASSERT_TRUE(qml->waitFor([&] { return !state->busy() && text("residentNoticeText") != ""; }));
    EXPECT_EQ(text("residentNoticeText"),
              "Imported 2 residents in 2 apartments. 0 non-record rows ignored. Cloud "
              "workspace is disconnected; this copy is only on this device.");
    EXPECT_EQ(state->buildingLabel(), "West Wing");
    EXPECT_EQ(text("directoryError"), "");
    const QList<Resident> now = stored();
    ASSERT_EQ(now.size(), 2);
    // The merged resident keeps the first place in the store, although the page lists apartment 2
    // before 101: the saved order is not the order shown.
    EXPECT_EQ(now[0].id, "kept");
    EXPECT_EQ(now[0].name, "Ana New");
    EXPECT_EQ(now[0].notes, "Has a cat");
    EXPECT_EQ(state->apartments()->rowCount(), 2);

    // A sheet without the name and apartment headers changes nothing and says why.
    answerDialogsWith("bad.xlsx", test_workbook::ofText({{"Foo", "Bar"}, {"1", "2"}}));
    ASSERT_TRUE(qml->click("importExcelButton"));
    ASSERT_TRUE(qml->waitFor([&] { return !state->busy() && text("directoryError") != ""; }));
    EXPECT_EQ(text("directoryError"),
              "Exception: Could not find resident name and apartment/unit columns. Use "
              "headers such as Name or Resident Name, and Apartment # or Unit.");
    // The failed import must leave the two residents of the first one untouched.
    EXPECT_EQ(stored().size(), 2);
    shoot("resident_directory_import_failed.png");
}

// The sheet imported again after a name was corrected on the profile: its row is that resident,
// so one record per identifier, with the correction and the sheet's new telephone.
TEST_F(ResidentScreensSmokeTest, ReimportingASheetAfterANameWasCorrectedKeepsOneRecordPerIdentifier)
{
    // Builds the same sheet with another phone number for Jon, so the second import has one real
    // change to bring.
    const auto sheet = [](const QString& phone) {
        return test_workbook::ofText(
            {{"Unit", "Name", "Phone"}, {"101", "Jon Smith", phone}, {"102", "Mary Poe", "555-0102"}});
    };
    answerDialogsWith("list.xlsx", sheet("555-0101"));
    ResidentDirectoryPageState page;
    runTask(page.runImport());
    ASSERT_EQ(stored().size(), 2);

    ResidentProfilePageState profile;
    profile.setResident(residentToMap(stored().at(0)));
    Resident corrected = profile.shown();
    corrected.name = "John Smith";
    runTask(profile.runSaveEdit(corrected));
    // Of the values in the row for 101, only the apartment still equals the stored record: the
    // name was corrected and the phone number is new. The row must nevertheless find that
    // resident.
    answerDialogsWith("list.xlsx", sheet("555-0199"));
    runTask(page.runImport());

    const QList<Resident> now = stored();
    ASSERT_EQ(now.size(), 2);
    EXPECT_NE(now[0].id, now[1].id);
    // The same id shows that the record was updated and not replaced. The corrected name stays,
    // while the phone number comes from the sheet.
    EXPECT_EQ(now[0].id, corrected.id);
    EXPECT_EQ(now[0].name, "John Smith");
    EXPECT_EQ(now[0].phone, "555-0199");
    EXPECT_EQ(page.residentCount(), 2);
}

// The import's notice counts the dates and footages it could not read and left empty.
TEST_F(ResidentScreensSmokeTest, AnImportCountsTheValuesItLeftEmpty)
{
    // None of the three move-in values is accepted, and one of the three footages is not either: 3
    // + 1 gives the 4 in the notice. The residents themselves are still imported.
    answerDialogsWith("dates.xlsx", test_workbook::ofText({{"Unit", "Name", "Move-in", "Sq Ft"},
                                                           {"101", "Ada", "2019", "1 250 sq ft"},
                                                           {"102", "Bo", "05.03.2024", "1,250 sq ft"},
                                                           {"103", "Cy", "1/2/69", "900"}}));
    ResidentDirectoryPageState page;
    QString notice;
    QObject::connect(&page, &ResidentDirectoryPageState::notice, [&](const QString& t) { notice = t; });
    runTask(page.runImport());
    EXPECT_EQ(notice, "Imported 3 residents in 3 apartments. 0 non-record rows ignored. 4 dates or square "
                      "footages could not be read and were left empty. Cloud workspace is disconnected; this "
                      "copy is only on this device.");
    // A date that could not be read is left empty instead of being guessed or stored as the raw
    // text.
    for (const Resident& r : stored())
        EXPECT_EQ(r.moveInDate, "") << r.name.toStdString();
}

// A resident opens its profile over the list; a photo chosen there is kept on this computer,
// and the list shows what was saved once the profile closes.
TEST_F(ResidentScreensSmokeTest, AProfileOpenedFromTheDirectoryKeepsANewPhotoLocally)
{
    store({screenResident("r1", "511", "Jordan Ellis")});
    auto* state = openDirectory(QSize(1440, 900));
    ASSERT_TRUE(qml->click(qml->find("apartmentCard-511")->findChild<QQuickItem*>("apartmentToggle")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("residentRow"); }));
    ASSERT_TRUE(qml->click("residentRow"));
    // The stack view is busy while the profile slides in. Waiting for the end keeps the following
    // clicks from landing on a moving page.
    ASSERT_TRUE(qml->waitFor([&] {
        return shown("residentProfilePage") &&
               !qml->findObject("residentDirectoryStack")->property("busy").toBool();
    }));
    auto* profile =
        qml->find("residentProfilePage")->property("profileState").value<ResidentProfilePageState*>();
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    // Set while the profile is open; the click on the avatar below opens the dialog that receives
    // this file.
    answerDialogsWith("face.png", png);
    EXPECT_EQ(text("photoButton"), "ADD PHOTO");
    ASSERT_TRUE(qml->click("residentAvatar"));
    ASSERT_TRUE(qml->waitFor([&] { return text("photoButton") == "CHANGE PHOTO" && !profile->busy(); }));
    EXPECT_TRUE(shown("residentPhotoImage"));
    shoot("resident_profile_photo_saved.png");
    const Resident saved = stored().at(0);
    EXPECT_EQ(QByteArray::fromBase64(saved.photoBase64.toLatin1()), png);
    // Without a cloud there is nowhere to upload to, so the picture itself stays in the record and
    // the path is empty.
    EXPECT_EQ(saved.photoPath, "");

    // Taken before going back: only a higher count proves that the list was read again and is not
    // the one from before the photo.
    const int loads = state->loadsCompleted();
    ASSERT_TRUE(qml->click("profileBackButton"));
    ASSERT_TRUE(qml->waitFor([&] { return state->loadsCompleted() > loads && shown("apartmentList"); }));
    EXPECT_EQ(state->residents().at(0).photoBase64, saved.photoBase64);
}

// With Spanish chosen the directory, the profile and the editor show no English word of the
// application's own beside the Spanish, and no Spanish text is cut.
TEST_F(ResidentScreensSmokeTest, TheDirectorySpeaksSpanishInBothLayouts)
{
    auto& language = AppContext::current().locale();
    runTask(language.setLanguage(QStringLiteral("es")));
    // Moved out, with a date and no phone number, so that the profile has to show its status, its
    // date row and its text for a missing value in Spanish.
    Resident moved = screenResident("r4", "511", "Jordan Ellis");
    moved.status = Resident::MovedOut;
    moved.moveInDate = "2021-04-01";
    moved.phone.clear();
    store({screenResident("r1", "1001", "Zoe Park"), screenResident("r2", "2", "Amy Lane"),
           screenResident("r3", "2", "Cy Lane"), moved});
    for (const QSize& size : {QSize(1280, 800), QSize(800, 900)}) {
        // Names the window size in a failure message, since both passes run the same checks.
        SCOPED_TRACE(sizeName(size).toStdString());
        openDirectory(size);
        EXPECT_TRUE(text("headerSubtitle").contains(QStringLiteral(" residentes • ")))
            << text("headerSubtitle").toStdString();
        ASSERT_TRUE(qml->click(qml->find("apartmentCard-2")->findChild<QQuickItem*>("apartmentToggle")));
        ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("residentRow").size() == 2; }));
        qml->settle();
        // Joined into one text, so that a failure prints the offending words and not just their
        // number.
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        qml->screenshot(
            QStringLiteral("resident_directory_es_%1x%2.png").arg(size.width()).arg(size.height()));

        // Replaces the directory's window, so the checks below concern the profile alone.
        open(QStringLiteral("ResidentProfilePage"), size, {{"resident", residentToMap(moved)}});
        qml->settle();
        // The stored English status is named in Spanish.
        EXPECT_EQ(text("occupancyStatus"), QStringLiteral("Vacante / Mudado"));
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("resident_profile_es_%1.png").arg(sizeName(size)));
        ASSERT_TRUE(qml->click("profileEditIconButton"));
        ASSERT_TRUE(qml->waitFor([&] { return opened("residentEditDialog"); }));
        qml->settle();
        // The closed status box must show the translated name as well, not the stored English
        // value.
        EXPECT_EQ(
            qml->find("statusField")->property("box").value<QObject*>()->property("displayText").toString(),
            QStringLiteral("Vacante / Mudado"));
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("resident_edit_dialog_es_%1.png").arg(sizeName(size)));
    }
    // The language was set directly on the application's locale, so the test itself sets English
    // again.
    runTask(language.setLanguage(QStringLiteral("en")));
}

// A directory an older version kept as one text moves into rows at the page's first read: the
// ring is on screen and its window keeps drawing while the move reads the records, and the
// page then lists them all.
TEST_F(ResidentScreensSmokeTest, TheRingTurnsWhileAnOlderDirectoryMovesIntoRows)
{
    QList<Resident> older;
    // 30000 residents in apartments 100 to 499, enough for the move to last over several frames.
    // The ids run from r100000 to r129999 and so are distinct and equally long.
    for (int i = 0; i < 30000; ++i)
        older.append(screenResident(QStringLiteral("r%1").arg(100000 + i), QString::number(100 + i % 400),
                                    QStringLiteral("Resident %1").arg(i)));
    const QString key = directoryKeyOf(ResidentDirectoryService::BaseKey, QString());
    // Written straight into the preferences as one encoded text, since saving through the service
    // would not leave it in that older form.
    prefs().setString(key, ResidentDirectoryService::encode(older));

    // open() and not openDirectory(), which returns only after loading and would miss the whole
    // move.
    auto* page = open(QStringLiteral("ResidentDirectoryPage"), QSize(1280, 800));
    auto* state = page->property("directoryState").value<ResidentDirectoryPageState*>();
    int framesWhileMoving = 0;
    QObject::connect(qml->window(), &QQuickWindow::frameSwapped, [&] {
        // The old key exists until the move is done, so frames drawn later do not count.
        if (prefs().contains(key))
            ++framesWhileMoving;
    });
    // Both conditions must hold at the same moment: the ring is visible and the old text is still
    // there.
    ASSERT_TRUE(
        qml->waitFor([&] { return prefs().contains(key) && qml->find("directoryLoading")->isVisible(); }));
    qml->screenshot(QStringLiteral("resident_directory_moving_older_list.png"));
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }, 30000));

    EXPECT_FALSE(prefs().contains(key));
    // At least two frames during the move show that the window was drawn repeatedly. A move that
    // blocked the window's thread throughout would leave no chance for that.
    EXPECT_GE(framesWhileMoving, 2);
    // The old text is gone by now, so this count comes from the rows and shows that no resident
    // was lost in the move.
    EXPECT_EQ(stored().size(), older.size());
}
