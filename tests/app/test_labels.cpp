// What the window's labels and status panels show is their whole text: each is at least as wide as its
// text in its own font, inside its parent, from the counters past six digits to the status bar with the
// widest settings the dialog can give.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>
#include <vector>

#include "app/CommandProgress.h"
#include "app/StatusBar.h"
#include "components/MyMemo.h"
#include "dialogs/I2C_setting.h"
#include "dialogs/about.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Empty when the label shows its whole text, else what is cut and by how much.
QString cutOff(const QLabel* label)
{
    // QLabel's indent() is -1 until one is set, so it is clamped to 0; unclamped it would add 2 px
    // to the room. A set indent is taken off both sides, whichever edge the alignment uses.
    const int textPx = label->fontMetrics().horizontalAdvance(label->text());
    const int roomPx = label->contentsRect().width() - 2 * std::max(0, label->indent()) - 2 * label->margin();
    const QRect inParent = label->parentWidget()->rect();
    // The label's geometry is in its parent's coordinates, as is the parent's rect(), so the two
    // compare directly. A label that is wide enough but reaches past the parent's edge still
    // counts as cut.
    if (textPx <= roomPx && inParent.contains(label->geometry()))
        return QString();
    return QStringLiteral("%1 \"%2\": %3 px of text in %4 px, at %5..%6 of a parent %7 px wide")
        .arg(label->objectName(), label->text())
        .arg(textPx)
        .arg(roomPx)
        .arg(label->x())
        .arg(label->geometry().right())
        .arg(inParent.width());
}

