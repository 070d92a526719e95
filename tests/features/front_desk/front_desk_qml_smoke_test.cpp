/*
 * Runs the front desk page in a QML harness and checks what it shows and does, from the parcel log
 * and its search to the receive and handover dialogs; the last two tests paint the parcel box
 * without loading a page. A page test stores its parcels, settings and language first and then
 * calls open(), which builds a new harness and waits until the page's state is idle. From there it
 * clicks and types through the harness by object name, and compares both the texts shown and the
 * page's state object. Changes that arrive later are polled with waitFor, and screenshots are
 * taken along the way.
 */
#include "core/localization/app_locale_controller.h"
#include "features/front_desk/front_desk_presentation.h"
#include "features/front_desk/front_desk_test_support.h"
#include "features/front_desk/parcel_box_picture.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"
#include "support/qml_screen_reader.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>

#include <optional>

namespace {

// The same size goes to the harness window and to the page's width and height, and sizeName() puts
// it in the screenshot names, so the two sizes don't write over each other's pictures.
const QSize FrontDeskWide(1440, 900);
const QSize FrontDeskNarrow(800, 900);

struct FrontDeskQmlSmokeTest : FrontDeskFixture, QmlPageTest {
    // Set by open() and pointing into the harness loaded there. state() reads it without a null
    // check, so a test must call open() before it asks for the state, and again after it drops the
    // harness.
    QQuickItem* page = nullptr;

    // Bo Chen is stored without email or phone, which the receive dialog test later reads as "No
    // email • No phone". The order counts too: that test picks him as resident 1, counted from 0.
    void SetUp() override
    {
        FrontDeskFixture::SetUp();
        storeResidents({resident("r1", "101", "Ana Ruiz", "ana@example.test", "555-0101"),
                        resident("r2", "202", "Bo Chen")});
    }

    // Returns void because the ASSERT macros leave the function with a bare return. A second call
    // makes the new harness before the assignment lets go of the old one, so the two exist
    // together for a moment.
    void open(QSize size)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root =
            qml->load(QStringLiteral("FrontDeskPage"),
                      {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
        page = qobject_cast<QQuickItem*>(root);
        ASSERT_NE(page, nullptr);
        // Tests read counts and rows right after open(), so it returns once the state has stopped
        // loading and the scene has settled.
        ASSERT_TRUE(qml->waitFor([&] { return !state()->busy(); }));
        qml->settle();
    }
    FrontDeskPageState* state() const { return page->property("pageState").value<FrontDeskPageState*>(); }
    // Uses EXPECT where open() uses ASSERT, because a function that returns a value can't contain
    // ASSERT. When the dialog never appears the result is null, so callers assert on it before
    // going on.
    QObject* openReceiveDialog()
    {
        EXPECT_TRUE(qml->click(QStringLiteral("receiveParcelButton")));
        QObject* dialog = nullptr;
        // Waits for "opened" and not just for the object: a popup reports it once its opening
        // transition is over, and until then focus and positions may still change. The lookup is
        // repeated on each poll, since the dialog may not exist at first.
        EXPECT_TRUE(qml->waitFor([&] {
            dialog = qml->findObject(QStringLiteral("receiveParcelDialog"));
            return dialog && dialog->property("opened").toBool();
        }));
        return dialog;
    }
    // The property holds a pointer to the dialog's state object, and value() gives null if the
    // type doesn't match. Tests use it to set up choices that aren't themselves under test, such
    // as the resident.
    ReceiveParcelDialogState* form(QObject* dialog) const
    {
        return dialog->property("dialogState").value<ReceiveParcelDialogState*>();
    }
    QQuickItem* barcode() const { return qml->find(QStringLiteral("barcodeField")); }
    // Polls because focus may arrive some event rounds after the action that asked for it. The
    // field is looked up on each poll, so a field that isn't there counts as not focused.
    bool barcodeFocused() const
    {
        return qml->waitFor([&] { return barcode() && barcode()->hasActiveFocus(); }, 2000);
    }
};

// sendEvent delivers at once, so the events can live on the stack and the key has been handled on
// return. They carry no text, which suits Return and Backspace; characters go through typeKeys().
void pressKey(QQuickWindow* window, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &release);
}

} // namespace

