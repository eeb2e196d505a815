// The burst timer where the system gives no finer timer: QTimer, to the millisecond.

#include "serial/precise_timer.h"

#include <QSocketNotifier>

namespace serial {

bool PreciseTimer::openNative()
{
    return false;
}

bool PreciseTimer::armNative(int)
{
    return false;
}

bool PreciseTimer::disarmNative()
{
    return false;
}

void PreciseTimer::closeNative() {}

} // namespace serial
