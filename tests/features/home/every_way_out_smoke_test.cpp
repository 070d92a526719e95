#include "core/app_context.h"
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/localization/app_locale_controller.h"
#include "features/home/home_page_state.h"
#include "support/qml_page_test.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString& text,
                                               bool autorep, ushort count);

namespace {

// The whole window (Main.qml) in local mode, signed in as the manager, with a form holding what
// the user typed; every way out of that form must ask the one question first.
struct EveryWayOutTest : SaasFixture, QmlPageTest {
    void TearDown() override
    {
        runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
        SaasFixture::TearDown();
    }

    void openWindow(int module, const QString& language = QStringLiteral("en"))
    {
        runTask(AppContext::current().locale().setLanguage(language));
        RootApp::current()->setScreen(RootApp::BootScreen);
        qml = std::make_unique<QmlHarness>(QSize(1280, 800));
        ASSERT_NE(qml->loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
        RootApp::current()->showShell(module);
        ASSERT_TRUE(qml->waitFor([&] { return shell() && shell()->ready(); }));
    }
    HomePageState* shell() const
    {
        QObject* home = qml->findObject(QStringLiteral("homeShell"));
        return home ? home->property("shellState").value<HomePageState*>() : nullptr;
    }
    bool asking() const { return shown("discardDialog"); }

    // The ways out, as the user takes them.
    void pressEscape()
    {
        if (qt_sendShortcutOverrideEvent(qml->window(), 0, Qt::Key_Escape, Qt::NoModifier, QString(), false,
                                         1))
            return;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(qml->window(), &escape);
    }
    // A click on the dimmed window beside the dialog (its top left corner).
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
            if (!sidebarLaidOut)
                ASSERT_TRUE(qml->waitFor([&] { return inSight(shell()->index()); }));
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
    std::function<void()> clicking(const char* name)
    {
        return [this, name] { ASSERT_TRUE(qml->click(QString::fromLatin1(name))); };
    }

    struct Way {
        const char* name;
        std::function<void()> take;
    };
    // Each way out asks `question`; "keep" leaves the form and its typed text as they were.
    void eachWayAsksAndKeeps(const QList<Way>& ways, const QString& question, const char* field,
                             const QString& typed, const std::function<bool()>& formShown)
    {
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            way.take();
            ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
            EXPECT_EQ(text("discardQuestion"), question);
            ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
            ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
            qml->settle();
            EXPECT_TRUE(qml->window()->isVisible());
            EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
            EXPECT_TRUE(formShown());
            EXPECT_EQ(text(QString::fromLatin1(field)), typed);
        }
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

} // namespace

// Settings: typed company details are asked for by a module change, sign-out and closing; read
// or saved, the details ask nothing.
TEST_F(EveryWayOutTest, SettingsAsksBeforeItsTypedCompanyDetailsGo)
{
    openWindow(8);
    ASSERT_TRUE(qml->waitFor([&] { return shown("companyNameField"); }));
    // Read and untouched, the page holds no input.
    QObject* settings =
        qml->findObject(QStringLiteral("settingsPage"))->property("pageState").value<QObject*>();
    ASSERT_TRUE(qml->waitFor([&] { return !settings->property("loading").toBool(); }));
    qml->settle();
    EXPECT_FALSE(settings->property("unsavedInput").toBool());

    ASSERT_TRUE(qml->setText(QStringLiteral("companyNameField"), QStringLiteral("Harbor Living")));
    eachWayAsksAndKeeps({{"sidebar", choosingModule(0)},
                         {"sign-out", clicking("sidebarSignOutButton")},
                         {"closing the window", [this] { closeWindow(); }}},
                        QStringLiteral("Discard the unsaved changes?"), "companyNameField",
                        QStringLiteral("Harbor Living"), [&] { return shell()->index() == 8; });
    closeWindow();
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    shoot(QStringLiteral("unsaved_question_window_close.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));

    // Saved, the details are kept: nothing is asked any more.
    QQuickItem* page = qml->find(QStringLiteral("settingsList"));
    page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
    qml->settle();
    ASSERT_TRUE(qml->click(QStringLiteral("saveSettingsButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !settings->property("unsavedInput").toBool(); }));
    choosingModule(0)();
    ASSERT_TRUE(qml->waitFor([&] { return shell()->index() == 0; }));
    EXPECT_FALSE(asking());
}

// The common-area inspection: its back arrow, a module, sign-out and closing the window all ask.
TEST_F(EveryWayOutTest, AnInspectionAsksFromEveryWayOutOfTheShell)
{
    openWindow(3);
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionsHub"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardStart")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); }));
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Ann Lee")));
    eachWayAsksAndKeeps({{"back arrow", clicking("propertyInspectionBack")},
                         {"sidebar", choosingModule(4)},
                         {"sign-out", clicking("sidebarSignOutButton")},
                         {"closing the window", [this] { closeWindow(); }}},
                        QStringLiteral("Discard the unsaved inspection?"), "inspectorField",
                        QStringLiteral("Ann Lee"),
                        [&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); });

