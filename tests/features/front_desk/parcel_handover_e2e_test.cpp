/*
 * Runs the parcel handover from end to end against a test workspace server: the service calls the
 * server's actions, the dialog state drives a session from the desk, and signOnTablet plays the
 * phone that follows the link. A session is created, takes a signature through the desk's submit
 * or through the link, and is then finalized, which marks the parcel picked up and files a
 * receipt. A newer session, a cancel or the expiry time closes the link before that. Refusals are
 * compared word for word, so a changed sentence on the server breaks these tests.
 */
#include "core/front_desk/parcel_handover_service.h"
#include "core/localization/app_strings.h"
#include "features/front_desk/front_desk_page_state.h"
#include "features/front_desk/parcel_handover_test_support.h"
#include "platform/prefs/preferences_store.h"
#include "platform/signature_pad/topaz_signature_pad.h"
#include "support/fake_sigweb.h"
#include "support/png_bytes.h"

#include <QImage>

#include <ZXing/ReadBarcode.h>

using namespace std::chrono_literals;

namespace {

// Expected when nobody is signed in, despite the constant's name; the "Bad state: " prefix is part
// of the text, both from the service and in the dialog's error.
const QString SignedIn =
    QStringLiteral("Bad state: Connect to your company cloud account to save a signed receipt.");

// Runs the task to its end and returns the text of the exception it throws. Success gives an empty
// string, so comparing with a sentence also fails when a call that should be refused goes through.
QString failureOf(QCoro::Task<QJsonObject>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const std::exception& error) {
        return errorText(error);
    }
    return {};
}

// A white picture with one dark bar, 1000 by 20 pixels (x 100 to 1099, y 190 to 209), as a
// stand-alone signature. Tests keep the returned bytes, since the dialog and the receipt are later
// compared with them exactly.
QByteArray tabletPng()
{
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 100; x < 1100; ++x)
        for (int y = 190; y < 210; ++y)
            image.setPixel(x, y, qRgb(0x15, 0x2B, 0x48));
    QByteArray bytes = pngBytes(image);
    return bytes;
}

using ParcelHandoverE2eTest = ParcelHandoverFixture;

// Signed out, every action fails with the one sentence and reaches no server.
TEST_F(ParcelHandoverE2eTest, SignedOutEveryActionFailsAndSendsNothing)
{
    runTask(client().auth().signOut());
    ParcelHandoverService service;
    for (const QString action : {"create", "status", "submit", "finalize", "cancel", "receipt"}) {
        // Names the action in a failure message, as all six share one expectation.
        SCOPED_TRACE(action.toStdString());
        const QJsonObject payload{{"package_id", parcelId}};
        EXPECT_EQ(failureOf(service.call(action, payload)), SignedIn);
    }
    // The loop included "create", so a call that got through would have left a session here.
    EXPECT_EQ(sessionCount(), 0);
}

// The reply decides: "error" null is success (the map comes back whole), a text is a state
// error with it, and a reply that is no object fails.
TEST_F(ParcelHandoverE2eTest, TheReplysErrorDecides)
{
    ParcelHandoverService service;
    const QJsonObject payload{{"package_id", parcelId}};
    const QString action = QStringLiteral("status");
    // Each call below gets its own canned reply. All of them carry status 200, so the body alone
    // decides between success and failure.
    auto fault = [&](const QByteArray& body) {
        return ws.addFault({"POST", "/functions/v1/parcel_handover", parcelId, 200, body, 1});
    };
    fault(R"({"error":null,"state":"Open"})");
    const QJsonObject ok = runTask(service.call(action, payload));
    // The key has to be present with its null value; a service that strips "error" from the map
    // fails here.
    EXPECT_TRUE(ok.contains("error") && ok.value("error").isNull());
    EXPECT_EQ(ok.value("state"), QJsonValue("Open"));

    fault(R"({"error":"The parcel is locked."})");
    EXPECT_EQ(failureOf(service.call(action, payload)), QStringLiteral("Bad state: The parcel is locked."));
    // An error that is not text still counts as one: the number 42 is written out in the sentence.
    fault(R"({"error":42})");
    EXPECT_EQ(failureOf(service.call(action, payload)), QStringLiteral("Bad state: 42"));
    fault(R"([1,2])");
    const QString notObject = failureOf(service.call(action, payload));
    // An array fails too, but as another kind of error, so the text must be there without the
    // state error's prefix.
    EXPECT_FALSE(notObject.isEmpty());
    EXPECT_FALSE(notObject.startsWith("Bad state: "));
}

