// Bus transfers: read, address-then-read and write requests, their status, and collecting read data.
#include <algorithm>

#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"
#include "adapter/SessionAccess.h"

namespace {

namespace reports = adapter::reports;
using adapter::BridgeSession;

// Zero is refused along with counts above the limit, so a request for nothing never reaches the
// bus. The three calls that carry a read count share this test.
bool isReadCount(std::uint16_t count) { return count >= 1 && count <= adapter::limits::kMaxReadRequestBytes; }

// Before a new transfer starts, read data and status answers left over from an earlier one are dropped,
// so that they cannot pass for answers to the new one.
HID_SMBUS_STATUS startTransfer(BridgeSession& session, const reports::ReportBytes& request) {
    // Both kinds are dropped for each transfer, writes included, since a write is followed up
    // through status answers and old read data would otherwise wait for the next read.
    const HID_SMBUS_STATUS status =
        session.discardStale({reports::kReadResponseId, reports::kTransferStatusResponseId});
    // If the leftovers could not be dropped, the request is not sent: its answers could not be
    // told from the old ones.
    if (status != HID_SMBUS_SUCCESS) return status;
    return session.sendInterrupt(request);
}

}  // namespace

// Only sends the request. The data is collected afterwards with HidSmbus_GetReadResponse, so
// success here says nothing about whether the slave answered.
HID_SMBUS_STATUS HidSmbus_ReadRequest(HID_SMBUS_DEVICE device, std::uint8_t slaveAddress,
                                      std::uint16_t numBytesToRead) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (!isReadCount(numBytesToRead)) return HID_SMBUS_INVALID_REQUEST_LENGTH;
        return startTransfer(session, reports::encode(reports::ReadRequest{slaveAddress, numBytesToRead}));
    });
}

HID_SMBUS_STATUS HidSmbus_AddressReadRequest(HID_SMBUS_DEVICE device, std::uint8_t slaveAddress,
                                             std::uint16_t numBytesToRead, std::uint8_t targetAddressSize,
                                             const std::uint8_t* targetAddress) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (targetAddress == nullptr) return HID_SMBUS_INVALID_PARAMETER;
        if (!isReadCount(numBytesToRead)) return HID_SMBUS_INVALID_REQUEST_LENGTH;
        // The encoder would cut a longer address to the limit without a word, and the slave would
        // then be read at the wrong place; hence the refusal here.
        if (targetAddressSize < 1 || targetAddressSize > adapter::limits::kMaxTargetAddressBytes)
            return HID_SMBUS_INVALID_REQUEST_LENGTH;
        reports::AddressReadRequest request;
        request.slaveAddress = slaveAddress;
        request.count = numBytesToRead;
        // The address bytes are copied into the request, which is encoded and sent before the
        // callback returns, so the caller's array is needed only during the call.
        request.targetAddress.assign(targetAddress, targetAddress + targetAddressSize);
        return startTransfer(session, reports::encode(request));
    });
}

HID_SMBUS_STATUS HidSmbus_WriteRequest(HID_SMBUS_DEVICE device, std::uint8_t slaveAddress,
                                       const std::uint8_t* buffer, std::uint8_t numBytesToWrite) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (buffer == nullptr) return HID_SMBUS_INVALID_PARAMETER;
        // As with the target address, the encoder cuts data that is too long, so an unchecked
        // length would turn into a partial write reported as success.
        if (numBytesToWrite < 1 || numBytesToWrite > adapter::limits::kMaxWriteRequestBytes)
            return HID_SMBUS_INVALID_REQUEST_LENGTH;
        reports::WriteRequest request;
        request.slaveAddress = slaveAddress;
        request.data.assign(buffer, buffer + numBytesToWrite);
        return startTransfer(session, reports::encode(request));
    });
}

// Goes straight to sendInterrupt and not through startTransfer: it asks for data of a read already
// requested, and dropping the read responses still waiting would lose part of that data.
HID_SMBUS_STATUS HidSmbus_ForceReadResponse(HID_SMBUS_DEVICE device, std::uint16_t numBytesToRead) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (!isReadCount(numBytesToRead)) return HID_SMBUS_INVALID_REQUEST_LENGTH;
        return session.sendInterrupt(reports::encode(reports::ForceReadRequest{numBytesToRead}));
    });
}