TEST_F(FrontDeskQmlSmokeTest, AnEmptyStoreAtBothSizes)
{
    // Both rounds read the same store, which has residents but no parcels, so the second size
    // starts from the same state as the first.
    for (const QSize size : {FrontDeskWide, FrontDeskNarrow}) {
        open(size);
        EXPECT_EQ(text("frontDeskTitle"), QStringLiteral("Package & Parcel Management"));
        for (const char* metric : {"metricAwaiting", "metricToday", "metricIssues"})
            EXPECT_EQ(qml->findObject(metric)->property("value").toString(), QStringLiteral("0")) << metric;
        EXPECT_EQ(text("filterCount-Received"), QStringLiteral("0"));
        EXPECT_EQ(text("filterCount-All"), QStringLiteral("0"));
        EXPECT_TRUE(shown("noParcelsText"));
        EXPECT_EQ(text("noParcelsText"), QStringLiteral("No parcels match the current filter."));
        EXPECT_FALSE(shown("frontDeskError"));
        shoot(QStringLiteral("front_desk_empty_%1.png").arg(sizeName(size)));
    }
}

TEST_F(FrontDeskQmlSmokeTest, TheLogWithFiltersSearchAndRowsAtBothSizes)
{
    // Stored once for both sizes. The loop changes the filter and the search, but a newly opened
    // page starts under "Received" with an empty search again, so the second round can expect the
    // same counts.
    store(sampleLog());
    for (const QSize size : {FrontDeskWide, FrontDeskNarrow}) {
        open(size);
        EXPECT_EQ(qml->findObject("metricAwaiting")->property("value").toString(), QStringLiteral("2"));
        EXPECT_EQ(qml->findObject("metricToday")->property("value").toString(), QStringLiteral("1"));
        EXPECT_EQ(qml->findObject("metricIssues")->property("value").toString(), QStringLiteral("2"));
        EXPECT_EQ(qml->findObject("metricIssues")->property("color").value<QColor>(),
                  QColor(0xF0, 0x8A, 0x24));
        EXPECT_TRUE(shown("parcelRow-PKG-1"));
        EXPECT_FALSE(shown("noParcelsText"));
        EXPECT_EQ(qml->findObject("parcelRow-PKG-3"), nullptr); // picked up: hidden under "Received"
        EXPECT_TRUE(shown("parcelSignPickUp-PKG-1"));
        EXPECT_EQ(text("parcelCarrier-PKG-2Text"), QStringLiteral("LASERSHIP"));
        // The box in the carrier's colour, painted by the page's own picture provider.
        QObject* box = qml->findObject("parcelIcon-PKG-2Box");
        // The carrier keeps its own spelling in the picture's id although the label beside it is
        // in capitals. The part before the slash is the accent colour in hex, here the 0x14, 0x6C,
        // 0xBE that the painter test uses.
        EXPECT_EQ(box->property("source").toUrl().toString(),
                  QStringLiteral("image://parcel-box/146cbe/LaserShip"));
        // A provider that gave a null picture would leave the status at Image.Error, which is 3,
        // so this shows that the id was understood and not just set.
        EXPECT_EQ(box->property("status").toInt(), 1); // Image.Ready
        shoot(QStringLiteral("front_desk_received_%1.png").arg(sizeName(size)));

        ASSERT_TRUE(qml->click(QStringLiteral("filterTouch-All")));
        // The rows of the new filter are made after the click, so one of them is awaited before
        // the texts are read.
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("parcelRow-PKG-4") != nullptr; }));
        qml->settle();
        EXPECT_TRUE(shown("parcelViewReceipt-PKG-4"));
        EXPECT_FALSE(shown("parcelSignPickUp-PKG-4"));
        EXPECT_TRUE(shown("parcelNoSignature-PKG-3"));
        EXPECT_FALSE(shown("parcelViewReceipt-PKG-3"));
        shoot(QStringLiteral("front_desk_all_%1.png").arg(sizeName(size)));

        ASSERT_TRUE(qml->setText(QStringLiteral("parcelSearchField"), QStringLiteral(" ups ")));
        // Neither the blanks around the term nor its lower case get in the way of the match.
        EXPECT_EQ(state()->shownCount(), 1);
        ASSERT_TRUE(qml->setText(QStringLiteral("parcelSearchField"), QStringLiteral("202")));
        // setText replaces the earlier term, and "202" finds PKG-2 by its apartment, so the search
        // isn't limited to the carrier.
        EXPECT_EQ(idsOf(state()->filtered()), QStringList{"PKG-2"});
    }
}

