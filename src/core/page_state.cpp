/*
 * Keeps the state pages share: busy, error text, notices, unsaved input and whether the shown data
 * belongs to the current choice. Busy is derived from a count of running work and a held flag, so
 * the methods changing either compare it before and after and signal only a real change. The
 * error's source text is kept beside the shown one, which lets a language change rebuild it.
 * Saving a document asks for a path, writes in the background and reports through showNotice().
 */
#include "core/page_state.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/pdf/document_file_writer.h"
#include "core/row_list_model.h"
#include "platform/environment.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcPageWork, "korvalinde.page")

namespace {
// Pages live on the UI thread only.
QList<PageState*>& pagesWithUnsavedInput()
{
    static QList<PageState*> pages;
    return pages;
}
// Set while a page tells its texts again in a new language: what that sets off is no input.
bool retranslating = false;
} // namespace

PageState::PageState(QObject* parent) : QObject(parent)
{
    connect(&AppContext::current().locale(), &AppLocaleController::changed, this, &PageState::retranslate);
}

PageState::~PageState()
{
    // Without this the list of pages with unsaved input would keep a dangling pointer.
    pagesWithUnsavedInput().removeOne(this);
}

QString PageState::discardQuestion() const
{
    return stringsOf().discardUnsavedChanges();
}

QList<PageState*> PageState::withUnsavedInput()
{
    return pagesWithUnsavedInput();
}

void PageState::setUnsavedInput(bool unsaved)
{
    // During a retranslation only marking is ignored; clearing the mark still goes through.
    if (m_unsavedInput == unsaved || (unsaved && retranslating))
        return;
    m_unsavedInput = unsaved;
    // The check above lets only real changes through, so a page is listed at most once and keeps
    // its place when marked again.
    if (unsaved)
        pagesWithUnsavedInput().append(this);
    else
        pagesWithUnsavedInput().removeOne(this);
    emit unsavedInputChanged();
}

void PageState::setError(const QString& error)
{
    // A sentence the page took from the table in the language then in use reads back to its
    // English, which each language reads the failure from.
    m_errorSource = AppStrings::englishOf(error);
    const QString shown = shownFailure(m_errorSource);
    if (m_error == shown)
        return;
    m_error = shown;
    emit errorChanged();
}

QString PageState::shownFailure(const QString& text)
{
    return stringsOf().failure(text);
}

void PageState::retranslate()
{
    const QString shown = shownFailure(m_errorSource);
    if (m_error != shown) {
        m_error = shown;
        emit errorChanged();
    }
    // The page's own texts are computed when read, in the language of that moment: their signals
    // make the screen read them again. Only read-only texts and lists: a writable property holds
    // what the user typed, and flags or numbers do not change with the language.
    const QMetaObject* meta = metaObject();
    // Several properties may share one notify signal; it is sent once for all of them.
    QSet<int> told;
    const QScopedValueRollback<bool> telling(retranslating, true);
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const int type = property.metaType().id();
        const QMetaObject* pointee = property.metaType().metaObject();
        const bool text = type == QMetaType::QString || type == QMetaType::QStringList ||
                          type == QMetaType::QVariantList || type == QMetaType::QVariantMap ||
                          type == QMetaType::QVariant ||
                          (pointee && pointee->inherits(&RowListModel::staticMetaObject));
        if (!text || property.isWritable() || property.isConstant() || !property.hasNotifySignal())
            continue;
        const QMetaMethod signal = property.notifySignal();
        // The base's own signals (busy, unsaved input) tell states, not words.
        if (signal.parameterCount() != 0 || signal.methodIndex() < staticMetaObject.methodCount() ||
            told.contains(signal.methodIndex()))
            continue;
        told.insert(signal.methodIndex());
        // Invoked directly, so that directly connected slots run while retranslating is still set.
        signal.invoke(this, Qt::DirectConnection);
    }
}

void PageState::choiceChanged()
{
    // Taken before the increments, because shownHolds() compares m_shown with m_choice. Moving
    // m_read as well outdates reads in flight: a read marked 7 no longer holds once m_read is 8.
    const bool held = shownHolds();
    ++m_choice;
    ++m_read;
    if (held)
        emit shownHoldsChanged();
}

void PageState::readShown()
{
    if (shownHolds())
        return;
    // Records the choice in force now, not the one a read started with, so after an await the
    // caller must first check that its read still holds.
    m_shown = m_choice;
    emit shownHoldsChanged();
}

void PageState::readEnded(bool done)
{
    if (done)
        readShown();
    else if (!shownHolds())
        dropShown();
}

