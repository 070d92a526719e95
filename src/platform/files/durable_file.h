#pragma once

#include "platform/files/flush_watch.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A file kept beside a record (a photo, an attachment, a picture fetched for it) is on the disk,
// with its name and every folder made for it, before the save that names it can be
// acknowledged: a power cut never leaves a saved record naming a file that is not there.
//
// Each write goes to a new file in the target's folder, which is flushed, then takes the
// target's name, and the folder holding the name is flushed. Each folder made on the way is
// flushed, and so is the folder that holds the outermost one's name. A failed write leaves no
// file at the target.
class DurableFile {
public:
    // What a write flushed, in its order: each new folder and the folder above the outermost one,
    // then the file's data, then the folder holding its name.
    enum class Flushed { Data, Folder };
    using FlushObserver = FlushWatch<Flushed>::Observer;

    // Makes the folder and every missing folder above it, each flushed with the one holding its
    // name. False, with a warning, when a folder could not be made or flushed.
    static bool makeFolder(const QString& folder);

    // Copies the file to a new one at `to` (never over a file there), its folders made as above.
    static bool copy(const QString& from, const QString& to);

    // Writes the bytes as the file at `path`, new or in place of the old one: after a power cut
    // the file holds the old bytes or the new, never a part.
    static bool write(const QString& path, const QByteArray& bytes);

    // Flushes the folder's own entries (the names in it) to the disk.
    static bool flushFolder(const QString& folder);

    // Tests see each flush as it is made (on the thread that makes it); an empty one stops.
    static void setFlushObserver(FlushObserver observer);
};