// The server's own refusals, from its schema and from its handover code, read in Spanish where the
// application shows them.
TEST_F(ParcelHandoverE2eTest, TheServersRefusalsReadInSpanish)
{
    ParcelHandoverService service;
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    // A real session supplies the id and token, so the refusals below concern the name, the
    // picture or the missing signature.
    const QJsonObject created =
        runTask(service.call(QStringLiteral("create"), QJsonObject{{"package_id", parcelId}}));
    const QString token = created.value("token").toString();
    // Takes the path of a failure to the screen: the English text, prefix included, goes through
    // the translation, and "Bad state: " comes out as "Estado no válido: ".
    const auto shown = [&](const QString& action, const QJsonObject& payload) {
        return spanish.failure(failureOf(service.call(action, payload)));
    };
    // Apart from the name and the picture the payload is valid, so each call below is refused for
    // the one value it gets wrong.
    const auto submit = [&](const QString& name, const QByteArray& png) {
        return shown("submit", {{"token", token},
                                {"recipient_name", name},
                                {"signature_png", QString::fromLatin1(png.toBase64())},
                                {"acknowledged", true},
                                {"input_method", "touch"}});
    };
    EXPECT_EQ(shown("finalize", {{"session_id", created.value("id").toString()}}),
              u"Estado no válido: El destinatario aún no ha firmado."_qs);
    EXPECT_EQ(shown("create", {{"package_id", "PKG-not-here"}}),
              u"Estado no válido: Este paquete aún no está en la nube."_qs);
    // One character is below the minimum of two, and the picture beside it is a real PNG.
    EXPECT_EQ(submit("A", tabletPng()),
              u"Estado no válido: Ingrese el nombre completo del destinatario (de 2 a 120 caracteres)."_qs);
    EXPECT_EQ(submit("Ana Ruiz", QByteArray("GIF89a not a png")),
              u"Estado no válido: La firma debe ser una imagen PNG."_qs);
}

// What the server refuses, each as {"error": sentence}.
TEST_F(ParcelHandoverE2eTest, TheServerRefusesWhatItMust)
{
    ParcelHandoverService service;
    auto call = [&](const QString& action, const QJsonObject& payload) {
        return failureOf(service.call(action, payload));
    };
    QJsonObject created =
        runTask(service.call(QStringLiteral("create"), QJsonObject{{"package_id", parcelId}}));
    const QString id = created.value("id").toString();
    const QString token = created.value("token").toString();
    EXPECT_EQ(token.size(), 64);
    EXPECT_TRUE(created.value("url").toString().endsWith("/handover/" + token));
    // The row keeps a hash in place of the token. It is taken over the token's text as it stands
    // in the link, and written as lowercase hex.
    EXPECT_EQ(
        sessionRow(id).value("token_sha256").toString(),
        QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex()));

    // Has to run before a valid signature is submitted; the refused submits further down leave the
    // session unsigned as well.
    EXPECT_EQ(call("finalize", {{"session_id", id}}), "Bad state: The recipient has not signed yet.");
    EXPECT_EQ(call("create", {{"package_id", "PKG-not-here"}}),
              "Bad state: This parcel is not in the cloud yet.");
    EXPECT_EQ(call("receipt", {{"package_id", parcelId}}),
              "Bad state: No signed receipt was found for this parcel.");
    const QByteArray png = tabletPng();
    auto submit = [&](const QString& name, const QByteArray& bytes, bool ack) {
        return call("submit", {{"token", token},
                               {"recipient_name", name},
                               {"signature_png", QString::fromLatin1(bytes.toBase64())},
                               {"acknowledged", ack},
                               {"input_method", "touch"}});
    };
    // Decoded, not judged by its header: a PNG's first chunk before anything else, or a cut one.
    for (const QByteArray& notPng :
         {QByteArray("GIF89a not a png"), png.left(33) + QByteArray(4096, '\0'), png.left(png.size() / 2)})
        EXPECT_EQ(submit("Ana Ruiz", notPng, true), "Bad state: The signature must be a PNG picture.");
    // The size is judged ahead of the content: 33 + 600 × 1024 = 614433 bytes that are no readable
    // PNG, yet the answer is about the size. The 33 bytes are the 8-byte PNG signature and the
    // 25-byte IHDR chunk.
    EXPECT_EQ(submit("Ana Ruiz", QByteArray(600 * 1024, 'x').prepend(png.left(33)), true),
              "Bad state: The signature picture is too large.");
    EXPECT_EQ(submit("A", png, true), "Bad state: Enter the recipient's full name (2 to 120 characters).");
    // Name and picture are valid here, which leaves the missing acknowledgement as the reason.
    EXPECT_EQ(submit("Ana Ruiz", png, false),
              "Bad state: The recipient must acknowledge receiving the parcel.");

    // Another organization's staff reach neither the session nor the parcel.
    const TestWorkspace other = ws.createWorkspace();
    // Replaces the signed-in user for the calls that follow, while id and token still belong to
    // the first organization.
    signIn(other.manager);
    EXPECT_TRUE(call("status", {{"session_id", id}}).startsWith("Bad state: "));
    // Even a valid token, name and picture do not help: the signed-in user's organization is
    // checked as well.
    EXPECT_EQ(submit("Ana Ruiz", png, true),
              "Bad state: Only front desk staff of this organization can hand over parcels.");

    // The link expires after its 15 minutes.
    ws.serviceUpdate("parcel_handover_sessions", "id=eq." + id, {{"expires_at", "2020-01-01T00:00:00Z"}});
    // Back to the parcel's own staff, as the status call at the end would otherwise be refused for
    // the wrong organization.
    signIn(workspace.manager);
    // The expiry was moved into the past in the row itself, so no test has to wait 15 minutes.
    EXPECT_EQ(signOnTablet(created.value("url").toString(), "Ana Ruiz", png).json().toObject().value("error"),
              QJsonValue("This signing link has expired."));
    // Asking for the status of an expired session is not an error; the call succeeds and reports
    // the state.
    EXPECT_EQ(runTask(service.call(QStringLiteral("status"), QJsonObject{{"session_id", id}})).value("state"),
              QJsonValue("Expired"));
}

