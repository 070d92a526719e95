#include "core/page_state.h"
#include "support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

const QByteArray NoticePage = R"(
import QtQuick
import Korvalinde.Ui
Rectangle {
    width: 640; height: 240
    color: "#F5F8FC"
    AppNoticeBar { objectName: "notice"; defaultDurationMs: 50 }
}
)";

} // namespace

// Work under way shows with a ring and stays until the next notice, which it gives way to; an
// empty notice hides it. In English and in Spanish, as a page's save says it.
TEST(NoticeBarTest, WorkUnderWayShowsWithARingUntilTheNextNotice)
{
    for (const QString& words :
         {QStringLiteral("Preparing the document…"), QStringLiteral("Guardando el documento…")}) {
        QmlHarness qml(QSize(640, 240));
        ASSERT_NE(qml.loadQml(NoticePage), nullptr);
        QObject* bar = qml.findObject(QStringLiteral("notice"));
        QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, words),
                                  Q_ARG(QVariant, PageState::ProgressNoticeMs));
        ASSERT_TRUE(qml.waitFor([&] { return bar->property("opacity").toReal() == 1.0; }));
        EXPECT_TRUE(bar->property("inProgress").toBool());
        EXPECT_TRUE(qml.find(QStringLiteral("noticeProgress"))->isVisible());
        // Longer than a notice lasts, it still shows.
        qml.waitFor([] { return false; }, 200);
        EXPECT_EQ(bar->property("opacity").toReal(), 1.0);
        qml.screenshot(
            QStringLiteral("notice_progress_%1.png").arg(words.startsWith(u'P') ? u"en"_qs : u"es"_qs));

        QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, QString()), Q_ARG(QVariant, 0));
        ASSERT_TRUE(qml.waitFor([&] { return !bar->property("visible").toBool(); }));
        EXPECT_FALSE(bar->property("inProgress").toBool());

        QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, words),
                                  Q_ARG(QVariant, PageState::ProgressNoticeMs));
        QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, u"PDF saved."_qs), Q_ARG(QVariant, 0));
        EXPECT_FALSE(bar->property("inProgress").toBool());
        EXPECT_EQ(bar->property("message").toString(), u"PDF saved."_qs);
        ASSERT_TRUE(qml.waitFor([&] { return !bar->property("visible").toBool(); }));
    }
}
