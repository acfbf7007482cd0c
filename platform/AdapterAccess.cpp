/*
 * Turns an interface path into its device node, tests this user's access to it and, on a
 * permission refusal, picks one of two hints from the node's group and mode.
 */
#include "platform/AdapterAccess.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adapter/HidApiBackend.h"

namespace platform {

QString AdapterAccessHint(const std::string& interfacePath)
{
    const std::optional<std::string> node = adapter::HidrawNodeOfInterfacePath(interfacePath);
    if (!node || node->empty() || node->front() != '/')
        return {};
    struct stat status{};
    // errno is read last because it is only meaningful once access() has failed; failures other
    // than EACCES give no hint.
    if (::stat(node->c_str(), &status) != 0 || ::access(node->c_str(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    const QString nodeName = QString::fromStdString(*node);
    // Null when the system has no such group, which leads to the udev hint below.
    const group* plugdev = ::getgrnam("plugdev");
    if (plugdev && status.st_gid == plugdev->gr_gid && (status.st_mode & S_IRWXG) == (S_IRGRP | S_IWGRP))
        // The rule has given the node to the group, and this user is not (yet) in it.
        return QStringLiteral("无权访问%1: 用户不在plugdev组, 请执行 sudo usermod -aG plugdev $USER 后重新登录").arg(nodeName);
    return QStringLiteral("无权访问%1: udev规则70-merivax.rules未生效, 请安装后执行 sudo udevadm control --reload-rules "
                          "并重新插入适配器 (不在本机座席登录时还需加入plugdev组)").arg(nodeName);
}

}  // namespace platform
