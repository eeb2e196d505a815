#pragma once
// Where espeak-ng finds its data: the espeak-ng-data folder, as espeak_Initialize() takes it, or
// empty for the library's own default (Debian's package). On Windows the data travels with the
// programs.

#include <QByteArray>

namespace speech {

QByteArray espeakDataFolder();

} // namespace speech