// The search, typed a key at a time while the log's rows change on every key, keeps the focus and
// every key arrives, also with a screen reader running (accessibility on); the page opens at its
// top, its title in sight, also where the log runs below the window.
TEST_F(FrontDeskQmlSmokeTest, TheSearchKeepsItsFocusAndThePageOpensAtItsTop)
{
    store(sampleLog());
    // The low 800 by 560 window is the case where the log runs below the window. "laserq" goes one
    // key past what matches LaserShip, so rows still change on the last key.
    const struct {
        QSize size;
        QString language;
        bool screenReader;
        QString typed; // each key narrows the rows
    } cases[] = {{FrontDeskWide, QStringLiteral("en"), false, QStringLiteral("ups")},
                 {QSize(800, 560), QStringLiteral("es"), false, QStringLiteral("ups")},
                 {FrontDeskWide, QStringLiteral("en"), true, QStringLiteral("laserq")}};
    for (const auto& [size, language, screenReader, typed] : cases) {
        SCOPED_TRACE(sizeName(size).toStdString() + (screenReader ? " with a screen reader" : ""));
        // Held in an optional made anew in each round, so accessibility is turned on for the one
        // case that asks for it. It is filled before open(), so the page is built with the reader
        // already running.
        std::optional<ScreenReaderOn> reader;
        if (screenReader)
            reader.emplace();
        runTask(AppContext::current().locale().setLanguage(language));
        open(size);
        QQuickItem* list = qml->find(QStringLiteral("parcelList"));
        // A flickable's top is at originY, which need not be 0, so the scroll position is compared
        // with that and not with a fixed number.
        EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), list->property("originY").toReal());
        EXPECT_GE(qml->find(QStringLiteral("parcelSection"))->mapToItem(page, QPointF(0, 0)).y(), 0);

        QQuickItem* search = qml->find(QStringLiteral("parcelSearchField"));
        search->forceActiveFocus();
        ASSERT_TRUE(search->hasActiveFocus());
        for (const QChar key : typed) {
            // Sent one key at a time and settled in between, so the rows have changed before the
            // focus is checked. Sending the word at once would not show which key lost it.
            typeKeys(qml->window(), QString(key));
            qml->settle();
            EXPECT_TRUE(search->hasActiveFocus()) << "after " << QString(key).toStdString();
        }
        EXPECT_EQ(search->property("text").toString(), typed);
        // The field and the state are checked separately: a key could reach the field and still be
        // missing from the search that filters the rows.
        EXPECT_EQ(state()->searchText(), typed);
        if (screenReader) {
            // Shows that accessibility events really were read; without this the case could pass
            // with no reader at work.
            EXPECT_GT(ScreenReaderOn::eventsRead(), 0);
        }
        shoot(QStringLiteral("front_desk_search_typed_%1_%2%3.png")
                  .arg(language, sizeName(size), screenReader ? QStringLiteral("_reader") : QString()));
    }
    // The language belongs to the application context and not to the page, so it outlives the
    // harness and is put back here.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// A search typed a key at a time with a screen reader running changes only the rows that go and
