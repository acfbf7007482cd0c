/*
 * Shows the simulated bench as a tree, adapters at the top and their slaves below, and lets the
 * user plug, stall, add and remove them while the program runs. The backend owns the bench; a row
 * holds just the address of its adapter or slave, so the rows have to be made anew after a change.
 * Each click handler therefore takes the selection, changes the bench and calls refresh, which
 * rebuilds the tree and ends in updateControls. Hotplug events reach the same refresh through the
 * event loop.
 */
#include "demo/SimulatorWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "parts/EepromParts.h"
#include "sim/SimBackend.h"

using namespace Qt::StringLiterals;

namespace demo {
namespace {

// The item data under which a row keeps its object's address: a SimAdapter at the top level, a
// SimSlave below it.
constexpr int kPointerRole = Qt::UserRole;
constexpr int kGapPx = 8;  // between the main window and this one


// Pads to two digits, so 5 gives 0x05; the prefix is joined after toUpper, which keeps its x in
// lower case.
QString hexByte(unsigned value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, u'0'); }

// The window's 8-bit form first, then the 7-bit form that scan and the command line's options use.
QString hexAddress(std::uint8_t address) { return hexByte(address) + u" (7位 "_s + hexByte(address >> 1u) + u')'; }

// The type is found by cast; a slave of neither known type still gets a row, with a plain label
// and no address.
QString describeSlave(const sim::SimSlave& slave) {
    if (const auto* part = dynamic_cast<const sim::SimEeprom*>(&slave))
        return QStringLiteral("%1 EEPROM @ %2").arg(QLatin1String(eeprom::PartAt(part->typeIndex())->name),
                                                    hexAddress(part->baseAddress()));
    if (const auto* device = dynamic_cast<const sim::SimRegisterDevice*>(&slave))
        return u"寄存器设备 @ "_s + hexAddress(device->address());
    return u"从机"_s;
}

QString adapterState(const sim::SimAdapter& adapter) {
    QString state = adapter.plugged() ? u"已插上"_s : u"已拔出"_s;
    if (adapter.transfersStalled())
        state += u", 传输卡住"_s;
    return state;
}

// Nothing checks T against what was stored: ask for SimAdapter on a top-level item and SimSlave on
// a child. No item, or an item without the data, gives null.
template <typename T>
T* pointerOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<T*>(item->data(0, kPointerRole).value<quintptr>()) : nullptr;
}

}  // namespace