// A new session for the parcel ends its earlier ones: an old link, signed or not, takes no
// signature and finalizes nothing; the newest one works.
TEST_F(ParcelHandoverE2eTest, ANewSessionEndsTheParcelsEarlierOnes)
{
    ParcelHandoverService service;
    const QJsonObject parcel{{"package_id", parcelId}};
    const QJsonObject first = runTask(service.call(QStringLiteral("create"), parcel));
    const QJsonObject second = runTask(service.call(QStringLiteral("create"), parcel));
    const QByteArray png = tabletPng();
    // The second session is signed before the third is created, while the first stays unsigned, so
    // the third has to end one of each kind.
    ASSERT_EQ(
        signOnTablet(second.value("url").toString(), "Robin Tablet", png).json().toObject().value("stored"),
        QJsonValue(true));
    const QJsonObject third = runTask(service.call(QStringLiteral("create"), parcel));

    EXPECT_EQ(
        signOnTablet(first.value("url").toString(), "Someone Else", png).json().toObject().value("error"),
        QJsonValue("This handover is already finished."));
    // Creating the third session moved both to Cancelled, the signed one included.
    for (const QJsonObject& old : {first, second})
        EXPECT_EQ(sessionRow(old.value("id").toString()).value("state"), QJsonValue("Cancelled"));
    // The stored signature does not save the second session: finalize looks at its state and
    // refuses.
    EXPECT_EQ(failureOf(service.call(QStringLiteral("finalize"), {{"session_id", second.value("id")}})),
              QStringLiteral("Bad state: This handover is already finished."));
    EXPECT_EQ(
        signOnTablet(third.value("url").toString(), "Robin Tablet", png).json().toObject().value("stored"),
        QJsonValue(true));
    // The refusals above did not touch the newest session, which still runs to its end.
    EXPECT_EQ(
        runTask(service.call(QStringLiteral("finalize"), {{"session_id", third.value("id")}})).value("state"),
        QJsonValue("Completed"));
}

