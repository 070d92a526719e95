#include "platform/app_error.h"
#include "platform/signature_pad/topaz_signature_pad.h"
#include "support/coro.h"
#include "support/fake_sigweb.h"
#include "support/test_env.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The text a failing operation shows; empty when it succeeded.
template <typename T> QString failureOf(QCoro::Task<T>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const std::exception& error) {
        return errorText(error);
    }
    return {};
}

struct TopazSignaturePadTest : ::testing::Test {
    FakeSigWeb sigweb;
    std::unique_ptr<TopazSignaturePad> pad = make(sigweb.base());

    static std::unique_ptr<TopazSignaturePad> make(const QUrl& base, std::chrono::milliseconds timeout = 4s)
    {
        return std::make_unique<TopazSignaturePad>(TopazSignaturePad::Options{base, timeout});
    }
};

const QStringList StartSequence{"POST TabletState/0",   "POST ImageXSize/1200", "POST ImageYSize/400",
                                "POST ImagePenWidth/4", "POST JustifyMode/0",   "POST TabletState/1",
                                "GET TabletState"};

// start prepares the pad in the vendor's order, each request awaited before the next.
TEST_F(TopazSignaturePadTest, StartSendsTheEightStepsInOrder)
{
    EXPECT_EQ(failureOf(pad->start()), QString());
    QStringList expected = StartSequence;
    expected.insert(1, QStringLiteral("GET ClearSignature"));
    EXPECT_EQ(sigweb.requests(), expected);
}

// "0" from TabletState (blanks around it included) means the pad did not switch on.
TEST_F(TopazSignaturePadTest, ATabletStateOfZeroFailsTheStart)
{
    sigweb.answer(QStringLiteral("/SigWeb/TabletState"), {200, " 0\n"});
    EXPECT_EQ(failureOf(pad->start()), QStringLiteral("Bad state: The signature pad did not start."));
    EXPECT_EQ(sigweb.requests().size(), 8);
}

// A status other than 200 fails with its code, and start ends at that step.
TEST_F(TopazSignaturePadTest, AStatus404EndsStartAtThatStep)
{
    sigweb.answer(QStringLiteral("/SigWeb/ImageXSize/1200"), {404, "missing"});
    EXPECT_EQ(failureOf(pad->start()), QStringLiteral("Bad state: Topaz SigWeb returned 404."));
    EXPECT_EQ(sigweb.requests(),
              (QStringList{"POST TabletState/0", "GET ClearSignature", "POST ImageXSize/1200"}));
}

// A service that never answers fails after the time-out, and start sends nothing more.
TEST_F(TopazSignaturePadTest, AHangingServiceTimesOutAtTheFirstStep)
{
    sigweb.answer(QStringLiteral("/SigWeb/TabletState/0"), {200, {}, true});
    pad = make(sigweb.base(), 150ms);
    EXPECT_EQ(failureOf(pad->start()),
              QStringLiteral("Exception: The signature pad did not answer within 0.15 seconds."));
    EXPECT_EQ(sigweb.requests(), QStringList{"POST TabletState/0"});
}

// TotalPoints is read without its quotes; too few points (a non-number counts none) fail before
// the picture is fetched and leave the pad on.
TEST_F(TopazSignaturePadTest, TooFewPointsFailBeforeThePicture)
{
    for (const QByteArray& body : {QByteArray("\"2\""), QByteArray("\"abc\""), QByteArray("")}) {
        SCOPED_TRACE(body.toStdString());
        FakeSigWeb fresh;
        fresh.answer(QStringLiteral("/SigWeb/TotalPoints"), {200, body});
        auto own = make(fresh.base());
        EXPECT_EQ(failureOf(own->capture()),
                  QStringLiteral("Bad state: Please sign on the Topaz pad first."));
        EXPECT_EQ(fresh.requests(), QStringList{"GET TotalPoints"});
    }
}