// Taking m_savedAs also empties it, so at most one notice gets that sentence; a text already
// containing it goes out unchanged.
void PageState::showNotice(const QString& text, int ms)
{
    // A page's own word on a save just made under another name says that name too.
    const QString savedAs = std::exchange(m_savedAs, QString());
    emit notice(savedAs.isEmpty() || text.contains(savedAs) ? text : text + QLatin1Char(' ') + savedAs, ms);
}

void PageState::holdBusy()
{
    const bool was = busy();
    m_held = true;
    if (!was)
        emit busyChanged();
}

void PageState::releaseBusy()
{
    const bool was = busy();
    m_held = false;
    if (was != busy())
        emit busyChanged();
}

void PageState::startRunning()
{
    const bool was = busy();
    ++m_running;
    if (!was)
        emit busyChanged();
}

void PageState::stopRunning()
{
    const bool was = busy();
    // The count stays at zero or above, so a surplus stop cannot cancel out a later start.
    if (m_running > 0)
        --m_running;
    if (was != busy())
        emit busyChanged();
}

void PageState::keepRunningAsHeld()
{
    // The hold is set before the count drops; the other order would turn busy off for a moment
    // when this is the last running work.
    m_held = true;
    stopRunning();
}

void PageState::logFailure(const char* page, const QString& text)
{
    qCWarning(lcPageWork).noquote() << page << QStringLiteral("work failed:") << text;
}

void PageState::SaveProgress::begin(Stretch stretch)
{
    end();
    m_due = Environment::current().timers().singleShot(SaveProgressAfter, [this, stretch] {
        if (!m_page)
            return;
        const AppStrings s = stringsOf();
        m_shown = true;
        m_page->showNotice(stretch == Building ? s.documentBuilding() : s.documentWriting(),
                           ProgressNoticeMs);
    });
}

void PageState::SaveProgress::end()
{
    m_due.reset();
    // A stretch that ended before its timer fired showed nothing, so no empty notice is sent that
    // could hide another one.
    if (m_shown && m_page)
        m_page->showNotice(QString(), 0);
    m_shown = false;
}

QCoro::Task<std::optional<QString>> PageState::askForPath(QString title, QString suggestedName,
                                                          QString extension)
{
    SaveFileRequest request;
    request.title = title;
    request.suggestedName = suggestedName;
    request.extensions = {extension};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickSaveFile(request);
    if (!path || path->trimmed().isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<PageState::WrittenDocument>>
PageState::askAndWrite(QString title, QString suggestedName, QString extension, QByteArray bytes,
                       SaveProgress& progress)
{
    const std::optional<QString> path = co_await askForPath(title, suggestedName, extension);
    if (!path)
        co_return std::nullopt;
    // Starts after the dialog has closed, so the time spent choosing a name does not count as
    // writing.
    progress.begin(SaveProgress::Writing);
    const QString written = co_await writeDocumentFileInBackground(*path, bytes);
    co_return WrittenDocument{QDir::toNativeSeparators(*path), QDir::toNativeSeparators(written)};
}

QCoro::Task<std::optional<PageState::WrittenDocument>>
PageState::askAndWrite(QString title, QString suggestedName, QString extension, DocumentOnDisk document,
                       SaveProgress& progress)
{
    const std::optional<QString> path = co_await askForPath(title, suggestedName, extension);
    if (!path)
        co_return std::nullopt;
    progress.begin(SaveProgress::Writing);
    const QString written = co_await writeDocumentFileInBackground(*path, std::move(document));
    co_return WrittenDocument{QDir::toNativeSeparators(*path), QDir::toNativeSeparators(written)};
}

void PageState::tellSaved(const QString& saved, const WrittenDocument& written)
{
    // If a.pdf was chosen but b.pdf written, a sentence with "%1" names the path itself, while one
    // without it is followed by the documentSavedAs() sentence naming b.pdf.
    const bool namesPath = saved.contains(QLatin1String("%1"));
    const QString told = namesPath ? saved.arg(written.path) : saved;
    if (written.path == written.chosen || namesPath) {
        if (!told.isEmpty())
            showNotice(told);
        return;
    }
    const QString savedAs = stringsOf().documentSavedAs().arg(QFileInfo(written.path).fileName());
    showNotice(told.isEmpty() ? savedAs : told + QLatin1Char(' ') + savedAs);
    // Set only after showNotice(), which would otherwise use it up on this very notice.
    m_savedAs = savedAs;
    // The zero timer fires once control is back in the event loop, so a notice shown before then
    // gets the sentence and later ones do not. With the page as context, it does not fire after
    // the page is gone.
    QTimer::singleShot(0, this, [this] { m_savedAs.clear(); });
}
