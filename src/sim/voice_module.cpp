/*
 * Finds the voice library on disk, resolves its factory function and has that build a voice. The
 * function pointer, or the reason there is none, is held in statics, so later calls reuse the
 * outcome of the first search.
 */
#include "sim/voice_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace sim {

QStringList voiceModulePaths()
{
    const QDir here(QCoreApplication::applicationDirPath());
    return {here.filePath(QLatin1String(kVoiceModuleFile)),
            QDir::cleanPath(
                here.filePath(QStringLiteral("../lib/tqx-console/") + QLatin1String(kVoiceModuleFile)))};
}

std::unique_ptr<ChipVoice> loadVoiceModule(const ChipVoiceOptions& options, ChipVoiceHost host,
                                           QString* error)
{
    static CreateChipVoice create = nullptr;
    static QString reason;
    // A failure is remembered too: once reason is set, a module installed later is not picked up
    // until the process restarts.
    if (!create && reason.isEmpty()) {
        const QStringList paths = voiceModulePaths();
        const auto found =
            std::find_if(paths.begin(), paths.end(), [](const QString& p) { return QFileInfo::exists(p); });
        if (found == paths.end()) {
            reason = QStringLiteral("the voice module %1 is missing (looked for %2)")
                         .arg(QLatin1String(kVoiceModuleFile), paths.join(QStringLiteral(" and ")));
        } else {
            // Never unloaded: the voice's threads and Qt's tables of its types outlive any owner.
            QLibrary library(*found);
            create = reinterpret_cast<CreateChipVoice>(library.resolve(kCreateChipVoice));
            if (!create)
                reason = library.errorString();
        }
    }
    if (!create) {
        if (error)
            *error = reason;
        return nullptr;
    }
    // host is this function's own parameter, so the pointer to it is good only until the function
    // returns.
    return std::unique_ptr<ChipVoice>(create(&options, &host));
}

} // namespace sim
