#pragma once
// The prompt-tone catalogue that "载入----提示音" puts into the send-text box: every tone name
// the chip plays instead of reading it, in eight groups. It starts with an empty line and
// every line, the last included, ends with CR LF.

#include <QString>
#include <QStringList>

namespace demo {

QString promptToneCatalogue();

// The 117 names of the catalogue, in its order.
QStringList promptToneNames();

} // namespace demo
