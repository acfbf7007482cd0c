// Saves a picture of the window whose receive view holds 100 MiB, scrolled to the middle, on a simulated
// adapter. Run it on a display, or offscreen:
//   QT_QPA_PLATFORM=offscreen build/tools/screenshot_receive_view docs/receive-view-100MiB.png
#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <cstdio>
#include <memory>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "app/main.h"
#include "components/MyMemo.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    auto backend = std::make_shared<sim::SimBackend>();
    // The simulated adapter and its notice source are in place before the form is created, so the
    // window starts with them.
    backend->plug(u"SHOT1");
    adapter::SetDeviceBackend(backend);
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));

    TMainForm form;
    MainForm = &form;
    form.FormCreate();
    form.show();
    // 100 shifted left by 20 is 104857600 bytes.
    const unsigned long bytes = 100ul << 20;
    std::vector<unsigned char> data(bytes);
    // i * 7 alone repeats every 256 bytes; the shifted term adds one every 512, so byte 0 is 0x00
    // and byte 512 is 0x01.
    for (unsigned long i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    form.MyMemo2->AddBuf(data.data(), bytes);
    QScrollBar* bar = form.MyMemo2->verticalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot save %s\n", argv[1]);
        return 1;
    }
    // A scroll bar's maximum is the last top row, so adding the page step gives the total number
    // of rows.
    std::printf("saved %s: the receive view holding %lu bytes, row %d of %d at the top\n", argv[1], bytes, bar->value(),
                bar->maximum() + bar->pageStep());
    return 0;
}
