// The file dialog's type column in Chinese, the window's language. Qt names a file's type by its MIME
// comment from shared-mime-info's XML for the default locale (zh_CN). shared-mime-info 2.4 (Debian 13,
// Ubuntu 24.04) tags its Chinese comments "zh-Hans-CN", which Qt does not match, and has none at all for
// a folder, an unknown file or a text file; Qt's own word for a folder ("Folder") is untranslated on
// every release. So the types that the program's dialogs show most (folders and its .bin, .dat and .txt
// files) have names of ours, the names shared-mime-info 2.2 gave them, and any other type is looked up
// in shared-mime-info's zh_CN gettext catalogue by its English comment.
#pragma once

#include <QFileIconProvider>

#include "platform/GettextCatalog.h"

namespace platform {

class TranslatedFileTypes : public QFileIconProvider {
public:
    TranslatedFileTypes();

    // Called from the file system model's gatherer thread too: it only reads.
    QString type(const QFileInfo& info) const override;

private:
    GettextCatalog m_catalogue;
};

}  // namespace platform
