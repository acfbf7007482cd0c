/*
 * Encodes the Qt file name as file-system bytes and returns SaveWholeFile's result for the
 * content.
 */
#include "platform/FileSave.h"

#include <QFile>

#include "platform/posix/WholeFileSave.h"

bool platform::SaveFileContent(const QString& fileName, QByteArrayView content) {
    return SaveWholeFile(QFile::encodeName(fileName).constData(), content.data(), static_cast<std::size_t>(content.size()));
}