// A link that can no longer sign shows its one sentence and nothing of the parcel or its
// resident; a link of another session of a parcel handed over refuses with the handed-over
// sentence, on its page and when signed.
TEST_F(ParcelHandoverE2eTest, ALinkThatCanNoLongerSignShowsOnlyItsSentence)
{
    ParcelHandoverService service;
    const QJsonObject parcel{{"package_id", parcelId}};
    const QByteArray png = tabletPng();
    auto create = [&] { return runTask(service.call(QStringLiteral("create"), parcel)); };
    auto urlOf = [](const QJsonObject& session) { return session.value("url").toString(); };
    // Words from the parcel and its resident, which an open signing page shows and a closed one
    // must not reveal.
    const QStringList parcelWords{"Ana Ruiz", "Apartment 101", "UPS", "1Z999AA10123456784"};
    // Checks the page behind a link. An empty sentence means the link still works and every parcel
    // word must appear; with a sentence, that sentence must appear and none of the words may.
    auto expectPage = [&](const QJsonObject& session, int status, const QString& sentence) {
        const WorkspaceReply page = ws.request("GET", QUrl(urlOf(session)).path());
        const QString html = QString::fromUtf8(page.body);
        EXPECT_EQ(page.status, status);
        if (!sentence.isEmpty()) {
            EXPECT_TRUE(html.contains(sentence)) << sentence.toStdString();
        }
        // One comparison serves both cases: with an empty sentence contains() has to be true for
        // each word, otherwise false.
        for (const QString& word : parcelWords)
            EXPECT_EQ(html.contains(word), sentence.isEmpty()) << word.toStdString() << "\n"
                                                               << page.body.data();
    };

    const QJsonObject expired = create();
    // Checked while the link is still good; without this, the missing words on the closed pages
    // would prove little.
    expectPage(expired, 200, {});
    ws.serviceUpdate("parcel_handover_sessions", "id=eq." + expired.value("id").toString(),
                     {{"expires_at", "2020-01-01T00:00:00Z"}});
    expectPage(expired, 410, "This signing link has expired.");

    const QJsonObject signedOne = create();
    // Creating signedOne cancelled the expired session, and from then on the cancelled state
    // decides the sentence, though the expiry time is still in the past.
    expectPage(expired, 410, "This handover is already finished.");
    ASSERT_EQ(signOnTablet(urlOf(signedOne), "Robin Tablet", png).json().toObject().value("stored"),
              QJsonValue(true));
    // Signed but not finalized is a state of its own: the link is closed, yet the parcel is not
    // handed over.
    expectPage(signedOne, 410, "This handover was already signed.");

    const QJsonObject used = create();
    ASSERT_EQ(signOnTablet(urlOf(used), "Robin Tablet", png).json().toObject().value("stored"),
              QJsonValue(true));
    ASSERT_EQ(
        runTask(service.call(QStringLiteral("finalize"), {{"session_id", used.value("id")}})).value("state"),
        QJsonValue("Completed"));
    // The session that completed the handover reads "finished", whereas its siblings below read
    // "handed over".
    expectPage(used, 410, "This handover is already finished.");
    // The same two links showed other sentences before. Once the parcel is handed over that fact
    // outranks their own expiry or signature.
    for (const QJsonObject& other : {expired, signedOne}) {
        expectPage(other, 410, "This parcel was already handed over.");
        EXPECT_EQ(signOnTablet(urlOf(other), "Someone Else", png).json().toObject().value("error"),
                  QJsonValue("This parcel was already handed over."));
    }
    // The same late signature by the desk's route: a signed-in service call with an old session's
    // token instead of the public link.
    const QJsonObject atDesk{{"token", signedOne.value("token")},
                             {"recipient_name", "Someone Else"},
                             {"signature_png", QString::fromLatin1(png.toBase64())},
                             {"acknowledged", true},
                             {"input_method", "touch"}};
    EXPECT_EQ(failureOf(service.call(QStringLiteral("submit"), atDesk)),
              QStringLiteral("Bad state: This parcel was already handed over."));
    // The attempts after the handover added no second receipt.
    EXPECT_EQ(ws.serviceSelect("parcel_receipts", "package_id=eq." + parcelId).size(), 1);
}

