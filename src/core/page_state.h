#pragma once

#include "core/pdf/document_file_writer.h"
#include "platform/app_error.h"
#include "platform/timers.h"

#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcPageWork)

// How one piece of a page's awaited work is shown.
struct PageWork {
    bool busy = true;      // the page shows busy while it runs
    bool keepBusy = false; // the page stays busy behind what its success opens (releaseBusy())
    bool asNotice = false; // a failure goes to a notice rather than the page's error text
    // The sentence of a failure; "%1" takes the failure's own text. Empty: that text alone.
    QString failure = {};
    // Words of the page's own for a failure; failure's "%1" then takes these.
    std::function<QString(const std::exception&)> describe = {};
    bool keepError = false; // the error text shown stays while the work runs and after it succeeds
    // A flag of the page's own for this work (a pull-to-refresh, a poll in flight): set on when
    // the work starts, off when it ends while the page is still there.
    std::function<void(bool)> flag = {};
    // Runs on the page once the work ended, if the page is still there: after busy goes off and
    // before a failure is told; done says whether the work succeeded. For what the page undoes
    // on every path (a second flag of its own, a list shown as none after a failed read).
    std::function<void(bool done)> ended = {};
    // The work's result belongs to what the page showed when it started (a building, a porter):
    // when the page's choice changed meanwhile (PageState::choiceChanged()), busy and the flag go
    // off as usual but neither ended nor a failure runs, and work() gives false. The work for
    // the new choice tells its own outcome.
    bool forChoice = false;
    // The work reads what the page shows for its choice (a load, a reload): as forChoice, and a
    // later read of the same choice, started meanwhile, owns what is shown too (see readStarted()).
    // Its success makes the shown data the current choice's (PageState::shownHolds()); its failure
    // while that does not hold drops what is shown (PageState::dropShown()).
    bool newest = false;
};

// What every page's state has: whether it is busy, its one error text and its notices, whether
// it holds input that leaving would lose, and the one way it runs awaited work. When the language
// changes, the error and every text the page computes (its read-only text and list properties)
// notify, so a screen already shown reads them again in the new language.
class PageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool unsavedInput READ hasUnsavedInput NOTIFY unsavedInputChanged)
    // The shown data belongs to the current choice: the buttons that print, export, count or
    // write from what a read brought are enabled only while it holds.
    Q_PROPERTY(bool shownHolds READ shownHolds NOTIFY shownHoldsChanged)

public:
    static constexpr int NoticeMs = 4000;
    // A notice of work under way: shown with a ring until the next notice; an empty notice hides it.
    static constexpr int ProgressNoticeMs = -1;
    // How long a stretch of a document save runs before its progress shows.
    static constexpr std::chrono::milliseconds SaveProgressAfter{1000};
    // The sentence of a failure that carries no text of its own.
    static inline const QString UnknownFailure = QStringLiteral("Something went wrong.");

    explicit PageState(QObject* parent = nullptr);
    ~PageState() override;

    bool busy() const { return m_running > 0 || m_held; }
    const QString& error() const { return m_error; }
    // Input the user made that no save has kept yet; leaving the page asks first (LeaveGuard).
    bool hasUnsavedInput() const { return m_unsavedInput; }
    // The question asked before that input is dropped, in the language in use.
    virtual QString discardQuestion() const;
    // The live pages holding unsaved input, in the order they got it.
    static QList<PageState*> withUnsavedInput();
    // The shown data belongs to the current choice: a read of the choice in force (a building, a
    // week, a porter) succeeded since it was chosen. Until then what the page holds is another
    // choice's, or nothing read, and no action that prints, exports, counts or writes from it
    // runs. A failed refresh of the same choice keeps it holding, with its rows.
    bool shownHolds() const { return m_shown && *m_shown == m_choice; }

signals:
    void busyChanged();
    void errorChanged();
    void unsavedInputChanged();
    void shownHoldsChanged();
    // A short message the page shows for ms milliseconds.
    void notice(const QString& text, int ms);

