#pragma once
// The internal controls of the window in a row of their own, for the engineering mode: the
// internal test, the version query and continuous playback with its seconds box. Without that
// mode they stay hidden and disabled where the window keeps them.

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ui {

struct InternalControls {
    QPushButton* command14 = nullptr; // 内部测试
    QPushButton* command12 = nullptr; // 内部版本查询
    QPushButton* command3 = nullptr;  // 内部连续播放
    QPlainTextEdit* text2 = nullptr;  // its seconds
};

// Moves the controls into a new row (a child of `client`, to be placed by the caller), shows
// and enables them. The row looks like the command row: buttons of its height side by side.
QWidget* buildInternalRow(QWidget* client, const InternalControls& controls);

// The row's height in pixels at the window's design size.
constexpr int kInternalRowHeight = 36;

} // namespace ui
