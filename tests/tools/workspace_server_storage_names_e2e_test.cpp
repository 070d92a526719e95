// Object names as an object store allows them: a file and a folder of one name side by side.

#include "support/workspace_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

TEST(WorkspaceStorageNamesTest, AnObjectAndAFolderMayShareAName)
{
    WorkspaceServer& ws = WorkspaceServer::shared();
    const TestWorkspace w = ws.createWorkspace();
    const QString base = QStringLiteral("/storage/v1/object/inspection-media/") + w.organizationId;
    const QList<QPair<QString, QByteArray>> objects{{QStringLiteral("/a/f"), "file f"},
                                                    {QStringLiteral("/a/f/g"), "file g inside folder f"},
                                                    {QStringLiteral("/b/f/g"), "folder first"},
                                                    {QStringLiteral("/b/f"), "then the file"}};
    for (const auto& [name, bytes] : objects) {
        const WorkspaceReply up =
            ws.request("POST", base + name, bytes, w.manager.accessToken, {{"Content-Type", "text/plain"}});
        EXPECT_EQ(up.status, 200) << qPrintable(name) << ": " << up.body.constData();
    }
    for (const auto& [name, bytes] : objects) {
        const WorkspaceReply down = ws.request(
            "GET",
            QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + w.organizationId + name,
            {}, w.manager.accessToken);
        EXPECT_EQ(down.body, bytes) << qPrintable(name);
    }
    const QJsonArray listed =
        ws.request(
              "POST", QStringLiteral("/storage/v1/object/list/inspection-media"),
              QJsonDocument(QJsonObject{{QStringLiteral("prefix"), w.organizationId + QStringLiteral("/a")}})
                  .toJson(),
              w.manager.accessToken)
            .json()
            .toArray();
    QStringList names;
    for (const QJsonValue& v : listed)
        names.append(v[QStringLiteral("name")].toString() +
                     (v[QStringLiteral("id")].isNull() ? QStringLiteral("/") : QString()));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("f"), QStringLiteral("f/")}));

    const WorkspaceReply removed =
        ws.request("DELETE", base + QStringLiteral("/a/f"), {}, w.manager.accessToken);
    EXPECT_EQ(removed.status, 200) << removed.body.constData();
    const WorkspaceReply still =
        ws.request("GET",
                   QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + w.organizationId +
                       QStringLiteral("/a/f/g"),
                   {}, w.manager.accessToken);
    EXPECT_EQ(still.body, QByteArray("file g inside folder f"));
}

} // namespace
