// The application's own file dialogs, opened in a run of the application as a user starts it: its
// own process under an X server of the test's own, with the window's usual graphics backend,
// signed in as the local administrator. Each dialog comes the way a user brings it: the save dialog
// from a service request's SAVE SERVICE REQUEST PDF, the open dialog from the directory's import.
// Whichever comes first, the run survives both and goes on, and the font database stays as it was
// when the window was made.

#include "core/work_orders/work_order.h"
#include "core/work_orders/work_order_service.h"
#include "file_dialog_run.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One service request kept on this computer from an earlier run.
void keepOneServiceRequest(const QString& home)
{
    WorkOrder order;
    order.id = QStringLiteral("1781000000000000");
    order.requestNumber = QStringLiteral("SR-000001");
    order.apartmentNumber = QStringLiteral("4B");
    order.residentName = QStringLiteral("Marta Ilves");
    order.title = QStringLiteral("Leaking tap in the laundry");
    order.description = QStringLiteral("The cold tap drips all night.");
    order.createdAt = QDateTime(QDate(2026, 11, 3), QTime(9, 30));
    PreferencesStore prefs(preferencesFileIn(home));
    prefs.setString(
        WorkOrderService::LocalKey,
        QString::fromUtf8(QJsonDocument(QJsonArray{order.toJson()}).toJson(QJsonDocument::Compact)));
}

using FileDialogRun = FileDialogRunFixture;

TEST_P(FileDialogRun, BothDialogsOpenAndCloseInEitherOrder)
{
    QTemporaryDir home;
    const QProcessEnvironment env = runEnvironment(home.path(), QStringLiteral("file_dialogs"));
    chooseLocalMode(home.path());
    keepOneServiceRequest(home.path());
    expectEveryDialogShownAndClosed(env);
}

INSTANTIATE_TEST_SUITE_P(Orders, FileDialogRun, ::testing::Values("save open", "open save"), dialogOrderName);

} // namespace