protected:
    void setUnsavedInput(bool unsaved);
    // A failure's English (a service's sentence) shows in the language in use.
    void setError(const QString& error);
    void clearError() { setError(QString()); }
    void showNotice(const QString& text, int ms = NoticeMs);
    // Busy for a stretch the page manages itself (a dialog it waits on, a keepBusy success).
    void holdBusy();
    void releaseBusy();

    // The page now shows another choice of what it reads (a building, a porter): what was read
    // or changed for the one before must not be shown under it.
    void choiceChanged();
    // A mark of the choice in force, taken before an await; choiceHolds() tells after it whether
    // the page still shows that choice. work() checks it itself with PageWork::forChoice.
    quint64 choiceMark() const { return m_choice; }
    bool choiceHolds(quint64 mark) const { return mark == m_choice; }
    // A read of what the page shows starts (a reload): what earlier reads bring is no longer
    // shown. Its mark; readHolds() tells after an await whether it is still the newest read and
    // the choice it read for is still in force. work() does both itself with PageWork::newest.
    quint64 readStarted() { return ++m_read; }
    bool readHolds(quint64 mark) const { return mark == m_read; }
    // A read of the choice in force succeeded: the shown data now belongs to it. work() does it
    // itself with PageWork::newest.
    void readShown();
    // A read of the choice in force failed while what the page holds is another choice's (or
    // nothing read): the page drops all of it, so it shows the error and nothing of another choice.
    // work() calls it itself with PageWork::newest; pages that hold what a read brought override it.
    virtual void dropShown() {}
    // The outcome of a read of the choice in force: readShown() on success, dropShown() on a
    // failure while the shown data is not the choice's.
    void readEnded(bool done);

    // Runs the page's awaited work: busy on, the work, then, if the page is still there, busy off
    // on every path and a failure as one sentence (the error text, cleared when the work starts,
    // or a notice). True when the work succeeded and the page is still there; after false the
    // caller must not touch the page, which may be gone. The work itself must not touch the page
    // after its own awaits. Await it at once: the work is taken by reference, and captures copied
    // inputs by reference rather than with init-captures. Pass a named PageWork, not a braced
    // temporary inside the co_await expression: g++ 12 destroys such temporaries of a coroutine
    // twice.
    template <typename Fn> QCoro::Task<bool> work(const Fn& fn, PageWork how = {})
    {
        QPointer<PageState> self(this);
        const char* const page = metaObject()->className(); // static text: usable once the page is gone
        const quint64 choice = m_choice;
        const quint64 read = how.newest ? readStarted() : 0;
        if (how.busy)
            startRunning();
        if (how.flag)
            how.flag(true);
        if (!how.asNotice && !how.keepError)
            clearError();
        std::optional<QString> failure;
        try {
            co_await fn();
        } catch (const std::exception& error) {
            failure = how.describe ? how.describe(error) : errorText(error);
            logFailure(page, errorText(error));
        } catch (...) {
            logFailure(page, currentErrorText());
            failure = UnknownFailure;
        }
        if (!self)
            co_return false;
        if (how.flag)
            how.flag(false);
        const bool outdated = (how.forChoice && !choiceHolds(choice)) || (how.newest && !readHolds(read));
        if (how.busy) {
            if (failure || outdated || !how.keepBusy)
                stopRunning();
            else
                keepRunningAsHeld();
        }
        if (outdated)
            co_return false;
        if (how.newest)
            readEnded(!failure);
        if (how.ended)
            how.ended(!failure);
        if (!failure)
            co_return true;
        // The log above keeps the English; the page shows the failure in its language.
        const QString shown = shownFailure(*failure);
        const QString sentence = how.failure.isEmpty() ? shown : how.failure.arg(shown);
        if (how.asNotice)
            showNotice(sentence);
        else
            setError(sentence);
        co_return false;
    }

    // Reads what the page shows where a failed read has a stand-in (the defaults, nothing found):
    // the failure is logged, the stand-in taken and nothing reported. Busy while it runs when
    // `busy`. The value read or the stand-in; none when the page is gone, and then the caller
    // must not touch the page. Await it at once, as work().
    template <typename T, typename Fn>
    QCoro::Task<std::optional<T>> readOr(T standIn, const Fn& fn, bool busy = false)
    {
        QPointer<PageState> self(this);
        const char* const page = metaObject()->className();
        if (busy)
            startRunning();
        std::optional<T> value;
        try {
            value = co_await fn();
        } catch (const std::exception& error) {
            logFailure(page, errorText(error));
        } catch (...) {
            logFailure(page, currentErrorText());
        }
        if (!self)
            co_return std::nullopt;
        if (busy)
            stopRunning();
        if (!value)
            value = std::move(standIn);
        co_return value;
    }

    // The words of saving a document the page made (a PDF unless told otherwise): the save
    // dialog's title, suggested file name and allowed extension, and the notices of the outcome
    // ("%1" takes the path written, or the failure's text). A save under another name than the
    // one chosen (the chosen file could not be written) adds the file's name to the notice.
    struct DocumentSave {
        QString title;
        QString suggestedName;
        QString saved = {};         // empty: no notice on success
        QString failed = {};        // empty: the failure's own text
        bool failedAsError = false; // the failure goes to the page's error text, not a notice
        QString extension = QStringLiteral("pdf");
    };
    using PdfSave = DocumentSave;
    // Builds the document, asks where to save it and writes it in the background, under the page's
    // busy. A cancelled dialog (or an empty path) writes nothing and says nothing; a failed write
    // leaves no partial file and is told as a notice (in the error text when failedAsError). The
    // path written, when the page is still there.
    // Building and writing each show their progress on the page once they ran SaveProgressAfter.
    template <typename Build>
    QCoro::Task<std::optional<QString>> saveDocument(DocumentSave words, const Build& build)
    {
        std::optional<WrittenDocument> written;
        // Named, not a temporary in the co_await: g++ 12 destroys such temporaries twice.
        const PageWork how{.asNotice = !words.failedAsError, .failure = words.failed, .keepError = true};
        SaveProgress progress(this);
        const auto writing = [&]() -> QCoro::Task<void> {
            progress.begin(SaveProgress::Building);
            // The document's bytes, or a document on disk (copied to the chosen path in pieces).
            auto document = co_await build();
            progress.end();
            written = co_await askAndWrite(words.title, words.suggestedName, words.extension,
                                           std::move(document), progress);
        };
        const bool done = co_await work(writing, how);
        if (!done)
            co_return std::nullopt;
        progress.end();
        if (!written)
            co_return std::nullopt;
        tellSaved(words.saved, *written);
        co_return written->path;
    }
    template <typename Build> QCoro::Task<std::optional<QString>> savePdf(PdfSave words, const Build& build)
    {
        return saveDocument(std::move(words), build);
    }

