#include "app/quick_file_picker.h"
#include "app/toolkit_translation.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/qml_typed_markup.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Answer = std::optional<std::optional<QString>>;

QCoro::Task<void> pickInto(FilePicker& picker, OpenFileRequest request, Answer& answer)
{
    answer = co_await picker.pickOpenFile(std::move(request));
}

QCoro::Task<void> pickSaveInto(FilePicker& picker, SaveFileRequest request, Answer& answer)
{
    answer = co_await picker.pickSaveFile(std::move(request));
}

// The texts of the visible buttons under an item, the dialog's own included.
void visibleButtonTexts(QQuickItem* item, QStringList& texts)
{
    if (!item || !item->isVisible())
        return;
    if (item->inherits("QQuickAbstractButton"))
        texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        visibleButtonTexts(child, texts);
}

// The texts of the visible labels and buttons under an item.
void visibleTexts(QQuickItem* item, QStringList& texts)
{
    if (!item || !item->isVisible())
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickAbstractButton"))
        texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        visibleTexts(child, texts);
}

// The first visible text item under an item whose text holds `part`.
QQuickItem* visibleTextHolding(QQuickItem* item, const QString& part)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->inherits("QQuickText") && item->property("text").toString().contains(part))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = visibleTextHolding(child, part))
            return found;
    }
    return nullptr;
}

struct QuickFilePickerTest : ::testing::Test {
    TestEnv env;
    QmlHarness qml;
    std::unique_ptr<QuickFilePicker> picker;
    Answer answer;

    void SetUp() override
    {
        ASSERT_NE(qml.loadQml("import QtQuick\nItem {}"), nullptr);
        picker = std::make_unique<QuickFilePicker>(&qml.engine(), qml.window());
    }
    QObject* dialog() const
    {
        return qml.window()->findChild<QObject*>(QStringLiteral("korvalindeFilePicker"));
    }
    // Opens the dialog with a request and waits until it is shown, without blocking on it.
    QObject* open()
    {
        OpenFileRequest request;
        request.title = QStringLiteral("Choose the resident photo");
        request.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")};
        request.folder = env.dir();
        pickInto(*picker, request, answer);
        EXPECT_TRUE(qml.waitFor([&] { return dialog() != nullptr; }));
        EXPECT_FALSE(answer.has_value()); // the task waits for the user
        return dialog();
    }
};

} // namespace

