// The demo's simulator window beside the main window on the same simulated bench: each of its controls,
// clicked, reaches the main window only as a real adapter would reach it, through the device notices
// and through what the bus answers to the window's own commands.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/main.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "demo/SimulatorWindow.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

namespace {

LogLine blue(const QString& text) { return {text, clBlue}; }
LogLine red(const QString& text) { return {text, clRed}; }

// The list's row of that adapter, or of one of its slaves.
QTreeWidgetItem* rowOf(QTreeWidget& tree, const sim::SimAdapter& adapter, const sim::SimSlave* slave = nullptr) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* adapterRow = tree.topLevelItem(i);
        if (!adapterRow->toolTip(0).startsWith(QString::fromStdString(adapter.path())))
            continue;
        if (!slave)
            return adapterRow;
        const std::vector<std::shared_ptr<sim::SimSlave>> slaves = adapter.slaves();
        for (std::size_t j = 0; j < slaves.size() && int(j) < adapterRow->childCount(); ++j)
            if (slaves[j].get() == slave)
                return adapterRow->child(int(j));
    }
    return nullptr;
}

// A click on control as the window system delivers it: queued to its window, which hands it on unless a
// modal window keeps it out.
void PostClick(QWidget& control) {
    QWidget* window = control.window();
    const QPointF local = control.mapTo(window, QPointF(control.rect().center()));
    const QPointF global = window->mapToGlobal(local);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(window->windowHandle(),
                                    new QMouseEvent(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier));
    }
}

}  // namespace

class SimulatorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsEveryAdapterAndItsBus();
    void unplugAndPlugReachTheMainWindowAsNotices();
    void anotherAdapterIsAnnounced();
    void slaveThatStopsAcknowledgingFailsTheNextRead();
    void biggerEepromAddedInPlaceOfTheFirstIsRead();
    void stalledTransferEndsInTheEnginesTimeOut();
    void usableWhileADialogOfTheMainWindowIsOpen_data();
    void usableWhileADialogOfTheMainWindowIsOpen();

private:
    void clickRow(QTreeWidgetItem* row);
    void click(QAbstractButton* button);

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<demo::SimulatorWindow> m_bench;
};

void SimulatorWindowTest::init() {
    m_app = std::make_unique<AppFixture>();
    m_bench = std::make_unique<demo::SimulatorWindow>(m_app->backend());
    m_bench->showBeside(m_app->form());
    m_app->takeNewLog();
}

void SimulatorWindowTest::cleanup() {
    m_bench.reset();
    m_app.reset();
}

void SimulatorWindowTest::clickRow(QTreeWidgetItem* row) {
    QVERIFY(row);
    QTreeWidget* tree = m_bench->benchTree;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    QCOMPARE(tree->currentItem(), row);
}

// A click, then the notices it raised handled by the window, as the event loop would.
void SimulatorWindowTest::click(QAbstractButton* button) {
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    m_app->processPostedEvents();
}

void SimulatorWindowTest::listsEveryAdapterAndItsBus() {
    QTreeWidget* tree = m_bench->benchTree;
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* adapterRow = rowOf(*tree, m_app->adapter());
    QVERIFY(adapterRow);
    QCOMPARE(adapterRow->text(0), u"适配器 MX0001"_s);
    QCOMPARE(adapterRow->text(1), u"已插上"_s);
    QCOMPARE(adapterRow->childCount(), 2);
    QCOMPARE(rowOf(*tree, m_app->adapter(), &m_app->eeprom())->text(0), u"24C04 EEPROM @ 0xA0 (7位 0x50)"_s);
    QCOMPARE(rowOf(*tree, m_app->adapter(), &m_app->registerDevice())->text(0), u"寄存器设备 @ 0x90 (7位 0x48)"_s);
    QCOMPARE(rowOf(*tree, m_app->adapter(), &m_app->registerDevice())->text(1), u"应答"_s);
    QCOMPARE(m_bench->slaveTypeBox->count(), 14);
}