// come: the rows still shown stay the same items, the log stays where it was scrolled to, and the
// search keeps the focus and every key.
TEST_F(FrontDeskQmlSmokeTest, ASearchChangesOnlyTheRowsThatGoAndCome)
{
    QList<PackageRecord> log;
    for (int i = 0; i < 30; ++i) {
        // The parcels lie ten minutes apart, from PKG-0 ten minutes ago to PKG-29 five hours ago.
        // Even numbers go by UPS and odd ones by FedEx, so "ups" keeps 15 of 30: PKG-2 stays and
        // PKG-1 goes.
        PackageRecord p = parcel(QStringLiteral("PKG-%1").arg(i), now.addSecs(-600 * (i + 1)));
        p.carrier = i % 2 == 0 ? QStringLiteral("UPS") : QStringLiteral("FedEx");
        log.append(p);
    }
    store(log);
    const ScreenReaderOn reader;
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        runTask(AppContext::current().locale().setLanguage(language));
        open(FrontDeskWide);
        QQuickItem* list = qml->find(QStringLiteral("parcelList"));
        QQuickItem* search = qml->find(QStringLiteral("parcelSearchField"));
        // Scrolled down until the search stands near the window's top.
        list->setProperty("contentY",
                          list->property("contentY").toReal() + search->mapToItem(list, {0, 0}).y() - 16);
        qml->settle();
        // With the list at contentY 0 and the search at 300, contentY becomes 284 and the search
        // stands 16 below the list's top. This position is the reference for later checks: if the
        // log jumped when rows left, the search would move away from it.
        const qreal searchTop = search->mapToScene({0, 0}).y();
        // Makes sure the scroll really happened; on a log still at its top, an unmoved search
        // would prove little.
        ASSERT_LT(searchTop, 100);
        // A QPointer turns null when its item is destroyed. Looking the row up again by name would
        // not do, because a row taken down and rebuilt would be found just the same.
        const QPointer<QQuickItem> kept = qml->find(QStringLiteral("parcelRow-PKG-2"));
        ASSERT_TRUE(kept);
        search->forceActiveFocus();
        for (const QChar key : QStringLiteral("ups")) {
            typeKeys(qml->window(), QString(key));
            qml->settle();
            SCOPED_TRACE("after " + QString(key).toStdString());
            EXPECT_TRUE(search->hasActiveFocus());
            EXPECT_TRUE(kept) << "the row still shown was taken down and made again";
            EXPECT_DOUBLE_EQ(search->mapToScene({0, 0}).y(), searchTop);
        }
        EXPECT_EQ(search->property("text").toString(), QStringLiteral("ups"));
        EXPECT_EQ(state()->shownCount(), 15);
        EXPECT_EQ(qml->findObject(QStringLiteral("parcelRow-PKG-1")), nullptr);
        EXPECT_GT(ScreenReaderOn::eventsRead(), 0);
        shoot(QStringLiteral("front_desk_search_scrolled_reader_%1_1440x900.png").arg(language));

        // Back to every parcel, row by row again.
        for (int i = 0; i < 3; ++i) {
            // Three presses take "ups" to "up", "u" and nothing, after which the 30 parcels are
            // back.
            pressKey(qml->window(), Qt::Key_Backspace);
            qml->settle();
        }
        EXPECT_TRUE(search->hasActiveFocus());
        EXPECT_TRUE(kept);
        EXPECT_EQ(state()->shownCount(), 30);
        EXPECT_DOUBLE_EQ(search->mapToScene({0, 0}).y(), searchTop);
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// The parcels the cloud refused for good are named above the log with the reason, in plain text,
// in either language; a parcel without a barcode by its id.
TEST_F(FrontDeskQmlSmokeTest, TheParcelsTheCloudRefusedAreNamedAboveTheLog)
{
    store(sampleLog());
    // A JSON map from parcel id to reason, written before open() so the page finds it while
    // loading. PKG-2 comes first here but PKG-1 is expected first on the page, so the order of
    // this text does not decide the order shown.
    prefs().setString(localKey() + PackageService::ParkedSuffix,
                      QStringLiteral(R"({"PKG-2":"Carrier <i>unknown</i>.","PKG-1":"Barcode too long."})"));
    // The reason is shown as stored, so "Barcode too long." stays in English inside the Spanish
    // sentence; just the words around it are translated.
    const struct {
        QString language;
        QString sentence;
    } cases[] = {
        {"en",
         "Parcel \"1ZPKG-1\" (Apt 101, Ana Ruiz) could not be shared with the cloud: Barcode too long. "
         "Parcel \"PKG-2\" (Apt 202, Bo Chen) could not be shared with the cloud: Carrier <i>unknown</i>."},
        {"es",
         "El paquete \"1ZPKG-1\" (Apto 101, Ana Ruiz) no se pudo compartir con la nube: Barcode too long. "
         "El paquete \"PKG-2\" (Apto 202, Bo Chen) no se pudo compartir con la nube: Carrier "
         "<i>unknown</i>."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        runTask(AppContext::current().locale().setLanguage(c.language));
        open(FrontDeskWide);
        ASSERT_TRUE(shown("parcelSharingProblem"));
        EXPECT_EQ(text("parcelSharingProblem"), c.sentence);
        auto* line = qml->find("parcelSharingProblem");
        // Markup inside a reason must appear as the characters it is written with, and not style
        // the line.
        EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
        // Compared in scene coordinates, because the two items need not share a parent: the line's
        // bottom edge may touch the section's top but not pass it.
        EXPECT_LE(line->mapToScene({0, line->height()}).y(),
                  qml->find("parcelSection")->mapToScene({0, 0}).y());
        shoot(QStringLiteral("front_desk_not_shared_%1_1440x900.png").arg(c.language));
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    // An empty map takes the refusals away, and the page is opened anew so that it reads the
    // changed setting.
    prefs().setString(localKey() + PackageService::ParkedSuffix, QStringLiteral("{}"));
    open(FrontDeskWide);
    EXPECT_FALSE(shown("parcelSharingProblem"));
}

// With Spanish chosen the log, the receive dialog and the handover dialog show no English word of the
// application's own beside the Spanish, and no Spanish text is cut.
TEST_F(FrontDeskQmlSmokeTest, SpeaksSpanishOnTheLogAndItsDialogs)
{
    store(sampleLog());
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    for (const QSize size : {QSize(1280, 800), FrontDeskNarrow}) {
        SCOPED_TRACE(sizeName(size).toStdString());
        open(size);
        // The offending texts are joined into one string and compared with an empty one, so a
        // failure prints the very words that were found.
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("front_desk_es_%1.png").arg(sizeName(size)));
        ASSERT_TRUE(qml->click(QStringLiteral("filterTouch-All")));
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("parcelRow-PKG-4") != nullptr; }));
        qml->settle();
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("front_desk_all_es_%1.png").arg(sizeName(size)));

        QObject* dialog = openReceiveDialog();
        ASSERT_NE(dialog, nullptr);
        qml->settle();
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("front_desk_receive_es_%1.png").arg(sizeName(size)));
        // Called by name through the meta object, since the test holds the dialog as a plain
        // QObject.
        QMetaObject::invokeMethod(dialog, "close");
        // The dialog goes once closed.
        ASSERT_TRUE(qml->waitFor([&] {
            // Either a destroyed or a hidden dialog will do. The wait matters because the next
            // step clicks a button in the log, which the dialog would still cover.
            QObject* d = qml->findObject(QStringLiteral("receiveParcelDialog"));
            return !d || !d->property("visible").toBool();
        }));

        ASSERT_TRUE(qml->click(QStringLiteral("parcelSignPickUp-PKG-1")));
        ASSERT_TRUE(qml->waitFor([&] {
            QObject* d = qml->findObject("handoverDialog");
            return d && d->property("opened").toBool();
        }));
        qml->settle();
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("handover_es_%1.png").arg(sizeName(size)));
        ASSERT_TRUE(qml->click(QStringLiteral("handoverCancel")));
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("handoverDialog") == nullptr; }));
        // Takes the page down before the next size. Otherwise open() would build the new harness
        // while the old one still stood. The page pointer must not be used again until open() has
        // set it.
        qml.reset();
    }
}

