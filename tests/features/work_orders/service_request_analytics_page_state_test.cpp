/*
 * Exercises the state object behind the analytics page without any QML. A work order list is
 * encoded into the preferences, a fresh page state loads it, and its counts, texts and chart rows
 * are compared. The export runs through the same state, with a fake save dialog supplying the path
 * and a signal handler collecting the notices. Clock and dialog are set up before a state exists,
 * and store() has to come before open(), because the load runs inside open(). Two plain tables
 * cover the duration text and the fallback file name.
 */
#include "features/work_orders/service_request_analytics_page_state.h"

#include "core/pdf/document_file_writer.h"
#include "core/saas/saas_test_support.h"
#include "core/work_orders/work_order_service.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Every test order is created at this instant, so an order's completion offset is also its
// duration.
const QDateTime AnalyticsCreated(QDate(2026, 3, 6), QTime(9, 0));

// Without an offset completedAt stays unset, which lets an order be "Completed" yet have no
// measurable duration. A negative offset puts completion before creation.
WorkOrder analyticsOrder(const QString& status = QStringLiteral("Open"),
                         std::optional<qint64> completedAfterMs = {})
{
    // Static, so ids stay distinct across all tests of one process. Multiplying the milliseconds
    // by 1000 leaves room for 999 serials before an id would reach the next millisecond's range.
    static int serial = 0;
    WorkOrder w;
    w.id = QString::number(AnalyticsCreated.toMSecsSinceEpoch() * 1000 + ++serial);
    w.status = status;
    w.createdAt = AnalyticsCreated;
    if (completedAfterMs)
        w.completedAt = AnalyticsCreated.addMSecs(*completedAfterMs);
    return w;
}

// A save dialog that answers at once with a path, as cancelled, or with a failure.
class SaveDialog : public FilePicker {
public:
    std::optional<QString> answer;
    bool fail = false;
    QList<SaveFileRequest> requests;

    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest request) override
    {
        // Recorded before the failure branch, so a request is counted even when the dialog throws.
        requests.append(request);
        // Thrown inside the coroutine, so the exception reaches the caller at its co_await and not
        // at the plain call.
        if (fail)
            throw std::runtime_error("The dialog could not be shown.");
        co_return answer;
    }
};

struct AnalyticsPageStateTest : SaasFixture {
    // Not owned: the environment takes over the picker, and this pointer only lets a test script
    // its answers and read its requests.
    SaveDialog* dialog = nullptr;
    std::unique_ptr<ServiceRequestAnalyticsPageState> state;
    QStringList notices;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Ten minutes before local midnight. In a zone behind UTC the UTC date is already 8 March,
        // so a file name built from UTC would miss the expected 2026-03-07.
        env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(23, 50)));
        auto picker = std::make_unique<SaveDialog>();
        // The raw pointer has to be taken before the move empties the unique_ptr.
        dialog = picker.get();
        env.env().setFilePicker(std::move(picker));
    }
    void store(const QList<WorkOrder>& orders)
    {
        // Uses the service's own key and encoder, so the page reads the list through its normal
        // decoding path.
        prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(orders));
    }
    // Replaces any earlier state, so a test can store another list and open again. The notices are
    // not cleared and add up over several calls. The idle checks here apply to every test that
    // opens a page.
    ServiceRequestAnalyticsPageState& open()
    {
        state = std::make_unique<ServiceRequestAnalyticsPageState>();
        // Connected before the load, so that a notice raised while loading would be collected too.
        QObject::connect(state.get(), &ServiceRequestAnalyticsPageState::notice,
                         [this](const QString& message, int) { notices.append(message); });
        runTask(state->runLoad());
        EXPECT_FALSE(state->busy());
        EXPECT_EQ(state->activity(), QString());
        return *state;
    }
    QString path(const QString& name) const { return QDir(env.dir()).filePath(name); }
    // False for a missing file or a folder, since neither opens for reading. Only the five header
    // bytes are compared, not the content.
    static bool isPdf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
    }
};

// Keeps the row order, so comparing the result also checks the sorting.
QStringList rowLabels(const QVariantList& rows)
{
    QStringList result;
    for (const QVariant& row : rows)
        result.append(row.toMap().value(QStringLiteral("label")).toString());
    return result;
}

} // namespace

TEST_F(AnalyticsPageStateTest, NoOrdersShowZerosDashesAndTheEmptySentences)
{
    ServiceRequestAnalyticsPageState& page = open();
    EXPECT_EQ(page.error(), QString());
    EXPECT_EQ(page.total(), 0);
    EXPECT_EQ(page.open(), 0);
    EXPECT_EQ(page.completed(), 0);
    EXPECT_EQ(page.emergency(), 0);
    // With nothing to add up or average the texts are a dash, while the counters above are a real
    // zero.
    EXPECT_EQ(page.costText(), QStringLiteral("—"));
    EXPECT_EQ(page.averageText(), QStringLiteral("—"));
    EXPECT_TRUE(page.categoryRows().isEmpty());
    EXPECT_TRUE(page.typeRows().isEmpty());
    EXPECT_EQ(page.completionText(),
              QStringLiteral("No completed service requests have a recorded completion time yet."));
}

