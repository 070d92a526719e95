#include "core/pdf/document_file_writer.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

struct DocumentOnDiskTest : ::testing::Test {
    TestEnv env;

    // A document of `size` bytes of noise in a temporary folder of its own, inside `parent` when
    // one is named.
    static DocumentOnDisk document(qsizetype size, QByteArray& bytes, const QString& parent = {})
    {
        bytes.resize(size);
        QRandomGenerator noise(77);
        for (char& b : bytes)
            b = char(noise.bounded(256));
        auto folder =
            parent.isEmpty()
                ? std::make_shared<QTemporaryDir>()
                : std::make_shared<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("doc-XXXXXX")));
        const QString path = folder->filePath(QStringLiteral("book.xlsx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return DocumentOnDisk(std::move(folder), path);
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

#ifdef Q_OS_UNIX
// The file's number on its disk: two names of one file share it.
ino_t fileNumber(const QString& path)
{
    struct stat held {};
    return ::stat(QFile::encodeName(path).constData(), &held) == 0 ? held.st_ino : 0;
}
#endif

} // namespace

#ifdef Q_OS_UNIX
// On the same disk a save gives the document's own file the chosen name, nothing copied: the
// replaced file's permissions are kept, nothing is left beside it, the file outlives the
// document's folder, and a second save of the document is a copy of its own.
TEST_F(DocumentOnDiskTest, OnTheSameDiskTheDocumentsOwnFileTakesTheChosenName)
{
    const QString exports = QDir(env.dir()).filePath(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(exports));
    const QString saved = QDir(exports).filePath(QStringLiteral("Inventory.xlsx"));
    const QString again = QDir(exports).filePath(QStringLiteral("Inventory copy.xlsx"));
    QFile old(saved);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older workbook");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions kept = QFile::permissions(saved);
    QByteArray bytes;
    {
        const DocumentOnDisk doc = document(3 * (1 << 20) + 7, bytes, env.dir());
        const ino_t own = fileNumber(doc.path());
        DocumentFileWriter::write(saved, doc);
        EXPECT_EQ(fileNumber(saved), own);
        EXPECT_EQ(contents(saved), bytes);
        EXPECT_EQ(QFile::permissions(saved), kept);
        DocumentFileWriter::write(again, doc);
        EXPECT_NE(fileNumber(again), own);
        EXPECT_EQ(contents(again), bytes);
        EXPECT_EQ(QDir(exports).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("Inventory copy.xlsx"), QStringLiteral("Inventory.xlsx")}));
    }
    EXPECT_EQ(contents(saved), bytes);
    EXPECT_EQ(contents(again), bytes);
}
#endif

TEST_F(DocumentOnDiskTest, SavedInPiecesItIsTheSameBytesReplacingWhatWasThere)
{
    // Larger than one piece, and not a whole number of them; and an empty document.
    for (const qsizetype size : {qsizetype(3 * (1 << 20) + 12345), qsizetype(0)}) {
        SCOPED_TRACE(size);
        QByteArray bytes;
        const DocumentOnDisk doc = document(size, bytes);
        EXPECT_EQ(doc.size(), size);
        const QString path = QDir(env.dir()).filePath(QStringLiteral("Inventory.xlsx"));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5 * (1 << 20), 'x'));
        old.close();
        DocumentFileWriter::write(path, doc);
        EXPECT_EQ(contents(path), bytes);
        EXPECT_EQ(DocumentFileWriter::writeWithSecondAttempt(path, doc), path);
        EXPECT_EQ(contents(path), bytes);
    }
}

TEST_F(DocumentOnDiskTest, AFailedSaveLeavesNoFileAndTheDocumentStays)
{
    QByteArray bytes;
    const DocumentOnDisk doc = document(1000, bytes);
    const QString path = QDir(env.dir()).filePath(QStringLiteral("no such folder/Inventory.xlsx"));
    EXPECT_THROW(DocumentFileWriter::write(path, doc), FileSystemError);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QDir(QDir(env.dir()).filePath(QStringLiteral("no such folder"))).exists());
    EXPECT_EQ(doc.readAll(), bytes);
    // A document whose file is gone says so rather than saving an empty file.
    QFile::remove(doc.path());
    const QString saved = QDir(env.dir()).filePath(QStringLiteral("Inventory.xlsx"));
    EXPECT_THROW(DocumentFileWriter::write(saved, doc), FileSystemError);
    EXPECT_FALSE(QFile::exists(saved));
}

TEST_F(DocumentOnDiskTest, ItsTemporaryFolderGoesWithItsLastCopy)
{
    QByteArray bytes;
    QString path;
    {
        const DocumentOnDisk doc = document(100, bytes);
        path = doc.path();
        {
            const DocumentOnDisk copy = doc;
            EXPECT_EQ(copy.readAll(), bytes);
        }
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFileInfo(path).dir().exists());
}