// The handover dialog's failure shown in English reads in Spanish the moment Spanish is chosen
// while it is open, its state word with it, and the log behind it too.
TEST_F(FrontDeskQmlSmokeTest, TheHandoverFailureReadsInTheLanguageChosenWhileItShows)
{
    store(sampleLog());
    open(FrontDeskWide);
    ASSERT_TRUE(qml->click(QStringLiteral("parcelSignPickUp-PKG-1")));
    ASSERT_TRUE(qml->waitFor([&] {
        QObject* d = qml->findObject("handoverDialog");
        return d && d->property("opened").toBool();
    }));
    qml->settle();
    // No cloud account is connected in this test, so opening the dialog is enough to bring up the
    // failure.
    EXPECT_EQ(text("handoverError"),
              QStringLiteral("Bad state: Connect to your company cloud account to save a signed receipt."));
    shoot(QStringLiteral("handover_failure_en_1440x900.png"));

    // Made after the dialog has opened and failed, so the texts have to change in place; a page
    // built in Spanish would not show that. As a named local it lasts through the checks below.
    const SpanishChosen spanish;
    qml->settle();
    EXPECT_EQ(
        text("handoverError"),
        QStringLiteral("Estado no válido: Conéctese a la cuenta en la nube de su empresa para guardar un "
                       "recibo firmado."));
    // Looks through the whole window, so the log behind the dialog is covered as well.
    EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot(QStringLiteral("handover_failure_es_1440x900.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("handoverCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("handoverDialog") == nullptr; }));
}

