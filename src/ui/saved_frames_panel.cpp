/*
 * Keeps one ordered list of frames in step with a grid of send buttons, a chooser and an editor.
 * An edit goes from the editor's fields through a check into the list; the whole list is then
 * written to the remembered settings, and buttons and chooser are rebuilt from it. A button sends
 * its list entry through the controller, whose repeat signals come back as status text and switch
 * the stop button. Settings and controller are set after construction, and the code that uses them
 * copes with either being absent.
 */
#include "ui/saved_frames_panel.h"

#include "core/console_controller.h"
#include "core/remembered_settings.h"
#include "log/frame_record.h"
#include "tools/hex_text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Only marked for translation here; tr() looks it up where it is shown, so the context given must
// stay this class's name.
const char* const kHexFormat = QT_TRANSLATE_NOOP("ui::SavedFramesPanel", "格式不匹配，不是16进制数值");

} // namespace

// Qt::Window gives the panel a window of its own even when it has a parent.
SavedFramesPanel::SavedFramesPanel(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("savedFramesPanel"));
    setWindowTitle(tr("常用帧"));
    build();
}

void SavedFramesPanel::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* buttonArea = new QWidget(this);
    buttonArea->setObjectName(QStringLiteral("savedFrameButtons"));
    m_buttons = new QGridLayout(buttonArea);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(4);
    layout->addWidget(buttonArea);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("savedFrameChoice"));
    m_choice->setAccessibleName(tr("编辑常用帧"));
    m_stop = new QPushButton(tr("停止重复"), this);
    m_stop->setObjectName(QStringLiteral("savedFrameStop"));
    m_stop->setEnabled(false);
    auto* remove = new QPushButton(tr("删除"), this);
    remove->setObjectName(QStringLiteral("savedFrameRemove"));
    buttons->addWidget(m_choice, 1);
    buttons->addWidget(remove);
    buttons->addWidget(m_stop);
    layout->addLayout(buttons);

    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("savedFrameName"));
    m_content = new QLineEdit(this);
    m_content->setObjectName(QStringLiteral("savedFrameContent"));
    m_content->setPlaceholderText(QStringLiteral("FD 00 01 21"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("savedFrameKind"));
    m_kind->addItems({tr("十六进制"), tr("文本")});
    m_encoding = new QComboBox(this);
    m_encoding->setObjectName(QStringLiteral("savedFrameEncoding"));
    // The row number itself is stored as a frame's encoding and set back from it, so the order of
    // these items must not change.
    m_encoding->addItems({QStringLiteral("GB2312"), QStringLiteral("GBK"), QStringLiteral("BIG5"),
                          tr("Unicode小头"), tr("Unicode大头")});
    m_encoding->setCurrentIndex(1);
    m_every = new QSpinBox(this);
    m_every->setObjectName(QStringLiteral("savedFrameEvery"));
    m_every->setRange(0, tools::kMaxWaitMs);
    m_every->setSuffix(tr(" 毫秒"));
    // Qt shows the special text in place of the number at the spin box's minimum, so both this
    // range and the one below have to start at 0.
    m_every->setSpecialValueText(tr("应答后即发"));
    m_times = new QSpinBox(this);
    m_times->setObjectName(QStringLiteral("savedFrameTimes"));
    m_times->setRange(0, tools::kMaxRepeat);
    // A new spin box would stand at 0, which here means repeating until stopped; 1 makes a single
    // send the default.
    m_times->setValue(1);
    m_times->setSpecialValueText(tr("直到停止"));
    form->addRow(tr("名称"), m_name);
    form->addRow(tr("内容"), m_content);
    form->addRow(tr("类型"), m_kind);
    form->addRow(tr("文本编码"), m_encoding);
    form->addRow(tr("重复间隔"), m_every);
    form->addRow(tr("发送次数"), m_times);
    layout->addLayout(form);

    auto* edits = new QHBoxLayout;
    auto* add = new QPushButton(tr("添加"), this);
    add->setObjectName(QStringLiteral("savedFrameAdd"));
    auto* update = new QPushButton(tr("保存修改"), this);
    update->setObjectName(QStringLiteral("savedFrameUpdate"));
    edits->addWidget(add);
    edits->addWidget(update);
    layout->addLayout(edits);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("savedFrameStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    const auto kindChanged = [this] { m_encoding->setEnabled(m_kind->currentIndex() == 1); };
    connect(m_kind, &QComboBox::currentIndexChanged, this, kindChanged);
    // Connecting does not run the slot, so it is called once to match the first kind, hexadecimal,
    // for which the encoding is disabled.
    kindChanged();
    connect(m_choice, &QComboBox::currentIndexChanged, this, &SavedFramesPanel::showChosen);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stopSavedFrame();
    });
    connect(remove, &QPushButton::clicked, this, &SavedFramesPanel::removeChosen);
    connect(add, &QPushButton::clicked, this, &SavedFramesPanel::addFromEditor);
    connect(update, &QPushButton::clicked, this, &SavedFramesPanel::updateFromEditor);
    resize(440, 420);
}

