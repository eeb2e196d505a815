/*
 * Looks errors up in one small table, by number, by the system's wording or by the Chinese text,
 * and passes on whatever the table lacks.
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
    const char* english; // as the C library words it in English
};

// The Chinese texts must differ from one another: reasonInEnglish takes the first entry that
// equals its input.
constexpr std::array<Worded, 10> kCommon{{
    {ENOENT, "没有那个文件或目录", "No such file or directory"},
    {EACCES, "权限不够", "Permission denied"},
    {EPERM, "不允许的操作", "Operation not permitted"},
    {EBUSY, "设备或资源忙", "Device or resource busy"},
    {ENOSPC, "设备上没有空间", "No space left on device"},
    {EROFS, "只读文件系统", "Read-only file system"},
    {ENOTDIR, "不是目录", "Not a directory"},
    {ENODEV, "没有那个设备", "No such device"},
    {ENXIO, "没有那个设备或地址", "No such device or address"},
    {EIO, "输入/输出错误", "Input/output error"},
}};

// The C library's own words, whatever the program's locale: the texts QSerialPort and Qt give.
QString systemWordsOf(int error)
{
    // strerror may reuse its buffer at the next call; the QString holds a copy.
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
        // The system is asked for its wording of each entry, not the table's English, so a reason
        // given in the program's current locale matches too.
        if (systemWords.compare(systemWordsOf(w.error), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(w.chinese);
    }
    return systemWords;
}

QString reasonInEnglish(const QString& recorded)
{
    for (const Worded& w : kCommon) {
        // Only a whole reason matches: "没有那个设备" is not taken for "没有那个设备或地址", and a full log line
        // comes back unchanged.
        if (recorded == QString::fromUtf8(w.chinese))
            return QString::fromUtf8(w.english);
    }
    return recorded;
}

} // namespace tools
