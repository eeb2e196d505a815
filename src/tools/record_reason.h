#pragma once
// The work log and LOG.txt are a Chinese record: a system's reason inside one of their lines
// ("串口已关闭：No such file or directory") is given in Chinese for the failures a user meets
// most (no such file, permission, busy, no space, read-only, not a folder, device gone). Any
// other reason keeps the system's own words.

#include <QString>

namespace tools {

// The reason for an error number.
QString recordReason(int errorNumber);
// A reason as the system worded it (strerror, QSerialPort::errorString): the Chinese one when it
// is the wording of a common error number, else unchanged.
QString recordReason(const QString& systemWords);
// A reason as a record gives it, in English: the English words of a common error's Chinese,
// anything else unchanged.
QString reasonInEnglish(const QString& recorded);

} // namespace tools
