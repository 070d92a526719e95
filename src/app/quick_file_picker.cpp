#include "app/quick_file_picker.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcFilePicker, "korvalinde.files")

namespace {

const char* DialogQml = R"(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    fileMode: FileDialog.OpenFile
    signal answered(bool accepted)
    onAccepted: answered(true)
    onRejected: answered(false)
}
)";

} // namespace

FileDialogAnswer::FileDialogAnswer(QObject* dialog) : QObject(dialog), m_dialog(dialog)
{
    m_promise.start();
    connect(dialog, SIGNAL(answered(bool)), this, SLOT(finish(bool)));
}

FileDialogAnswer::~FileDialogAnswer()
{
    // The dialog went without an answer (the window closed): as cancelled.
    if (!m_finished) {
        m_promise.addResult(std::nullopt);
        m_promise.finish();
    }
}

void FileDialogAnswer::finish(bool accepted)
{
    if (m_finished)
        return;
    m_finished = true;
    std::optional<QStringList> paths;
    if (accepted) {
        const bool several = m_dialog->property("fileMode").toInt() == 1; // FileDialog.OpenFiles
        QList<QUrl> urls;
        if (several)
            urls = m_dialog->property("selectedFiles").value<QList<QUrl>>();
        else
            urls.append(m_dialog->property("selectedFile").toUrl());
        QStringList local;
        for (const QUrl& url : urls) {
            if (url.isLocalFile())
                local.append(url.toLocalFile());
        }
        if (!local.isEmpty())
            paths = local;
    }
    m_promise.addResult(paths);
    m_promise.finish();
}

QuickFilePicker::QuickFilePicker(QQmlEngine* engine, QWindow* window) : m_engine(engine), m_window(window) {}

QCoro::Task<std::optional<QString>> QuickFilePicker::pickOpenFile(OpenFileRequest request)
{
    const std::optional<QStringList> paths = co_await pick(std::move(request), false);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    co_return paths->first();
}

QCoro::Task<std::optional<QStringList>> QuickFilePicker::pickOpenFiles(OpenFileRequest request)
{
    co_return co_await pick(std::move(request), true);
}

QCoro::Task<std::optional<QStringList>> QuickFilePicker::pick(OpenFileRequest request, bool several)
{
    if (!m_engine)
        co_return std::nullopt;
    QQmlComponent component(m_engine);
    component.setData(DialogQml, QUrl(QStringLiteral("qrc:/korvalinde/FilePickerDialog.qml")));
    QPointer<QObject> dialog = component.create();
    if (!dialog) {
        qCWarning(lcFilePicker).noquote() << "The file dialog could not be made:" << component.errorString();
        co_return std::nullopt;
    }
    dialog->setProperty("title", request.title);
    if (several)
        dialog->setProperty("fileMode", 1); // FileDialog.OpenFiles
    if (!request.nameFilters.isEmpty())
        dialog->setProperty("nameFilters", request.nameFilters);
    if (!request.folder.isEmpty())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(request.folder));
    dialog->setObjectName(QStringLiteral("korvalindeFilePicker"));
    if (m_window) {
        // Goes with the window if the window goes first: then it answers as cancelled.
        dialog->setParent(m_window);
        dialog->setProperty("parentWindow", QVariant::fromValue(m_window.data()));
    }

    auto* answer = new FileDialogAnswer(dialog);
    QFuture<std::optional<QStringList>> future = answer->future();
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that could not be shown (its implementation failed to load) never answers.
    if (!dialog->property("visible").toBool()) {
        qCWarning(lcFilePicker) << "The file dialog could not be shown";
        delete dialog.data();
        co_return std::nullopt;
    }
    co_await future;
    if (dialog)
        dialog->deleteLater();
    co_return future.result();
}
