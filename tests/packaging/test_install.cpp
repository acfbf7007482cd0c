// What `cmake --install` puts into a prefix, judged by the desktop's own tools (desktop-file-validate,
// appstreamcli), and the Debian package built from it, judged by dpkg-deb and lintian.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "app/AdapterIcon.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro under -fsanitize=address. The constant decides one thing, whether the
// package test looks for lintian's hardening tags.
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang's test stands in an #if of its own: a preprocessor without __has_feature could not parse
// the call, even behind defined() in the same condition.
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

namespace {

// The configured and built tree. Both `cmake --install` and cpack read it, so the programs must be
// built before this test runs.
const QString kBuildDir = QStringLiteral(MERIVAX_BUILD_DIR);
#ifdef MERIVAX_PYTHON_MODULE
// Relative to the prefix, so that the same constant serves for a path under the temporary prefix
// and, after "./usr/", for one in the package's listing.
const QString kPythonModule = QStringLiteral(MERIVAX_PYTHON_DIR "/" MERIVAX_PYTHON_MODULE);
const QString kPythonStub = QStringLiteral(MERIVAX_PYTHON_DIR "/merivax.pyi");
#endif
// Pixels. Each size stands for a file of its own, 16 for hicolor/16x16/apps/merivax.png; a size
// added to the install but not here is not compared with the painted icon.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Run {
    // Lies outside the 0 to 255 of a Unix exit status. run() also gives -1 for a program that does
    // not start or that crashes, so neither passes a comparison with 0.
    int exitCode = -1;
    QString output;  // standard output and error together
};

// Blocks until the program ends or the time is up, and makes no check itself: callers compare the
// exit code and show the output as the failure's message.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    // readAll() reads standard output only, so without merging, the messages that tools write to
    // standard error would be lost from the failure text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(10000))
        return {-1, program + QStringLiteral(" did not start")};
    process.waitForFinished(timeoutMs);
    result.output = QString::fromLocal8Bit(process.readAll());
    // An exit code means something only after a normal exit; a program ended by a signal gets -1
    // instead.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// When gzip fails, its error message comes back in place of the text, so callers must check how
// the text begins, as the man page check does with ".TH ".
QString readGzip(const QString& path) { return run(QStringLiteral("gzip"), {QStringLiteral("-dc"), path}).output; }

// Key of the [Desktop Entry] group, read as the desktop's menu does (plain key=value lines).
QString desktopKey(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The key is escaped because one such as "Name[zh_CN]" would otherwise be read as a character
    // class. MultilineOption lets ^ and $ match at each line, not just at the ends of the file.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    // The first matching line counts. No match gives an empty string, the same as a file that
    // cannot be opened.
    return line.match(QString::fromUtf8(file.readAll())).captured(1);
}

}  // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() first to fill the
// prefix that the later tests read. A slot ending in _data supplies the rows for the slot of the
// same name.
class InstallTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsEveryFile_data();
    void installsEveryFile();
    void iconFilesShowTheWindowsPicture();
    void desktopEntriesAreValidAndNameTheirPrograms_data();
    void desktopEntriesAreValidAndNameTheirPrograms();
    void metainfoIsValid();
    void udevRuleGivesTheSeatAndTheGroupAccess();
    void pythonModuleImportsFromThePrefix();
    void debianPackageHasItsDependenciesAndPassesLintian();

private:
    // Takes relative paths only: QTemporaryDir::filePath() gives an empty string for an absolute
    // one.
    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }
    // Shared by the tests and removed with its contents when the test object is destroyed.
    QTemporaryDir m_prefix;
};

// A failure here makes Qt Test skip the other tests, so they need not check that the install
// itself worked.
void InstallTest::initTestCase() {
    QVERIFY(m_prefix.isValid());
    // --prefix takes the place of the prefix chosen at configure time for this one install.
    const Run install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), kBuildDir,
                                                      QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