// Hands out at most one response report per call, so a long read takes several calls. With 10 data
// bytes in a report and a bufferSize of 4, three calls return 4, 4 and 2 bytes, each with the same
// status.
HID_SMBUS_STATUS HidSmbus_GetReadResponse(HID_SMBUS_DEVICE device, std::uint8_t* status, std::uint8_t* buffer,
                                          std::uint8_t bufferSize, std::uint8_t* numBytesRead) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (status == nullptr || buffer == nullptr || numBytesRead == nullptr || bufferSize == 0)
            return HID_SMBUS_INVALID_PARAMETER;
        reports::ReportBytes report;
        // When the wait fails, its status is passed on and none of the three outputs is written.
        const HID_SMBUS_STATUS awaited =
            session.awaitInput(reports::kReadResponseId, adapter::kResponseTimeoutMs, report);
        if (awaited != HID_SMBUS_SUCCESS) return awaited;
        std::optional<reports::ReadResponse> response = reports::decodeReadResponse(report);
        if (!response) return HID_SMBUS_READ_ERROR;

        // Never more than bufferSize, which is a single byte, so the later cast of the count to
        // one byte loses nothing. A response without data gives a count of 0 and still succeeds.
        const std::size_t copied = std::min<std::size_t>(response->data.size(), bufferSize);
        // std::copy, not memcpy: an empty response's data() may be null, which memcpy must not be given.
        std::copy(response->data.begin(), response->data.begin() + static_cast<long>(copied), buffer);
        *status = response->status;
        *numBytesRead = static_cast<std::uint8_t>(copied);
        // What did not fit stays first in line for the next call instead of being lost.
        if (copied < response->data.size()) {
            response->data.erase(response->data.begin(), response->data.begin() + static_cast<long>(copied));
            // The rest is encoded as a full read response again, status included, so the next call
            // decodes it like one fresh from the device.
            session.keepFirst(reports::encode(*response));
        }
        return HID_SMBUS_SUCCESS;
    });
}

// Drops only old status answers, unlike startTransfer: read data already waiting stays, so the
// status can be asked for in the middle of a read.
HID_SMBUS_STATUS HidSmbus_TransferStatusRequest(HID_SMBUS_DEVICE device) {
    return adapter::WithOpenSession(device, [](BridgeSession& session) -> HID_SMBUS_STATUS {
        // A status answer that came too late for an earlier request is not the answer to this one.
        const HID_SMBUS_STATUS status = session.discardStale({reports::kTransferStatusResponseId});
        if (status != HID_SMBUS_SUCCESS) return status;
        return session.sendInterrupt(reports::encode(reports::TransferStatusRequest{}));
    });
}

HID_SMBUS_STATUS HidSmbus_GetTransferStatusResponse(HID_SMBUS_DEVICE device, std::uint8_t* status0,
                                                    std::uint8_t* status1, std::uint16_t* numRetries,
                                                    std::uint16_t* bytesRead) {
    // Waits for the answer to an earlier HidSmbus_TransferStatusRequest; it sends nothing itself,
    // so without that request there may be nothing to wait for until the timeout.
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (status0 == nullptr || status1 == nullptr || numRetries == nullptr || bytesRead == nullptr)
            return HID_SMBUS_INVALID_PARAMETER;
        reports::ReportBytes report;
        const HID_SMBUS_STATUS awaited =
            session.awaitInput(reports::kTransferStatusResponseId, adapter::kResponseTimeoutMs, report);
        if (awaited != HID_SMBUS_SUCCESS) return awaited;
        const auto response = reports::decodeTransferStatusResponse(report);
        // A report with the right ID that is too short for its fields ends here, with all four
        // outputs unchanged.
        if (!response) return HID_SMBUS_READ_ERROR;
        *status0 = response->status0;
        *status1 = response->status1;
        *numRetries = response->retries;
        *bytesRead = response->bytesRead;
        return HID_SMBUS_SUCCESS;
    });
}

// Leaves input that has already arrived alone; what remains of the cancelled transfer is dropped
// when startTransfer begins the next one.
HID_SMBUS_STATUS HidSmbus_CancelTransfer(HID_SMBUS_DEVICE device) {
    return adapter::WithOpenSession(device, [](BridgeSession& session) -> HID_SMBUS_STATUS {
        return session.sendInterrupt(reports::encode(reports::CancelTransfer{}));
    });
}
