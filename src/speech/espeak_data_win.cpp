#include "speech/espeak_data.h"

#include <QCoreApplication>
#include <QDir>

namespace speech {

// espeak-ng-data beside the programs (the zip and the installer put it there), unless
// ESPEAK_DATA_PATH names the folder that holds another one, which the library then reads by
// itself. Given here, the path is the data folder itself.
QByteArray espeakDataFolder()
{
    if (qEnvironmentVariableIsSet("ESPEAK_DATA_PATH"))
        return {};
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/espeak-ng-data"))
        .toLocal8Bit();
}

} // namespace speech
