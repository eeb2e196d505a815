#include "ui/log_save_dialog.h"

#include "ui/file_dialog.h"
#include "ui/log_view.h"
#include "ui/screen_fit.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ui {

void offerSaveAs(LogView* view)
{
    const QString codePage936 = LogView::tr("代码页936文本，与LOG.txt相同 (*.txt)");
    const QString utf8 = LogView::tr("UTF-8文本 (*.txt)");
    QFileDialog* dialog = newSaveDialog(view->window(), LogView::tr("工作记录另存为"), QString());
    dialog->setObjectName(QStringLiteral("logSaveDialog"));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({codePage936, utf8});
    dialog->selectNameFilter(codePage936);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(LogView::tr("工作记录.txt"));
    dialog->setWindowModality(Qt::WindowModal);
    // Its own size is taller than a small screen at a large scale (624×408 on 640×360 at
    // 1280×720 and scale 2), with the choice of encoding below the edge: it is made to fit,
    // with the margin the window keeps for a frame and a title bar.
    fitToScreen(dialog, view);
    QObject::connect(dialog, &QFileDialog::fileSelected, view, [view, dialog, utf8](const QString& path) {
        const auto encoding =
            dialog->selectedNameFilter() == utf8 ? LogView::Encoding::Utf8 : LogView::Encoding::CodePage936;
        view->saveTo(path, encoding);
    });
    dialog->open();
}

void tellSaveFailure(LogView* view, const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("TQX2740"), message, QMessageBox::Ok,
                                view->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace ui
