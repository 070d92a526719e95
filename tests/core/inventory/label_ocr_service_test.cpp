/*
 * Checks LabelOcrService, which runs the tesseract program on an image and turns its output, exit
 * code or time-out into text or an AppError. One test draws a label and needs the installed
 * program; the others put shell scripts in its place to control what is found and how it ends. The
 * fixture's options keep the search within folders under the test environment's directory. A
 * script has to be written before the service call that should find it.
 */
#include "core/inventory/label_ocr_service.h"

#include "core/app_error.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The two paths are built from env, so env has to stay the first member.
struct LabelOcrTest : ::testing::Test {
    TestEnv env;
    QString bin = QDir(env.dir()).filePath(QStringLiteral("bin"));
    QString image = QDir(env.dir()).filePath(QStringLiteral("label.png"));

    void SetUp() override
    {
        QDir().mkpath(bin);
        // A blank picture is enough for the scripts, as none of them reads it.
        QImage blank(40, 20, QImage::Format_RGB32);
        blank.fill(Qt::white);
        blank.save(image);
    }

    // A stand-in for the program on the test's search path: a shell script with that body.
    void standIn(const QString& body, const QString& folder = {})
    {
        const QString dir = folder.isEmpty() ? bin : folder;
        QDir().mkpath(dir);
        QFile script(QDir(dir).filePath(QStringLiteral("tesseract")));
        // Truncating lets a test call this again for the same folder and swap one behaviour for
        // the next.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        // Closed before anyone runs it: Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Neither install folder exists until a test creates it, so at first only bin can supply the
    // program.
    LabelOcrService service(std::chrono::milliseconds timeout = LabelOcrService::DefaultTimeout)
    {
        LabelOcrService::Options options;
        options.installRoots = {QDir(env.dir()).filePath(QStringLiteral("Program Files")),
                                QDir(env.dir()).filePath(QStringLiteral("Program Files (x86)"))};
        options.searchPath = QStringList{bin};
        options.timeout = timeout;
        return LabelOcrService(options);
    }
    // Returns the message of a reading that is expected to fail. The longer text() is checked here
    // for its "Exception: " prefix, so callers compare only the sentence itself.
    QString failureOf(LabelOcrService& ocr)
    {
        try {
            runTask(ocr.recognizeText(image));
        } catch (const AppError& error) {
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("Exception: "))) << error.text().toStdString();
            return error.message();
        }
        // Reached only when nothing was thrown; the empty answer then fails the caller's
        // comparison too.
        ADD_FAILURE() << "the reading did not fail";
        return {};
    }
};

} // namespace

