#pragma once
// A save writes a temporary file and renames it over the name the user gave (QSaveFile, and
// QSettings' sync). Over a FIFO or a device a regular file would take its place (for root even
// /dev/null, through a link), and a FIFO or a folder named like QSettings' lock file would hold
// it for good. So a save replaces only a regular file, or nothing; a link is followed to what it
// names.
//
// What is there is decided from one look at the name: a lock file that its holder removes
// between two looks ("is there something?", "is it a regular file?") would read as something
// else than a regular file.

#include <QString>
#include <functional>

namespace core {

bool mayReplace(const QString& path);
// Why a save refuses `path`, in the user's language; empty when it may replace it.
QString replaceRefusal(const QString& path);

namespace testing {
// Runs right after each look at a name, with the name: a test changes what is there in the
// window a second look would have.
void setAfterLook(std::function<void(const QString&)> hook);
} // namespace testing

} // namespace core
