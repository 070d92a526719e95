#pragma once

// What tests of a page loaded in a QmlHarness read and do by objectName. A fixture takes it in
// beside its own base: `struct FooSmokeTest : SaasFixture, QmlPageTest { ... }`.

#include "support/qml_harness.h"

#include <QQuickItem>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

struct QmlPageTest {
    std::unique_ptr<QmlHarness> qml;

    // The named object's text, or a marker naming it when it is missing.
    QString text(const QString& name) const
    {
        QObject* o = qml->findObject(name);
        return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // Items by visibility, popups (dialogs, menus) by being visible.
    bool shown(const QString& name) const
    {
        QObject* o = qml->findObject(name);
        if (auto* item = qobject_cast<QQuickItem*>(o))
            return item->isVisible();
        return o && o->property("visible").toBool();
    }
    // A popup fully opened, its entry transition over; false while it is not made.
    bool opened(const QString& name) const
    {
        QObject* o = qml->findObject(name);
        return o && o->property("opened").toBool();
    }
    // A screenshot for review; when screenshots are kept, transitions and images finish first.
    void shoot(const QString& fileName)
    {
        if (qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
            qml->waitFor([] { return false; }, 300);
        qml->screenshot(fileName);
    }
    // A save whose document is still being made, once the page's clock ran past the second after
    // which the page shows its progress (`advance` moves that clock): the notice bar `bar` shows
    // `progress` with its ring, pictured as `shot` while it does (the document still in the making).
    void shootSaveProgress(const std::function<void()>& advance, const QString& bar, const QString& progress,
                           const QString& shot)
    {
        advance();
        // The notice fades in; the picture once it is whole.
        ASSERT_TRUE(qml->waitFor([&] { return qml->find(bar)->opacity() == 1; }));
        EXPECT_EQ(text(bar + QStringLiteral("Text")), progress);
        EXPECT_TRUE(shown(bar + QStringLiteral("Progress")));
        qml->screenshot(shot);
        EXPECT_EQ(text(bar + QStringLiteral("Text")), progress) << "made before the picture was taken";
    }

    // The page on top of the named StackView.
    QQuickItem* stackTop(const QString& stack) const
    {
        return qml->find(stack)->property("currentItem").value<QQuickItem*>();
    }
    // Whether that page is on top of the stack with no transition running.
    bool stackSettledOn(const QString& stack, const QString& page) const
    {
        QQuickItem* t = stackTop(stack);
        return t && t->objectName() == page && !qml->find(stack)->property("busy").toBool();
    }

    // Scrolls the named scroll view until the named item stands `margin` below its top, or as
    // near as the content allows.
    void revealIn(const QString& scroller, const QString& name, qreal margin)
    {
        auto* item = qml->find(name);
        auto* view = qml->find(scroller);
        auto* flick = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
        ASSERT_TRUE(item && flick) << name.toStdString();
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(y - margin, 0, most));
        qml->settle();
    }
};