// The real program reads a label this test draws.
TEST_F(LabelOcrTest, TesseractReadsADrawnLabel)
{
    QImage label(900, 220, QImage::Format_RGB32);
    label.fill(Qt::white);
    QPainter painter(&label);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(30, 30, 840, 160), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("MODEL DW7150"));
    // Painting ends before the save, so the file holds the finished label.
    painter.end();
    ASSERT_TRUE(label.save(image));

    LabelOcrService ocr; // PATH, as installed
    ASSERT_TRUE(ocr.findTesseract()) << "tesseract-ocr is not installed";
    const QString text = runTask(ocr.recognizeText(image));
    EXPECT_TRUE(text.contains(QStringLiteral("MODEL"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DW7150"))) << text.toStdString();
    // The answer has no white space at its ends, such as a final line break.
    EXPECT_EQ(text, text.trimmed());
}

// The install folders come first, the 64-bit one before the other; the search path only
// when neither has the program.
TEST_F(LabelOcrTest, TheInstallFoldersComeBeforeTheSearchPath)
{
    standIn(QStringLiteral("echo from-path"));
    // The same object serves the whole test while programs appear around it, so its answers must
    // follow the folders as they are now and not an earlier find.
    LabelOcrService ocr = service();
    EXPECT_EQ(ocr.findTesseract(), QDir(bin).filePath(QStringLiteral("tesseract")));

    const QString x86 = QDir(env.dir()).filePath(QStringLiteral("Program Files (x86)/Tesseract-OCR"));
    standIn(QStringLiteral("echo from-x86"), x86);
    // In the install folders the program is named "tesseract.exe", on the search path plain
    // "tesseract". The renamed script keeps its execute permission and still runs.
    QFile::rename(QDir(x86).filePath("tesseract"), QDir(x86).filePath("tesseract.exe"));
    EXPECT_EQ(ocr.findTesseract(), QDir(x86).filePath(QStringLiteral("tesseract.exe")));
    EXPECT_EQ(runTask(ocr.recognizeText(image)), QStringLiteral("from-x86"));

    const QString main = QDir(env.dir()).filePath(QStringLiteral("Program Files/Tesseract-OCR"));
    standIn(QStringLiteral("echo from-main"), main);
    QFile::rename(QDir(main).filePath("tesseract"), QDir(main).filePath("tesseract.exe"));
    EXPECT_EQ(runTask(ocr.recognizeText(image)), QStringLiteral("from-main"));
}

// Nothing found: the sentence that asks to install it. A program in the working folder or a
// relative entry of the search path is not taken.
TEST_F(LabelOcrTest, WithoutTheProgramTheReadingAsksToInstallIt)
{
    standIn(QStringLiteral("echo planted"), env.dir());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(env.dir());
    LabelOcrService::Options options;
    options.installRoots = {QDir(env.dir()).filePath(QStringLiteral("nowhere"))};
    // bin exists but is empty. The "." and the empty entry could both lead to the working folder,
    // where the script that echoes "planted" lies.
    options.searchPath = QStringList{bin, QStringLiteral("."), QString()};
    LabelOcrService ocr(options);
    EXPECT_FALSE(ocr.findTesseract());
    EXPECT_EQ(failureOf(ocr),
              QStringLiteral("Tesseract OCR is not installed on this Windows computer. Install "
                             "Tesseract OCR, then try Scan Label / Text again."));
    // The working folder belongs to the whole process, so later tests would inherit it. The checks
    // above are EXPECT ones, and a failed one still reaches this line.
    QDir::setCurrent(previous);
}

// The program gets the image and its fixed arguments; its exit code and error output decide.
TEST_F(LabelOcrTest, TheExitCodeAndErrorOutputDecideTheAnswer)
{
    LabelOcrService ocr = service();
    // Prints every argument followed by "|", then a padded second line. Only the ends of the whole
    // output are trimmed, so the two spaces before "Serial 42" stay and those after it go.
    standIn(QStringLiteral("printf '%s|' \"$@\"; echo; echo '  Serial 42  '"));
    EXPECT_EQ(runTask(ocr.recognizeText(image)),
              image + QStringLiteral("|stdout|-l|eng|--psm|6|\n  Serial 42"));

    // Success without output is an empty text, not a failure.
    standIn(QStringLiteral("exit 0"));
    EXPECT_EQ(runTask(ocr.recognizeText(image)), QString());

    // Text already printed does not save a run that exits with 1, and with no error output the
    // general sentence is used.
    standIn(QStringLiteral("echo partial; exit 1"));
    EXPECT_EQ(failureOf(ocr), QStringLiteral("OCR could not read the label image."));

    // Error output is trimmed and put into the message.
    standIn(QStringLiteral("echo '  Error in pixReadStream: Unknown format  ' >&2; exit 1"));
    EXPECT_EQ(failureOf(ocr), QStringLiteral("OCR failed: Error in pixReadStream: Unknown format"));

    // Ended by a signal, the script leaves neither a normal exit code nor error output, and gets
    // the general sentence as well.
    standIn(QStringLiteral("kill -9 $$"));
    EXPECT_EQ(failureOf(ocr), QStringLiteral("OCR could not read the label image."));
}

// A run past the limit fails with the time-out and the program is stopped.
TEST_F(LabelOcrTest, ARunPastTheLimitIsStopped)
{
    const QString marker = QDir(env.dir()).filePath(QStringLiteral("still-running"));
    // The shell notes its process id, then exec puts sleep in its place under the same id. The id
    // in the marker file is therefore that of the process which has to be gone.
    standIn(QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(marker));
    LabelOcrService ocr = service(std::chrono::milliseconds(400));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOf(ocr), QStringLiteral("OCR timed out reading the label image."));
    // Generous for a slow machine, yet far below the 30 seconds of the sleep, so the reading
    // cannot have waited for the program to finish.
    EXPECT_LT(elapsed.elapsed(), 10000);
    QFile pidFile(marker);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QByteArray pid = pidFile.readAll().trimmed();
    // A killed process keeps its /proc entry until its parent has collected it, so this asks for
    // both the stop and the collection.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)))
        << "the program still runs";
}
