#include "files/save_target.h"

#include <QCoreApplication>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace core {

namespace {

std::mutex g_hookMutex;
std::function<void(const QString&)> g_afterLook;

enum class Kind { Replaceable, Folder, Special };

// One look (stat) at the name, following a link. A name that cannot be looked at (missing, or
// in a folder that cannot be searched) holds nothing a save could harm: the save itself then
// fails with the system's reason.
Kind look(const QString& path)
{
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(path.toStdU16String()), error);
    {
        const std::lock_guard lock(g_hookMutex);
        if (g_afterLook)
            g_afterLook(path);
    }
    switch (status.type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return Kind::Replaceable;
    case std::filesystem::file_type::directory:
        return Kind::Folder;
    default:
        return Kind::Special;
    }
}

} // namespace

bool mayReplace(const QString& path)
{
    return look(path) == Kind::Replaceable;
}

QString replaceRefusal(const QString& path)
{
    switch (look(path)) {
    case Kind::Replaceable:
        return {};
    case Kind::Folder:
        return QCoreApplication::translate("core::SaveTarget", "这是文件夹，不是普通文件");
    case Kind::Special:
        break;
    }
    return QCoreApplication::translate("core::SaveTarget",
                                       "这不是普通文件（是命名管道、设备或套接字），未写入");
}

void testing::setAfterLook(std::function<void(const QString&)> hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_afterLook = std::move(hook);
}

} // namespace core
