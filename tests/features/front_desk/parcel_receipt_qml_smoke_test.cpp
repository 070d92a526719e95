#include "features/front_desk/parcel_receipt_dialog_state.h"

#include "core/app_error.h"
#include "support/coro.h"
#include "support/local_zone.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

QString signaturePng()
{
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(200, 300, 600, 100);
    painter.drawLine(600, 100, 1000, 300);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

struct ParcelReceiptQmlTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"UTC"};
    std::unique_ptr<QmlHarness> qml;
    QString failure;
    bool answered = false;

    void SetUp() override
    {
        ParcelReceiptDialogState::setLoader([this](QString) -> QCoro::Task<QJsonObject> {
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(50);
            co_await wait;
            answered = true;
            if (!failure.isEmpty())
                throw AppError::state(failure);
            co_return QJsonObject{
                {"id", "5f0c2a4e-4b7d-4c1e-9a51-2f8e4b1d7c30"},
                {"package_snapshot", QJsonObject{{"carrier", "UPS"},
                                                 {"tracking_number", "1Z999AA10123456784"},
                                                 {"apartment", "101"},
                                                 {"resident", "Ana Ruiz"}}},
                {"recipient_name", "Bo Ruiz"},
                {"staff_name", "Sam Ortiz"},
                {"signed_at", "2025-01-15T19:05:00Z"},
                {"handed_over_at", "2025-01-15T19:06:00Z"},
                {"consent_text", "I acknowledge receiving the parcel shown above."},
                {"signature_png", signaturePng()},
                {"pickup_notification", QJsonObject{{"status", "Failed"}, {"error", "Mailbox unavailable"}}}};
        });
    }
    void TearDown() override { ParcelReceiptDialogState::setLoader({}); }

    QObject* open()
    {
        qml = std::make_unique<QmlHarness>(QSize(900, 900));
        QObject* root = qml->loadQml(R"(
import QtQuick
import QtQuick.Controls
import Korvalinde.FrontDesk
Item {
    width: 900; height: 900
    ParcelReceiptDialog { id: dialog }
}
)");
        EXPECT_NE(root, nullptr);
        QObject* dialog = qml->findObject("receiptDialog");
        if (dialog)
            QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, QVariant(QStringLiteral("PKG-1"))));
        return dialog;
    }
    bool visible(const char* name) { return qml->find(name) && qml->find(name)->isVisible(); }
};

} // namespace

TEST_F(ParcelReceiptQmlTest, LoadingThenTheReceiptWithItsSaveButton)
{
    QObject* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(visible("receiptLoading"));
    EXPECT_FALSE(visible("receiptSave"));
    ASSERT_TRUE(qml->waitFor([&] { return answered && visible("receiptSummary"); }));
    EXPECT_FALSE(visible("receiptLoading"));
    EXPECT_TRUE(visible("receiptSignature"));
    EXPECT_TRUE(visible("receiptPickupError"));
    EXPECT_TRUE(visible("receiptSave"));
    EXPECT_FALSE(visible("receiptError"));
    EXPECT_EQ(qml->findObject("receiptPickup")->property("text").toString(), "Pickup email: Failed");
    qml->waitFor([] { return false; }, 200);
    qml->screenshot(QStringLiteral("parcel_receipt_dialog.png"));
}

TEST_F(ParcelReceiptQmlTest, AFailedLoadOffersOnlyClose)
{
    failure = QStringLiteral("Connect to your company cloud account to save a signed receipt.");
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return visible("receiptError"); }));
    EXPECT_EQ(qml->findObject("receiptError")->property("text").toString(),
              "Bad state: Connect to your company cloud account to save a signed receipt.");
    EXPECT_FALSE(visible("receiptLoading"));
    EXPECT_FALSE(visible("receiptSave"));
    EXPECT_FALSE(visible("receiptRefresh"));
    EXPECT_TRUE(visible("receiptClose"));
    qml->screenshot(QStringLiteral("parcel_receipt_failed.png"));
    ASSERT_TRUE(qml->click("receiptClose"));
    EXPECT_TRUE(
        qml->waitFor([&] { return !qml->findObject("receiptDialog")->property("visible").toBool(); }));
}