TEST_F(AnalyticsPageStateTest, TheStoredListIsCountedOnce)
{
    // The status and the completion time disagree on purpose. The first order is completed without
    // a time, the second has a time but is still in progress.
    QList<WorkOrder> orders{analyticsOrder(QStringLiteral("Completed")),
                            analyticsOrder(QStringLiteral("In Progress"), 90'000),
                            analyticsOrder(QStringLiteral("Completed"), 30'000)};
    orders[0].requestCategory = QStringLiteral("Roof");
    orders[0].requestType = QString();
    orders[0].priority = QStringLiteral("Emergency");
    orders[1].requestCategory = QStringLiteral("Plumbing");
    orders[1].requestType = QStringLiteral("Sink Clogged");
    orders[2].requestCategory = QStringLiteral("Plumbing");
    orders[2].requestType = QStringLiteral("Sink Clogged");
    orders[2].cost = 12.5;
    store(orders);
    ServiceRequestAnalyticsPageState& page = open();
    EXPECT_EQ(page.total(), 3);
    EXPECT_EQ(page.open(), 1);
    EXPECT_EQ(page.completed(), 2);
    EXPECT_EQ(page.emergency(), 1);
    EXPECT_EQ(page.costText(), QStringLiteral("$12.50"));
    // Only orders with a completion time are measured, whatever their status: (90 s + 30 s) / 2 =
    // 60 s, shown as "1m". The "2" in the sentence below counts these two, not the two with status
    // "Completed".
    EXPECT_EQ(page.averageText(), QStringLiteral("1m"));
    EXPECT_EQ(page.completionText(),
              QStringLiteral("Average completion time across 2 completed requests: 1m."));

    const QVariantList categories = page.categoryRows();
    ASSERT_EQ(rowLabels(categories), (QStringList{QStringLiteral("Plumbing"), QStringLiteral("Roof")}));
    const QVariantMap top = categories[0].toMap();
    const QVariantMap half = categories[1].toMap();
    EXPECT_EQ(top.value(QStringLiteral("count")).toInt(), 2);
    EXPECT_DOUBLE_EQ(top.value(QStringLiteral("fraction")).toDouble(), 1.0);
    // Fractions are relative to the largest row, not to the total: Roof has 1 against Plumbing's
    // 2, so 0.5 and not 1/3.
    EXPECT_DOUBLE_EQ(half.value(QStringLiteral("fraction")).toDouble(), 0.5);
    EXPECT_EQ(top.value(QStringLiteral("color")).value<QColor>(), QColor(QStringLiteral("#00A896")));
    // Outside the catalog: the colour of "Other".
    EXPECT_EQ(half.value(QStringLiteral("color")).value<QColor>(), QColor(QStringLiteral("#66758A")));

    // The store files a request without a type under the custom type when it reads it.
    EXPECT_EQ(rowLabels(page.typeRows()),
              (QStringList{QStringLiteral("Sink Clogged"), QStringLiteral("Other / Custom Request")}));
    for (const QVariant& row : page.typeRows())
        EXPECT_EQ(row.toMap().value(QStringLiteral("color")).value<QColor>(),
                  QColor(QStringLiteral("#1769AA")));
}

TEST_F(AnalyticsPageStateTest, TheCompletionSentenceCountsMeasuredRequests)
{
    struct Case {
        QList<qint64> durations;
        QString sentence;
    };
    // The average of 1 ms and 2 ms is below a second and reads "0s". The negative duration is left
    // out of both the sum and the count; otherwise the last case would say 2 requests and 27s.
    const QList<Case> cases{
        {{3'600'000}, QStringLiteral("Average completion time across 1 completed request: 1h.")},
        {{1, 2}, QStringLiteral("Average completion time across 2 completed requests: 0s.")},
        {{-5'000, 59'000}, QStringLiteral("Average completion time across 1 completed request: 59s.")},
    };
    for (const Case& c : cases) {
        QList<WorkOrder> orders;
        for (qint64 ms : c.durations)
            orders.append(analyticsOrder(QStringLiteral("Completed"), ms));
        store(orders);
        EXPECT_EQ(open().completionText(), c.sentence);
    }
}

TEST(AnalyticsFormatDurationTest, Table)
{
    struct Case {
        qint64 ms;
        QString text;
    };
    const qint64 s = 1000;
    // At most two neighbouring units are shown and a zero second unit is dropped. 90 s gives "1m
    // 30s", but 3659 s is 1h 0m 59s and gives "1h", and 86460 s is 1d 0h 1m and gives "1d".
    const QList<Case> cases{
        {1, QStringLiteral("0s")},
        {59 * s, QStringLiteral("59s")},
        {60 * s, QStringLiteral("1m")},
        {90 * s, QStringLiteral("1m 30s")},
        {3600 * s, QStringLiteral("1h")},
        {61 * 60 * s, QStringLiteral("1h 1m")},
        {(3600 + 59) * s, QStringLiteral("1h")},
        {24 * 3600 * s, QStringLiteral("1d")},
        {25 * 3600 * s, QStringLiteral("1d 1h")},
        {(24 * 3600 + 60) * s, QStringLiteral("1d")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceRequestAnalyticsPageState::formatDuration(c.ms), c.text) << c.ms;
}

// An undecodable list ends the spinner with one sentence rather than spinning for good.
TEST_F(AnalyticsPageStateTest, AListThatCannotBeReadEndsTheSpinnerWithASentence)
{
    // Written raw, without encode(), because the encoder could not produce such text.
    prefs().setString(WorkOrderService::LocalKey, QStringLiteral("{not json"));
    ServiceRequestAnalyticsPageState& page = open();
    // Only the start is fixed; the actual text is printed when the check fails.
    EXPECT_TRUE(page.error().startsWith(QStringLiteral("Unable to load service requests: ")))
        << page.error().toStdString();
    EXPECT_EQ(page.total(), 0);
}

TEST_F(AnalyticsPageStateTest, TheExportSuggestsTheLocalDateAndWritesThePdf)
{
    // The answer must be set before the export starts, because the dialog replies without waiting.
    dialog->answer = path(QStringLiteral("analytics.pdf"));
    runTask(open().runSavePdf());
    ASSERT_EQ(dialog->requests.size(), 1);
    EXPECT_EQ(dialog->requests[0].title, QStringLiteral("Save Service Request Analytics PDF"));
    EXPECT_EQ(dialog->requests[0].suggestedName, QStringLiteral("Service_Request_Analytics_2026-03-07.pdf"));
    EXPECT_EQ(dialog->requests[0].extensions, QStringList{QStringLiteral("pdf")});
    EXPECT_TRUE(isPdf(path(QStringLiteral("analytics.pdf"))));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Service Request Analytics PDF saved successfully.")});
}

TEST_F(AnalyticsPageStateTest, ACancelledOrBlankAnswerIsSilent)
{
    // No value stands for a cancelled dialog. A path of blanks is handled the same way instead of
    // being tried as a file name.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
        dialog->answer = answer;
        runTask(open().runSavePdf());
    }
    // Two requests prove that the dialog was asked both times, so the silence comes from the
    // answers.
    EXPECT_EQ(dialog->requests.size(), 2);
    EXPECT_TRUE(notices.isEmpty());
}

// The chosen file cannot be written (here: a folder stands in its place): the same name with
// "_2.pdf" is written instead, and the success message follows.
TEST_F(AnalyticsPageStateTest, ARefusedUpperCasePdfPathIsWrittenAsSecondName)
{
    // A folder of that name makes opening the file for writing fail without relying on file
    // permissions.
    ASSERT_TRUE(QDir(env.dir()).mkdir(QStringLiteral("Report.PDF")));
    dialog->answer = path(QStringLiteral("Report.PDF"));
    runTask(open().runSavePdf());
    EXPECT_TRUE(isPdf(path(QStringLiteral("Report_2.pdf"))));
    // The file's name is told at once, and again after the page's own word once the save returned.
    const QString why =
        QStringLiteral("It was saved as Report_2.pdf, since the file chosen could not be written.");
    EXPECT_EQ(notices,
              (QStringList{why, QStringLiteral("Service Request Analytics PDF saved successfully. ") + why}));
}

TEST_F(AnalyticsPageStateTest, FailuresAreReportedWithTheirText)
{
    // Both attempts refused: the second attempt's error is shown.
    dialog->answer = path(QStringLiteral("missing/report.pdf"));
    runTask(open().runSavePdf());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Unable to generate Analytics PDF: Cannot write file")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("report_2.pdf")));
    // The writer must not create the missing folder to make the save succeed.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));

    // The same state is used again, which also shows that a failed export does not block the next
    // one. The old answer is still set, but the failure is checked first.
    dialog->fail = true;
    runTask(state->runSavePdf());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1], QStringLiteral("Unable to generate Analytics PDF: The dialog could not be shown."));
}

TEST(DocumentFileWriterTest, SecondAttemptPathTable)
{
    struct Case {
        QString path;
        QString second;
    };
    // Only a final ".pdf" in any letter case is replaced, once, by "_2.pdf". Other paths come back
    // unchanged, which means there is no second name to try; a ".pdf" inside a folder name does
    // not count.
    const QList<Case> cases{
        {QStringLiteral("/d/a.pdf"), QStringLiteral("/d/a_2.pdf")},
        {QStringLiteral("/d/a.PDF"), QStringLiteral("/d/a_2.pdf")},
        {QStringLiteral("/d/a.Pdf"), QStringLiteral("/d/a_2.pdf")},
        {QStringLiteral("/d/a.pdf.pdf"), QStringLiteral("/d/a.pdf_2.pdf")},
        {QStringLiteral("/d/report"), QStringLiteral("/d/report")},
        {QStringLiteral("/d.pdf/report.txt"), QStringLiteral("/d.pdf/report.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentFileWriter::secondAttemptPath(c.path), c.second);
}
