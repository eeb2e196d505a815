#include "sim/time_scale.h"

#include <QCoreApplication>

#include <cmath>

namespace sim {

std::optional<double> parseTimeScale(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // toDouble reads "nan" and "inf" as numbers; the range test below refuses NaN too.
    if (!ok || !std::isfinite(value) || !(value >= kMinTimeScale && value <= kMaxTimeScale))
        return std::nullopt;
    return value;
}

QString timeScaleUsage(const QString& text)
{
    return QCoreApplication::translate("sim::ChipOptions",
                                       "--time-scale takes a number from %1 to %2, not '%3'")
        .arg(kMinTimeScale)
        .arg(kMaxTimeScale)
        .arg(text);
}

} // namespace sim