// The 15 minutes bound the phone's link: a signature taken at the desk, on screen or on the pad,
// is submitted and finalized after them; the link itself stays refused.
TEST_F(ParcelHandoverE2eTest, ADeskSignatureIsTakenAfterTheLinksMinutes)
{
    FakeSigWeb sigweb;
    // Points the pad driver at the fake before a dialog is opened, so the topaz round talks to it.
    env.env().prefs().setString(TopazSignaturePad::BaseUrlKey, sigweb.base().toString());
    for (const QString method : {"touch", "topaz"}) {
        SCOPED_TRACE(method.toStdString());
        if (method == QLatin1String("topaz")) {
            // The touch round has handed the first parcel over, so the topaz round needs another.
            // The row is read while parcelId still names the first one, then copied under a fresh
            // id.
            QJsonObject another = parcelRow();
            parcelId = QStringLiteral("PKG-") + QString::number(WorkspaceServer::uniqueRecordNumber());
            // Status, pickup, receipt and time columns are left out, otherwise the copy would be
            // inserted as already picked up.
            for (const char* server :
                 {"status", "picked_up_at", "picked_up_by", "signed_receipt_id", "created_at", "updated_at"})
                another.remove(QLatin1String(server));
            another.insert("id", parcelId);
            ws.serviceInsert(QStringLiteral("packages"), another);
        }
        auto dialog = openDialog();
        ASSERT_EQ(dialog->stage(), QStringLiteral("capturing"));
        dialog->chooseMethod(method);
        dialog->setAcknowledged(true);
        // The two methods reach the review by different calls: on screen the stroke is drawn and
        // then reviewed, on the pad it is started and then captured.
        if (method == QLatin1String("touch")) {
            drawStroke(*dialog->signature());
            runTask(dialog->reviewSignature());
        } else {
            runTask(dialog->startPad());
            runTask(dialog->capturePad());
        }
        ASSERT_EQ(dialog->stage(), QStringLiteral("reviewing"));
        // Expires the session after the review and before the confirm, so both the submit and the
        // finalize happen too late for the link.
        ws.serviceUpdate("parcel_handover_sessions", "id=eq." + dialog->session().value("id").toString(),
                         {{"expires_at", "2020-01-01T00:00:00Z"}});
        // Proves that the expiry took effect; otherwise the successful confirm below would show
        // nothing.
        EXPECT_EQ(
            signOnTablet(dialog->signingUrl(), "Robin Tablet", tabletPng()).json().toObject().value("error"),
            QJsonValue("This signing link has expired."));

        // Stays empty until the signal comes, which keeps "not closed" apart from "closed with
        // false".
        std::optional<bool> closed;
        QObject::connect(dialog.get(), &ParcelHandoverDialogState::closeRequested,
                         [&](bool f) { closed = f; });
        runTask(dialog->confirmHandover());
        EXPECT_EQ(dialog->error(), QString());
        EXPECT_EQ(closed, std::optional<bool>(true));
        // Follows the parcel's own reference, so the receipt must exist and also be linked to the
        // parcel.
        const QJsonObject receipt =
            row("parcel_receipts", "id=eq." + parcelRow().value("signed_receipt_id").toString());
        EXPECT_EQ(receipt.value("input_method"), QJsonValue(method));
        // No name was typed in this test; it is the one the dialog filled in from the start.
        EXPECT_EQ(receipt.value("recipient_name"), QJsonValue("Ana Ruiz"));
    }
}

// Without a sign-in the dialog opens Not connected with the service's sentence and Retry;
// "Cancel" then closes with false.
TEST_F(ParcelHandoverE2eTest, SignedOutTheDialogOpensNotConnected)
{
    runTask(client().auth().signOut());
    auto dialog = openDialog();
    EXPECT_EQ(dialog->stage(), QStringLiteral("notConnected"));
    EXPECT_EQ(dialog->error(), SignedIn);
    // The name is filled in even though no session could be created.
    EXPECT_EQ(dialog->recipientName(), QStringLiteral("Ana Ruiz"));
    std::optional<bool> closed;
    QObject::connect(dialog.get(), &ParcelHandoverDialogState::closeRequested, [&](bool f) { closed = f; });
    // There is no session to end here, and the dialog must still close.
    runTask(dialog->cancelHandover());
    EXPECT_EQ(closed, std::optional<bool>(false));
    EXPECT_EQ(sessionCount(), 0);
}