// Without settings the list stays as it is and lasts only as long as the panel. Frames beyond
// kMaxFrames are left out on reading, so the next store() writes the list without them.
void SavedFramesPanel::setRemembered(core::RememberedSettings* remembered)
{
    m_remembered = remembered;
    if (m_remembered) {
        const tools::FrameListParse parsed = tools::parseFrameList(m_remembered->savedFrames());
        m_frames = parsed.frames.mid(0, kMaxFrames);
    }
    refreshList();
}

// repeatChanged() reads the controller without checking it: it is connected only here, once there
// is one.
void SavedFramesPanel::setController(core::ConsoleController* controller)
{
    m_controller = controller;
    if (!m_controller)
        return;
    const core::FrameRepeat& repeat = m_controller->savedFrameRepeat();
    connect(&repeat, &core::FrameRepeat::runningChanged, this, &SavedFramesPanel::repeatChanged);
    connect(&repeat, &core::FrameRepeat::sentChanged, this, &SavedFramesPanel::repeatChanged);
}

// One line for the chooser and the tooltips. A single send without a wait gets no note; repeat 0
// with a wait of 500 gives “（每 500 毫秒，直到停止）”.
QString SavedFramesPanel::describe(const tools::ListedFrame& frame) const
{
    QString what = frame.isText ? frame.text : core::hexItems(frame.bytes, QString()).trimmed();
    // 39 characters and the ellipsis make 40, the longest content shown.
    if (what.size() > 40)
        what = what.left(39) + u'…';
    QString repeat;
    if (frame.repeat != 1 || frame.waitMs != 0) {
        const QString times = frame.repeat == 0 ? tr("直到停止") : tr("%1 次").arg(frame.repeat);
        repeat = frame.waitMs > 0 ? tr("（每 %1 毫秒，%2）").arg(frame.waitMs).arg(times)
                                  : tr("（%1）").arg(times);
    }
    return frame.name + QStringLiteral("：") + what + repeat;
}

// The chooser has one row more than the list, the one for a new frame. With 3 frames that is row
// 3, which gives -1, as does an empty chooser.
int SavedFramesPanel::chosen() const
{
    const int i = m_choice->currentIndex();
    return i >= 0 && i < m_frames.size() ? i : -1;
}