    // Sign-out after "discard" goes to the sign-in page.
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarSignOutButton")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    EXPECT_TRUE(qml->waitFor([&] { return RootApp::current()->screen() == RootApp::SignInScreen; }));
}

// A kit dialog (the vendor form): Escape, a click beside it, CANCEL and closing the window ask,
// in English and in Spanish; untouched, a click beside closes it at once.
TEST_F(EveryWayOutTest, AKitDialogAsksFromEveryWayOut)
{
    for (const QString language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        openWindow(0, language);
        if (!shown("addVendorButton"))
            shell()->toggleVendorsExpanded();
        ASSERT_TRUE(qml->waitFor([&] { return shown("addVendorButton"); }));
        ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
        ASSERT_TRUE(qml->waitFor([&] { return opened("vendorDialog"); }));
        clickBeside();
        ASSERT_TRUE(qml->waitFor([&] { return !shown("vendorDialog"); }));
        EXPECT_FALSE(asking());

        ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
        ASSERT_TRUE(qml->waitFor([&] { return opened("vendorDialog"); }));
        ASSERT_TRUE(qml->setText(QStringLiteral("vendorNameField"), QStringLiteral("Acme Plumbing")));
        const QString question = language == QLatin1String("en")
                                     ? QStringLiteral("Discard the unsaved changes?")
                                     : QStringLiteral("¿Descartar los cambios sin guardar?");
        eachWayAsksAndKeeps({{"escape", [this] { pressEscape(); }},
                             {"click beside", [this] { clickBeside(); }},
                             {"cancel", clicking("vendorCancel")},
                             {"closing the window", [this] { closeWindow(); }}},
                            question, "vendorNameField", QStringLiteral("Acme Plumbing"),
                            [&] { return opened("vendorDialog"); });
        ASSERT_TRUE(qml->click(QStringLiteral("vendorCancel")));
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        shoot(QStringLiteral("unsaved_question_dialog_%1.png").arg(language));
        ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
        ASSERT_TRUE(qml->waitFor([&] { return !shown("vendorDialog") && !asking(); }));
        // Nothing is held any more: closing the window asks nothing.
        closeWindow();
        EXPECT_TRUE(qml->waitFor([&] { return !qml->window()->isVisible(); }));
        EXPECT_FALSE(asking());
    }
}

// Closing the window over the shell, in Spanish.
TEST_F(EveryWayOutTest, ClosingTheWindowAsksInSpanishToo)
{
    openWindow(8, QStringLiteral("es"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("companyNameField"); }));
    ASSERT_TRUE(qml->setText(QStringLiteral("companyNameField"), QStringLiteral("Harbor Living")));
    closeWindow();
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    EXPECT_EQ(text("discardQuestion"), QStringLiteral("¿Descartar los cambios sin guardar?"));
    shoot(QStringLiteral("unsaved_question_window_close_es.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
    EXPECT_TRUE(qml->window()->isVisible());
    closingDiscardsAndCloses();
}
