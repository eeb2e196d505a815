#pragma once
// The console's file dialogs (另存为…, the timeline's 导出图片…, 导出表格… and 打开记录…): where they start
// and where Qt keeps their state.
//
// Qt's own file dialog reads its state (the folders visited, the side bar, the view) through
// QSettings from $XDG_CONFIG_HOME/QtProject.conf when it is made, and writes it back under the
// file's lock (QtProject.conf.lock) when it goes. That file is nobody's to guard: a FIFO there,
// or a lock that is never freed, would hold the window for good. Qt's settings are therefore
// kept nowhere: every path QSettings would take for Qt (the user's and the system's, in both of
// its formats) lies under /dev/null, which no file can be under, so each read finds nothing and
// each write fails at once without waiting. A dialog starts in the console's working folder
// (--workdir, or the folder it was started in) with Qt's default view; nothing of it is read
// from or written to the user's settings, with --fresh or without. The console's own settings
// name their file and are not touched by this.

class QFileDialog;
class QString;
class QWidget;

namespace ui {

// Qt's settings kept nowhere, for the whole process; called again, it does nothing new.
void keepQtSettingsNowhere();

// The folder every file dialog starts in.
void setDialogFolder(const QString& folder);
QString dialogFolder();

// A save dialog in the dialog folder, deleted when it closes; Qt's settings are kept nowhere
// before it is made.
QFileDialog* newSaveDialog(QWidget* parent, const QString& caption, const QString& filter);
// The same for a file to open (the timeline's 打开记录…).
QFileDialog* newOpenDialog(QWidget* parent, const QString& caption, const QString& filter);

} // namespace ui
