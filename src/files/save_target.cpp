#include "files/save_target.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace core {

bool mayReplace(const QString& path)
{
    const QFileInfo there(path);
    return !there.exists() || there.isFile();
}

QString replaceRefusal(const QString& path)
{
    const QFileInfo there(path);
    if (!there.exists() || there.isFile())
        return {};
    if (there.isDir())
        return QCoreApplication::translate("core::SaveTarget", "这是文件夹，不是普通文件");
    return QCoreApplication::translate("core::SaveTarget",
                                       "这不是普通文件（是命名管道、设备或套接字），未写入");
}

} // namespace core
