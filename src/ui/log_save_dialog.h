#pragma once
// 另存为… of the work log: a file dialog (window-modal, never a nested event loop) that names the
// file and the encoding — code page 936 as LOG.txt, or UTF-8 — then the view's save, and a
// message box if it fails.

class QString;

namespace ui {

class LogView;

void offerSaveAs(LogView* view);
// A save that failed, told in a message box that does not wait.
void tellSaveFailure(LogView* view, const QString& message);

} // namespace ui