// Enough points: the picture (cache-busted), then the pad is switched off; the PNG comes back.
TEST_F(TopazSignaturePadTest, CaptureFetchesThePictureAndSwitchesThePadOff)
{
    sigweb.answer(QStringLiteral("/SigWeb/TotalPoints"), {200, " \"3\" "});
    QByteArray png;
    EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { png = co_await pad->capture(); }()), QString());
    EXPECT_EQ(png, FakeSigWeb::samplePng());
    const QStringList sent = sigweb.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QStringLiteral("GET TotalPoints"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^GET SigImage/1\\?noCache=[0-9]{16,}$")).match(sent[1]).hasMatch())
        << sent[1].toStdString();
    EXPECT_EQ(sent[2], QStringLiteral("POST TabletState/0"));
}

// Bytes that are no PNG are not used as a signature (the pad is still switched off).
TEST_F(TopazSignaturePadTest, APictureThatIsNoPngIsRefused)
{
    sigweb.answer(QStringLiteral("/SigWeb/SigImage/1"), {200, "<html>not a picture</html>"});
    EXPECT_EQ(failureOf(pad->capture()),
              QStringLiteral("Bad state: The signature pad did not send a PNG picture."));
    EXPECT_EQ(sigweb.requests().last(), QStringLiteral("POST TabletState/0"));
}

// The pad is a loopback peer: another host is refused before anything is sent; "localhost" is
// reached at the loopback address with its own name in the Host header.
TEST_F(TopazSignaturePadTest, OnlyALoopbackHostIsReached)
{
    for (const QString& base : {QStringLiteral("http://192.0.2.7:47289/SigWeb/"),
                                QStringLiteral("http://sigweb.invalid:47289/SigWeb/"),
                                QStringLiteral("https://127.0.0.1:47289/SigWeb/")}) {
        SCOPED_TRACE(base.toStdString());
        auto remote = make(QUrl(base));
        EXPECT_TRUE(
            failureOf(remote->stop())
                .startsWith(QStringLiteral("Bad state: The SigWeb address must be on this computer")));
    }
    auto local = make(sigweb.baseNamed(QStringLiteral("localhost")));
    EXPECT_EQ(failureOf(local->stop()), QString());
    EXPECT_EQ(sigweb.requests(), QStringList{"POST TabletState/0"});
    EXPECT_EQ(sigweb.hostHeaders().last(), "localhost:" + QByteArray::number(sigweb.base().port()));
}

// A pad made without an address talks to the one in the settings (blanks trimmed, the folder's
// slash added); with no setting, to SigWeb's documented default. The setup page keeps only the
// vendor site's host.
TEST_F(TopazSignaturePadTest, APadWithoutAnAddressUsesTheSettingsOrTheDefault)
{
    TestEnv env;
    EXPECT_EQ(TopazSignaturePad::configuredBase(), QUrl(QStringLiteral("http://localhost:47289/SigWeb/")));
    EXPECT_EQ(TopazSignaturePad::setupPageUrl(),
              QUrl(QStringLiteral("https://www.topazsystems.com/sdks/sigweb.html")));

    QString base = sigweb.base().toString();
    base.chop(1);
    ASSERT_TRUE(env.env().prefs().setString(TopazSignaturePad::BaseUrlKey,
                                            QStringLiteral("  ") + base + QStringLiteral(" ")));
    ASSERT_TRUE(env.env().prefs().setString(TopazSignaturePad::VendorSiteKey,
                                            QStringLiteral("https://pads.example.test/support?x=1#top")));
    TopazSignaturePad configured;
    EXPECT_EQ(failureOf(configured.stop()), QString());
    EXPECT_EQ(sigweb.requests(), QStringList{"POST TabletState/0"});
    EXPECT_EQ(TopazSignaturePad::setupPageUrl(),
              QUrl(QStringLiteral("https://pads.example.test/sdks/sigweb.html")));
}

} // namespace
