/*
 * Drives the parcel handover dialog in a real QML window against the workspace server that the
 * shared fixture sets up. Each test calls open(), which loads a small scene, hands the dialog the
 * fixture's parcel and waits until a signature can be captured. After that the tests act through
 * clicks, typed text and synthetic mouse events, and check three places: the visible items, the
 * dialog's state object and the session row on the server. The dialog and state pointers belong to
 * the latest open() and are only valid after it.
 */
#include "features/front_desk/parcel_handover_test_support.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "support/qml_harness.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Adds the window to the cloud fixture. The harness is held here rather than in a test body so
// that open() can replace it, and dialog and state are plain pointers into what it loaded.
struct ParcelHandoverQmlE2eTest : ParcelHandoverFixture {
    std::unique_ptr<QmlHarness> qml;
    QObject* dialog = nullptr;
    ParcelHandoverDialogState* state = nullptr;

    // With the leave guard's question over the window when `asking`, as the shell has it.
    void open(QSize size, bool asking = false)
    {
        // A second open() in one test drops the earlier window here, so the old dialog and state
        // pointers must not be used again before they are read anew below.
        qml = std::make_unique<QmlHarness>(size);
        // The scene is put together from three pieces: the fixed head, an optional LeaveQuestion
        // line and the closing brace. The root Item has no size in its text, so width and height
        // are passed beside it.
        QObject* root = qml->loadQml(QByteArray(R"(import QtQuick
import Korvalinde.App
import Korvalinde.FrontDesk
Item {
    property alias dialog: handover
    ParcelHandoverDialog { id: handover }
)") + (asking ? "    LeaveQuestion {}\n" : "") +
                                         "}\n",
                                     {{"width", size.width()}, {"height", size.height()}});
        ASSERT_NE(root, nullptr);
        dialog = root->property("dialog").value<QObject*>();
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "openWith", Q_ARG(QVariant, QVariant(parcelMap())));
        state = dialog->property("dialogState").value<ParcelHandoverDialogState*>();
        ASSERT_NE(state, nullptr);
        // Opening goes through the server, so the stage is awaited for up to 15 seconds. Returning
        // earlier would let a test draw or read the session id before there is a session.
        ASSERT_TRUE(qml->waitFor([&] { return state->stage() == QStringLiteral("capturing"); }, 15000));
        qml->settle();
    }
    // An item that is not found counts as not shown, so this serves equally for parts that are
    // hidden and parts that are not created. QQuickItem::isVisible also takes hidden parents into
    // account.
    bool shown(const QString& name) const
    {
        auto* item = qml->find<QQuickItem>(name);
        return item && item->isVisible();
    }
    void shoot(const QString& fileName)
    {
        qml->settle();
        // The condition is never true, so this is a plain 300 ms pause that lets animations
        // finish. It is spent only when pictures are wanted.
        if (qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
            qml->waitFor([] { return false; }, 300);
        qml->screenshot(fileName);
    }
    // A mouse drag through the points, in the item's own coordinates.
    void drag(QQuickItem* item, const QList<QPointF>& points)
    {
        // Events go to the window rather than to the item, so Qt Quick does its usual hit testing
        // and grabbing, and a scrolling parent gets its chance to take the drag. The list of
        // points must not be empty, since first() and last() are read.
        auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
            const QPointF pos = item->mapToScene(local);
            QMouseEvent e(type, pos, pos, qml->window()->mapToGlobal(pos), Qt::LeftButton, buttons,
                          Qt::NoModifier);
            QGuiApplication::sendEvent(qml->window(), &e);
        };
        send(QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        for (const QPointF& p : points.mid(1))
            send(QEvent::MouseMove, p, Qt::LeftButton);
        // The last argument is the set of buttons still down after the event, hence none on
        // release. The release repeats the position of the last move.
        send(QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
    }
};

// The dialog through its screen: the three ways to sign, a stroke drawn with the mouse inside the
// scrolling dialog, the review, and "Cancel" closing it (screenshots of each for review).
TEST_F(ParcelHandoverQmlE2eTest, TheThreeMethodsAndTheReview)
{
    open(QSize(900, 1000));
    EXPECT_TRUE(shown("handoverCanvas"));
    EXPECT_TRUE(shown("handoverReview"));
    EXPECT_FALSE(shown("handoverConfirm"));
    EXPECT_FALSE(shown("handoverRetry"));
    auto* canvas = qml->find<QQuickItem>("handoverCanvas");
    ASSERT_NE(canvas, nullptr);
    // The canvas keeps a shape three times as wide as it is high, within 0.05; 600 by 200 would
    // give exactly 3.0.
    EXPECT_NEAR(canvas->width() / canvas->height(), 3.0, 0.05);
    const qreal w = canvas->width();
    const qreal h = canvas->height();
    QList<QPointF> stroke;
    // Draws an arch in 21 points: x runs from 0.1 to 0.9 of the width, while y starts at 0.6 of
    // the height, rises to 0.3 at i = 10 and comes back to about 0.6.
    for (int i = 0; i <= 20; ++i)
        stroke.append({w * (0.1 + 0.04 * i), h * (0.6 - 0.3 * std::sin(i / 20.0 * 3.14159))});
    drag(canvas, stroke);
    EXPECT_TRUE(state->signature()->hasSignature());
    // A drag taken over halfway by the scrolling dialog would break or shorten the stroke. Exactly
    // one stroke must exist before first() is read.
    ASSERT_EQ(state->signature()->strokes().size(), 1);
    // One press and 20 moves make 21 points; the release adds none.
    EXPECT_EQ(state->signature()->strokes().first().size(), 21);
    // Nothing is drawn or ticked again further down, so the review after the round through the
    // other methods rests on the stroke and the tick made here.
    ASSERT_TRUE(qml->click("handoverAcknowledge"));
    EXPECT_TRUE(state->acknowledged());
    shoot("handover_sign_here.png");

    ASSERT_TRUE(qml->click("handoverMethod-tablet"));
    EXPECT_EQ(state->inputMethod(), QStringLiteral("tablet"));
    EXPECT_TRUE(shown("handoverQrCode"));
    EXPECT_FALSE(shown("handoverName"));
    EXPECT_FALSE(shown("handoverReview"));
    // A visible Image may still have nothing loaded. Its paintedWidth shows that a code was really
    // painted, and at a usable size.
    EXPECT_GT(qml->find<QQuickItem>("handoverQrCode")->property("paintedWidth").toReal(), 100);
    shoot("handover_tablet.png");

    ASSERT_TRUE(qml->click("handoverMethod-topaz"));
    EXPECT_TRUE(shown("handoverTopazStart"));
    EXPECT_TRUE(shown("handoverTopazSetup"));
    EXPECT_FALSE(shown("handoverTopazCapture"));
    EXPECT_FALSE(shown("handoverCanvas"));
    shoot("handover_topaz.png");

    ASSERT_TRUE(qml->click("handoverMethod-touch"));
    ASSERT_TRUE(qml->click("handoverReview"));
    ASSERT_TRUE(qml->waitFor([&] { return state->stage() == QStringLiteral("reviewing"); }));
    qml->settle();
    EXPECT_TRUE(shown("handoverReviewSignature"));
    EXPECT_TRUE(shown("handoverSignAgain"));
    EXPECT_TRUE(shown("handoverConfirm"));
    EXPECT_FALSE(shown("handoverCanvas"));
    EXPECT_TRUE(qml->find<QQuickItem>("handoverConfirm")->isEnabled());
    shoot("handover_review.png");

    // Read before the click, because the row is looked up after the dialog has closed.
    const QString session = state->session().value("id").toString();
    ASSERT_TRUE(qml->click("handoverCancel"));
    // The row is read once, straight after the dialog disappears, so the dialog may close only
    // when the server has already recorded the cancellation.
    ASSERT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }, 15000));
    EXPECT_EQ(sessionRow(session).value("state"), QJsonValue("Cancelled"));
}