// "SIGN & PICK UP" opens the handover dialog for the parcel; without a cloud it says so and
// offers a retry, and "Cancel" closes it with nothing changed and no message.
TEST_F(FrontDeskQmlSmokeTest, PickupOpensTheHandoverDialogNotConnected)
{
    store(sampleLog());
    open(FrontDeskWide);
    ASSERT_TRUE(qml->click(QStringLiteral("parcelSignPickUp-PKG-1")));
    ASSERT_TRUE(qml->waitFor([&] {
        QObject* d = qml->findObject("handoverDialog");
        return d && d->property("opened").toBool();
    }));
    qml->settle();
    EXPECT_TRUE(text("handoverParcelLines").contains(QStringLiteral("1ZPKG-1")));
    EXPECT_EQ(text("handoverError"),
              QStringLiteral("Bad state: Connect to your company cloud account to save a signed receipt."));
    EXPECT_TRUE(shown("handoverRetry"));
    EXPECT_FALSE(shown("handoverReview"));
    shoot(QStringLiteral("handover_not_connected_1440x900.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("handoverCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("handoverDialog") == nullptr; }));
    EXPECT_EQ(state()->allParcels().size(), 5); // closed without finishing: nothing changed
    // The notice item exists even when there is nothing to tell, so its opacity is what shows that
    // no message came up.
    EXPECT_EQ(qml->findObject("frontDeskNotice")->property("opacity").toReal(), 0.0);
}