// The second column is the expected state of the execute permission, checked both ways: a program
// without it fails, and so does a data file that has it.
void InstallTest::installsEveryFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("merivax") << "bin/merivax" << true;
    QTest::newRow("merivax-demo") << "bin/merivax-demo" << true;
    QTest::newRow("merivax-virtual-adapter") << "bin/merivax-virtual-adapter" << true;
    // Used as a value, not with #ifdef, so the build must define it as 0 or 1 in either case.
    if (MERIVAX_HAS_CLI) {
        QTest::newRow("merivax-cli") << "bin/merivax-cli" << true;
        QTest::newRow("merivax-cli's bash completion") << "share/bash-completion/completions/merivax-cli" << false;
    }
    QTest::newRow("udev rule") << "lib/udev/rules.d/70-merivax.rules" << false;
    QTest::newRow("desktop entry") << "share/applications/merivax.desktop" << false;
    QTest::newRow("demo desktop entry") << "share/applications/merivax-demo.desktop" << false;
    QTest::newRow("metainfo") << "share/metainfo/org.merivax.merivax.metainfo.xml" << false;
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/merivax.svg" << false;
    QTest::newRow("man page") << "share/man/man1/merivax.1.gz" << false;
    QTest::newRow("demo man page") << "share/man/man1/merivax-demo.1.gz" << false;
    // Outside the condition above, so the page is expected even where the program itself is not
    // built.
    QTest::newRow("command-line man page") << "share/man/man1/merivax-cli.1.gz" << false;
    QTest::newRow("virtual adapter man page") << "share/man/man1/merivax-virtual-adapter.1.gz" << false;
    QTest::newRow("copyright") << "share/doc/merivax/copyright" << false;
    QTest::newRow("changelog") << "share/doc/merivax/changelog.gz" << false;
#ifdef MERIVAX_PYTHON_MODULE
    QTest::newRow("python module") << kPythonModule << false;
    QTest::newRow("python type stubs") << kPythonStub << false;
#endif
}

void InstallTest::installsEveryFile() {
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
    QCOMPARE(file.isExecutable(), executable);
    // Only man pages are unpacked. The .TH line must be the very first, so a page that opens with
    // a comment fails.
    if (path.startsWith(QStringLiteral("share/man/"))) {
        const QString page = readGzip(file.filePath());
        QVERIFY2(page.startsWith(QStringLiteral(".TH ")), qPrintable(page.left(80)));
        QVERIFY(page.contains(QStringLiteral(".SH DESCRIPTION")));
    }
}

// Each PNG is the window's icon painted at that size, and the SVG draws on the same 32-unit grid.
void InstallTest::iconFilesShowTheWindowsPicture() {
    for (const int sizePx : kIconSizes) {
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/merivax.png").arg(sizePx));
        const QImage file(path);
        // A null image means that the file is missing or is no readable picture.
        QVERIFY2(!file.isNull(), qPrintable(path));
        QCOMPARE(file.size(), QSize(sizePx, sizePx));
        // QImage finds images of different formats unequal, and the PNG reader chooses its own
        // format, so both sides are converted before the pixels are compared.
        QVERIFY2(file.convertToFormat(QImage::Format_ARGB32) ==
                     PaintAdapterIcon(sizePx).convertToFormat(QImage::Format_ARGB32),
                 qPrintable(path));
    }
    QFile svg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/merivax.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("svg"));
    QCOMPARE(xml.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 32 32"));
    // The reader reports an error only when it reaches it, so the rest of the document must be
    // read before hasError() tells anything. atEnd() is also true after an error, which ends the
    // loop.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void InstallTest::desktopEntriesAreValidAndNameTheirPrograms_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("program");
    QTest::newRow("merivax") << "merivax.desktop" << "merivax";
    QTest::newRow("merivax-demo") << "merivax-demo.desktop" << "merivax-demo";
}

