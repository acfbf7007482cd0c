// Saves a picture of the window in the middle of a long EEPROM write (a 24C256 filled with 32 KiB) on a
// simulated adapter with USB frame timing: the progress bar, the time left and the cancel button in the
// status strip, the log running. Run it on a display (Xvfb will do):
//   xvfb-run -s "-screen 0 1280x1024x24" build/tools/screenshot_long_write docs/screenshot-eeprom-write.png
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>
#include <memory>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "app/main.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int k24C256 = 8;
constexpr int kShotAtPage = 420;  // of 1024: the bar a good way along

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);

    auto backend = std::make_shared<sim::SimBackend>();
    backend->setUsbFrameTime(std::chrono::milliseconds(1));
    sim::SimAdapter& adapter = backend->plug(u"MXDEMO0001");
    auto part = std::make_shared<sim::SimEeprom>(k24C256, 0xA0);
    adapter.addSlave(part);
    adapter::SetDeviceBackend(backend);
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));

    bool saved = false;
    {
        TMainForm form;
        MainForm = &form;
        form.FormCreate();
        form.show();
        form.Button7Click();
        QCoreApplication::processEvents();
        form.ComboBox1->setCurrentIndex(k24C256);
        form.HexEdit2->setText(QStringLiteral("0000"));
        std::vector<std::uint8_t> data(part->memory().size());
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + (i >> 8));
        form.MyMemo1->AddBuf(data.data(), data.size());
        QCoreApplication::processEvents();

        int pages = 0;
        QObject::connect(form.RichEdit1->document(), &QTextDocument::blockCountChanged, &form, [&](int) {
            const QString last = form.RichEdit1->document()->lastBlock().previous().text();
            if (saved || !last.contains(u"写成功!"_s) || ++pages < kShotAtPage) return;
            saved = form.grab().save(out);
            form.CancelCommand();
        });
        form.Button5Click();
        MainForm = nullptr;
    }
    platform::SetDeviceNoticeSource(nullptr);
    adapter::SetDeviceBackend(nullptr);
    std::printf(saved ? "saved %s\n" : "could not save %s\n", qPrintable(out));
    return saved ? 0 : 1;
}
