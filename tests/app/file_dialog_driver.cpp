// The application as it starts for a user (the same start-up steps as its main), with a driver that
// signs in with the run's account (the local administrator unless the launcher gave another, see
// app_launch.h), then goes to the application's file dialogs the way a user does, in the order its
// arguments name them, each until a frame showing it has been drawn, then cancels it:
//   "save"      Work Orders, the first service request opened from its card, SAVE SERVICE REQUEST
//               PDF clicked: the document is drawn, then the save dialog asks where it goes;
//   "schedule"  Staff Schedulers, SAVE PDF clicked once the week is read: the week's document is
//               drawn, then the save dialog asks where it goes (a manager in cloud mode);
//   "open"      Resident Directory, IMPORT EXCEL clicked: the open dialog asks for a workbook.
// It prints "signed in", "<kind> dialog shown" and "<kind> dialog closed" for each, "all dialogs
// closed" at the end, then quits. Should the font database change while the window is up (a face
// registered late), it says so at the end: the faces are all in place before the window is made.
// With KORVALINDE_SCREENSHOT_DIR set, each dialog's window is saved there as "<kind>_dialog.png".

#include "app/app_startup.h"
#include "app_driver.h"
#include "features/home/shell_modules.h"
#include "korvalinde_qml_plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace std::chrono_literals;
using namespace AppDriver;

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QQuickItem* namedItem(const QString& name)
{
    return qobject_cast<QQuickItem*>(findNamed(name));
}

// The first card of the service requests' list, once the list shows it.
QQuickItem* firstRequestCard()
{
    for (QObject* o : everyObjectUnder(findNamed(QStringLiteral("workOrdersList"))))
        if (auto* card = qobject_cast<QQuickItem*>(o);
            card && card->objectName().startsWith(QLatin1String("orderCard-")) && card->isVisible())
            return card;
    return nullptr;
}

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
        if (!co_await signInAsRunAccount()) {
            finish(2, "the shell did not show");
            co_return;
        }
        say("signed in");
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

    // Goes to the button that brings the dialog of that kind and clicks it; the step that failed.
    QCoro::Task<QByteArray> askFor(const QString& kind)
    {
        if (kind == QLatin1String("save")) {
            if (!co_await openModule(ShellModules::WorkOrders))
                co_return "the service requests did not show";
            QQuickItem* card = nullptr;
            co_await until([&card] { return (card = firstRequestCard()) != nullptr; });
            if (!co_await click(card))
                co_return "no service request to open";
            QObject* detail = nullptr;
            const bool read = co_await drawnWith([&detail] {
                detail = findNamed(QStringLiteral("workOrderDetailPage"));
                return detail && !anyBusy(detail) && !detail->property("readingContext").toBool();
            });
            if (!read || !co_await click(namedItem(QStringLiteral("detailSavePdfButton"))))
                co_return "the service request did not show";
            co_return {};
        }
        if (kind == QLatin1String("schedule")) {
            if (!co_await openModule(5)) // Staff Schedulers
                co_return "the staff schedulers did not show";
            QQuickItem* button = nullptr;
            // Enabled once the shown week is read.
            const bool ready = co_await drawnWith([&button] {
                button = namedItem(QStringLiteral("savePdfButton"));
                return button && button->isVisible() && button->isEnabled();
            });
            if (!ready || !co_await click(button))
                co_return "no SAVE PDF to click";
            co_return {};
        }
        if (!co_await openModule(1)) // Resident Directory
            co_return "the resident directory did not show";
        if (!co_await click(namedItem(QStringLiteral("importExcelButton"))))
            co_return "no import button";
        co_return {};
    }

    QCoro::Task<bool> showAndCancel(const QString& kind)
    {
        if (const QByteArray failed = co_await askFor(kind); !failed.isEmpty()) {
            finish(3, kind.toUtf8() + ": " + failed);
            co_return false;
        }
        QObject* dialog = nullptr;
        const bool open = co_await until([&dialog] {
            // The dialog is a child of the window, not of its items.
            dialog = findNamed(QStringLiteral("korvalindeFilePicker"), mainWindow());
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
        // The page's save or import ends as cancelled: the page is no longer busy.
        const bool answered = co_await until([] {
            QQuickItem* page = settledPage();
            return page && !findNamed(QStringLiteral("korvalindeFilePicker"), mainWindow()) && !anyBusy(page);
        });
        if (!answered) {
            finish(3, kind.toUtf8() + " dialog did not answer as cancelled");
            co_return false;
        }
        co_await nextFrameShown();
        say(kind.toUtf8() + " dialog closed");
        co_return true;
    }

    QStringList m_kinds;
    int m_lateFontChanges = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    trustTestWorkspace();
    QStringList kinds;
    for (int i = 1; i < argc; ++i)
        kinds << QString::fromLocal8Bit(argv[i]);
    return AppStartup::exec(argc, argv, [kinds] { return std::make_unique<DialogDriver>(kinds); });
}
