#pragma once
// The frame whose record in the work log covers a line: the record's first line ("发出一帧，字节数
// N") or its byte line. Read by the reader of LOG.txt (log/log_reader.h), so that a record the
// log box shows is read as the file would be; a record that does not read whole gives nothing.

#include "log/log_store.h"

#include <QByteArray>
#include <optional>

namespace core {

std::optional<QByteArray> frameAtLine(const LogStore& store, qint64 line);

} // namespace core
