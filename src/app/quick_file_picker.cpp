#include "app/quick_file_picker.h"

#include "core/localization/app_strings.h"

#include <QDir>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTextDocument>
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

// A request's folder, else the user's folder for such files (the home folder when that is
// missing): never the working folder the program was started in.
QString openFolder(const OpenFileRequest& request)
{
    if (!request.folder.isEmpty())
        return request.folder;
    const QString folder = QStandardPaths::writableLocation(
        request.startIn == OpenFileRequest::Start::Pictures ? QStandardPaths::PicturesLocation
                                                            : QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// A text of ours that Qt's own dialog draws (its title, a message). Qt's dialogs guess the format
// of what they draw, so a name typed as markup (`<img src="http://…">`) would be drawn as markup and
// its picture fetched: a text that would be taken for markup goes as markup of its own that draws
// exactly its characters.
QString plainDialogText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<span>") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

// The named item under an item, itself included.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Qt Quick's save dialog fills its name field with the cursor at the end, which scrolls a long
// suggested name to its end; its start is what says which document it is.
void showNameFromStart(QWindow* window)
{
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (QQuickItem* field =
            quick ? findItem(quick->contentItem(), QStringLiteral("fileNameTextField")) : nullptr)
        field->setProperty("cursorPosition", 0);
}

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
    QVariantMap properties{{QStringLiteral("title"), plainDialogText(request.title)}};
    if (!request.nameFilters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), request.nameFilters);
    properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(openFolder(request)));
    const std::optional<QStringList> paths = co_await ask(properties);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    co_return paths->first();
}

QCoro::Task<std::optional<QStringList>> QuickFilePicker::pickOpenFiles(OpenFileRequest request)
{
    QVariantMap properties{{QStringLiteral("title"), plainDialogText(request.title)},
                           {QStringLiteral("fileMode"), 1}}; // FileDialog.OpenFiles
    if (!request.nameFilters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), request.nameFilters);
    properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(openFolder(request)));
    co_return co_await ask(properties);
}

QCoro::Task<std::optional<QString>> QuickFilePicker::pickSaveFile(SaveFileRequest request)
{
    const QString folder = request.folder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : request.folder;
    const AppStrings texts = stringsOf();
    QStringList filters;
    for (const QString& extension : request.extensions)
        filters.append(QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
    QVariantMap properties{
        {QStringLiteral("title"), plainDialogText(request.title)},
        {QStringLiteral("fileMode"), 2}, // FileDialog.SaveFile
        // Qt Quick's own dialog accepts with "Open" in every mode unless told otherwise.
        {QStringLiteral("acceptLabel"), texts.saveCaps()},
        {QStringLiteral("rejectLabel"), texts.cancelCaps()},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
        {QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder).filePath(request.suggestedName))}};
    if (!filters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), filters);
    if (!request.extensions.isEmpty())
        properties.insert(QStringLiteral("defaultSuffix"), request.extensions.first());
    const std::optional<QStringList> paths = co_await ask(properties);
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    co_return paths->first();
}

QCoro::Task<std::optional<QStringList>> QuickFilePicker::ask(QVariantMap properties)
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
    // The mode first: the selected file of a save dialog is kept only in that mode.
    if (properties.contains(QStringLiteral("fileMode")))
        dialog->setProperty("fileMode", properties.take(QStringLiteral("fileMode")));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        dialog->setProperty(it.key().toUtf8().constData(), it.value());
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
    if (dialog->property("fileMode").toInt() == 2) // FileDialog.SaveFile
        showNameFromStart(m_window);
    co_await future;
    if (dialog)
        dialog->deleteLater();
    co_return future.result();
}