void SavedFramesPanel::refreshList()
{
    // Read before clear() loses it: this row is what keeps the user's place across the rebuild.
    const int was = m_choice->currentIndex();
    // takeAt() hands over the layout item but does not delete the button in it, so both are
    // deleted.
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Clearing and filling change the current row; unblocked, each change would run showChosen()
    // on a half-built list. It is called once at the end instead.
    const QSignalBlocker quiet(m_choice);
    m_choice->clear();
    constexpr int kColumns = 3;
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        const tools::ListedFrame& f = m_frames[i];
        const QString key = i < 9 ? QStringLiteral("%1 ").arg(i + 1) : QString();
        auto* button = new QPushButton(key + f.name, m_buttons->parentWidget());
        button->setObjectName(QStringLiteral("savedFrame%1").arg(i + 1));
        button->setToolTip(describe(f) + (i < 9 ? tr("\n快捷键：Ctrl+%1").arg(i + 1) : QString()));
        button->setAccessibleName(f.name);
        // The button holds a position, not a frame. That stays right because each change to the
        // list is followed by a rebuild of the buttons.
        connect(button, &QPushButton::clicked, this, [this, i] { sendAt(int(i)); });
        m_buttons->addWidget(button, int(i / kColumns), int(i % kColumns));
        m_choice->addItem(key + describe(f));
    }
    m_choice->addItem(tr("（新的常用帧）"));
    // The new-frame row is there even for an empty list, so the upper bound is never below 0. The
    // first fill comes with -1 and lands on row 0; after the last of 3 frames is removed, row 2 is
    // the new-frame row.
    m_choice->setCurrentIndex(std::clamp(was, 0, m_choice->count() - 1));
    showChosen();
}

void SavedFramesPanel::showChosen()
{
    const int row = chosen();
    // Kind and encoding are left as they were, so several frames of one sort can be entered in a
    // row.
    if (row < 0) {
        m_name->clear();
        m_content->clear();
        m_every->setValue(0);
        m_times->setValue(1);
        return;
    }
    const tools::ListedFrame& f = m_frames[row];
    m_name->setText(f.name);
    m_kind->setCurrentIndex(f.isText ? 1 : 0);
    m_content->setText(f.isText ? f.text : core::hexItems(f.bytes, QString()));
    m_encoding->setCurrentIndex(f.encoding);
    m_every->setValue(f.waitMs);
    m_times->setValue(f.repeat);
}

void SavedFramesPanel::tell(const QString& text, bool problem)
{
    m_status->setText(text);
    m_status->setStyleSheet(problem ? QStringLiteral("color: #b00000") : QString());
}

// Reads the fields into a frame, or tells the reason and returns nothing. The list is not touched,
// so callers can simply stop on an empty result.
std::optional<tools::ListedFrame> SavedFramesPanel::fromEditor()
{
    tools::ListedFrame f;
    f.name = m_name->text().trimmed();
    f.isText = m_kind->currentIndex() == 1;
    f.encoding = m_encoding->currentIndex();
    f.waitMs = m_every->value();
    f.repeat = m_times->value();
    const QString content = m_content->text();
    if (f.isText) {
        f.text = content.trimmed();
        // Counted in UTF-16 units after trimming, not in the bytes the chosen encoding makes of
        // them.
        if (f.text.isEmpty() || f.text.size() > kMaxFrameLength) {
            tell(tr("文本须有 1 到 %1 个字符").arg(kMaxFrameLength), true);
            return std::nullopt;
        }
    } else {
        const tools::HexParse hex = tools::parseHexFrame(content);
        if (!hex.ok || hex.bytes.isEmpty()) {
            // Marks the character the parser stopped at; when it names no place, as a negative
            // position says, only the focus moves.
            if (hex.refusedAt >= 0)
                m_content->setSelection(int(hex.refusedAt), 1);
            m_content->setFocus();
            tell(tr(kHexFormat), true);
            return std::nullopt;
        }
        if (hex.bytes.size() > kMaxFrameLength) {
            tell(tr("一个常用帧最多 %1 个字节").arg(kMaxFrameLength), true);
            return std::nullopt;
        }
        f.bytes = hex.bytes;
    }
    // With 2 frames in the list the default name is 帧3. Names need not be unique, since frames are
    // found by position.
    if (f.name.isEmpty())
        f.name = tr("帧%1").arg(m_frames.size() + 1);
    return f;
}

