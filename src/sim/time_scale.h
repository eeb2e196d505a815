#pragma once
// The --time-scale option of the programs that run the virtual chip: a factor between the chip's
// clock and real time, accepted only as a finite number within [kMinTimeScale, kMaxTimeScale].

#include <QString>
#include <optional>

namespace sim {

inline constexpr double kMinTimeScale = 0.01;
inline constexpr double kMaxTimeScale = 10000.0;

// The factor the text names, or nothing when it is not a number within the range.
std::optional<double> parseTimeScale(const QString& text);

// The usage error for a refused value, naming the range: "--time-scale takes a number from 0.01
// to 10000, not 'nan'".
QString timeScaleUsage(const QString& text);

} // namespace sim