// Keys through QML: the scanner's code and Enter stay in the field, selected and focused; typing
// brings the ready text back; the checks come in order; a camera code replaces the field.
TEST_F(FrontDeskQmlSmokeTest, TheReceiveDialogTakesAKeyboardWedgeScan)
{
    // No parcel is stored beforehand, so the single parcel expected at the end must be the one
    // logged through the dialog.
    open(FrontDeskWide);
    QObject* dialog = openReceiveDialog();
    ASSERT_NE(dialog, nullptr);
    ReceiveParcelDialogState* f = form(dialog);
    ASSERT_TRUE(barcodeFocused());
    EXPECT_EQ(text("scannerLine"),
              QStringLiteral("USB 1D scanner ready. Set Model 5100 to USB HID / keyboard mode."));

    // A scanner in keyboard mode types the code and then sends Enter, which these two calls
    // imitate.
    typeKeys(qml->window(), QStringLiteral("1Z999AA1"));
    pressKey(qml->window(), Qt::Key_Return);
    qml->settle();
    EXPECT_EQ(barcode()->property("text").toString(), QStringLiteral("1Z999AA1"));
    EXPECT_TRUE(barcodeFocused());
    EXPECT_TRUE(qml->waitFor([&] { return barcode()->property("selectedText").toString() == "1Z999AA1"; }));
    EXPECT_EQ(text("scannerLine"),
              QStringLiteral("Barcode received. The USB scanner is ready for another scan."));
    shoot(QStringLiteral("front_desk_receive_scanned_1440x900.png"));

    // The next scan replaces the selected code instead of joining it.
    typeKeys(qml->window(), QStringLiteral("9400"));
    // If the scanned code had not been selected, the field would now read "1Z999AA19400".
    EXPECT_EQ(barcode()->property("text").toString(), QStringLiteral("9400"));
    EXPECT_EQ(text("scannerLine"),
              QStringLiteral("USB 1D scanner ready. Set Model 5100 to USB HID / keyboard mode."));

    ASSERT_TRUE(qml->click(QStringLiteral("logParcelButton")));
    // The field holds "9400", so the resident is what is missing. Further down it is the other way
    // round: Bo Chen is chosen and the barcode cleared, so each message is brought about by its
    // own gap.
    EXPECT_EQ(text("receiveNoticeText"), QStringLiteral("Select the apartment and resident."));
    f->selectResident(1); // "Apt 202 • Bo Chen"
    // Choosing a resident hands the focus back to the barcode, so that the next scan lands in the
    // field.
    EXPECT_TRUE(barcodeFocused());
    EXPECT_TRUE(shown("residentContactCard"));
    EXPECT_EQ(text("residentContact"), QStringLiteral("Resident contact: No email • No phone"));
    f->editBarcode(QString());
    // The edit was made on the state, so this waits for it to travel back into the field before
    // the button is pressed.
    ASSERT_TRUE(qml->waitFor([&] { return barcode()->property("text").toString().isEmpty(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("logParcelButton")));
    EXPECT_EQ(text("receiveNoticeText"),
              QStringLiteral("Scan or enter the package barcode/tracking number."));

    // Stands in for the camera with a coroutine that yields a code straight away. The return type
    // must be written out, as it can't be deduced from co_return, and the lambda captures nothing
    // that could go out of scope before the task ends.
    f->setScanAction(
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("TBA123456789000"); });
    ASSERT_TRUE(qml->click(QStringLiteral("cameraScanButton")));
    ASSERT_TRUE(qml->waitFor([&] { return barcode()->property("text").toString() == "TBA123456789000"; }));
    EXPECT_EQ(text("scannerLine"), QStringLiteral("Barcode captured from the camera."));
    EXPECT_TRUE(barcodeFocused());

    f->setPreference(QStringLiteral("None"));
    // With a barcode and a resident in place this press passes both checks, and the parcel turns
    // up in the state some time later, hence the wait.
    ASSERT_TRUE(qml->click(QStringLiteral("logParcelButton")));
    ASSERT_TRUE(qml->waitFor([&] { return state()->allParcels().size() == 1; }));
    // The camera's code was stored, not the "9400" typed earlier.
    EXPECT_EQ(state()->allParcels().first().barcode, QStringLiteral("TBA123456789000"));
    EXPECT_EQ(state()->allParcels().first().residentName, QStringLiteral("Bo Chen"));
    // Waits for the beginning of the notice and then compares the whole, so a wrong ending fails
    // with both texts printed instead of a timeout.
    ASSERT_TRUE(qml->waitFor([&] { return text("frontDeskNoticeText").startsWith("Parcel logged. "); }));
    EXPECT_EQ(
        text("frontDeskNoticeText"),
        QStringLiteral("Parcel logged. Parcel saved locally. Connect the cloud notification service to send "
                       "email or text messages."));
}

// The receive dialog's camera scan without a camera says so in the dialog, above its shade, not
// on the page beneath it.
TEST_F(FrontDeskQmlSmokeTest, TheCameraButtonWithoutACamera)
{
    // No scan action is set here, unlike in the test before, so the button takes the dialog's
    // default way to a camera.
    open(FrontDeskNarrow);
    QObject* dialog = openReceiveDialog();
    ASSERT_NE(dialog, nullptr);
    shoot(QStringLiteral("front_desk_receive_800x900.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("cameraScanButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("receiveNotice")); }));
    shoot(QStringLiteral("front_desk_receive_no_camera_800x900.png"));
    EXPECT_EQ(text("receiveNoticeText"), QStringLiteral("No camera was detected on this computer."));
    EXPECT_FALSE(shown(QStringLiteral("frontDeskNotice")));
    // Inside the dialog's own item, which the overlay draws over the shade.
    auto* popupItem = dialog->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(popupItem, nullptr);
    // The text alone would not tell where the notice stands, so its place in the item tree is
    // checked.
    EXPECT_TRUE(popupItem->isAncestorOf(qml->find(QStringLiteral("receiveNotice"))));
    EXPECT_TRUE(barcodeFocused());
}