void SimulatorWindowTest::unplugAndPlugReachTheMainWindowAsNotices() {
    QVERIFY(m_app->connect());
    m_app->takeNewLog();
    clickRow(rowOf(*m_bench->benchTree, m_app->adapter()));
    QCOMPARE(m_bench->plugButton->text(), u"拔出"_s);

    click(m_bench->plugButton);
    QCOMPARE(m_app->takeNewLog(), QList<LogLine>{red(u"当前KORVELD设备拔出"_s)});
    QVERIFY(!m_app->form().connected);
    QVERIFY(!m_app->adapter().plugged());
    QCOMPARE(m_bench->plugButton->text(), u"插上"_s);
    QCOMPARE(rowOf(*m_bench->benchTree, m_app->adapter())->text(1), u"已拔出"_s);

    click(m_bench->plugButton);
    QCOMPARE(m_app->takeNewLog(), QList<LogLine>{blue(u"新的KORVELD设备插上!"_s)});
    QVERIFY(m_app->adapter().plugged());
    QVERIFY(!m_app->form().connected);  // nothing connects by itself
    QVERIFY(m_app->connect());
}

void SimulatorWindowTest::anotherAdapterIsAnnounced() {
    QVERIFY(m_app->connect());
    m_app->takeNewLog();
    click(m_bench->addAdapterButton);
    QCOMPARE(m_app->takeNewLog(), QList<LogLine>{blue(u"新的KORVELD设备插上!"_s)});
    QCOMPARE(m_app->backend().adapters().size(), std::size_t(2));
    QCOMPARE(m_bench->benchTree->topLevelItemCount(), 2);
    QVERIFY(m_app->form().connected);  // the open adapter stays open

    // The new one is selected; unplugging it is another bridge's removal to the window.
    sim::SimAdapter* second = m_app->backend().adapters().back();
    QCOMPARE(m_bench->benchTree->currentItem(), rowOf(*m_bench->benchTree, *second));
    click(m_bench->plugButton);
    QCOMPARE(m_app->takeNewLog(), QList<LogLine>{red(u"有KORVELD设备拔出"_s)});
    QVERIFY(m_app->form().connected);
}

void SimulatorWindowTest::slaveThatStopsAcknowledgingFailsTheNextRead() {
    QVERIFY(m_app->connect());
    clickRow(rowOf(*m_bench->benchTree, m_app->adapter(), &m_app->eeprom()));
    QCOMPARE(m_bench->acknowledgeButton->text(), u"停止应答"_s);
    click(m_bench->acknowledgeButton);
    QVERIFY(!m_app->eeprom().acknowledging());
    QCOMPARE(m_bench->acknowledgeButton->text(), u"恢复应答"_s);
    QCOMPARE(rowOf(*m_bench->benchTree, m_app->adapter(), &m_app->eeprom())->text(1), u"不应答"_s);

    m_app->takeNewLog();
    m_app->form().Button4Click();  // the window starts with the 24C04 at 0xA0 and 16 bytes
    QList<LogLine> lines = m_app->takeNewLog();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last().color, clRed);
    QCOMPARE(m_app->form().MyMemo2->GetBufSize(), 0ul);

    click(m_bench->acknowledgeButton);
    m_app->form().Button4Click();
    lines = m_app->takeNewLog();
    QCOMPARE(lines.last(), blue(u"成功读入16字节!"_s));
}

