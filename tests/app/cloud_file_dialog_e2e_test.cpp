// The application's file dialogs in a cloud run, as a manager meets them: the application's own
// process under an X server of the test's own, with the window's usual graphics backend, trusting
// the test workspace server and signed in on its sign-in page as the workspace's manager. The save
// dialog comes from Staff Schedulers' SAVE PDF (the week's document drawn first), the open dialog
// from the directory's import. Whichever comes first, the run survives both and goes on, and the
// font database stays as it was when the window was made. The reverse order runs in Spanish.

#include "file_dialog_run.h"
#include "support/workspace_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using CloudFileDialogRun = FileDialogRunFixture;

TEST_P(CloudFileDialogRun, TheSchedulersSaveAndTheOpenDialogOpenAndCloseInEitherOrder)
{
    WorkspaceServer& ws = WorkspaceServer::shared();
    const TestWorkspace workspace = ws.createWorkspace();
    // The week's document has someone to schedule (with no one, SAVE PDF only says so).
    ws.addMember(workspace, QStringLiteral("maintenance_staff"), QStringLiteral("active"),
                 QStringLiteral("Mia Ilves"));
    QTemporaryDir home;
    QProcessEnvironment env = runEnvironment(home.path(), QStringLiteral("cloud_file_dialogs"));
    ASSERT_TRUE(chooseCloudMode(home.path(), env, ws.stateFile()));
    if (kinds().constFirst() != QLatin1String("schedule"))
        chooseLanguage(home.path(), QStringLiteral("es"));
    signInWith(env, workspace.manager.email, workspace.manager.password);
    expectEveryDialogShownAndClosed(env);
}

INSTANTIATE_TEST_SUITE_P(Orders, CloudFileDialogRun, ::testing::Values("schedule open", "open schedule"),
                         dialogOrderName);

} // namespace
