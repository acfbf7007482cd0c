// Build tool: writes the program's icon as the PNG files of the desktop's icon theme,
// <folder>/<N>x<N>/apps/merivax.png for every size N given, painted by the same code as the window's icon.
//   merivax-icon-pngs <folder> 16 32 48 ...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "app/AdapterIcon.h"
#include "platform/Utf8Locale.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // a build needs no display
    platform::TakeCLocaleAsUtf8();                  // nor Qt's lines about a build without a locale
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int sizePx = QByteArray(argv[i]).toInt();
        const QString apps = QStringLiteral("%1x%1/apps").arg(sizePx);
        if (sizePx <= 0 || !folder.mkpath(apps) ||
            !PaintAdapterIcon(sizePx).save(folder.filePath(apps + QStringLiteral("/merivax.png")))) {
            std::fprintf(stderr, "%s: cannot write the %s px icon under %s\n", argv[0], argv[i], argv[1]);
            return 1;
        }
    }
    return 0;
}
