#pragma once

// Following the dashboard's links over the whole window (Main.qml): the window opened at the
// dashboard in a language, and the shell that replaced another after a link, with its notice.

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "features/home/home_page_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// The root window at the dashboard, its figures shown, the language chosen first; null (and a
// test failure) when it did not get there.
inline std::unique_ptr<QmlHarness> windowAtTheDashboard(const char* language)
{
    runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(language)));
    RootApp::current()->setScreen(RootApp::BootScreen);
    auto qml = std::make_unique<QmlHarness>(QSize(1280, 800));
    if (!qml->loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))))
        return nullptr;
    RootApp::current()->showShell(0);
    const bool shown = qml->waitFor([&] {
        QQuickItem* list = qml->find(QStringLiteral("dashboardList"));
        return list && list->isVisible();
    });
    EXPECT_TRUE(shown) << "the dashboard did not show";
    if (!shown)
        return nullptr;
    return qml;
}

// The one shell shown once `before` is gone, ready at `module`, with the dashboard's figures when
// that module is the dashboard; null while there is none such.
inline HomePageState* shellThatReplaced(const QmlHarness& qml, const QPointer<QObject>& before, int module)
{
    const QList<QObject*> shells = qml.findAll(QStringLiteral("homeShell"));
    if (!before.isNull() || shells.size() != 1)
        return nullptr;
    auto* shell = shells.first()->property("shellState").value<HomePageState*>();
    if (!shell || !shell->ready() || shell->index() != module)
        return nullptr;
    QQuickItem* list = qml.find(QStringLiteral("dashboardList"));
    return module != 0 || (list && list->isVisible()) ? shell : nullptr;
}

// The new shell's notice, "" when none shows.
inline QString shellNotice(const QmlHarness& qml)
{
    QQuickItem* notice = qml.find(QStringLiteral("shellNotice"));
    return notice && notice->isVisible() ? notice->property("message").toString() : QString();
}
