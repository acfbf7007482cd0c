/*
 * Maps status numbers to fixed texts, one function for a call's status and one for a transfer's
 * two status bytes. The meaning of the second byte depends on the first, so it is looked up only
 * when the first is 1 or 3 and is ignored otherwise. Unlisted values get a default text.
 */
#include "adapter/StatusText.h"

std::string StatusText(int status) {
    switch (status) {
    case 0x00: return "成功";
    case 0x01: return "设备没找到";
    case 0x02: return "无效的句柄";
    case 0x03: return "无效的设备对象";
    case 0x04: return "无效的参数";
    case 0x05: return "无效的请求长度";
    case 0x10: return "读错误";
    case 0x11: return "写错误";
    case 0x12: return "读超时";
    case 0x13: return "写超时";
    case 0x14: return "设备端口";
    case 0x15: return "设备访问失败";
    case 0x16: return "设备部支持";
    case 0xFF: return "未知的错误";
    default: return "未知的状态";
    }
}

namespace {

std::string BusyDetail(std::uint8_t status1) {
    switch (status1) {
    case 0: return "地址确认";
    case 1: return "地址未确认";
    case 2: return "正在读";
    case 3: return "正在写";
    default: return "未知状态";
    }
}

// The numbers differ from those in BusyDetail: 2 is lost arbitration here and reading there.
std::string ErrorDetail(std::uint8_t status1) {
    switch (status1) {
    case 0: return "超时 (地址未确认)";
    case 1: return "超时 (总想忙)";
    case 2: return "仲裁丢失";
    case 3: return "读中断";
    case 4: return "写中断";
    case 5: return "重试后成功";
    default: return "未知状态";
    }
}

}  // namespace

// (3, 2) gives "错 - 仲裁丢失", while (2, 2) gives just "完成".
std::string TransferStatusText(std::uint8_t status0, std::uint8_t status1) {
    switch (status0) {
    case 0: return "设备空闲";
    case 1: return "设备忙 - " + BusyDetail(status1);
    case 2: return "完成";
    case 3: return "错 - " + ErrorDetail(status1);
    default: return "未知状态";
    }
}
