// Message catalogues made here byte by byte: what a sound one translates, and that one cut short or
// pointing outside itself gives nothing (and does not read past its end).
#include <QtTest>

#include <QtEndian>

#include "platform/GettextCatalog.h"

using namespace Qt::StringLiterals;

namespace {

using Messages = QList<QPair<QByteArray, QByteArray>>;

// A .mo file of these messages (in the order given; gettext sorts them, a reader must not rely on it).
QByteArray catalogue(const Messages& messages, bool bigEndian = false)
{
    // Every word goes through here, the magic number included, so a big-endian catalogue differs
    // from a little-endian one in its header and tables but not in its string bytes.
    const auto word = [bigEndian](quint32 value) {
        QByteArray bytes(4, '\0');
        if (bigEndian)
            qToBigEndian(value, bytes.data());
        else
            qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const quint32 count = quint32(messages.size());
    // The header is seven words of 4 bytes, so the originals' table starts at 28. Each table entry
    // is a length and an offset, 8 bytes. With the six messages of kMessages the translations'
    // table starts at 76 and the strings at 124.
    const quint32 originals = 28, translations = originals + 8 * count;
    QByteArray strings;
    QByteArray originalTable, translationTable;
    const quint32 stringsAt = translations + 8 * count;
    for (const auto& [original, translation] : messages) {
        // The offset is taken before the string is appended, and the length leaves out the closing
        // NUL: "" is 0 bytes at 124, "folder" 6 bytes at 125, "unknown" 7 bytes at 132.
        originalTable += word(quint32(original.size())) + word(stringsAt + quint32(strings.size()));
        strings += original + '\0';
    }
    for (const auto& [original, translation] : messages) {
        translationTable += word(quint32(translation.size())) + word(stringsAt + quint32(strings.size()));
        strings += translation + '\0';
    }
    return word(0x950412de) + word(0) + word(count) + word(originals) + word(translations) + word(0) + word(0) +
           originalTable + translationTable + strings;
}

// Sizes are given for the plural entry because a plain literal would end at its inner NUL: 4 + 1 +
// 5 bytes, and 6 + 1 + 6 in UTF-8. The entries are unsorted on purpose, "unknown" standing before
// "file".
const Messages kMessages{{"", "Content-Type: text/plain; charset=UTF-8\n"},
                         {"folder", "文件夹"},
                         {"unknown", "未知"},
                         {QByteArray("file\0files", 10), QByteArray("文件\0文件", 13)},
                         {"menu\x04Open", "打开"},
                         {"untranslated", ""}};

}  // namespace

class TestGettextCatalog : public QObject {
    Q_OBJECT

private slots:
    void soundCatalogue_data();
    void soundCatalogue();
    void brokenCatalogueGivesNothing_data();
    void brokenCatalogueGivesNothing();
    void fileThatIsMissing();
};

void TestGettextCatalog::soundCatalogue_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("little-endian") << false;
    QTest::newRow("big-endian") << true;
}

void TestGettextCatalog::soundCatalogue()
{
    QFETCH(bool, bigEndian);
    const platform::GettextCatalog messages = platform::GettextCatalog::fromBytes(catalogue(kMessages, bigEndian));
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.translate(u"folder"_s), u"文件夹"_s);
    QCOMPARE(messages.translate(u"unknown"_s), u"未知"_s);
    QCOMPARE(messages.translate(u"file"_s), u"文件"_s);   // a plural entry: its singular
    QCOMPARE(messages.translate(u"Open"_s), QString());  // only in a context
    QCOMPARE(messages.translate(u"untranslated"_s), QString());
    QCOMPARE(messages.translate(QString()), QString());  // not the header
    QCOMPARE(messages.translate(u"Folder"_s), QString());
}

void TestGettextCatalog::brokenCatalogueGivesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray sound = catalogue(kMessages);
    // Overwrites one little-endian word in a copy; data() detaches it, so each row starts again
    // from the sound bytes.
    const auto patched = [&sound](int offset, quint32 value) {
        QByteArray bytes = sound;
        qToLittleEndian(value, bytes.data() + offset);
        return bytes;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a catalogue") << QByteArray("#, fuzzy\nmsgid \"folder\"\nmsgstr \"文件夹\"\n");
    QTest::newRow("header only") << sound.left(20);
    // The last 20 bytes reach back into the plural's translation. "folder" is still whole, yet the
    // catalogue must come out empty rather than partly usable.
    QTest::newRow("cut inside the strings") << sound.left(sound.size() - 20);
    QTest::newRow("count past the file") << patched(8, 0x10000000);
    // Eight bytes times this count wraps to 0xfffffff8 in 32 bits, so the table's size has to be
    // worked out in a wider type or checked by division.
    QTest::newRow("count at the limit of 32 bits") << patched(8, 0xffffffff);
    QTest::newRow("table past the file") << patched(12, 0xfffffff0);
    // Entry 1 is "folder": its length is at 36 and its offset at 40. Offset 0xfffffffc plus length
    // 6 wraps to 2 in 32 bits, which would look like a place inside the file.
    QTest::newRow("string offset past the file") << patched(28 + 8 + 4, 0xfffffffc);
    QTest::newRow("string length past the file") << patched(28 + 8, 0x7fffffff);
}

void TestGettextCatalog::brokenCatalogueGivesNothing()
{
    QFETCH(QByteArray, bytes);
    const platform::GettextCatalog messages = platform::GettextCatalog::fromBytes(bytes);
    QVERIFY(messages.isEmpty());
    QCOMPARE(messages.translate(u"folder"_s), QString());
}

void TestGettextCatalog::fileThatIsMissing()
{
    QTemporaryDir dir;
    QVERIFY(platform::GettextCatalog::fromFile(dir.filePath(u"none.mo"_s)).isEmpty());
    QFile file(dir.filePath(u"zh_CN.mo"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(catalogue(kMessages));
    file.close();
    // The same folder with a real file in it does translate, so the empty result above comes from
    // the missing file and not from fromFile failing on everything.
    QCOMPARE(platform::GettextCatalog::fromFile(file.fileName()).translate(u"folder"_s), u"文件夹"_s);
}

QTEST_APPLESS_MAIN(TestGettextCatalog)
#include "test_gettext_catalog.moc"
