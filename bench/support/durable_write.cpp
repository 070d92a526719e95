#include "durable_write.h"

#include <QSaveFile>

#include <unistd.h>

namespace bench {

bool durableWrite(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // On the disk before the rename makes it the file (commit syncs too on most platforms; this
    // one does not depend on it).
    if (::fsync(file.handle()) != 0)
        return false;
    return file.commit();
}

} // namespace bench