// The session's link comes back from the QR code the dialog draws.
TEST_F(ParcelHandoverE2eTest, TheQrCodeDecodesToTheSigningLink)
{
    auto dialog = openDialog();
    ASSERT_EQ(dialog->stage(), QStringLiteral("capturing"));
    // One byte of grey per pixel, the layout that ImageFormat::Lum declares to the reader below.
    const QImage qr = dialog->qrImage().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(qr.isNull());
    // The view borrows the pixels, so qr has to outlive it. The row length is passed because
    // QImage pads rows to a multiple of four bytes: a row 99 pixels wide takes 100.
    const ZXing::ImageView view(qr.constBits(), qr.width(), qr.height(), ZXing::ImageFormat::Lum,
                                int(qr.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(QString::fromStdWString(result.text()), dialog->signingUrl());
    EXPECT_TRUE(dialog->signingUrl().startsWith(ws.origin().toString() + "/handover/"));
    EXPECT_TRUE(dialog->qrSource().startsWith("data:image/png;base64,"));
}

// The name and the acknowledgement are checked before the on-screen signature; a tap and a
// two-point stroke are no signature; a two-character name is enough to confirm.
TEST_F(ParcelHandoverE2eTest, ReviewChecksNameAcknowledgementAndStrokes)
{
    auto dialog = openDialog();
    // One refused review: the name and acknowledgement to set, the number of points in the stroke,
    // and the error expected.
    struct Case {
        QString name;
        bool ack;
        int points;
        QString error;
    };
    const QString nameAndAck =
        QStringLiteral("Bad state: Enter the recipient’s full name and acknowledge receipt.");
    // " A " is three characters long but only one after trimming. The first two cases draw three
    // points, so their strokes are not of the refused lengths and the name or acknowledgement has
    // to be the reason.
    for (const Case& c : {Case{" A ", true, 3, nameAndAck}, Case{"Ana Ruiz", false, 3, nameAndAck},
                          Case{"Ana Ruiz", true, 1, "Bad state: Please draw your signature first."},
                          Case{"Ana Ruiz", true, 2, "Bad state: Please draw your signature first."}}) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.points));
        // Drops the previous case's stroke, whose points could otherwise count towards this one.
        dialog->clearSignature();
        dialog->setRecipientName(c.name);
        dialog->setAcknowledged(c.ack);
        dialog->signature()->start({0.1, 0.5});
        // start() has given the first point, so the loop adds points − 1 more: for three points
        // the stroke runs through x = 0.1, 0.3 and 0.5.
        for (int i = 1; i < c.points; ++i)
            dialog->signature()->move({0.1 + 0.2 * i, 0.5});
        runTask(dialog->reviewSignature());
        EXPECT_EQ(dialog->error(), c.error);
        EXPECT_FALSE(dialog->hasSignaturePng());
    }
    // Two characters after trimming, the shortest name allowed. The acknowledgement is still set
    // from the last case.
    dialog->setRecipientName(QStringLiteral(" Al "));
    drawStroke(*dialog->signature());
    runTask(dialog->reviewSignature());
    EXPECT_EQ(dialog->error(), QString());
    EXPECT_EQ(dialog->stage(), QStringLiteral("reviewing"));
    EXPECT_TRUE(dialog->canConfirm());
    // The name is judged again after the review, so shortening it then takes the confirm away.
    dialog->setRecipientName(QStringLiteral(" A "));
    EXPECT_FALSE(dialog->canConfirm());
}

// A tablet signature that arrives while "Sign here" shows replaces everything: the review shows
// the tablet's name and picture, acknowledged, without "Sign again"; the poll then stops.
TEST_F(ParcelHandoverE2eTest, ATabletSignatureArrivingDuringTouchIsReviewed)
{
    auto dialog = openDialog();
    ASSERT_EQ(dialog->inputMethod(), QStringLiteral("touch"));
    tick(*dialog);
    // The first poll finds no signature and leaves the stage as it was.
    EXPECT_EQ(dialog->pollsSent(), 1);
    EXPECT_EQ(dialog->stage(), QStringLiteral("capturing"));
    const QByteArray png = tabletPng();
    ASSERT_EQ(signOnTablet(dialog->signingUrl(), "Robin Tablet", png).json().toObject().value("stored"),
              QJsonValue(true));
    tick(*dialog);
    EXPECT_EQ(dialog->stage(), QStringLiteral("signedOnSession"));
    // The picture is the tablet's own, byte for byte, not a new encoding.
    EXPECT_EQ(dialog->signaturePng(), png);
    EXPECT_EQ(dialog->recipientName(), QStringLiteral("Robin Tablet"));
    EXPECT_TRUE(dialog->acknowledged());
    EXPECT_TRUE(dialog->canConfirm());
    tick(*dialog);
    // Still two: the empty first poll and the one that found the signature. The third tick sent
    // nothing.
    EXPECT_EQ(dialog->pollsSent(), 2);
    // The link takes no second signature.
    EXPECT_EQ(signOnTablet(dialog->signingUrl(), "Someone Else", png).json().toObject().value("error"),
              QJsonValue("This handover was already signed."));
}