// Adds the bytes in one AddBuf call, so even 1 MiB goes in as a single append. Their value does
// not matter here, only the count.
void appendBytes(TMyMemo& memo, std::size_t count)
{
    const std::vector<std::uint8_t> bytes(count, 0x5A);
    memo.AddBuf(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

// Each test builds its own AppFixture, so counters, settings and widened labels do not carry over.
// The tests that walk many labels or names collect every fault before failing, so one run reports
// them all.
class LabelsTest : public QObject {
    Q_OBJECT

private slots:
    void countersShowEveryDigit_data();
    void countersShowEveryDigit();
    void everyLabelShowsItsText();
    void everyTypeNameShowsWhole();
    void progressTextShowsWhole_data();
    void progressTextShowsWhole();
    void statusPanelsShowTheWidestSettings();
};

void LabelsTest::countersShowEveryDigit_data()
{
    QTest::addColumn<bool>("receive");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("counter");

    // 999999 is the last value that fits six digits; 1048576 needs a seventh, so the label has to
    // widen.
    QTest::newRow("send, 999999 bytes") << false << 999999 << "999999";
    QTest::newRow("send, 1 MiB") << false << 1048576 << "1048576";
    QTest::newRow("receive, 1 MiB") << true << 1048576 << "1048576";
}

void LabelsTest::countersShowEveryDigit()
{
    QFETCH(bool, receive);
    QFETCH(int, bytes);
    QFETCH(QString, counter);

    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    TMyMemo& memo = receive ? *form.MyMemo2 : *form.MyMemo1;
    const QLabel* const label = receive ? form.Label35 : form.Label38;
    // Taken before any byte is added; later it is the reference for both the widened and the
    // cleared label.
    const QRect designPlace = label->geometry();

    appendBytes(memo, std::size_t(bytes));  // the counter follows the memo's change notice
    QCOMPARE(label->text(), counter);
    QVERIFY2(cutOff(label).isEmpty(), qPrintable(cutOff(label)));
    QCOMPARE(label->pos(), designPlace.topLeft());  // grown to the right, not moved
    QCOMPARE(label->height(), designPlace.height());

    // Cleared, the counter is back to six digits and its design width.
    (receive ? form.Button13 : form.Button17)->click();
    QCOMPARE(label->text(), QStringLiteral("000000"));
    // Compares the whole rectangle, so a label that widens but does not shrink again fails here.
    QCOMPARE(label->geometry(), designPlace);
}

void LabelsTest::everyLabelShowsItsText()
{
    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    QVERIFY(app.connect());  // the receive counter also comes from a read
    // 1048570 bytes here plus the 16 read below give 1048586, so the counter has seven digits and
    // its last step comes from the read.
    appendBytes(*form.MyMemo2, 1048570);
    form.CheckBox1->setChecked(false);
    form.Edit1->setText(QStringLiteral("16"));
    form.Button4Click();
    QCOMPARE(form.Label35->text(), QStringLiteral("1048586"));

    // Neither dialog is shown: cutOff needs only fonts and geometry. Both are declared after app,
    // so they are destroyed before the form they were given.
    TForm2 settings(&form, &form.settings);
    TForm1 about(&form);
    QStringList cut;
    for (const QWidget* window : std::initializer_list<const QWidget*>{&form, &settings, &about}) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->parentWidget() == form.StatusBar1 || !label->pixmap().isNull())
                continue;  // the status panels have their own test; the About box's logo is a picture
            if (const QString fault = cutOff(label); !fault.isEmpty())
                cut << fault;
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

void LabelsTest::everyTypeNameShowsWhole()
{
    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    QComboBox& types = *form.ComboBox1;
    QStringList cut;
    for (int index = 0; index < types.count(); ++index) {
        // Each name is selected in turn and measured against the field as it is after that
        // selection.
        types.setCurrentIndex(index);
        QStyleOptionComboBox option;
        option.initFrom(&types);
        option.currentText = types.currentText();
        // The style gives the rectangle left for the text, without the arrow and frame; the combo
        // box's full width would be too generous. initFrom has to run first, as it supplies the
        // widget's size.
        const QRect field = types.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &types);
        if (types.fontMetrics().horizontalAdvance(types.currentText()) > field.width())
            cut << QStringLiteral("%1 in %2 px").arg(types.currentText()).arg(field.width());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    QVERIFY(form.GroupBox3->rect().contains(types.geometry()));
    QCOMPARE(types.pos(), QPoint(18, 38));
}

// The bar's text, and that the widest of each form shows whole in the bar at the right end of the strip.
void LabelsTest::progressTextShowsWhole_data()
{
    QTest::addColumn<qulonglong>("done");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<qlonglong>("elapsedMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing done yet") << 0ull << 8192ull << 0ll << u"0/8192字节"_s;
    // 5239 bytes are left at 5000 bytes a second, about 1.05 s, and the text rounds up to 2.
    QTest::newRow("bytes, seconds") << 5000ull << 10239ull << 1000ll << u"5000/10239字节 剩余2秒"_s;
    QTest::newRow("24C512 write, the widest in bytes") << 32768ull << 65536ull << 3599000ll << u"32768/65536字节 剩余59分59秒"_s;
    // 262143 bytes are 255.999 KiB, shown rounded down as 255. The 262145 bytes left need just
    // over 209 s, rounded up to 210 s, or 3 minutes 30.
    QTest::newRow("24C4096 write, minutes") << 262143ull << 524288ull << 209000ll << u"255/512KiB 剩余3分30秒"_s;
    // The total is one byte short of 10 MiB and still shown in KiB, which gives the longest
    // figures in that unit.
    QTest::newRow("KiB, the widest") << 5242880ull << 10485759ull << 3599000ll << u"5120/10239KiB 剩余59分59秒"_s;
    // 40 MiB took one hour, so the remaining 984 MiB need 24.6 hours, or 24 hours 36 minutes.
    QTest::newRow("a 1 GiB load, hours") << 41943040ull << 1073741824ull << 3600000ll << u"40/1024MiB 剩余24时36分"_s;
    // One byte in 36 s projects to millions of hours, so the text stops at its 99-hour limit.
    QTest::newRow("a 1 GiB load at its start") << 1ull << 1073741824ull << 36000ll << u"0/1024MiB 剩余99时以上"_s;
}

void LabelsTest::progressTextShowsWhole()
{
    QFETCH(qulonglong, done);
    QFETCH(qulonglong, total);
    QFETCH(qlonglong, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(TCommandProgress::BarText(done, total, elapsedMs), text);
    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    form.CommandProgress1->Start(total);
    QProgressBar& bar = *form.CommandProgress1->ProgressBar1;
    // The expected text is set as the format directly, so the width is measured without running a
    // command. It holds no percent placeholders, so text() returns it unchanged.
    bar.setFormat(text);
    const int shown = bar.fontMetrics().horizontalAdvance(bar.text());
    // Asks for 4 px to spare inside the bar's contents, not just a bare fit.
    QVERIFY2(shown <= bar.contentsRect().width() - 4, qPrintable(QStringLiteral("%1 px in a bar of %2 px").arg(shown).arg(bar.width())));
    QVERIFY(form.StatusBar1->rect().contains(form.CommandProgress1->geometry()));
}

void LabelsTest::statusPanelsShowTheWidestSettings()
{
    AppFixture app;
    TMainForm& form = app.form();
    form.show();
    QVERIFY(app.connect());
    AdapterSettings& s = form.settings;
    s.slaveAddress = 0xFE;
    // Also the largest multiple of 1000 that fits 32 bits; shown divided by 1000, it gives the
    // seven digits expected below.
    s.bitRate = 4294967000u;  // the largest the settings dialog takes
    s.readTimeout = 65535;
    s.writeTimeout = 65535;
    s.transferRetries = 65535;
    s.sclLowTimeout = 1;
    // The fields were written directly, so the panels have to be refreshed before they are
    // measured.
    form.UpdateStatusBar();
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("频率:4294967KHz"));

    QStringList cut;
    for (const QLabel* panel : form.StatusBar1->findChildren<QLabel*>()) {
        if (const QString fault = cutOff(panel); !fault.isEmpty())
            cut << fault;
        if (!form.StatusBar1->rect().contains(panel->geometry()))
            cut << panel->text() + QStringLiteral(": outside the status bar");
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

// Supplies a main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(LabelsTest)
#include "test_labels.moc"
