// A system's reason inside a line of the Chinese record: the common ones in Chinese, by number
// or by the system's own wording, the rest as the system words them.

#include "tools/record_reason.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(RecordReason, CommonReasonsAreChineseOthersStayTheSystems)
{
    struct Case {
        int error;
        const char* chinese; // null: the system's words
    };
    const Case cases[] = {
        {ENOENT, "没有那个文件或目录"}, {EACCES, "权限不够"},       {EPERM, "不允许的操作"},
        {EBUSY, "设备或资源忙"},        {ENOSPC, "设备上没有空间"}, {EROFS, "只读文件系统"},
        {ENOTDIR, "不是目录"},          {ENODEV, "没有那个设备"},   {ENXIO, "没有那个设备或地址"},
        {EIO, "输入/输出错误"},         {EMFILE, nullptr},          {ETIMEDOUT, nullptr},
    };
    for (const Case& c : cases) {
        const QString system = QString::fromLocal8Bit(std::strerror(c.error));
        const QString expected = c.chinese ? QString::fromUtf8(c.chinese) : system;
        EXPECT_EQ(tools::recordReason(c.error), expected) << c.error;
        EXPECT_EQ(tools::recordReason(system), expected) << system.toStdString();
    }
    EXPECT_EQ(tools::recordReason(QStringLiteral("Unknown error")), QStringLiteral("Unknown error"));
    EXPECT_EQ(tools::recordReason(QString()), QString());
}

} // namespace
