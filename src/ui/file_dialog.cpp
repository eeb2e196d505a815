/*
 * Makes the open and save dialogs, both starting in one folder shared by the whole process. Each
 * maker redirects Qt's settings before it constructs the dialog, and that order must stay. The
 * caller gets the dialog back not yet shown.
 */
#include "ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

namespace ui {

namespace {

// Under a character device: stat and open of anything below it fail with ENOTDIR, and no
// folder can be made there.
const char* const kNowhere = "/dev/null/qt-settings";

QString& folder()
{
    // Empty until setDialogFolder is called; dialogFolder then asks for the current directory anew
    // each time.
    static QString f;
    return f;
}

} // namespace

void keepQtSettingsNowhere()
{
    const QString nowhere = QString::fromLatin1(kNowhere);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
}

void setDialogFolder(const QString& f)
{
    folder() = f;
}

QString dialogFolder()
{
    return folder().isEmpty() ? QDir::currentPath() : folder();
}

QFileDialog* newSaveDialog(QWidget* parent, const QString& caption, const QString& filter)
{
    keepQtSettingsNowhere();
    auto* dialog = new QFileDialog(parent, caption, dialogFolder(), filter);
    // The caller must not use the pointer once the dialog has closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    return dialog;
}

QFileDialog* newOpenDialog(QWidget* parent, const QString& caption, const QString& filter)
{
    keepQtSettingsNowhere();
    auto* dialog = new QFileDialog(parent, caption, dialogFolder(), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // One file that exists: a typed name that matches none is not accepted.
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

} // namespace ui
