/*
 * Runs the photo copies of the inspection, property inspection and inventory services and checks,
 * through the flush observer of DurableFile, what had been flushed by the time each copy task
 * finished. All cases share one environment, so the folder listings taken before and after a copy
 * are compared to learn which folders that copy made.
 */
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/inventory/inventory_service.h"
#include "platform/files/durable_file.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Copy = std::function<QCoro::Task<QString>(const QString& source)>;

struct FilesBesideRecordsTest : ::testing::Test {
    TestEnv env;

    QString picture(const QString& name, const char* format)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(env.dir()).filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QSet<QString> foldersNow() const
    {
        // The root is added by hand because the iterator yields only what lies beneath it. Paths
        // are cleaned here and in the observer so that both compare as plain strings.
        QSet<QString> folders{QDir::cleanPath(env.dir())};
        QDirIterator it(env.dir(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            folders.insert(QDir::cleanPath(it.next()));
        return folders;
    }
};

} // namespace

// A store copies a file beside the record that will name it; once the copy returns, the file's
// data, its name and every folder made for it are on the disk, so the acknowledged record never
// names a file a power cut took.
TEST_F(FilesBesideRecordsTest, AStoresCopyIsOnTheDiskNameAndFoldersIncludedWhenItReturns)
{
    struct Case {
        const char* what;
        const char* format;
        Copy copy;
    };
    const QList<Case> cases{
        {"an apartment inspection's photo", "JPEG",
         [](const QString& source) {
             return InspectionDatabaseService::shared().copyPhoto(2, u"1_4B"_qs, source);
         }},
        {"a property inspection's photo", "JPEG",
         [](const QString& source) {
             return PropertyInspectionService::instance().copyPhoto(u"PI-1"_qs, source);
         }},
        {"an inventory item's photo", "JPEG",
         [](const QString& source) { return InventoryService::instance().copyPhoto(u"INV-1"_qs, source); }},
        {"an inventory item's photo stored as PNG", "BMP",
         [](const QString& source) { return InventoryService::instance().copyPhoto(u"INV-2"_qs, source); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = picture(u"source."_qs + QString::fromLatin1(c.format).toLower(), c.format);
        const QSet<QString> before = foldersNow();
        QList<std::pair<DurableFile::Flushed, QString>> flushes;
        // The observer appends to a list local to this pass of the loop, so it is removed right
        // after the copy, before an ASSERT can leave the test.
        DurableFile::setFlushObserver([&](DurableFile::Flushed what, const QString& path) {
            flushes.append({what, QDir::cleanPath(path)});
        });
        const QString copy = QDir::cleanPath(QDir::fromNativeSeparators(runTask(c.copy(source))));
        DurableFile::setFlushObserver({});

        ASSERT_TRUE(QFileInfo(copy).isFile()) << copy.toStdString();
        const QString folder = QFileInfo(copy).absolutePath();
        const qsizetype data = flushes.indexOf({DurableFile::Flushed::Data, copy});
        ASSERT_GE(data, 0) << "the copy's data was not flushed";
        // Only flushes from the data flush onward count: folder then data fails, data then folder
        // passes.
        EXPECT_TRUE(flushes.mid(data).contains({DurableFile::Flushed::Folder, folder}))
            << "the copy's name was not flushed after its data";
        const QSet<QString> made = foldersNow() - before;
        // A copy into folders that already exist fails here; otherwise the loop below would have
        // nothing to check.
        EXPECT_FALSE(made.isEmpty());
        for (const QString& newFolder : made) {
            // A new folder's own flush covers the entries in it, its parent's flush covers its
            // name. If a copy makes a and a/b, then a/b, a and the root must all appear, in
            // whatever order.
            for (const QString& flushed : {newFolder, QFileInfo(newFolder).absolutePath()})
                EXPECT_TRUE(flushes.contains({DurableFile::Flushed::Folder, flushed}))
                    << "not flushed: " << flushed.toStdString();
        }
    }
}
