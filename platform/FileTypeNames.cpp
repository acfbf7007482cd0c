#include "platform/FileTypeNames.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace platform {
namespace {

// shared-mime-info's Simplified Chinese catalogue, from the system's data folders.
GettextCatalog MimeCatalogue()
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                u"locale/zh_CN/LC_MESSAGES/shared-mime-info.mo"_s);
    return path.isEmpty() ? GettextCatalog() : GettextCatalog::fromFile(path);
}

// The names of our own, for the types whose Chinese shared-mime-info 2.4 lost.
QString OwnName(const QString& mimeType)
{
    if (mimeType == u"inode/directory")
        return u"文件夹"_s;
    if (mimeType == u"application/octet-stream")
        return u"未知"_s;
    if (mimeType == u"text/plain")
        return u"纯文本文档"_s;
    return {};
}

}  // namespace

TranslatedFileTypes::TranslatedFileTypes() : m_catalogue(MimeCatalogue()) {}

QString TranslatedFileTypes::type(const QFileInfo& info) const
{
    if (info.isRoot() || (!info.isFile() && !info.isDir()))
        return QFileIconProvider::type(info);
    const QMimeDatabase mimeTypes;
    const QMimeType mime =
        info.isDir() ? mimeTypes.mimeTypeForName(u"inode/directory"_s) : mimeTypes.mimeTypeForFile(info);
    if (const QString own = OwnName(mime.name()); !own.isEmpty())
        return own;
    // Already Chinese where the XML has zh_CN (shared-mime-info 2.2); English, and so in the catalogue, on 2.4.
    const QString comment = mime.comment().isEmpty() ? mime.name() : mime.comment();
    const QString translated = m_catalogue.translate(comment);
    return translated.isEmpty() ? comment : translated;
}

}  // namespace platform
