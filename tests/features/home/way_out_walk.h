#pragma once

// The walk of the ways out of a form, over the whole window (Main.qml) as the user takes them:
// every way out of a form holding typed input must ask the one question, and "keep" must leave
// the form and its text as they were. A fixture takes it in beside its own base:
// `struct FooTest : SaasFixture, WayOutWalk { ... }`.

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "features/home/home_page_state.h"
#include "support/coro.h"
#include "support/qml_page_test.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>
#include <optional>

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString& text,
                                               bool autorep, ushort count);

struct WayOutWalk : QmlPageTest {
    static inline const QString AnyChanges = QStringLiteral("Discard the unsaved changes?");
    static inline const QString AnyChangesEs = QStringLiteral("¿Descartar los cambios sin guardar?");

    void openWindow(int module, const QString& language = QStringLiteral("en"))
    {
        runTask(AppContext::current().locale().setLanguage(language));
        RootApp::current()->setScreen(RootApp::BootScreen);
        qml = std::make_unique<QmlHarness>(QSize(1280, 800));
        ASSERT_NE(qml->loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
        RootApp::current()->showShell(module);
        ASSERT_TRUE(qml->waitFor([&] { return shell() && shell()->ready(); }));
    }
    // Back to English for the next test; a fixture's TearDown calls it.
    static void resetLanguage() { runTask(AppContext::current().locale().setLanguage(QStringLiteral("en"))); }

    HomePageState* shell() const
    {
        QObject* home = qml->findObject(QStringLiteral("homeShell"));
        return home ? home->property("shellState").value<HomePageState*>() : nullptr;
    }
    bool asking() const { return shown("discardDialog"); }

    // The ways out, as the user takes them.
    void pressEscape()
    {
        // Offered to the shortcuts first, as the keyboard does, then to the focused item.
        if (qt_sendShortcutOverrideEvent(qml->window(), 0, Qt::Key_Escape, Qt::NoModifier, QString(), false,
                                         1))
            return;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(qml->window(), &escape);
    }
    // A click on the dimmed window beside the dialog (its bottom left corner).
    void clickBeside()
    {
        const QPointF pos(6, qml->window()->height() - 6);
        const QPointF global = qml->window()->mapToGlobal(pos);
        const auto* mouse = QPointingDevice::primaryPointingDevice();
        QMouseEvent press(QEvent::MouseButtonPress, pos, pos, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier, mouse);
        QCoreApplication::sendEvent(qml->window(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, pos, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier, mouse);
        QCoreApplication::sendEvent(qml->window(), &release);
        qml->settle();
    }
    void closeWindow()
    {
        qml->window()->close();
        qml->settle();
    }
    // A sidebar module, scrolled into sight first as the user would: with a module low in the
    // list chosen, the first ones are out of sight.
    bool sidebarLaidOut = false;
    std::function<void()> choosingModule(int module)
    {
        return [this, module] {
            auto* list = qml->find<QQuickItem>(QStringLiteral("sidebarModuleList"));
            ASSERT_NE(list, nullptr);
            const auto inSight = [&](int shown) {
                auto* item = qml->find<QQuickItem>(QStringLiteral("sidebarItem-%1").arg(shown));
                return item && list->mapRectToScene(list->boundingRect())
                                   .contains(item->mapRectToScene(item->boundingRect()));
            };
            // The sidebar brings the chosen module into sight once it has laid out; later the list
            // stays where it was scrolled.
            if (!sidebarLaidOut) {
                ASSERT_TRUE(qml->waitFor([&] { return inSight(shell()->index()); }));
            }
            sidebarLaidOut = true;
            auto* item = qml->find<QQuickItem>(QStringLiteral("sidebarItem-%1").arg(module));
            ASSERT_NE(item, nullptr);
            const qreal bottom = std::max(0.0, list->property("contentHeight").toReal() - list->height());
            list->setProperty("contentY", std::clamp(item->y() - list->height() / 2, 0.0, bottom));
            qml->settle();
            ASSERT_TRUE(inSight(module));
            ASSERT_TRUE(qml->click(item));
        };
    }
    std::function<void()> clicking(const QString& name)
    {
        return [this, name] { ASSERT_TRUE(qml->click(name)); };
    }
    // The item scrolled into the middle of the nearest view holding it, then clicked, as the user
    // scrolls to a button below the fold first.
    void clickInSight(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const auto inWindow = [&] {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            return QRectF(QPointF(0, 0), QSizeF(qml->window()->size())).contains(centre);
        };
        // Each view around it scrolled in turn, innermost first, until it is in the window.
        for (QQuickItem* at = item->parentItem(); at && !inWindow(); at = at->parentItem()) {
            if (!at->inherits("QQuickFlickable"))
                continue;
            auto* content = at->property("contentItem").value<QQuickItem*>();
            const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal top = at->property("originY").toReal();
            const qreal most = std::max(top, top + at->property("contentHeight").toReal() - at->height());
            at->setProperty("contentY", std::clamp<qreal>(y - at->height() / 3, top, most));
            qml->settle();
        }
        ASSERT_TRUE(qml->click(item));
    }
    std::function<void()> clickingInSight(const QString& name)
    {
        return [this, name] { clickInSight(qml->find<QQuickItem>(name)); };
    }
    // The named item among the descendants of another (a card's own button).
    QQuickItem* within(const QString& holder, const QString& name) const
    {
        QQuickItem* outer = qml->find<QQuickItem>(holder);
        for (QQuickItem* child : outer ? outer->findChildren<QQuickItem*>() : QList<QQuickItem*>())
            if (child->objectName() == name)
                return child;
        return nullptr;
    }
    // A drop-down's entry chosen as the user picks it from the list; what the field then shows.
    std::function<void()> choosing(const QString& dropdown, int index)
    {
        return [this, dropdown, index] {
            QObject* box = qml->findObject(dropdown + QStringLiteral("Box"));
            ASSERT_NE(box, nullptr) << dropdown.toStdString();
            box->setProperty("currentIndex", index);
            QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
        };
    }
    // A drop-down's place in its list, as "keep" must leave it.
    std::function<QString()> boxIndex(const QString& dropdown)
    {
        return [this, dropdown] {
            QObject* box = qml->findObject(dropdown + QStringLiteral("Box"));
            return box ? QString::number(box->property("currentIndex").toInt()) : QString();
        };
    }
    QQuickItem* firstShown(const QString& name) const
    {
        for (QObject* o : qml->findAll(name))
            if (auto* item = qobject_cast<QQuickItem*>(o); item && item->isVisible())
                return item;
        return nullptr;
    }
    // The shell on the module, reached through the sidebar unless it shows already.
    std::function<void()> toModule(int module)
    {
        return [this, module] {
            if (shell()->index() != module)
                choosingModule(module)();
            ASSERT_TRUE(qml->waitFor([&] { return shell()->index() == module; }));
        };
    }
    std::function<QString()> checkedText(const QString& name)
    {
        return [this, name] {
            QObject* item = qml->findObject(name);
            return item && item->property("checked").toBool() ? QStringLiteral("on") : QStringLiteral("off");
        };
    }

    struct Way {
        const char* name;
        std::function<void()> take;
    };
    // Each way out asks `question`; "keep" leaves the form and its typed text as they were.
    void eachWayAsksAndKeeps(const QList<Way>& ways, const QString& question, const QString& field,
                             const QString& typed, const std::function<bool()>& formShown)
    {
        eachWayAsksAndKeeps(
            ways, question, formShown, [&] { return text(field); }, typed);
    }
    // The same where what is kept is read by `kept` (a choice, a photo count) and must stay `expected`.
    void eachWayAsksAndKeeps(const QList<Way>& ways, const QString& question,
                             const std::function<bool()>& formShown, const std::function<QString()>& kept,
                             const QString& expected)
    {
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            way.take();
            ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
            EXPECT_EQ(text(QStringLiteral("discardQuestion")), question);
            ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
            ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
            qml->settle();
            EXPECT_TRUE(qml->window()->isVisible());
            EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
            EXPECT_TRUE(formShown());
            EXPECT_EQ(kept(), expected);
        }
    }

    // A form in a dialog of the shell: how it opens, where the user types, and its own buttons.
    // Every member has a default (`{}` too), so a form names only what it sets.
    struct DialogForm {
        const char* dialog = nullptr;
        std::function<void()> open{};
        QString field{};
        QString typed{};
        // The input made otherwise than by typing into `field` (a choice, a switch, a date), and
        // what of it "keep" must leave as it was; `typed` is then what `kept` reads after `fill`.
        std::function<void()> fill{};
        std::function<QString()> kept{};
        // Whether a press beside the untouched dialog closes it (else it stays, and CANCEL closes
        // it without a word).
        bool besideCloses = true;
        QString cancel{};
        std::optional<QString> closeButton{};
        QString question = AnyChanges;
        // Where the question is shot once asked from CANCEL; empty for none.
        QString shot{};
        // A place inside the dialog to press; when empty, the field typed into or the header.
        QString inside{};
    };
    // Untouched, a press beside closes the dialog without a word. Typed into, a press inside it
    // asks nothing; Escape, a press beside, CANCEL, the close button and closing the window all ask and
    // "keep" keeps the text; after "discard" CANCEL closes it and closing the window asks nothing any more.
    void walkDialog(const DialogForm& form)
    {
        const QString dialog = QString::fromLatin1(form.dialog);
        SCOPED_TRACE(form.dialog);
        form.open();
        ASSERT_TRUE(qml->waitFor([&] { return opened(dialog); }));
        clickBeside();
        if (!form.besideCloses) {
            EXPECT_TRUE(opened(dialog));
            ASSERT_TRUE(qml->click(form.cancel));
        }
        ASSERT_TRUE(qml->waitFor([&] { return !shown(dialog); }));
        EXPECT_FALSE(asking());

        form.open();
        ASSERT_TRUE(qml->waitFor([&] { return opened(dialog); }));
        const std::function<QString()> kept = form.kept ? form.kept : [&] { return text(form.field); };
        if (form.fill)
            form.fill();
        else
            typeInto(form.field, form.typed);
        ASSERT_EQ(kept(), form.typed);
        // A press inside the dialog is no way out: on the place named, else on the field typed
        // into, else on the dialog's header (pressing a choice again would change it).
        if (!form.inside.isEmpty() || !form.fill) {
            ASSERT_TRUE(qml->click(form.inside.isEmpty() ? form.field : form.inside));
        } else {
            auto* header = qml->findObject(dialog)->property("header").value<QQuickItem*>();
            ASSERT_TRUE(header && qml->click(header));
        }
        qml->settle();
        EXPECT_FALSE(asking());
        QList<Way> ways{{"escape", [this] { pressEscape(); }},
                        {"click beside", [this] { clickBeside(); }},
                        {"cancel", clicking(form.cancel)}};
        if (form.closeButton)
            ways.append({"close button", clicking(*form.closeButton)});
        ways.append({"closing the window", [this] { closeWindow(); }});
        eachWayAsksAndKeeps(
            ways, form.question, [&] { return opened(dialog); }, kept, form.typed);

        ASSERT_TRUE(qml->click(form.cancel));
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        if (!form.shot.isEmpty())
            shoot(form.shot);
        ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
        ASSERT_TRUE(qml->waitFor([&] { return !shown(dialog) && !asking(); }));
    }
    // A dialog holding nothing to lose once `touch` ran (a search typed, a filter chosen): Escape, a
    // press beside and its own `cancel` each close it without a word.
    void leavesWithoutAsking(const QString& dialog, const std::function<void()>& open,
                             const std::function<void()>& touch, const QString& cancel)
    {
        SCOPED_TRACE(dialog.toStdString());
        QList<Way> ways{{"escape", [this] { pressEscape(); }},
                        {"click beside", [this] { clickBeside(); }},
                        {"cancel", clicking(cancel)}};
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            open();
            ASSERT_TRUE(qml->waitFor([&] { return opened(dialog); }));
            touch();
            qml->settle();
            way.take();
            ASSERT_TRUE(qml->waitFor([&] { return !shown(dialog); }));
            EXPECT_FALSE(asking());
        }
    }

    // Typed as the user does: the field has the focus first (a text area tells typing from a
    // program's change by it).
    void typeInto(const QString& field, const QString& typed)
    {
        auto* item = qml->find<QQuickItem>(field);
        ASSERT_NE(item, nullptr) << field.toStdString();
        const std::function<QQuickItem*(QQuickItem*)> editor = [&](QQuickItem* at) -> QQuickItem* {
            if (at->property("textDocument").isValid())
                return at;
            for (QQuickItem* child : at->childItems())
                if (QQuickItem* found = editor(child))
                    return found;
            return nullptr;
        };
        QQuickItem* edit = editor(item);
        (edit ? edit : item)->forceActiveFocus();
        ASSERT_TRUE(qml->setText(field, typed));
    }

    // After "discard" the window closes.
    void closingDiscardsAndCloses()
    {
        closeWindow();
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
        EXPECT_TRUE(qml->waitFor([&] { return !qml->window()->isVisible(); }));
    }
};