SimulatorWindow::SimulatorWindow(sim::SimBackend& backend, QWidget* owner)
    : QWidget(nullptr, Qt::Window), m_backend(backend) {
    // Not a child window of the owner: a dialog modal to the owner would block its children as well. Nor
    // does it keep the program running once the owner has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The window deletes itself with its owner, so it must be created with new when it has one.
    // With this as context, the connection goes away if the window is destroyed first.
    if (owner) connect(owner, &QObject::destroyed, this, [this] { delete this; });
    setWindowTitle(u"模拟器"_s);
    // Comes before the listener and the first refresh, since both end up using the widgets made
    // here.
    buildControls();
    // Plugging, unplugging and the re-enumeration after a reset (which the main window can cause) change
    // the list; the listener may run inside a library call, so the list is redrawn afterwards.
    m_listenerId = m_backend.addHotplugListener([this](bool, const std::string&) {
        // The queued call runs in the window's own thread and is dropped if the window is
        // destroyed before it is delivered.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    refresh();
}

// The listener captures this, so it must not outlive the window; the backend in turn must still
// exist here.
SimulatorWindow::~SimulatorWindow() { m_backend.removeHotplugListener(m_listenerId); }

void SimulatorWindow::buildControls() {
    benchTree = new QTreeWidget;
    benchTree->setColumnCount(2);
    benchTree->setHeaderLabels({u"模拟设备"_s, u"状态"_s});
    // The name column takes the spare width; without the next line the state column would be
    // stretched too.
    benchTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    benchTree->header()->setStretchLastSection(false);
    benchTree->setRootIsDecorated(true);
    benchTree->setMinimumSize(360, 160);
    connect(benchTree, &QTreeWidget::currentItemChanged, this, [this] { updateControls(); });

    auto* adapterBox = new QGroupBox(u"适配器"_s);
    plugButton = new QPushButton(u"拔出"_s);
    addAdapterButton = new QPushButton(u"添加适配器"_s);
    stallCheck = new QCheckBox(u"传输卡住"_s);
    stallCheck->setToolTip(u"此后开始的传输一直处于忙状态"_s);
    auto* adapterRow = new QHBoxLayout(adapterBox);
    adapterRow->addWidget(plugButton);
    adapterRow->addWidget(addAdapterButton);
    adapterRow->addWidget(stallCheck);
    adapterRow->addStretch();

    auto* slaveBox = new QGroupBox(u"从机"_s);
    slaveTypeBox = new QComboBox;
    // The row number in this box is the part's type index, and addSlaveClicked uses it as such.
    // Keep the parts in index order and the register device after them.
    for (int type = 0; type < eeprom::kTypeCount; ++type) slaveTypeBox->addItem(QLatin1String(eeprom::PartAt(type)->name));
    slaveTypeBox->addItem(u"寄存器设备"_s);
    slaveAddressEdit = new QLineEdit(QStringLiteral("A0"));
    // One or two hex digits. The field can still be emptied while editing, which updateControls
    // answers by disabling the add button.
    slaveAddressEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{1,2}")), slaveAddressEdit));
    slaveAddressEdit->setMaximumWidth(40);
    addSlaveButton = new QPushButton(u"添加从机"_s);
    removeSlaveButton = new QPushButton(u"移除从机"_s);
    acknowledgeButton = new QPushButton(u"停止应答"_s);
    auto* slaveGrid = new QGridLayout(slaveBox);
    slaveGrid->addWidget(new QLabel(u"类型"_s), 0, 0);
    slaveGrid->addWidget(slaveTypeBox, 0, 1);
    slaveGrid->addWidget(new QLabel(u"地址 0x"_s), 0, 2);
    slaveGrid->addWidget(slaveAddressEdit, 0, 3);
    slaveGrid->addWidget(addSlaveButton, 0, 4);
    slaveGrid->addWidget(removeSlaveButton, 1, 1);
    slaveGrid->addWidget(acknowledgeButton, 1, 2, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(benchTree);
    layout->addWidget(adapterBox);
    layout->addWidget(slaveBox);

    connect(plugButton, &QPushButton::clicked, this, &SimulatorWindow::plugClicked);
    connect(addAdapterButton, &QPushButton::clicked, this, &SimulatorWindow::addAdapterClicked);
    // Connected to clicked and not toggled: updateControls sets the check mark from the adapter,
    // and that must not come back here as a user's change.
    connect(stallCheck, &QCheckBox::clicked, this, &SimulatorWindow::stallClicked);
    connect(addSlaveButton, &QPushButton::clicked, this, &SimulatorWindow::addSlaveClicked);
    connect(removeSlaveButton, &QPushButton::clicked, this, &SimulatorWindow::removeSlaveClicked);
    connect(acknowledgeButton, &QPushButton::clicked, this, &SimulatorWindow::acknowledgeClicked);
    connect(slaveAddressEdit, &QLineEdit::textChanged, this, [this] { updateControls(); });
}

// Places this window to the right of the main one. QRect::right() is the last pixel inside, hence
// the + 1: a main window at 0 and 1000 wide puts this one at 1008.
void SimulatorWindow::showBeside(QWidget& mainWindow) {
    adjustSize();
    QRect main = mainWindow.frameGeometry();
    QPoint place(main.right() + 1 + kGapPx, main.top());
    if (const QScreen* screen = mainWindow.screen()) {
        const QRect room = screen->availableGeometry();
        const int pairWidthPx = main.width() + kGapPx + frameGeometry().width();
        // With a 1920 wide screen, a main window 1000 wide at 800 and this one 400 wide, 1808 +
        // 400 does not fit but the pair of 1408 does: the main window goes to 256 and this one to
        // 1264.
        if (place.x() + frameGeometry().width() > room.right() + 1 && pairWidthPx <= room.width()) {
            // No room on the right: the two windows, side by side, are centred on the screen instead.
            const int mainLeft = room.left() + (room.width() - pairWidthPx) / 2;
            mainWindow.move(mainWindow.pos() + QPoint(mainLeft - main.left(), 0));
            // The local rectangle does not follow the move, and the next line needs its new right
            // edge.
            main.moveLeft(mainLeft);
            place.setX(main.right() + 1 + kGapPx);
        }
        // When the pair is wider than the screen, this window slides left over the main one until
        // its right edge is on the screen.
        place.setX(std::min(place.x(), room.right() + 1 - frameGeometry().width()));
    }
    move(place);
    show();
}

// Both pointers are compared with those in the rows and not dereferenced. An adapter that is not
// listed leaves the selection as it is.
void SimulatorWindow::select(const sim::SimAdapter* adapter, const sim::SimSlave* slave) {
    for (int i = 0; i < benchTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* adapterItem = benchTree->topLevelItem(i);
        if (pointerOf<sim::SimAdapter>(adapterItem) != adapter)
            continue;
        // The adapter's row comes first, so it stays current when slave is null or not among its
        // children.
        benchTree->setCurrentItem(adapterItem);
        for (int j = 0; slave && j < adapterItem->childCount(); ++j)
            if (pointerOf<sim::SimSlave>(adapterItem->child(j)) == slave)
                benchTree->setCurrentItem(adapterItem->child(j));
    }
}

// The list is made anew from the bench; the selection stays on the same adapter and slave.
void SimulatorWindow::refresh() {
    // Read before clear(), which deletes the items that hold these pointers.
    const sim::SimAdapter* keptAdapter = selectedAdapter();
    const sim::SimSlave* keptSlave = selectedSlave();
    // Keeps clear() and the selecting below from running updateControls on a half-built tree; it
    // is called once at the end instead.
    const QSignalBlocker quiet(benchTree);
    benchTree->clear();
    for (sim::SimAdapter* adapter : m_backend.everyAdapter()) {
        auto* adapterItem = new QTreeWidgetItem(
            benchTree, {u"适配器 "_s + QString::fromStdU16String(adapter->serial()), adapterState(*adapter)});
        adapterItem->setToolTip(0, QString::fromStdString(adapter->path()));
        adapterItem->setData(0, kPointerRole, quintptr(adapter));
        for (const std::shared_ptr<sim::SimSlave>& slave : adapter->slaves()) {
            auto* slaveItem = new QTreeWidgetItem(
                adapterItem, {describeSlave(*slave), slave->acknowledging() ? u"应答"_s : u"不应答"_s});
            // The row does not share ownership; the adapter's shared_ptr keeps the slave alive.
            slaveItem->setData(0, kPointerRole, quintptr(slave.get()));
        }
    }
    benchTree->expandAll();
    if (keptAdapter)
        select(keptAdapter, keptSlave);
    else if (benchTree->topLevelItemCount() > 0)
        benchTree->setCurrentItem(benchTree->topLevelItem(0));
    updateControls();
}

// The button texts name what a click will do, not the present state: a plugged adapter shows 拔出,
// an unplugged one 插上.
void SimulatorWindow::updateControls() {
    const sim::SimAdapter* adapter = selectedAdapter();
    const sim::SimSlave* slave = selectedSlave();
    plugButton->setEnabled(adapter != nullptr);
    plugButton->setText(adapter && !adapter->plugged() ? u"插上"_s : u"拔出"_s);
    stallCheck->setEnabled(adapter != nullptr);
    stallCheck->setChecked(adapter && adapter->transfersStalled());
    addSlaveButton->setEnabled(adapter != nullptr && !slaveAddressEdit->text().isEmpty());
    removeSlaveButton->setEnabled(slave != nullptr);
    acknowledgeButton->setEnabled(slave != nullptr);
    acknowledgeButton->setText(slave && !slave->acknowledging() ? u"恢复应答"_s : u"停止应答"_s);
}

sim::SimAdapter* SimulatorWindow::selectedAdapter() const {
    const QTreeWidgetItem* item = benchTree->currentItem();
    // A slave's row stands for its adapter too; the tree has two levels, so one step up is enough.
    if (item && item->parent())
        item = item->parent();
    return pointerOf<sim::SimAdapter>(item);
}

sim::SimSlave* SimulatorWindow::selectedSlave() const {
    const QTreeWidgetItem* item = benchTree->currentItem();
    // A top-level row holds an adapter's address, so it must give null here and not be read as a
    // slave.
    return item && item->parent() ? pointerOf<sim::SimSlave>(item) : nullptr;
}

void SimulatorWindow::plugClicked() {
    sim::SimAdapter* adapter = selectedAdapter();
    if (!adapter)
        return;
    if (adapter->plugged())
        m_backend.unplug(*adapter);
    else
        m_backend.replug(*adapter);
    refresh();
}

void SimulatorWindow::addAdapterClicked() {
    // The number is padded with zeros to four digits: 7 gives MXDEMO0007.
    const QString serial = QStringLiteral("MXDEMO%1").arg(m_nextSerial++, 4, 10, QLatin1Char('0'));
    sim::SimAdapter& adapter = m_backend.plug(serial.toStdU16String());
    refresh();
    // Must follow refresh, which makes the new adapter's row and restores the earlier selection.
    select(&adapter);
}

void SimulatorWindow::stallClicked(bool stall) {
    if (sim::SimAdapter* adapter = selectedAdapter())
        adapter->stallTransfers(stall);
    refresh();
}

void SimulatorWindow::addSlaveClicked() {
    sim::SimAdapter* adapter = selectedAdapter();
    bool ok = false;
    // Hex text: A1 is read as 161, and the mask below makes it 160, which is A0. Empty text leaves
    // ok false.
    const unsigned address = slaveAddressEdit->text().toUInt(&ok, 16);
    if (!adapter || !ok)
        return;
    // The 8-bit form: bit 0 is the read/write bit of the bus, never part of the address.
    const auto slaveAddress = static_cast<std::uint8_t>(address & 0xFE);
    const int type = slaveTypeBox->currentIndex();
    std::shared_ptr<sim::SimSlave> slave;
    if (type == kRegisterDeviceType)
        slave = std::make_shared<sim::SimRegisterDevice>(slaveAddress);
    else
        slave = std::make_shared<sim::SimEeprom>(type, slaveAddress);
    adapter->addSlave(slave);
    refresh();
    // refresh has put the selection back on the old row; this moves it to the slave just added.
    select(adapter, slave.get());
}

void SimulatorWindow::removeSlaveClicked() {
    sim::SimAdapter* adapter = selectedAdapter();
    const sim::SimSlave* slave = selectedSlave();
    if (adapter && slave)
        adapter->removeSlave(slave);
    // The selection leaves the slave's row before the rebuild, so that refresh does not pick up
    // the pointer of a slave that may already be gone.
    select(adapter);
    refresh();
}

void SimulatorWindow::acknowledgeClicked() {
    // Flips the slave's present state; refresh then brings the row's text and the button's into
    // line.
    if (sim::SimSlave* slave = selectedSlave())
        slave->setAcknowledging(!slave->acknowledging());
    refresh();
}

}  // namespace demo