TEST_F(QuickFilePickerTest, TheChosenFileComesBackAsALocalPath)
{
    QObject* shown = open();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->property("title").toString(), QStringLiteral("Choose the resident photo"));
    EXPECT_EQ(shown->property("nameFilters").toStringList(),
              QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")});
    const QString path = env.dir() + QStringLiteral("/photo.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // the dialog selects only files that exist
    file.close();
    ASSERT_TRUE(qml.waitFor([&] {
        shown->setProperty("selectedFile", QUrl::fromLocalFile(path));
        return shown->property("selectedFile").toUrl() == QUrl::fromLocalFile(path);
    }));
    // Qt Quick's own dialog takes its choice from its file list, which a test cannot click
    // reliably; the answer it then gives is the dialog's "answered" signal.
    QMetaObject::invokeMethod(shown, "answered", Q_ARG(bool, true));
    ASSERT_TRUE(qml.waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>(path));
    EXPECT_TRUE(qml.waitFor([&] { return dialog() == nullptr; })); // gone once answered
}

TEST_F(QuickFilePickerTest, CancellingAnswersNone)
{
    QObject* shown = open();
    ASSERT_NE(shown, nullptr);
    QMetaObject::invokeMethod(shown, "reject");
    ASSERT_TRUE(qml.waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

// A save dialog is made as one: its accept button says so, and it starts where it was asked to.
TEST_F(QuickFilePickerTest, TheSaveDialogAcceptsWithSave)
{
    SaveFileRequest request;
    request.title = QStringLiteral("Save the report");
    request.suggestedName = QStringLiteral("Report.pdf");
    request.extensions = {QStringLiteral("pdf")};
    request.folder = env.dir();
    pickSaveInto(*picker, request, answer);
    ASSERT_TRUE(qml.waitFor([&] { return dialog() != nullptr; }));
    QObject* shown = dialog();
    EXPECT_EQ(shown->property("fileMode").toInt(), 2); // FileDialog.SaveFile
    EXPECT_EQ(shown->property("currentFolder").toUrl(), QUrl::fromLocalFile(env.dir()));
    QStringList texts;
    ASSERT_TRUE(qml.waitFor([&] {
        texts.clear();
        visibleButtonTexts(qml.window()->contentItem(), texts);
        return !texts.isEmpty();
    }));
    qml.screenshot(QStringLiteral("save_pdf_dialog.png"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Save"), Qt::CaseInsensitive))
        << texts.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Open"), Qt::CaseInsensitive));
    QMetaObject::invokeMethod(shown, "reject");
    ASSERT_TRUE(qml.waitFor([&] { return answer.has_value(); }));
}

// A long suggested name is shown from its start, the part that says which document it is, in either
// language; the whole name is there to be edited.
TEST_F(QuickFilePickerTest, TheSaveDialogShowsALongSuggestedNameFromItsStart)
{
    ToolkitTranslation toolkit;
    const QString name = QStringLiteral(
        "Service Request - Apartment 12B - Kitchen sink leaking under the cabinet - 2026-12-17.pdf");
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        runTask(env.context().locale().setLanguage(QString::fromLatin1(language)));
        toolkit.apply(env.context().locale().locale());
        qml.engine().retranslate();
        // The language change reaches Qt's controls as a posted event: before the dialog is made.
        qml.settle();
        SaveFileRequest request;
        request.title = QStringLiteral("Save Service Request PDF");
        request.suggestedName = name;
        request.extensions = {QStringLiteral("pdf")};
        request.folder = env.dir();
        answer.reset();
        pickSaveInto(*picker, request, answer);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(qml.waitFor([&] {
            field = qml.find(QStringLiteral("fileNameTextField"));
            return field && field->isVisible() && field->property("text").toString() == name;
        }));
        qml.settle();
        EXPECT_EQ(field->property("cursorPosition").toInt(), 0);
        // The start in sight: the cursor, at the first character, sits at the field's left edge.
        EXPECT_LE(field->property("cursorRectangle").toRectF().x(),
                  field->property("leftPadding").toReal() + 1);
        qml.screenshot(QStringLiteral("save_dialog_long_name_%1.png").arg(QLatin1String(language)));
        QMetaObject::invokeMethod(dialog(), "reject");
        ASSERT_TRUE(qml.waitFor([&] { return answer.has_value() && dialog() == nullptr; }));
    }
    runTask(env.context().locale().setLanguage(QStringLiteral("en")));
}

// Without a folder of its own an open dialog starts in the user's pictures for photos and in the
// documents for the rest, never in the program's working folder.
TEST_F(QuickFilePickerTest, AnOpenDialogWithoutAFolderStartsInPicturesOrDocuments)
{
    const struct {
        OpenFileRequest::Start start;
        QStandardPaths::StandardLocation location;
    } cases[] = {{OpenFileRequest::Start::Pictures, QStandardPaths::PicturesLocation},
                 {OpenFileRequest::Start::Documents, QStandardPaths::DocumentsLocation}};
    for (const auto& c : cases) {
        const QString folder = QStandardPaths::writableLocation(c.location);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_NE(QDir(folder).canonicalPath(), QDir::current().canonicalPath());
        OpenFileRequest request;
        request.title = QStringLiteral("Choose");
        request.startIn = c.start;
        answer.reset();
        pickInto(*picker, request, answer);
        ASSERT_TRUE(qml.waitFor([&] { return dialog() != nullptr; }));
        EXPECT_EQ(dialog()->property("currentFolder").toUrl(), QUrl::fromLocalFile(folder)) << int(c.start);
        QMetaObject::invokeMethod(dialog(), "reject");
        ASSERT_TRUE(qml.waitFor([&] { return answer.has_value() && dialog() == nullptr; }));
    }
}

// With Spanish chosen the dialog speaks Spanish throughout: Qt's own buttons from its catalogue,
// the labels of Qt Quick's dialog (which Qt ships no catalogue for) from ours.
TEST_F(QuickFilePickerTest, InSpanishTheDialogsOwnTextsAreSpanish)
{
    ToolkitTranslation toolkit;
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        runTask(env.context().locale().setLanguage(QString::fromLatin1(language)));
        toolkit.apply(env.context().locale().locale());
        qml.engine().retranslate();
        answer.reset();
        QObject* shown = open();
        ASSERT_NE(shown, nullptr);
        QStringList texts;
        ASSERT_TRUE(qml.waitFor([&] {
            texts.clear();
            visibleTexts(qml.window()->contentItem(), texts);
            return texts.contains(QStringLiteral("Filter")) || texts.contains(QStringLiteral("Filtro"));
        })) << texts.join(QStringLiteral(", ")).toStdString();
        const QString joined = texts.join(QStringLiteral(", "));
        if (QLatin1String(language) == QLatin1String("es")) {
            qml.screenshot(QStringLiteral("open_dialog_es.png"));
            EXPECT_TRUE(texts.contains(QStringLiteral("Filtro"))) << joined.toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("Abrir"), Qt::CaseInsensitive)) << joined.toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"), Qt::CaseInsensitive))
                << joined.toStdString();
            for (const char* english : {"Filter", "File name", "Open", "Cancel"})
                EXPECT_FALSE(texts.contains(QString::fromLatin1(english), Qt::CaseInsensitive)) << english;
        } else {
            EXPECT_TRUE(texts.contains(QStringLiteral("Filter"))) << joined.toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("Open"), Qt::CaseInsensitive)) << joined.toStdString();
        }
        QMetaObject::invokeMethod(shown, "reject");
        ASSERT_TRUE(qml.waitFor([&] { return answer.has_value() && dialog() == nullptr; }));
    }
}

// Qt's dialog guesses the format of its title: a title holding a name typed as markup is drawn as
// the characters typed, neither in bold with a picture nor fetching that picture.
TEST_F(QuickFilePickerTest, ATitleTypedAsMarkupIsDrawnAsTyped)
{
    MarkupBait bait;
    const QString title = QStringLiteral("Save ") + bait.text() + QStringLiteral(" weekly task plan");
    SaveFileRequest request;
    request.title = title;
    request.suggestedName = QStringLiteral("Plan.pdf");
    request.extensions = {QStringLiteral("pdf")};
    request.folder = env.dir();
    pickSaveInto(*picker, request, answer);
    QQuickItem* header = nullptr;
    ASSERT_TRUE(qml.waitFor([&] {
        header = visibleTextHolding(qml.window()->contentItem(), QStringLiteral("Ann"));
        return header != nullptr;
    }));
    qml.settle();
    const qreal typedWidth = QFontMetricsF(header->property("font").value<QFont>()).horizontalAdvance(title);
    EXPECT_GE(header->implicitWidth(), 0.9 * typedWidth) << header->property("text").toString().toStdString();
    EXPECT_FALSE(bait.fetched());
    QMetaObject::invokeMethod(dialog(), "reject");
    ASSERT_TRUE(qml.waitFor([&] { return answer.has_value(); }));
}
