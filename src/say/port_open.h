#pragma once
// Where --port NAME leads, and opening it. A name with a slash is a path. A bare name is a file
// of the current folder when one of that name is there (a link to the chip's terminal, say),
// and /dev/NAME otherwise or when the file there turns out not to exist; a path that exists but
// cannot be opened (held by another program, no permission) is the answer, and nothing further
// is tried.

#include "serial/serial_link.h"

#include <QString>
#include <QStringList>

namespace say {

// The paths NAME may stand for, in the order they are tried.
QStringList portCandidates(const QString& name);

struct PortOpened {
    bool ok = false;
    QString path;                                      // the path that opened, or the last one tried
    serial::OpenError error = serial::OpenError::None; // of the last path tried
    QString message; // when nothing opened: "cannot open NAME: …", naming every path tried
};

PortOpened openPort(serial::SerialLink& link, const QString& name, int baudRate);

} // namespace say
