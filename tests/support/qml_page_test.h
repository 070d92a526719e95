#pragma once

// What tests of a page loaded in a QmlHarness read and do by objectName. A fixture takes it in
// beside its own base: `struct FooSmokeTest : SaasFixture, QmlPageTest { ... }`.

#include "support/qml_harness.h"

#include <QQuickItem>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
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