// The LaserShip box is drawn in the default blue with "LASERSH…" on its right face.
TEST_F(FrontDeskQmlSmokeTest, TheParcelBoxPainter)
{
    // Four times the box's 92 by 76 units, so 368 by 304 pixels, which gives the small carrier
    // text enough pixels to count.
    QImage image(QSize(92 * 4, 76 * 4), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved or read.
        QPainter painter(&image);
        painter.scale(4, 4);
        ParcelBoxPicture::paintBox(painter, 92, 76, QColor(0x14, 0x6C, 0xBE), QStringLiteral("LaserShip"));
    }
    if (qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
        image.save(qEnvironmentVariable("KORVALINDE_SCREENSHOT_DIR") + "/front_desk_lasership_box.png");
    // Takes fractions of the image, so the probes don't depend on the scale: 0.62 and 0.33 give
    // pixel 228, 100.
    const auto at = [&](qreal x, qreal y) {
        return image.pixelColor(int(x * image.width()), int(y * image.height()));
    };
    // The top face: blue (the gradient's middle), the side faces white tinted toward blue.
    const QColor top = at(0.62, 0.33);
    // The accent itself has red 20 and blue 190, a gap of 170; asking for just over 60 leaves room
    // for the gradient's lighter part.
    EXPECT_GT(top.blue(), top.red() + 60) << top.name().toStdString();
    const QColor left = at(0.26, 0.62);
    EXPECT_GT(left.red(), 200);
    EXPECT_GT(left.blue(), left.red());
    // The carrier text: blue ink inside its box on the right face, none outside it.
    int ink = 0;
    // Scans columns 172 to 326 and rows 188 to 230, 6665 pixels in all, of which more than 80 must
    // be ink.
    for (int y = int(0.62 * image.height()); y < int(0.76 * image.height()); ++y) {
        for (int x = int(0.47 * image.width()); x < int(0.89 * image.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a pixel that is blue and low in red. The accent passes with 190 and 20,
            // while white fails on its red of 255.
            ink += c.blue() > 120 && c.red() < 110;
        }
    }
    EXPECT_GT(ink, 80);
    // Seven capitals and an ellipsis stand for the nine letters of the name.
    EXPECT_EQ(FrontDeskPresentation::parcelIconText("LaserShip"), QStringLiteral("LASERSH…"));
}

// A picture's id names the colour and the carrier as the box painter takes them, the carrier
// percent-encoded (any text a carrier may hold); an id naming no colour gives no picture.
TEST_F(FrontDeskQmlSmokeTest, TheParcelBoxPictureOfEachId)
{
    // Paints the expected picture straight through paintBox. The image format matters as well as
    // the pixels, because comparing two QImages of different formats gives false.
    const auto painted = [](const QColor& accent, const QString& carrier, QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ParcelBoxPicture::paintBox(painter, size.width(), size.height(), accent, carrier);
        painter.end();
        return image;
    };
    // When no size is asked for, the picture is 92 by 76. The larger one must equal a box painted
    // at 184 by 152, not a small one enlarged. In the third id the carrier's own slash is written
    // %2F, so it can't be taken for the one after the colour.
    const struct {
        const char* id;
        QColor accent;
        const char* carrier;
        QSize asked;
        QSize size;
    } cases[] = {
        {"146cbe/LaserShip", QColor(0x14, 0x6C, 0xBE), "LaserShip", QSize(), QSize(92, 76)},
        {"ff9900/Amazon", QColor(0xFF, 0x99, 0x00), "Amazon", QSize(184, 152), QSize(184, 152)},
        {"4b2e1f/A%2FB%2050%25", QColor(0x4B, 0x2E, 0x1F), "A/B 50%", QSize(), QSize(92, 76)},
        {"146cbe/", QColor(0x14, 0x6C, 0xBE), "", QSize(), QSize(92, 76)},
    };
    for (const auto& c : cases) {
        const QImage image = ParcelBoxPicture::picture(QString::fromUtf8(c.id), c.asked);
        EXPECT_EQ(image.size(), c.size) << c.id;
        EXPECT_EQ(image, painted(c.accent, QString::fromUtf8(c.carrier), c.size)) << c.id;
    }
    // "UPS" has no colour part and "zz" is not a colour, so the result is a null image and not a
    // box in some default colour.
    for (const char* id : {"UPS", "zz/UPS", ""})
        EXPECT_TRUE(ParcelBoxPicture::picture(QString::fromUtf8(id), {}).isNull()) << id;
}
