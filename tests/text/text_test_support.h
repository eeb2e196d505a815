#pragma once
// Small helpers shared by the text tests.

#include "support/hex_text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <ostream>
#include <string>

// Failure messages show texts as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace text_test {

// "41 CE C4": how frames are written in the work log, and how the cases below read.
using support::fromHex;
using support::hex;

inline QString repeat(QStringView piece, int times)
{
    return piece.toString().repeated(times);
}

// The build writes the generated table beside the test executables.
inline QString builtTableDir()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace text_test
