#include "app/quick_file_picker.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QFile>
#include <QQmlEngine>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Answer = std::optional<std::optional<QString>>;

QCoro::Task<void> pickInto(FilePicker& picker, OpenFileRequest request, Answer& answer)
{
    answer = co_await picker.pickOpenFile(std::move(request));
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
