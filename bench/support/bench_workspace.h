// What the benchmarks share: a home for the application in a temporary folder, the workspace
// server (started through its test fixture script, or a running one), blocking admin requests to
// it, and running a coroutine to its end.
#pragma once

#include "core/directory/resident.h"
#include "platform/environment.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class QTemporaryDir;

namespace bench {

// Runs at the end of the run (bench main), the last registered first.
void atEnd(std::function<void()> cleanup);
void runCleanups();

QJsonObject readJson(const QString& path);

// Installs an AppContext whose data and documents live in `dir`; the other parts as given.
void installHome(const QTemporaryDir& dir);
void installHome(const QTemporaryDir& dir, Environment::Parts parts);

// The workspace server of this run: the one KORVALINDE_WORKSPACE_STATE names, or one started on
// first use in a temporary folder named after `folderPrefix` and stopped at the end of the run.
// Its CA certificate is trusted by the default TLS configuration.
struct WorkspaceServer {
    QString fixtureDir; // set when this run started it
    QJsonObject state;  // the fixture's state file
    QUrl origin;
    QString publishableKey;
    QString serviceKey;
};
WorkspaceServer& workspaceServer(const QString& folderPrefix);

// One request, waited for; throws on a status outside 2xx. An undefined body sends none.
QJsonValue call(const QUrl& origin, const QByteArray& method, const QString& path, const QJsonValue& body,
                const QString& key, const QString& bearer = {});

// A new organization and its owner, made through the server's test endpoint.
struct Workspace {
    QString organizationId;
    QString ownerId;
    QString tag;
    QString email;
    QString password;
};
Workspace createWorkspace(const WorkspaceServer& server);

// Sets this home to cloud mode on `server`, starts the cloud runtime and signs `email` in.
void signInCloud(const WorkspaceServer& server, const QString& email, const QString& password);

// The resident sample used by the directory benchmarks: the i-th resident, in `apartment`.
Resident sampleResident(int i, int apartment);

// Awaits `task` to its end, rethrowing what it threw.
template <typename T> T run(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                r.emplace(co_await std::move(t));
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace bench