// A 24C512 takes the 24C04's place at 0xA0; the window, switched to that type, reads its two-byte
// addressed array, then logs its red line once the part is removed too.
void SimulatorWindowTest::biggerEepromAddedInPlaceOfTheFirstIsRead() {
    QVERIFY(m_app->connect());
    clickRow(rowOf(*m_bench->benchTree, m_app->adapter(), &m_app->eeprom()));
    click(m_bench->removeSlaveButton);
    QCOMPARE(m_app->adapter().slaves().size(), std::size_t(1));

    m_bench->slaveTypeBox->setCurrentIndex(9);  // 24C512
    m_bench->slaveAddressEdit->setText(QStringLiteral("A0"));
    click(m_bench->addSlaveButton);
    const std::vector<std::shared_ptr<sim::SimSlave>> slaves = m_app->adapter().slaves();
    QCOMPARE(slaves.size(), std::size_t(2));
    auto* bigger = dynamic_cast<sim::SimEeprom*>(slaves.back().get());
    QVERIFY(bigger);
    QCOMPARE(bigger->typeIndex(), 9);
    QCOMPARE(m_bench->benchTree->currentItem()->text(0), u"24C512 EEPROM @ 0xA0 (7位 0x50)"_s);
    for (std::size_t i = 0; i < 16; ++i)
        bigger->memory()[0x1230 + i] = std::uint8_t(0xC0 + i);

    m_app->form().ComboBox1->setCurrentIndex(9);
    m_app->form().HexEdit1->setText(QStringLiteral("1230"));
    m_app->takeNewLog();
    m_app->form().Button4Click();
    QCOMPARE(m_app->takeNewLog().last(), blue(u"成功读入16字节!"_s));
    const std::vector<std::uint8_t> expected(bigger->memory().begin() + 0x1230, bigger->memory().begin() + 0x1240);
    const std::uint8_t* received = m_app->form().MyMemo2->GetBuf();
    QVERIFY(std::equal(expected.begin(), expected.end(), received));

    click(m_bench->removeSlaveButton);  // the new part is still selected
    QCOMPARE(m_app->adapter().slaves().size(), std::size_t(1));
    m_app->form().Button4Click();
    QCOMPARE(m_app->takeNewLog().last().color, clRed);
}

void SimulatorWindowTest::stalledTransferEndsInTheEnginesTimeOut() {
    QVERIFY(m_app->connect());
    clickRow(rowOf(*m_bench->benchTree, m_app->adapter()));
    click(m_bench->stallCheck);
    QVERIFY(m_app->adapter().transfersStalled());
    QCOMPARE(rowOf(*m_bench->benchTree, m_app->adapter())->text(1), u"已插上, 传输卡住"_s);

    m_app->takeNewLog();
    m_app->form().Button4Click();
    QCOMPARE(m_app->takeNewLog().last(), red(u"传输超时!"_s));

    click(m_bench->stallCheck);
    QVERIFY(!m_app->adapter().transfersStalled());
    m_app->form().Button4Click();
    QCOMPARE(m_app->takeNewLog().last(), blue(u"成功读入16字节!"_s));
}

// The demo's own simulator window (owned by the main window, as the demo makes it) takes clicks while a
// dialog of the main window is open, and the unplug reaches the window's log while it stays open; the
// main window itself takes none. The simulator window goes with the main window.
void SimulatorWindowTest::usableWhileADialogOfTheMainWindowIsOpen_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("settings dialog") << u"Button2"_s;
    QTest::newRow("About box") << u"Button3"_s;
}

void SimulatorWindowTest::usableWhileADialogOfTheMainWindowIsOpen() {
    QFETCH(QString, opener);
    QVERIFY(m_app->connect());
    TMainForm& form = m_app->form();
    form.show();
    QPointer<demo::SimulatorWindow> bench = new demo::SimulatorWindow(m_app->backend(), &form);
    bench->showBeside(form);
    bench->select(&m_app->adapter());
    m_app->takeNewLog();

    bool dialogOpen = false;
    bool noticeLoggedMeanwhile = false;
    QList<LogLine> loggedMeanwhile;
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        dialogOpen = dialog != nullptr;
        PostClick(*form.Button4);  // the main window waits for its dialog
        PostClick(*bench->plugButton);
        noticeLoggedMeanwhile = QTest::qWaitFor([&] { return !m_app->log().isEmpty() && m_app->log().last() == red(u"当前KORVELD设备拔出"_s); }, 5000);
        loggedMeanwhile = m_app->takeNewLog();
        if (dialog) dialog->reject();
    });
    QMetaObject::invokeMethod(&form, (opener + u"Click"_s).toLatin1().constData());
    QVERIFY(dialogOpen);
    QVERIFY(noticeLoggedMeanwhile);
    QCOMPARE(loggedMeanwhile, QList<LogLine>{red(u"当前KORVELD设备拔出"_s)});
    QVERIFY(!m_app->adapter().plugged());
    QVERIFY(!form.connected);

    m_app->destroyForm();
    QVERIFY(bench.isNull());
}

QTEST_MAIN(SimulatorWindowTest)
#include "test_simulator_window.moc"
