#pragma once

#include "platform/files/file_picker.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QVariantMap>

class QQmlEngine;
class QWindow;

// The open-file and save-file dialogs of Qt Quick Dialogs: the platform's own dialog where there is one, else
// Qt Quick's, over the application's window. Opened without a nested event loop; the task
// resumes when the user accepts or cancels.
class QuickFilePicker : public FilePicker {
public:
    QuickFilePicker(QQmlEngine* engine, QWindow* window);

    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest request) override;
    QCoro::Task<std::optional<QStringList>> pickOpenFiles(OpenFileRequest request) override;
    QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest request) override;

private:
    // Opens a dialog with these properties and awaits the chosen paths.
    QCoro::Task<std::optional<QStringList>> ask(QVariantMap properties);

    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_window;
};

// Turns the dialog's answer into a future the picker awaits; ends with the dialog.
class FileDialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit FileDialogAnswer(QObject* dialog);
    ~FileDialogAnswer() override;
    // The chosen local paths in the dialog's order; none when cancelled.
    QFuture<std::optional<QStringList>> future() { return m_promise.future(); }

public slots:
    void finish(bool accepted);

private:
    QObject* m_dialog;
    QPromise<std::optional<QStringList>> m_promise;
    bool m_finished = false;
};