private:
    // Where a document was saved: the path chosen and the one written, another when the chosen
    // file could not be written (DocumentFileWriter's second attempt); native separators.
    struct WrittenDocument {
        QString chosen;
        QString path;
    };
    // The progress of a document save on its page: a stretch of it (building the document, writing
    // it) that runs SaveProgressAfter shows as a progress notice until it ends. Nothing shows
    // while the save dialog asks. Safe once the page is gone.
    class SaveProgress {
    public:
        enum Stretch { Building, Writing };
        explicit SaveProgress(PageState* page) : m_page(page) {}
        ~SaveProgress() { end(); }
        SaveProgress(const SaveProgress&) = delete;
        SaveProgress& operator=(const SaveProgress&) = delete;
        void begin(Stretch stretch);
        void end();

    private:
        QPointer<PageState> m_page;
        std::unique_ptr<TimerHandle> m_due;
        bool m_shown = false;
    };
    // Asks for the path, then writes the bytes there on a worker thread; none when cancelled.
    static QCoro::Task<std::optional<WrittenDocument>> askAndWrite(QString title, QString suggestedName,
                                                                   QString extension, QByteArray bytes,
                                                                   SaveProgress& progress);
    static QCoro::Task<std::optional<WrittenDocument>> askAndWrite(QString title, QString suggestedName,
                                                                   QString extension, DocumentOnDisk document,
                                                                   SaveProgress& progress);
    // Tells a save: the page's sentence ("%1" the path written) and, for a save under another
    // name than the one chosen, a sentence naming the file, unless the page's names the path. A
    // page that tells its own success once the save returns (in the same turn) gets that sentence
    // after its own.
    void tellSaved(const QString& saved, const WrittenDocument& written);
    static QCoro::Task<std::optional<QString>> askForPath(QString title, QString suggestedName,
                                                          QString extension);
    void startRunning();
    void stopRunning();
    void keepRunningAsHeld();
    static void logFailure(const char* page, const QString& text);
    static QString shownFailure(const QString& text);
    // The language changed: the error and the texts the page computes read again in the new one.
    void retranslate();

    int m_running = 0;
    bool m_held = false;
    bool m_unsavedInput = false;
    quint64 m_choice = 0;
    quint64 m_read = 0;             // the newest read's mark; a change of choice moves it on too
    std::optional<quint64> m_shown; // the choice the shown data was read for; none before a read
    QString m_error;
    QString m_savedAs; // the sentence naming a renamed save, for the page's own notice of it
    // The error as it was set, before translation: what the next language reads it from.
    QString m_errorSource;
};

// What a page says of the records it shows that the cloud refused for good (parked: id → reason):
// one sentence per record, as `sentence(record, reason)` words it, in the records' order; empty
// when none of them is parked. Records of other pages in the map are not named.
template <typename Record, typename Sentence>
QString notSharedSentences(const QList<Record>& records, const QMap<QString, QString>& parked,
                           const Sentence& sentence)
{
    if (parked.isEmpty())
        return {};
    QStringList sentences;
    for (const Record& record : records) {
        const auto reason = parked.constFind(record.id);
        if (reason != parked.constEnd())
            sentences.append(sentence(record, *reason));
    }
    return sentences.join(u' ');
}
