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
    QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest request) override;

private:
    // Opens a dialog set up by `configure` and awaits its answer.
    QCoro::Task<std::optional<QString>> ask(QVariantMap properties);

    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_window;
};

// Turns the dialog's answer into a future the picker awaits; ends with the dialog.
class FileDialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit FileDialogAnswer(QObject* dialog);
    ~FileDialogAnswer() override;
    QFuture<std::optional<QString>> future() { return m_promise.future(); }

public slots:
    void finish(bool accepted);

private:
    QObject* m_dialog;
    QPromise<std::optional<QString>> m_promise;
    bool m_finished = false;
};
