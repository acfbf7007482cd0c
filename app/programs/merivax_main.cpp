// merivax: the utility for real adapters, through hidapi, with udev announcing arrivals and removals.
#include <memory>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"
#include "app/AppEntry.h"
#include "platform/UdevNotices.h"

int main(int argc, char** argv) {
    return RunMerivax(argc, argv, [] {
        adapter::SetDeviceBackend(std::make_shared<adapter::HidApiBackend>());
        platform::SetDeviceNoticeSource(std::make_shared<platform::UdevNotices>());
    });
}
