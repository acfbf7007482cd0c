// The demo's "模拟器" window: the simulated bench beside the main window. It lists the simulated adapters
// and what sits on each bus, and changes the bench while the program runs, each through the simulator's
// own controls: plug and unplug an adapter, plug in another one, add a slave (any 24Cxx type or the
// register device) or remove one, make a slave stop acknowledging, stall an adapter's transfers.
// The main window learns of every change only as it would from real hardware: through the device
// notices that plugging raises and through the bridge's answers on the bus.
#pragma once

#include <QWidget>
#include <cstdint>

namespace sim {
class SimAdapter;
class SimBackend;
class SimSlave;
}  // namespace sim

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace demo {

class SimulatorWindow : public QWidget {
    Q_OBJECT

public:
    // The backend must outlive the window. An owner (the main window) deletes the window when it goes,
    // but the window stays one of its own beside it, usable while a dialog of the owner is open.
    explicit SimulatorWindow(sim::SimBackend& backend, QWidget* owner = nullptr);
    ~SimulatorWindow() override;

    // Shown as a window of its own to the right of `mainWindow`; where the screen has no room there, the
    // main window moves left so that the two fit side by side.
    void showBeside(QWidget& mainWindow);

    // Selects an adapter, or one of its slaves, in the list (what a click on its row does).
    void select(const sim::SimAdapter* adapter, const sim::SimSlave* slave = nullptr);

    // --- controls ---
    QTreeWidget* benchTree = nullptr;      // adapters, and under each the slaves on its bus
    QPushButton* plugButton = nullptr;     // "拔出" for a plugged adapter, "插上" for an unplugged one
    QPushButton* addAdapterButton = nullptr;
    QCheckBox* stallCheck = nullptr;       // the selected adapter's transfers stay busy
    QComboBox* slaveTypeBox = nullptr;     // 24C01 .. 24C4096, then the register device
    QLineEdit* slaveAddressEdit = nullptr; // 8-bit address, two hex digits
    QPushButton* addSlaveButton = nullptr;
    QPushButton* removeSlaveButton = nullptr;
    QPushButton* acknowledgeButton = nullptr;  // "停止应答" / "恢复应答" for the selected slave

    static constexpr int kRegisterDeviceType = 13;  // slaveTypeBox's last entry, after the 13 EEPROM types

private:
    void buildControls();
    void refresh();
    void updateControls();
    sim::SimAdapter* selectedAdapter() const;
    sim::SimSlave* selectedSlave() const;

    void plugClicked();
    void addAdapterClicked();
    void stallClicked(bool stall);
    void addSlaveClicked();
    void removeSlaveClicked();
    void acknowledgeClicked();

    sim::SimBackend& m_backend;
    int m_listenerId = 0;
    int m_nextSerial = 2;  // the demo's first adapter is MXDEMO0001
};

}  // namespace demo