void InstallTest::desktopEntriesAreValidAndNameTheirPrograms() {
    QFETCH(QString, entry);
    QFETCH(QString, program);
    const QString path = installed(QStringLiteral("share/applications/") + entry);
    const Run validate = run(QStringLiteral("desktop-file-validate"), {path});
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(), qPrintable(validate.output));
    // An exact match: a full path, or a field code such as %f after the name, would fail.
    QCOMPARE(desktopKey(path, QStringLiteral("Exec")), program);
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + program)).isExecutable());
    // The program takes its file name as its window class (checked on a real X server by the
    // bring-forward test), so the desktop can match its window to the entry.
    QCOMPARE(desktopKey(path, QStringLiteral("StartupWMClass")), program);
    // An icon theme name without folder or extension, which the desktop looks up in hicolor.
    QCOMPARE(desktopKey(path, QStringLiteral("Icon")), QStringLiteral("merivax"));
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/48x48/apps/merivax.png"))));
    QVERIFY(!desktopKey(path, QStringLiteral("Name[zh_CN]")).isEmpty());
}

void InstallTest::metainfoIsValid() {
    const QString path = installed(QStringLiteral("share/metainfo/org.merivax.merivax.metainfo.xml"));
    // --no-net keeps the result from depending on the network.
    const Run validate = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                              QStringLiteral("--pedantic"), path});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Compared as plain text, so even a line break inside the element would fail.
    QVERIFY(text.contains(QStringLiteral("<launchable type=\"desktop-id\">merivax.desktop</launchable>")));
    // Every program in bin/ is listed, so that a software centre or a command-not-found helper finds the
    // package by the command a user typed.
    const QStringList programs = QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files);
    // Without this, an empty folder would pass, as the loop would have nothing to check.
    QVERIFY(!programs.isEmpty());
    for (const QString& program : programs)
        QVERIFY2(text.contains(QStringLiteral("<binary>%1</binary>").arg(program)), qPrintable(program));
}

void InstallTest::udevRuleGivesTheSeatAndTheGroupAccess() {
    QFile file(installed(QStringLiteral("lib/udev/rules.d/70-merivax.rules")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The hidraw node by its USB device's IDs, and by its HID device's name (bus 0003, USB) where there is
    // no USB device above it, as for a uhid device.
    int hidrawRules = 0, hidDeviceRules = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        // The kernel writes the IDs in upper case in a HID device's name and in lower case in the
        // USB attributes. udev compares with regard to case, so each form is looked for exactly.
        const bool byHidDevice = line.contains("KERNELS==\"0003:10C4:EA90.*\"");
        QVERIFY2(byHidDevice || (line.contains("\"10c4\"") && line.contains("\"ea90\"")), line.constData());
        QVERIFY2(line.contains("TAG+=\"uaccess\""), line.constData());
        // uaccess serves the user at the active seat; the group and mode serve plugdev members
        // without one, such as those logged in remotely.
        QVERIFY2(line.contains("GROUP=\"plugdev\"") && line.contains("MODE=\"0660\""), line.constData());
        hidrawRules += line.contains("SUBSYSTEM==\"hidraw\"") ? 1 : 0;
        // A rule by HID device name raises both counters, so 2 and 1 together mean one hidraw rule
        // of each kind. Rules for other subsystems must pass the checks above but are not counted.
        hidDeviceRules += byHidDevice && line.contains("SUBSYSTEM==\"hidraw\"") ? 1 : 0;
    }
    QCOMPARE(hidrawRules, 2);
    QCOMPARE(hidDeviceRules, 1);
}

// The installed module is the one the system's interpreter imports from the prefix's dist-packages, and
// it works there: it opens the simulated adapter and reads a register.
void InstallTest::pythonModuleImportsFromThePrefix() {
#ifdef MERIVAX_PYTHON_MODULE
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PYTHONPATH is searched before the interpreter's own dist-packages, so a merivax installed on
    // the system does not hide this one.
    environment.insert(QStringLiteral("PYTHONPATH"), installed(QStringLiteral(MERIVAX_PYTHON_DIR)));
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    python.setProcessEnvironment(environment);
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral(MERIVAX_PYTHON),
                 {QStringLiteral("-c"), QStringLiteral("import merivax\n"
                                                       "print(merivax.__file__)\n"
                                                       "with merivax.SMBus(sim=['REG@0x48']) as bus:\n"
                                                       "    bus.write_byte_data(0x48, 3, 0x5A)\n"
                                                       "    print(hex(bus.read_byte_data(0x48, 3)))\n")});
    QVERIFY(python.waitForFinished(60000));
    const QString output = QString::fromUtf8(python.readAll());
    QVERIFY2(python.exitCode() == 0, qPrintable(output));
    // The script's first line is the path of the module and its second the register's value: 0x5A
    // written to register 3 is read back and printed by hex() in lower case. value() gives an
    // empty string for a line that is not there.
    QCOMPARE(output.split(QLatin1Char('\n')).value(0), installed(kPythonModule));
    QCOMPARE(output.split(QLatin1Char('\n')).value(1), QStringLiteral("0x5a"));
#else
    QSKIP("the build makes no Python module (python3-dev or pybind11-dev missing, or the sanitizer build)");
#endif
}

