// The application as it starts for a user (the same start-up steps as its main), with a driver that
// signs in as the local administrator, then opens the application's file dialogs in the order its
// arguments name them, each until a frame showing it has been drawn, then cancels it:
//   "save"  what a page's SAVE PDF does: a service request's document is drawn, then the save
//           dialog asks where it goes (the page's own save path);
//   "open"  the open dialog, as an import asks for a workbook.
// It prints "signed in", "<kind> dialog shown" and "<kind> dialog closed" for each, "all dialogs
// closed" at the end, then quits. Should the font database change while the window is up (a face
// registered late), it says so at the end: the faces are all in place before the window is made.
// With KORVALINDE_SCREENSHOT_DIR set, each dialog's window is saved there as "<kind>_dialog.png".

#include "app/app_startup.h"
#include "app/root_app.h"
#include "core/page_state.h"
#include "core/work_orders/work_order_pdf_service.h"
#include "korvalinde_qml_plugins.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QQuickWindow* mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->objectName() == "mainWindow")
            return quick;
    return nullptr;
}

QObject* findNamed(QObject* root, const QString& name)
{
    QSet<QObject*> seen;
    QList<QObject*> pending{root};
    while (!pending.isEmpty()) {
        QObject* o = pending.takeLast();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (o->objectName() == name)
            return o;
        pending << o->children();
        if (auto* item = qobject_cast<QQuickItem*>(o))
            for (QQuickItem* child : item->childItems())
                pending << child;
    }
    return nullptr;
}

QCoro::Task<bool> until(std::function<bool()> condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(10ms);
    }
    co_return true;
}

// Until a frame prepared after the call has been swapped to the screen.
QCoro::Task<bool> nextFrameShown()
{
    QQuickWindow* window = mainWindow();
    if (!window)
        co_return false;
    std::atomic_bool swapped = false;
    QObject watch;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &watch, [&swapped] { swapped = true; }, Qt::DirectConnection);
    window->update();
    const bool shown = co_await until([&swapped] { return swapped.load(); });
    QObject::disconnect(window, nullptr, &watch, nullptr);
    co_return shown;
}

// A page that saves a service request's document the way every page saves one.
class SavingPage : public PageState {
public:
    QCoro::Task<std::optional<QString>> save()
    {
        WorkOrder order;
        order.title = QStringLiteral("Leaking tap in the laundry");
        const auto build = [order] { return WorkOrderPdfService::buildPdf(order); };
        PdfSave words;
        words.title = QStringLiteral("Save the service request");
        words.suggestedName = QStringLiteral("Request.pdf");
        co_return co_await savePdf(words, build);
    }
};

class DialogDriver : public QObject {
public:
    explicit DialogDriver(QStringList kinds) : m_kinds(std::move(kinds))
    {
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
            if (mainWindow())
                ++m_lateFontChanges;
        });
        QTimer::singleShot(0, this, [this] { drive(); });
    }

private:
    static void finish(int code, const QByteArray& line)
    {
        say(line);
        QMetaObject::invokeMethod(
            qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }

    QCoro::Task<void> drive()
    {
        if (!co_await signIn())
            co_return;
        for (const QString& kind : m_kinds) {
            if (!co_await showAndCancel(kind))
                co_return;
        }
        if (m_lateFontChanges > 0) {
            finish(4, "the font database changed " + QByteArray::number(m_lateFontChanges) +
                          " times with the window up");
            co_return;
        }
        finish(0, "all dialogs closed");
    }

    QCoro::Task<bool> signIn()
    {
        QObject* form = nullptr;
        co_await until([&form] {
            QQuickWindow* window = mainWindow();
            QObject* page = window ? findNamed(window->contentItem(), QStringLiteral("signInPage")) : nullptr;
            form = page ? page->property("signIn").value<QObject*>() : nullptr;
            return form != nullptr;
        });
        if (!form) {
            finish(2, "no sign-in page");
            co_return false;
        }
        form->setProperty("email", QStringLiteral("admin@korvalinde.local"));
        form->setProperty("password", QStringLiteral("Korvalinde2026!"));
        QMetaObject::invokeMethod(form, "login");
        if (!co_await until([] { return RootApp::current()->screen() == RootApp::ShellScreen; })) {
            finish(2, "the shell did not show");
            co_return false;
        }
        co_await nextFrameShown();
        say("signed in");
        co_return true;
    }

    QCoro::Task<std::optional<QString>> ask(const QString& kind)
    {
        if (kind == QLatin1String("save"))
            co_return co_await m_page.save();
        // Named, not a braced temporary in the co_await: g++ 12 miscompiles those.
        OpenFileRequest request;
        request.title = QStringLiteral("Choose a workbook");
        request.nameFilters = {QStringLiteral("Excel workbooks (*.xlsx)")};
        request.folder = QDir::homePath();
        co_return co_await Environment::current().filePicker().pickOpenFile(request);
    }

    QCoro::Task<bool> showAndCancel(const QString& kind)
    {
        bool answered = false;
        std::optional<QString> path;
        const auto asking = [&]() -> QCoro::Task<void> {
            path = co_await ask(kind);
            answered = true;
        };
        QCoro::Task<void> running = asking();
        QObject* dialog = nullptr;
        const bool open = co_await until([&dialog] {
            // The dialog is a child of the window, not of its items.
            dialog = findNamed(mainWindow(), QStringLiteral("korvalindeFilePicker"));
            return dialog && dialog->property("visible").toBool();
        });
        if (!open) {
            finish(3, kind.toUtf8() + " dialog not shown");
            co_return false;
        }
        // The popup's enter transition has ended by the last of these frames.
        co_await nextFrameShown();
        co_await QCoro::sleepFor(400ms);
        co_await nextFrameShown();
        say(kind.toUtf8() + " dialog shown");
        const QByteArray screenshots = qgetenv("KORVALINDE_SCREENSHOT_DIR");
        if (!screenshots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(screenshots));
            mainWindow()->grabWindow().save(QString::fromLocal8Bit(screenshots) + QLatin1Char('/') + kind +
                                            QStringLiteral("_dialog.png"));
        }
        QMetaObject::invokeMethod(dialog, "reject");
        co_await std::move(running);
        if (!answered || path) {
            finish(3, kind.toUtf8() + " dialog did not answer as cancelled");
            co_return false;
        }
        co_await nextFrameShown();
        say(kind.toUtf8() + " dialog closed");
        co_return true;
    }

    QStringList m_kinds;
    SavingPage m_page;
    int m_lateFontChanges = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QStringList kinds;
    for (int i = 1; i < argc; ++i)
        kinds << QString::fromLocal8Bit(argv[i]);
    return AppStartup::exec(argc, argv, [kinds] { return std::make_unique<DialogDriver>(kinds); });
}