// Its own "Cancel" asks before the drawn signature and the recipient's name go, in English and in
// Spanish: "keep" leaves the dialog and its session as they were, "discard" cancels the session.
TEST_F(ParcelHandoverQmlE2eTest, ItsCancelAsksBeforeTheSignatureAndTheNameGo)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        // The language is set before the window is built, and each round opens a new dialog on the
        // same parcel after the previous round's session was cancelled.
        runTask(AppContext::current().locale().setLanguage(language));
        open(QSize(900, 1000), true);
        auto* canvas = qml->find<QQuickItem>("handoverCanvas");
        ASSERT_NE(canvas, nullptr);
        drag(canvas, {{canvas->width() * 0.2, canvas->height() * 0.5},
                      {canvas->width() * 0.5, canvas->height() * 0.3},
                      {canvas->width() * 0.8, canvas->height() * 0.6}});
        ASSERT_TRUE(qml->setText("handoverName", "Ana R. Ruiz"));
        // The same id serves both halves: the session must survive "keep" and be cancelled by
        // "discard".
        const QString session = state->session().value("id").toString();

        ASSERT_TRUE(qml->click("handoverCancel"));
        ASSERT_TRUE(qml->waitFor([&] { return shown("discardQuestion"); }));
        shoot(QStringLiteral("handover_cancel_asks_%1.png").arg(language));
        ASSERT_TRUE(qml->click("keepInputButton"));
        ASSERT_TRUE(qml->waitFor([&] { return !shown("discardQuestion"); }));
        qml->settle();
        EXPECT_TRUE(dialog->property("visible").toBool());
        EXPECT_TRUE(state->signature()->hasSignature());
        EXPECT_EQ(state->recipientName(), QStringLiteral("Ana R. Ruiz"));
        EXPECT_NE(sessionRow(session).value("state"), QJsonValue("Cancelled"));

        // The second Cancel must ask again; having answered "keep" once does not count as consent.
        ASSERT_TRUE(qml->click("handoverCancel"));
        ASSERT_TRUE(qml->waitFor([&] { return shown("discardQuestion"); }));
        ASSERT_TRUE(qml->click("discardInputButton"));
        ASSERT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }, 15000));
        EXPECT_EQ(sessionRow(session).value("state"), QJsonValue("Cancelled"));
    }
    // The loop ends in Spanish, so the app context's locale is put back to English.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

} // namespace
