#include "python/CoreFailure.h"

#include "adapter/StatusText.h"

namespace merivax_python {
FailureInfo FailureOf(const core::Result& result, const FirstErrorLine& log, std::uint8_t slave7,
                      std::optional<std::uint32_t> where) {
    const core::Failure& failure = result.failure;
    FailureInfo info;
    info.kind = failure.kind;
    // A read with the original timing goes on after the bridge said no (it asks for the data all the
    // same), and ends on the library's time-out for data that never comes; what the bus said is the cause.
    if (failure.transfer && (failure.kind == core::FailureKind::LibraryRefused || failure.kind == core::FailureKind::TimedOut)) {
        const core::FailureKind onTheBus = core::KindOfTransferStatus(failure.transfer->status0, failure.transfer->status1);
        if (core::OnTheBus(onTheBus) && onTheBus != core::FailureKind::TransferFailed) info.kind = onTheBus;
    }
    if (failure.libraryStatus != HID_SMBUS_SUCCESS) info.libraryStatus = failure.libraryStatus;
    if (failure.transfer) {
        info.status0 = failure.transfer->status0;
        info.status1 = failure.transfer->status1;
    }
    info.slave = failure.slaveAddress ? static_cast<std::uint8_t>(*failure.slaveAddress >> 1) : slave7;
    info.address = failure.dataAddress ? failure.dataAddress : where;
    info.bridgeText = log.line();
    return info;
}

FailureInfo FailureOfLibraryStatus(HID_SMBUS_STATUS status, const std::string& what) {
    FailureInfo info;
    info.kind = core::KindOfLibraryStatus(status);
    info.libraryStatus = status;
    info.bridgeText = what + ": " + StatusText(status);
    return info;
}

}  // namespace merivax_python