void InstallTest::debianPackageHasItsDependenciesAndPassesLintian() {
    // A new, empty folder, so that a package from an earlier run cannot be counted below.
    QTemporaryDir packageDir;
    const Run cpack = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                                    kBuildDir + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
                                                    packageDir.path()});
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList packages = QDir(packageDir.path()).entryList({QStringLiteral("merivax_*.deb")});
    // Also guards first(), which needs a list that is not empty.
    QCOMPARE(packages.size(), 1);
    const QString deb = packageDir.filePath(packages.first());

    // The libraries' packages come from the binaries' own links (shlibdeps).
    const QString depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")}).output;
    for (const char* library : {"libqt6widgets6", "libqt6network6", "libhidapi-hidraw0", "libudev1", "qt6-qpa-plugins"})
        QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));

    const QString contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}).output;
    for (const char* path : {"./usr/bin/merivax", "./usr/bin/merivax-demo", "./usr/lib/udev/rules.d/70-merivax.rules",
                             "./usr/share/applications/merivax.desktop"})
        QVERIFY2(contents.contains(QLatin1String(path)), path);
#ifdef MERIVAX_PYTHON_MODULE
    // The module in the system interpreter's dist-packages, and that interpreter among the dependencies.
    QVERIFY2(contents.contains(QStringLiteral("./usr/") + kPythonModule), qPrintable(contents));
    QVERIFY2(contents.contains(QStringLiteral("./usr/") + kPythonStub), qPrintable(contents));
    // For example, "python3 (>= 3.12~), python3 (<< 3.13)" matches: a compiled module fits one
    // minor version of the interpreter, so both bounds are needed.
    QVERIFY2(QRegularExpression(QStringLiteral("python3 \\(>= 3\\.\\d+~\\), python3 \\(<< 3\\.\\d+\\)")).match(depends).hasMatch(),
             qPrintable(depends));
#endif

    const QString postinst = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), deb, QStringLiteral("postinst")}).output;
    QVERIFY2(postinst.contains(QStringLiteral("udevadm control --reload-rules")), qPrintable(postinst));

    // Only errors make lintian's exit code fail. --display-info prints the lesser tags as well,
    // among them hardening-no-fortify-functions, which the last check must be able to see.
    const Run lintian = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"),
                                                        QStringLiteral("--display-info"), deb});
    QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.output));
    // The programs are built with Debian's hardening (checked functions, relocations bound at start);
    // the sanitizer build leaves it out, its programs being the sanitizers' own.
    if (!kSanitizerBuild) QVERIFY2(!lintian.output.contains(QStringLiteral("hardening-")), qPrintable(lintian.output));
}

QTEST_MAIN(InstallTest)
#include "test_install.moc"
