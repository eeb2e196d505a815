#include "speech/espeak_data.h"

namespace speech {

// Debian's espeak-ng-data, where the library looks by itself.
QByteArray espeakDataFolder()
{
    return {};
}

} // namespace speech
