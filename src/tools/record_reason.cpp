/*
 * Finds the Chinese wording of a system error in one small table, by number or by the system's
 * text, and falls back to the system's words when no row matches.
 */
#include "tools/record_reason.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace tools {

namespace {

struct Worded {
    int error;
    const char* chinese;
};

constexpr std::array<Worded, 10> kCommon{{
    {ENOENT, "没有那个文件或目录"},
    {EACCES, "权限不够"},
    {EPERM, "不允许的操作"},
    {EBUSY, "设备或资源忙"},
    {ENOSPC, "设备上没有空间"},
    {EROFS, "只读文件系统"},
    {ENOTDIR, "不是目录"},
    {ENODEV, "没有那个设备"},
    {ENXIO, "没有那个设备或地址"},
    {EIO, "输入/输出错误"},
}};

// The C library's own words, whatever the program's locale: the texts QSerialPort and Qt give.
QString systemWordsOf(int error)
{
    // strerror may reuse its buffer on the next call, so the text is copied into a QString at
    // once.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString recordReason(int errorNumber)
{
    for (const Worded& w : kCommon) {
        if (w.error == errorNumber)
            return QString::fromUtf8(w.chinese);
    }
    return systemWordsOf(errorNumber);
}

QString recordReason(const QString& systemWords)
{
    for (const Worded& w : kCommon) {
        // The whole text must match, apart from case; a reason with extra words around it comes
        // back unchanged.
        if (systemWords.compare(systemWordsOf(w.error), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(w.chinese);
    }
    return systemWords;
}

} // namespace tools
