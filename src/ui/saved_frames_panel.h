#pragma once
// 常用帧: the saved frames, a small window of their own beside the main one. Each has a name, its
// bytes (typed as the hex box takes them, or copied from the work log) or a text with its
// encoding, and an optional repeat (every N ms, N times or until 停止). One is sent by one click
// on its button, or by Ctrl+1…Ctrl+9 in the main window (the first nine); the list under the
// buttons chooses the one the fields below show, to change or delete it. The list is kept in the
// remembered settings in the form of `tqx-say --frames` (tools/frame_list.h), so a bench script
// and the window share it. The repeat itself is the controller's (core/frame_repeat.h).

#include "tools/frame_list.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QGridLayout;
class QPushButton;
class QSpinBox;

namespace core {
class ConsoleController;
class RememberedSettings;
} // namespace core

namespace ui {

class SavedFramesPanel : public QWidget {
    Q_OBJECT
public:
    explicit SavedFramesPanel(QWidget* parent = nullptr);

    // The controller sends.
    void setController(core::ConsoleController* controller);
    // The settings keep the list: it is read from them now and written at every change.
    void setRemembered(core::RememberedSettings* remembered);
    const QList<tools::ListedFrame>& frames() const { return m_frames; }
    // A frame's bytes from the work log (保存为常用帧): added under a name of its own, chosen,
    // and the panel shown with its name ready to be changed.
    void addBytes(const QByteArray& bytes);
    // Sends the frame at index (Ctrl+1 is 0); false when there is none.
    bool sendAt(int index);

    // At most this many frames, each at most this long (bytes, or characters of a text): the
    // list stays a small part of the settings file.
    static constexpr int kMaxFrames = 32;
    static constexpr int kMaxFrameLength = 512;

private:
    void build();
    void refreshList();
    void showChosen();
    int chosen() const;                             // the frame the fields show, or -1
    std::optional<tools::ListedFrame> fromEditor(); // nullopt: told in the status line
    void addFromEditor();
    void updateFromEditor();
    void removeChosen();
    void store();
    void tell(const QString& text, bool problem);
    void repeatChanged();
    QString describe(const tools::ListedFrame& frame) const;

    core::ConsoleController* m_controller = nullptr;
    core::RememberedSettings* m_remembered = nullptr;
    QList<tools::ListedFrame> m_frames;
    QGridLayout* m_buttons = nullptr;
    QComboBox* m_choice = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_content = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_encoding = nullptr;
    QSpinBox* m_every = nullptr;
    QSpinBox* m_times = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace ui
