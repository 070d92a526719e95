#include "platform/files/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The flushes a write made, each as "data <path>" or "folder <path>", paths inside the test's
// folder.
struct DurableFileTest : ::testing::Test {
    QTemporaryDir dir;
    QStringList flushes;

    DurableFileTest()
    {
        DurableFile::setFlushObserver([this](DurableFile::Flushed what, const QString& path) {
            const QString inside = QDir(dir.path()).relativeFilePath(path);
            flushes << (what == DurableFile::Flushed::Data ? QStringLiteral("data ")
                                                           : QStringLiteral("folder ")) +
                           inside;
        });
    }
    ~DurableFileTest() override { DurableFile::setFlushObserver({}); }

    QString at(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    QString source(const QByteArray& bytes = "photo-bytes")
    {
        const QString path = at(QStringLiteral("source.jpg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The files left in a folder, hidden ones included.
    QStringList filesIn(const QString& relative) const
    {
        return QDir(at(relative)).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

// The copy's data, then its name, are on the disk; each folder made for it is too, with the
// folder holding the outermost new one's name.
TEST_F(DurableFileTest, ACopyFlushesItsDataItsNameAndEveryFolderMadeForIt)
{
    struct Case {
        const char* what;
        QString folder;     // made before the copy
        QString target;     // copied to
        QStringList wanted; // the flushes, in their order
    };
    const QList<Case> cases{
        {"into a folder that is there",
         u"photos"_qs,
         u"photos/a.jpg"_qs,
         {u"data photos/a.jpg"_qs, u"folder photos"_qs}},
        {"into three new folders",
         u"photos"_qs,
         u"photos/org/record/day/b.jpg"_qs,
         {u"folder photos/org/record/day"_qs, u"folder photos/org/record"_qs, u"folder photos/org"_qs,
          u"folder photos"_qs, u"data photos/org/record/day/b.jpg"_qs, u"folder photos/org/record/day"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(at(c.folder)));
        flushes.clear();
        ASSERT_TRUE(DurableFile::copy(source(), at(c.target)));
        EXPECT_EQ(flushes, c.wanted);
        EXPECT_EQ(contentOf(at(c.target)), QByteArray("photo-bytes"));
        EXPECT_EQ(filesIn(QFileInfo(c.target).path()), QStringList{QFileInfo(c.target).fileName()});
    }
}

TEST_F(DurableFileTest, AFolderMadeAloneIsFlushedWithTheFolderHoldingItsName)
{
    ASSERT_TRUE(DurableFile::makeFolder(at(u"a/b"_qs)));
    EXPECT_EQ(flushes, (QStringList{u"folder a/b"_qs, u"folder a"_qs, u"folder ."_qs}));
    flushes.clear();
    ASSERT_TRUE(DurableFile::makeFolder(at(u"a/b"_qs)));
    EXPECT_TRUE(flushes.isEmpty());
}

// A copy never replaces a file; a write does, whole. Neither leaves a part behind.
TEST_F(DurableFileTest, ACopyKeepsAFileThereAndAWriteReplacesItWhole)
{
    const QString target = at(u"kept.jpg"_qs);
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    EXPECT_FALSE(DurableFile::copy(source(), target));
    EXPECT_EQ(contentOf(target), QByteArray("old"));

    flushes.clear();
    EXPECT_TRUE(DurableFile::write(target, "new bytes"));
    EXPECT_EQ(contentOf(target), QByteArray("new bytes"));
    EXPECT_EQ(flushes, (QStringList{u"data kept.jpg"_qs, u"folder ."_qs}));

    EXPECT_FALSE(DurableFile::copy(at(u"missing.jpg"_qs), at(u"never.jpg"_qs)));
    EXPECT_FALSE(QFileInfo::exists(at(u"never.jpg"_qs)));
    EXPECT_EQ(filesIn(u"."_qs), (QStringList{u"kept.jpg"_qs, u"source.jpg"_qs}));
}

TEST_F(DurableFileTest, AFolderThatCannotBeMadeFailsTheCopy)
{
    const QString plain = source();
    EXPECT_FALSE(DurableFile::makeFolder(plain + u"/below"_qs));
    EXPECT_FALSE(DurableFile::copy(plain, plain + u"/below/c.jpg"_qs));
}