// A signature that reached the session between the review and the confirm wins: the dialog
// shows it with the sentence, and the next confirm only finalizes. The parcel is then picked up
// in the cloud with its receipt, the pickup e-mail queued, and the front desk offers the receipt.
TEST_F(ParcelHandoverE2eTest, ADifferentSessionAfterSubmitIsShownThenFinalized)
{
    auto dialog = openDialog();
    dialog->setAcknowledged(true);
    drawStroke(*dialog->signature());
    runTask(dialog->reviewSignature());
    const QByteArray local = dialog->signaturePng();
    ASSERT_FALSE(local.isEmpty());
    const QByteArray tablet = tabletPng();
    // Signs the session behind the dialog's back: no tick runs, so the dialog still holds its
    // local signature when it confirms.
    signOnTablet(dialog->signingUrl(), "Robin Tablet", tablet);

    // This confirm must stop short of the finalize, because the session's signature is not the one
    // the staff reviewed.
    runTask(dialog->confirmHandover());
    EXPECT_EQ(dialog->error(),
              QStringLiteral("Bad state: The signature was updated from the tablet. Review it, then confirm "
                             "handover again."));
    EXPECT_EQ(dialog->signaturePng(), tablet);
    EXPECT_EQ(dialog->recipientName(), QStringLiteral("Robin Tablet"));
    EXPECT_EQ(dialog->stage(), QStringLiteral("signedOnSession"));
    // Nothing was handed over by the first confirm.
    EXPECT_EQ(parcelRow().value("status"), QJsonValue("Received"));

    std::optional<bool> closed;
    QObject::connect(dialog.get(), &ParcelHandoverDialogState::closeRequested, [&](bool f) { closed = f; });
    runTask(dialog->confirmHandover());
    EXPECT_EQ(closed, std::optional<bool>(true));
    const QJsonObject parcel = parcelRow();
    EXPECT_EQ(parcel.value("status"), QJsonValue("Picked Up"));
    EXPECT_EQ(parcel.value("picked_up_by"), QJsonValue("Robin Tablet"));
    EXPECT_FALSE(parcel.value("picked_up_at").toString().isEmpty());
    const QString receiptId = parcel.value("signed_receipt_id").toString();
    const QJsonObject receipt = row("parcel_receipts", "id=eq." + receiptId);
    // The hash is that of the tablet's picture, so the local one, made first, did not reach the
    // receipt.
    EXPECT_EQ(receipt.value("signature_sha256").toString(),
              QString::fromLatin1(QCryptographicHash::hash(tablet, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(receipt.value("input_method"), QJsonValue("tablet"));
    EXPECT_EQ(receipt.value("consent_text"), QJsonValue("I acknowledge receiving the parcel shown above."));
    EXPECT_FALSE(receipt.value("staff_name").toString().isEmpty());
    // One mail although confirm ran twice: the attempt that stopped sent none.
    const QList<RecordedEmail> mails = ws.emailsTo(residentEmail);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().kind, QStringLiteral("package_pickup"));

    ParcelHandoverService service;
    const QJsonObject read =
        runTask(service.call(QStringLiteral("receipt"), QJsonObject{{"package_id", parcelId}}));
    // The receipt returns the signature as base64, and decoding it gives the tablet's bytes again.
    EXPECT_EQ(QByteArray::fromBase64(read.value("signature_png").toString().toLatin1()), tablet);
    EXPECT_EQ(read.value("pickup_notification").toObject().value("status"), QJsonValue("Sent"));

    FrontDeskPageState desk;
    // Shows parcels of every status, so the picked-up one has a row to check.
    desk.setFilter(QStringLiteral("All"));
    runTask(desk.load());
    ParcelListModel* rows = desk.parcels();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_TRUE(rows->data(rows->index(0), ParcelListModel::HasReceiptRole).toBool());
    EXPECT_EQ(desk.allParcels().first().status, QStringLiteral("Picked Up"));
}

// A signature made here goes up byte for byte: the check after the submit holds and the
// handover finishes in one confirm.
TEST_F(ParcelHandoverE2eTest, AnOnScreenSignatureIsSubmittedAndFinalized)
{
    auto dialog = openDialog();
    // Spaces around the name are removed on the way: the parcel below records plain "Ana Ruiz".
    dialog->setRecipientName(QStringLiteral("  Ana Ruiz  "));
    dialog->setAcknowledged(true);
    drawStroke(*dialog->signature());
    runTask(dialog->reviewSignature());
    // Kept before the confirm, to be compared with the hash that the receipt stores.
    const QByteArray local = dialog->signaturePng();
    runTask(dialog->confirmHandover());
    EXPECT_EQ(dialog->error(), QString());
    const QJsonObject parcel = parcelRow();
    EXPECT_EQ(parcel.value("picked_up_by"), QJsonValue("Ana Ruiz"));
    const QJsonObject receipt =
        row("parcel_receipts", "id=eq." + parcel.value("signed_receipt_id").toString());
    EXPECT_EQ(receipt.value("signature_sha256").toString(),
              QString::fromLatin1(QCryptographicHash::hash(local, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(receipt.value("input_method"), QJsonValue("touch"));
}

// "Cancel" ends the session on the server.
TEST_F(ParcelHandoverE2eTest, CancelCancelsTheSession)
{
    auto dialog = openDialog();
    // Read before the cancel, so the check does not depend on what the dialog keeps afterwards.
    const QString id = dialog->session().value("id").toString();
    runTask(dialog->cancelHandover());
    EXPECT_EQ(sessionRow(id).value("state"), QJsonValue("Cancelled"));
    EXPECT_EQ(
        signOnTablet(dialog->signingUrl(), "Robin Tablet", tabletPng()).json().toObject().value("error"),
        QJsonValue("This handover is already finished."));
}

// While an action runs the poll asks nothing; closing after a Topaz start switches the pad off.
TEST_F(ParcelHandoverE2eTest, NoPollWhileBusyAndClosingSwitchesThePadOff)
{
    FakeSigWeb sigweb;
    env.env().prefs().setString(TopazSignaturePad::BaseUrlKey, sigweb.base().toString());
    auto dialog = openDialog();
    dialog->chooseMethod(QStringLiteral("topaz"));
    // Holds the pad's reply back, which keeps the start running for as long as the test needs.
    sigweb.hold();
    dialog->startTopaz();
    ASSERT_TRUE(waitUntil([&] { return sigweb.held() == 1; }));
    EXPECT_TRUE(dialog->busy());
    // Six seconds of test time pass while the start hangs, and a poll that ignored busy would show
    // in the count.
    timers.advance(3s);
    timers.advance(3s);
    EXPECT_EQ(dialog->pollsSent(), 0);
    sigweb.release();
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->error(), QString());
    EXPECT_TRUE(dialog->topazStarted());
    // The count of a complete start, so that the request sent on closing can be recognised as the
    // ninth.
    EXPECT_EQ(sigweb.requests().size(), 8);
    dialog.reset();
    // The request arrives some time after the dialog is gone, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return sigweb.requests().size() == 9; }));
    EXPECT_EQ(sigweb.requests().last(), QStringLiteral("POST TabletState/0"));
}

// A Topaz capture goes to review with "Sign again", which returns to the pad's panel.
TEST_F(ParcelHandoverE2eTest, ATopazCaptureIsReviewedAndCanBeRetaken)
{
    // Declared before the dialog and so destroyed after it: the started pad is switched off on
    // closing, and the fake has to be there to answer.
    FakeSigWeb sigweb;
    env.env().prefs().setString(TopazSignaturePad::BaseUrlKey, sigweb.base().toString());
    auto dialog = openDialog();
    dialog->chooseMethod(QStringLiteral("topaz"));
    runTask(dialog->startPad());
    runTask(dialog->capturePad());
    EXPECT_EQ(dialog->error(), QString());
    // The pad's picture is taken over unchanged.
    EXPECT_EQ(dialog->signaturePng(), FakeSigWeb::samplePng());
    EXPECT_EQ(dialog->stage(), QStringLiteral("reviewing"));
    dialog->signAgain();
    EXPECT_EQ(dialog->stage(), QStringLiteral("capturing"));
    // Retaking keeps the pad running, so a new capture needs no second start.
    EXPECT_TRUE(dialog->topazStarted());
}

} // namespace
