#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// What an open-file dialog asks for. Every member has a default (`{}` too), so a request written
// with designated initialisers names only what it sets.
struct OpenFileRequest {
    QString title{};
    // Qt name filters, e.g. "Excel workbooks (*.xlsx *.xls)"; empty: every file.
    QStringList nameFilters{};
    // Where the dialog starts; empty: the user's folder for such files (`startIn`).
    QString folder{};
    enum class Start { Documents, Pictures };
    Start startIn = Start::Documents;
};

// What a save-file dialog asks for; every member has a default, as above.
struct SaveFileRequest {
    QString title{};
    // The file name the dialog suggests, e.g. "Report.pdf".
    QString suggestedName{};
    // Extensions the dialog allows, without the dot, e.g. {"pdf"}.
    QStringList extensions{};
    // Where the dialog starts; empty: the documents folder.
    QString folder{};
};

// The system's open-file and save-file dialogs. Reached through Environment::filePicker(); tests install one
// that answers at once.
class FilePicker {
public:
    virtual ~FilePicker();
    // The chosen file's local path; none when the user cancels. Never blocks the caller's
    // thread: the dialog runs while the event loop goes on.
    virtual QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest request) = 0;
    // The path to write to; none when the user cancels. The dialog asks before a file is
    // replaced. A picker without a save dialog answers as cancelled.
    virtual QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest request);
    // Several files at once: the chosen paths in the dialog's order; none when the user
    // cancels. A picker that cannot choose several offers its single-file dialog.
    virtual QCoro::Task<std::optional<QStringList>> pickOpenFiles(OpenFileRequest request);
};

// The picker of an environment where no dialog can be shown (no window system, a tool): it
// answers as a cancelled dialog.
class NoFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest request) override;
};

// Reads a file on a worker thread. Throws AppError when it cannot be read or is larger than
// maxBytes.
QCoro::Task<QByteArray> readFileInBackground(QString path, qint64 maxBytes);