void SavedFramesPanel::addFromEditor()
{
    if (m_frames.size() >= kMaxFrames) {
        tell(tr("最多保存 %1 个常用帧").arg(kMaxFrames), true);
        return;
    }
    const std::optional<tools::ListedFrame> f = fromEditor();
    if (!f)
        return;
    m_frames << *f;
    store();
    // Runs before the rebuild on purpose. With 2 frames before, the new one is at 2, which in the
    // old chooser is still the new-frame row; refreshList() keeps row 2, and it then shows the
    // added frame.
    m_choice->setCurrentIndex(int(m_frames.size()) - 1);
    refreshList();
    tell(tr("已添加“%1”").arg(f->name), false);
}

// On the new-frame row there is nothing to overwrite, so saving adds instead. Otherwise the frame
// keeps its position, and with it its button and shortcut number.
void SavedFramesPanel::updateFromEditor()
{
    const int row = chosen();
    if (row < 0) {
        addFromEditor();
        return;
    }
    std::optional<tools::ListedFrame> f = fromEditor();
    if (!f)
        return;
    m_frames[row] = *f;
    store();
    refreshList();
    tell(tr("已保存“%1”").arg(f->name), false);
}

// The same row stays chosen, so the editor moves on to the frame that followed, or to the
// new-frame row after the last. Later frames move up one shortcut number.
void SavedFramesPanel::removeChosen()
{
    const int row = chosen();
    if (row < 0)
        return;
    m_frames.removeAt(row);
    store();
    refreshList();
}

void SavedFramesPanel::addBytes(const QByteArray& bytes)
{
    // Shown before the checks, so that a refusal can be read in the status line too.
    show();
    raise();
    activateWindow();
    if (m_frames.size() >= kMaxFrames) {
        tell(tr("最多保存 %1 个常用帧").arg(kMaxFrames), true);
        return;
    }
    if (bytes.isEmpty() || bytes.size() > kMaxFrameLength) {
        tell(tr("一个常用帧最多 %1 个字节").arg(kMaxFrameLength), true);
        return;
    }
    tools::ListedFrame f;
    f.bytes = bytes;
    f.name = tr("帧%1").arg(m_frames.size() + 1);
    m_frames << f;
    store();
    m_choice->setCurrentIndex(int(m_frames.size()) - 1);
    refreshList();
    tell(tr("已添加“%1”：可改名称与重复，再按“保存修改”").arg(f.name), false);
    // Has to follow refreshList(), which refills the name field and would drop the selection.
    m_name->setFocus();
    m_name->selectAll();
}

// Sends the stored frame, not unsaved edits in the fields. True means only that the controller was
// given it; an index outside the list is refused.
bool SavedFramesPanel::sendAt(int index)
{
    if (!m_controller || index < 0 || index >= m_frames.size())
        return false;
    m_controller->sendSavedFrame(m_frames[index]);
    return true;
}

// Writes the whole list, so it must follow the change to m_frames.
void SavedFramesPanel::store()
{
    if (m_remembered)
        m_remembered->setSavedFrames(tools::writeFrameList(m_frames));
}

// Serves both signals, start or stop and each count. Times 0 has no total to show; 2 sent of 5
// reads “已发 2 / 5 帧”. A repeat that stopped with nothing sent leaves the last message standing.
void SavedFramesPanel::repeatChanged()
{
    const core::FrameRepeat& repeat = m_controller->savedFrameRepeat();
    m_stop->setEnabled(repeat.running());
    if (repeat.running())
        tell(repeat.times() == 0 ? tr("重复发送中：已发 %1 帧").arg(repeat.sent())
                                 : tr("重复发送中：已发 %1 / %2 帧").arg(repeat.sent()).arg(repeat.times()),
             false);
    else if (repeat.sent() > 0)
        tell(tr("重复发送结束：共发 %1 帧").arg(repeat.sent()), false);
}

} // namespace ui
