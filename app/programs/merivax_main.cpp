// merivax: the utility for real adapters, through hidapi, with udev announcing arrivals and removals.
#include <memory>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"
#include "app/AppEntry.h"
#include "platform/UdevNotices.h"
#include "platform/WindowSystemStart.h"

int main(int argc, char** argv) {
    // Started over SSH without a display, the program says so in one line instead of aborting.
    platform::WindowSystemStart windowSystem("merivax");
    return RunMerivax(argc, argv, [&windowSystem] {
        windowSystem.started();
        adapter::SetDeviceBackend(std::make_shared<adapter::HidApiBackend>());
        platform::SetDeviceNoticeSource(std::make_shared<platform::UdevNotices>());
    });
}
