#include "ui/form1.h"

#include "core/console_controller.h"
#include "core/remembered_settings.h"
#include "serial/line_settings.h"
#include "text/ui_language.h"
#include "tools/attribute_tags.h"
#include "ui/elided_label.h"
#include "ui/internal_row.h"
#include "ui/keyboard_focus.h"
#include "ui/level_slider.h"
#include "ui/log_find_bar.h"
#include "ui/log_line_meaning.h"
#include "ui/log_save_dialog.h"
#include "ui/log_view.h"
#include "ui/log_view_accessible.h"
#include "ui/saved_frames_panel.h"
#include "ui/screen_fit.h"
#include "ui/timeline_window.h"
#include "ui/widget_views.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace ui {

namespace {

const char* const kCaption = QT_TRANSLATE_NOOP("ui::Form1", "Korvena-TQX2740语音合成芯片-PC端演示程序 V3.0");

// Rectangles of the design are in twips, 15 to a pixel at 96 dpi.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

// An English caption marks its mnemonic with '&'; a screen reader names the control without it.
QString withoutMnemonic(QString caption)
{
    return caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// The least room between a button's caption and the edges of its face, on each side: the
// layout gives no button less than that, in any language.
constexpr int kCaptionRoom = 4;

void keepCaptionRoom(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect face = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int frame = option.rect.width() - face.width();
    const int ink = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
    button->setMinimumWidth(std::max(button->minimumWidth(), ink + 2 * kCaptionRoom + frame));
}

QStringList numbered(int from, int to, int width)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

} // namespace

template <typename W> W* Form1::named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void Form1::place(QWidget* widget, int left, int top, int width, int height, Across across, Down down)
{
    m_placed.push_back({widget, QRect(px(left), px(top), px(width), px(height)), across, down});
}

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr(kCaption));
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setMinimumSize(kClientWidth, kClientHeight);
    m_client->installEventFilter(this);
    setCentralWidget(m_client);

    buildSendArea(m_client);
    buildCommandRow(m_client);
    buildLogArea(m_client);
    buildHexArea(m_client);
    buildSettings(m_client);
    buildSpeechAttributes(m_client);
    buildOther(m_client);
    buildInternalAndHidden(m_client);
    buildStatusBar();
    buildKeys();

    m_messages = std::make_unique<DialogMessages>(this);
    m_views.messages = m_messages.get();

    m_statsDebounce.setSingleShot(true);
    m_statsDebounce.setInterval(60);
    for (QPushButton* button : m_client->findChildren<QPushButton*>())
        keepCaptionRoom(button);
    fitScreen();
    // On a screen too small for the design the window takes all the screen it has.
    const QSize design(kClientWidth, kClientHeight + statusBar()->sizeHint().height());
    resize(m_scroll ? fittedSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) : design);
    relayout();
}

Form1::~Form1() = default;

void Form1::buildSendArea(QWidget* client)
{
    auto* frame = named(new QGroupBox(tr("发送文本--（PC默认为GBK编码格式）"), client), "Frame1");
    m_frame1 = frame;
    place(frame, 120, 120, 8415, 3852, Across::Grows, Down::GrowsWithSendText);
    auto* text3 = named(new ParagraphTextEdit(frame), "Text3");
    m_w.Text3 = text3;
    text3->setPlainText(QStringLiteral("欢迎光临\n"));
    text3->setAccessibleName(withoutMnemonic(tr("发送文本")));
    text3->setTabChangesFocus(true);
    text3->installEventFilter(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(text3);
    auto textBox = std::make_unique<PlainTextBox>(text3);
    m_text3 = textBox.get();
    m_views.sendText = textBox.get();
    m_textBoxes.push_back(std::move(textBox));

    // Controls under the frame's bottom edge: they exist, nobody sees them.
    auto* command20 = named(new QPushButton(tr("插入"), frame), "Command20");
    auto* check2 = named(new QCheckBox(tr("按姓名处理"), frame), "Check2");
    auto* check3 = named(new QCheckBox(tr("读标点符号"), frame), "Check3");
    auto* check4 = named(new QCheckBox(tr("1读成\"幺\""), frame), "Check4");
    // Start-up ticks them, so that the window shows the reading options as it was designed; no
    // frame depends on them and nothing reads them.
    check2->setChecked(true);
    check3->setChecked(true);
    check4->setChecked(true);
    for (QWidget* hidden : {static_cast<QWidget*>(command20), static_cast<QWidget*>(check2),
                            static_cast<QWidget*>(check3), static_cast<QWidget*>(check4)})
        hidden->hide();

    // 记住发送文本 stands in the frame's caption line, after the caption.
    auto* captionLine = new QWidget(frame);
    captionLine->setObjectName(QStringLiteral("sendCaptionLine"));
    auto* captionLayout = new QHBoxLayout(captionLine);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    m_keepSendText = named(new QCheckBox(tr("记住发送文本"), captionLine), "keepSendText");
    m_keepSendText->setToolTip(tr("初始默认文本.txt为空时，下次启动时发送文本框保留本次的文本"));
    captionLayout->addWidget(m_keepSendText);
    const int captionEnd = frame->fontMetrics().horizontalAdvance(frame->title()) + 24;
    captionLine->setGeometry(captionEnd, -2, captionLine->sizeHint().width(), 20);
    captionLine->raise();

    auto* label5 = named(new QLabel(tr("背景音乐:"), client), "Label5");
    label5->hide();
}

void Form1::buildCommandRow(QWidget* client)
{
    // One row under the send-text area; the cache controls continue it in the right column.
    auto* row = new QWidget(client);
    row->setObjectName(QStringLiteral("commandRow"));
    m_commandRow = row;
    place(row, 120, 4140, 8415, 720, Across::Grows, Down::MovesWithLog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const std::tuple<const char*, const char*, QPushButton * Wired::*> buttons[] = {
        {"Command6", QT_TR_NOOP("合成"), &Wired::Command6},
        {"Command7", QT_TR_NOOP("停止"), &Wired::Command7},
        {"Command8", QT_TR_NOOP("暂停"), &Wired::Command8},
        {"Command9", QT_TR_NOOP("恢复"), &Wired::Command9},
        {"Command28", QT_TR_NOOP("查询"), &Wired::Command28},
        {"Command11", QT_TR_NOOP("唤醒"), &Wired::Command11},
        {"Command5", QT_TR_NOOP("STANDBY"), &Wired::Command5},
        {"Command15", QT_TR_NOOP("清空"), &Wired::Command15},
    };
    for (const auto& [name, caption, slot] : buttons) {
        auto* button = named(new QPushButton(tr(caption), row), name);
        button->setMinimumHeight(30);
        layout->addWidget(button);
        m_w.*slot = button;
    }
    m_w.Command6->setToolTip(tr("合成所选文本（未选时合成全部文本）。快捷键：Ctrl+Enter"));
    m_w.Command7->setToolTip(tr("停止播放。快捷键：Esc"));
    m_command6 = std::make_unique<WidgetButton>(m_w.Command6);
    m_views.synthesize = m_command6.get();

    auto* cache = new QWidget(client);
    cache->setObjectName(QStringLiteral("cacheRow"));
    m_cacheRow = cache;
    place(cache, 8580, 4080, 3345, 780, Across::MovesRight, Down::MovesWithLog);
    auto* cacheLayout = new QHBoxLayout(cache);
    cacheLayout->setContentsMargins(0, 0, 0, 0);
    cacheLayout->setSpacing(2);
    auto addList = [&](const char* labelName, const char* labelText, const char* comboName,
                       const QStringList& items) {
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        auto* label = named(new QLabel(tr(labelText), cache), labelName);
        auto* combo = named(new QComboBox(cache), comboName);
        combo->addItems(items);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setAccessibleName(withoutMnemonic(tr(labelText)));
        label->setBuddy(combo);
        column->addWidget(label);
        column->addWidget(combo);
        cacheLayout->addLayout(column);
        m_values.push_back(std::make_unique<ComboListBox>(combo));
        return m_values.back().get();
    };
    auto* command10 = named(new QPushButton(tr("缓存存储"), cache), "Command10");
    m_w.Command10 = command10;
    command10->setMinimumHeight(30);
    command10->setMaximumWidth(58);
    cacheLayout->addWidget(command10);
    m_views.cacheSegment = addList("Label11", QT_TR_NOOP("起始区段"), "Combo6", numbered(0, 15, 1));
    auto* command13 = named(new QPushButton(tr("缓存播放"), cache), "Command13");
    m_w.Command13 = command13;
    command13->setMinimumHeight(30);
    command13->setMaximumWidth(58);
    cacheLayout->addWidget(command13);
    m_views.cacheReplays = addList("Label12", QT_TR_NOOP("重播次数"), "Combo7", numbered(1, 15, 2));
}

void Form1::buildLogArea(QWidget* client)
{
    auto* frame = named(new QGroupBox(tr("工作记录："), client), "Frame2");
    m_frame2 = frame;
    place(frame, 120, 4920, 8415, 2535, Across::Grows, Down::GrowsWithLog);
    installLogViewAccessibility();
    auto* text4 = named(new LogView(frame), "Text4");
    // The log stays Chinese; in the English window each line's tooltip says what it means.
    if (text::translationInstalled(QStringLiteral("tqx-console_en")))
        text4->setLineMeaning(englishMeaning);
    m_logView = text4;
    text4->setAccessibleName(withoutMnemonic(tr("工作记录：")));
    // 另存为… of the box's menu: the window's dialog, and a message when the save fails.
    connect(text4, &LogView::saveRequested, text4, [text4] { offerSaveAs(text4); });
    connect(text4, &LogView::saved, text4, [text4](bool ok, const QString& message) {
        if (!ok)
            tellSaveFailure(text4, message);
    });
    QPalette palette = text4->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    text4->setPalette(palette);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(text4);
    layout->addWidget(named(new LogFindBar(text4, frame), "logFindBar"));
    m_text4 = std::make_unique<ViewLogBox>(text4);
    m_views.workLog = m_text4.get();

    // The two switches stand in the frame's caption line.
    auto* captionLine = new QWidget(frame);
    captionLine->setObjectName(QStringLiteral("logCaptionLine"));
    auto* captionLayout = new QHBoxLayout(captionLine);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    auto* check5 = named(new QCheckBox(tr("加\"0x\"显示"), captionLine), "Check5");
    auto* check1 = named(new QCheckBox(tr("回传解释"), captionLine), "Check1");
    // Off at every start: a log read by a program keeps its shape unless the user asks.
    auto* check6 = named(new QCheckBox(tr("显示时间"), captionLine), "Check6");
    m_w.Check5 = check5;
    m_w.Check1 = check1;
    m_w.Check6 = check6;
    check1->setChecked(true);
    captionLayout->addWidget(check5);
    captionLayout->addWidget(check1);
    captionLayout->addWidget(check6);
    captionLine->setGeometry(90, -2, 290, 20);
    captionLine->raise();
    m_values.push_back(std::make_unique<ButtonCheckBox>(check5));
    m_views.hexPrefix = m_values.back().get();
    m_values.push_back(std::make_unique<ButtonCheckBox>(check1));
    m_views.interpretReplies = m_values.back().get();
    m_values.push_back(std::make_unique<ButtonCheckBox>(check6));
    m_views.timeStamps = m_values.back().get();
}

void Form1::buildHexArea(QWidget* client)
{
    auto* frame =
        named(new QGroupBox(tr("发送编码--（用户自已自由定义要发送的16进制编码）（可测试任意编码格式）"
                               "（格式严格匹配，格式为：2位16进制数值+1个空格符）"),
                            client),
              "Frame3");
    m_frame3 = frame;
    place(frame, 0, 7560, 11940, 1965, Across::Grows, Down::MovesToBottom);
    auto* text5 = named(new ParagraphTextEdit(frame), "Text5");
    text5->setPlainText(
        QStringLiteral("FD 00 1E 01 01 BB B6 D3 AD B9 DB BF B4 D3 EF D2 F4 BA CF B3 C9 CF B5 CD B3 B5 "
                       "C4 D1 DD CA BE A3 A1\n"));
    text5->setAccessibleName(withoutMnemonic(tr("发送编码")));
    text5->setTabChangesFocus(true);
    text5->installEventFilter(this);
    m_w.Text5 = text5;
    auto textBox = std::make_unique<PlainTextBox>(text5);
    m_views.hexEntry = textBox.get();
    m_textBoxes.push_back(std::move(textBox));

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(text5, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    m_w.Command29 = named(new QPushButton(tr("直接播放"), frame), "Command29");
    m_w.Command30 = named(new QPushButton(tr("添加命令头播放(自动)"), frame), "Command30");
    m_w.Command1 = named(new QPushButton(tr("清空发送区"), frame), "Command1");
    for (QPushButton* button : {m_w.Command29, m_w.Command30, m_w.Command1})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    auto* encoding = new QVBoxLayout;
    encoding->addStretch(1);
    auto* label13 = named(new QLabel(tr("编码选择："), frame), "Label13");
    auto* combo5 = named(new QComboBox(frame), "Combo5");
    m_w.Combo5 = combo5;
    combo5->addItems({QStringLiteral("GB2312"), QStringLiteral("GBK"), QStringLiteral("BIG5"),
                      tr("Unicode小头"), tr("Unicode大头")});
    combo5->setAccessibleName(withoutMnemonic(tr("编码选择：")));
    label13->setBuddy(combo5);
    encoding->addWidget(label13);
    encoding->addWidget(combo5);
    layout->addLayout(encoding);
    m_values.push_back(std::make_unique<ComboListBox>(combo5));
    m_views.encoding = m_values.back().get();
}

void Form1::buildSettings(QWidget* client)
{
    auto* frame = named(new QGroupBox(tr("系统设置"), client), "Frame4");
    m_frame4 = frame;
    place(frame, 8880, 120, 2895, 1332, Across::MovesRight, Down::Stays);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    auto* option3 = named(new QRadioButton(tr("串口"), frame), "Option3");
    auto* option4 = named(new QRadioButton(tr("内部USB(SPI)"), frame), "Option4");
    option3->setChecked(true);
    option4->setEnabled(false); // internal: the user cannot choose the bridge
    m_w.Option3 = option3;
    m_w.Option4 = option4;
    grid->addWidget(option3, 0, 0);
    grid->addWidget(option4, 0, 1);
    auto* label9 = named(new QLabel(tr("端口号"), frame), "Label9");
    auto* combo1 = named(new QComboBox(frame), "Combo1");
    m_w.Combo1 = combo1;
    combo1->addItems(serial::portListTexts());
    combo1->setAccessibleName(withoutMnemonic(tr("端口号")));
    label9->setBuddy(combo1);
    auto* label10 = named(new QLabel(tr("波特率"), frame), "Label10");
    auto* combo2 = named(new QComboBox(frame), "Combo2");
    m_w.Combo2 = combo2;
    for (const serial::LineSpeed& speed : serial::kLineSpeeds)
        combo2->addItem(tr("波特率%1").arg(speed.baudRate));
    combo2->setAccessibleName(withoutMnemonic(tr("波特率")));
    label10->setBuddy(combo2);
    grid->addWidget(label9, 1, 0);
    grid->addWidget(combo1, 1, 1);
    grid->addWidget(label10, 2, 0);
    grid->addWidget(combo2, 2, 1);
    m_values.push_back(std::make_unique<ButtonCheckBox>(option4));
    m_views.bridgeTransport = m_values.back().get();
    m_values.push_back(std::make_unique<ComboListBox>(combo1));
    m_views.port = m_values.back().get();
    m_values.push_back(std::make_unique<ComboListBox>(combo2));
    m_views.lineSpeed = m_values.back().get();

    // Under the frame's bottom edge.
    auto* command27 = named(new QPushButton(tr("同时发送"), frame), "Command27");
    command27->hide();
    auto* outputFrame = named(new QGroupBox(tr("输出方式选择"), frame), "Frame7");
    auto* combo3 = named(new QComboBox(outputFrame), "Combo3");
    combo3->addItems({tr("DA输出"), tr("PWM 输出(默认)")});
    combo3->setAccessibleName(withoutMnemonic(tr("输出方式选择")));
    combo3->setCurrentIndex(1); // PWM, the entry its caption calls the default; nothing reads it
    named(new QPushButton(tr("输出方式设置"), outputFrame), "Command26");
    outputFrame->hide();
}

void Form1::buildSpeechAttributes(QWidget* client)
{
    auto* frame = named(new QGroupBox(tr("TTS属性"), client), "Frame5");
    m_frame5 = frame;
    place(frame, 8880, 1560, 2895, 2412, Across::MovesRight, Down::Stays);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    auto* label8 = named(new QLabel(tr("发音人"), frame), "Label8");
    auto* combo4 = named(new QComboBox(frame), "Combo4");
    m_w.Combo4 = combo4;
    combo4->addItems(tools::voiceNames());
    for (int i = 0; i < combo4->count(); ++i)
        combo4->setItemData(i, tr("发送 %1").arg(QString::fromLatin1(tools::voiceTag(i))), Qt::ToolTipRole);
    combo4->setAccessibleName(withoutMnemonic(tr("发音人")));
    label8->setBuddy(combo4);
    grid->addWidget(label8, 0, 0);
    grid->addWidget(combo4, 0, 1, 1, 2);
    m_values.push_back(std::make_unique<ComboListBox>(combo4));
    m_views.voice = m_values.back().get();
    const std::tuple<const char*, const char*, char, const char*, view::ValueControl**, QScrollBar * Wired::*>
        sliders[] = {
            {"Label1", QT_TR_NOOP("音量"), 'v', "HScroll1", &m_views.volume, &Wired::HScroll1},
            {"Label3", QT_TR_NOOP("语调"), 't', "HScroll3", &m_views.tone, &Wired::HScroll3},
            {"Label2", QT_TR_NOOP("语速"), 's', "HScroll2", &m_views.speed, &Wired::HScroll2},
        };
    installLevelSliderAccessibility();
    int row = 1;
    for (const auto& [labelName, labelText, letter, barName, slot, wired] : sliders) {
        auto* label = named(new QLabel(tr(labelText), frame), labelName);
        auto* bar = named(new LevelSlider(tr(labelText), letter, frame), barName);
        m_w.*wired = bar;
        // The level beside the bar, wide enough for "10" so that the bar never moves.
        auto* level = new QLabel(frame);
        level->setObjectName(QString::fromLatin1(barName) + QStringLiteral("Level"));
        level->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        level->setFixedWidth(level->fontMetrics().horizontalAdvance(QStringLiteral("10")) + 2);
        bar->setLevelLabel(level);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setValue(tools::kSliderDefault);
        // One change per drag: the value is taken when the thumb is let go. Arrow and page
        // clicks, keys and the wheel still change it one step at a time.
        bar->setTracking(false);
        // A scroll bar's keys run as for a page (Left and Up towards the start); these are
        // levels: Right and Up raise, Left and Down lower, the wheel up raises.
        bar->setInvertedControls(false);
        bar->setAccessibleName(withoutMnemonic(tr(labelText)));
        bar->setFocusPolicy(Qt::StrongFocus);
        label->setBuddy(bar);
        grid->addWidget(label, row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(level, row, 2);
        m_values.push_back(std::make_unique<ScrollSlider>(bar));
        *slot = m_values.back().get();
        ++row;
    }
    m_w.Command34 = named(new QPushButton(tr("控制标记恢复默认值[d]"), frame), "Command34");
    grid->addWidget(m_w.Command34, row, 0, 1, 3);
}

void Form1::buildOther(QWidget* client)
{
    auto* frame = named(new QGroupBox(tr("其它"), client), "Frame6");
    m_frame6 = frame;
    place(frame, 8880, 5040, 2895, 2415, Across::MovesRight, Down::MovesWithLog);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 6, 10, 8);
    m_w.Command2 = named(new QPushButton(tr("清空--工作记录"), frame), "Command2");
    m_w.Command31 = named(new QPushButton(tr("载入--演示文本"), frame), "Command31");
    m_w.Command32 = named(new QPushButton(tr("载入----提示音"), frame), "Command32");
    m_timelineButton = named(new QPushButton(tr("时间线"), frame), "timelineButton");
    m_timelineButton->setToolTip(tr("会话时间线：每帧的发送、接收与播音时间。快捷键：Ctrl+T"));
    m_savedFramesButton = named(new QPushButton(tr("常用帧"), frame), "savedFramesButton");
    m_savedFramesButton->setToolTip(
        tr("常用帧：保存的帧，一键发送或定时重复。快捷键：Ctrl+1…Ctrl+9 发送前九个"));
    for (QPushButton* button : {m_w.Command2, m_w.Command31, m_w.Command32})
        layout->addWidget(button);
    // The last row holds two: the frame is as high as it was designed.
    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(4);
    lastRow->addWidget(m_timelineButton);
    lastRow->addWidget(m_savedFramesButton);
    layout->addLayout(lastRow);
    m_savedFrames = new SavedFramesPanel(this);
}

void Form1::buildInternalAndHidden(QWidget* client)
{
    // Internal controls: they exist with their handlers, but the window never makes them
    // available, so they are disabled and not shown.
    auto* command14 = named(new QPushButton(tr("内部测试"), client), "Command14");
    auto* command3 = named(new QPushButton(tr("内部连续播放"), client), "Command3");
    auto* text2 = named(new QPlainTextEdit(client), "Text2");
    auto* command12 = named(new QPushButton(tr("内部版本查询"), client), "Command12");
    text2->setAccessibleName(withoutMnemonic(tr("连续播放秒数")));
    m_w.Command14 = command14;
    m_w.Command3 = command3;
    m_w.Text2 = text2;
    m_w.Command12 = command12;
    place(command14, 8400, 5040, 450, 400, Across::MovesRight, Down::MovesWithLog);
    place(command3, 8400, 5520, 450, 400, Across::MovesRight, Down::MovesWithLog);
    place(text2, 8400, 6000, 450, 400, Across::MovesRight, Down::MovesWithLog);
    place(command12, 8400, 6480, 450, 400, Across::MovesRight, Down::MovesWithLog);
    for (QWidget* w : {static_cast<QWidget*>(command14), static_cast<QWidget*>(command3),
                       static_cast<QWidget*>(text2), static_cast<QWidget*>(command12)}) {
        w->setEnabled(false);
        w->hide();
    }
    auto textBox = std::make_unique<PlainTextBox>(text2);
    m_views.playbackSeconds = textBox.get();
    m_textBoxes.push_back(std::move(textBox));

    // Below the client area.
    auto* text1 = named(new QPlainTextEdit(QStringLiteral("30"), client), "Text1");
    auto* label6 = named(new QLabel(tr("每"), client), "Label6");
    auto* label7 = named(new QLabel(tr("秒"), client), "Label7");
    auto* command4 = named(new QPushButton(tr("重复播放--测试用"), client), "Command4");
    for (QWidget* w : {static_cast<QWidget*>(text1), static_cast<QWidget*>(label6),
                       static_cast<QWidget*>(label7), static_cast<QWidget*>(command4)})
        w->hide();
}

void Form1::showInternalControls()
{
    if (m_internalRow)
        return;
    const QWidget* moved[] = {m_w.Command14, m_w.Command3, m_w.Text2, m_w.Command12};
    std::erase_if(m_placed,
                  [&](const Placed& p) { return std::ranges::find(moved, p.widget) != std::end(moved); });
    m_internalRow = buildInternalRow(m_client, {m_w.Command14, m_w.Command12, m_w.Command3, m_w.Text2});
    // The row takes the top of the work log's place; the log keeps the rest and grows with the window.
    const int top = px(4920);
    for (Placed& p : m_placed) {
        if (p.widget == m_frame2)
            p.rect.adjust(0, kInternalRowHeight + 2, 0, 0);
    }
    m_placed.push_back({m_internalRow, QRect(px(120), top, px(8415), kInternalRowHeight), Across::Grows,
                        Down::MovesWithLog});
    m_w.Option4->setEnabled(true);
    // Tab goes through the row where it stands: after the rows above it, before the work log.
    QWidget* previous = m_frame2->previousInFocusChain();
    for (QWidget* w : {static_cast<QWidget*>(m_w.Command14), static_cast<QWidget*>(m_w.Command12),
                       static_cast<QWidget*>(m_w.Command3), static_cast<QWidget*>(m_w.Text2)}) {
        setTabOrder(previous, w);
        previous = w;
    }
    updateLeastSize();
    relayout();
}

void Form1::buildStatusBar()
{
    // The port and the chip's field give way on a bar too narrow for all its texts.
    auto* port = new ElidedLabel(statusBar());
    port->setObjectName(QStringLiteral("portStatus"));
    auto* run = new QLabel(statusBar());
    run->setObjectName(QStringLiteral("runStatus"));
    run->hide(); // shown while continuous playback or the internal test runs
    auto* chip = new ElidedLabel(statusBar());
    chip->setObjectName(QStringLiteral("chipStatus"));
    chip->setAccessibleName(tr("芯片状态"));
    auto* stats = new QLabel(statusBar());
    stats->setObjectName(QStringLiteral("textStats"));
    auto* notice = new ElidedToolButton(statusBar());
    notice->setObjectName(QStringLiteral("noticeStatus"));
    notice->setAutoRaise(true);
    notice->setAccessibleName(withoutMnemonic(tr("提示")));
    statusBar()->addWidget(port, 1);
    statusBar()->addWidget(run);
    statusBar()->addWidget(chip);
    statusBar()->addPermanentWidget(notice);
    statusBar()->addPermanentWidget(stats);
    m_status = std::make_unique<LabelStatusBar>(port, run, stats, notice, chip);
    m_views.status = m_status.get();
}

void Form1::fitScreen()
{
    // The client area keeps its design size as its least. On a screen too small for it (or at a
    // large scale) it goes into a scroll area, while the status bar stays in sight under it; on
    // any other screen the window is exactly as it always was, and pays nothing for scrolling.
    if (m_scroll)
        return;
    const QSize design(kClientWidth, kClientHeight + statusBar()->sizeHint().height());
    if (fittedSize(design) == design)
        return;
    QWidget* client = takeCentralWidget();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clientScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(client);
    setCentralWidget(m_scroll);
    updateLeastSize();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_screenWatched && windowHandle()) {
        m_screenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            fitScreen();
            resize(size().boundedTo(fittedSize(size())));
        });
    }
}

QSize Form1::fittedSize(QSize wanted) const
{
    return fittedToScreen(this, wanted);
}

void Form1::relayout()
{
    if (m_client->width() >= kClientWidth && m_client->height() >= kClientHeight)
        layoutAsDesigned();
    else
        layoutCompact();
}

void Form1::layoutAsDesigned()
{
    // Extra room goes to the text areas: the send text and the work log share the extra
    // height, the left block takes the extra width, the right column moves with it.
    const int dx = std::max(0, m_client->width() - kClientWidth);
    const int dy = std::max(0, m_client->height() - kClientHeight);
    const int sendShare = dy / 2;
    for (const Placed& p : m_placed) {
        QRect r = p.rect;
        if (p.across == Across::Grows)
            r.setWidth(r.width() + dx);
        else if (p.across == Across::MovesRight)
            r.translate(dx, 0);
        switch (p.down) {
        case Down::GrowsWithSendText:
            r.setHeight(r.height() + sendShare);
            break;
        case Down::MovesWithLog:
            r.translate(0, sendShare);
            break;
        case Down::GrowsWithLog:
            r.translate(0, sendShare);
            r.setHeight(r.height() + dy - sendShare);
            break;
        case Down::MovesToBottom:
            r.translate(0, dy);
            break;
        case Down::Stays:
            break;
        }
        p.widget->setGeometry(r);
    }
}

namespace {

// The least width a frame needs: its layout's, and the switches standing in its caption line.
int leastWidth(const QWidget* frame, const char* captionLine)
{
    int width = frame->minimumSizeHint().width();
    if (const auto* line = frame->findChild<const QWidget*>(QString::fromLatin1(captionLine)))
        width = std::max(width, line->x() + line->width() + 6);
    return width;
}

} // namespace

Form1::Compact Form1::measureCompact() const
{
    constexpr int margin = px(120);
    constexpr int gap = 6;
    constexpr int column = px(2895); // the right column's width in the design
    Compact c{};
    c.settingsWidth = std::max(column, m_frame4->minimumSizeHint().width());
    c.attributesWidth = std::max(column, m_frame5->minimumSizeHint().width());
    c.otherWidth = std::max(column, m_frame6->minimumSizeHint().width());
    c.cacheWidth = std::max(px(3345), m_cacheRow->minimumSizeHint().width());
    c.topHeight = std::max({m_frame1->minimumSizeHint().height(), m_frame4->minimumSizeHint().height(),
                            m_frame5->minimumSizeHint().height()});
    c.rowHeight = std::max(m_commandRow->minimumSizeHint().height(), m_cacheRow->minimumSizeHint().height());
    c.otherHeight = m_frame6->sizeHint().height();
    c.hexHeight = m_frame3->minimumSizeHint().height();
    // The log's frame around kLeastLogRows rows of the box (the find bar, hidden until opened,
    // takes its place from them).
    const int logFrame = m_frame2->minimumSizeHint().height() - m_logView->minimumSizeHint().height() +
                         m_logView->heightForRows(kLeastLogRows);
    const int internalRow = m_internalRow ? kInternalRowHeight + 2 : 0;
    c.logHeight = std::max(c.otherHeight, logFrame + internalRow);
    const int internalWidth = m_internalRow ? m_internalRow->minimumSizeHint().width() : 0;
    const int width = std::max(
        {m_frame3->minimumSizeHint().width(),
         2 * margin + leastWidth(m_frame1, "sendCaptionLine") + gap + c.settingsWidth + gap +
             c.attributesWidth,
         2 * margin + m_commandRow->minimumSizeHint().width() + gap + c.cacheWidth,
         2 * margin + std::max(leastWidth(m_frame2, "logCaptionLine"), internalWidth) + gap + c.otherWidth});
    c.least = QSize(width, margin + c.topHeight + gap + c.rowHeight + gap + c.logHeight + gap + c.hexHeight);
    return c;
}

void Form1::layoutCompact()
{
    constexpr int margin = px(120);
    constexpr int gap = 6;
    const Compact c = measureCompact();
    const QSize size = m_client->size().expandedTo(c.least);
    const int w = size.width();
    // The top: the send text, then 系统设置 and TTS属性 at the right edge.
    const int attributesLeft = w - margin - c.attributesWidth;
    const int settingsLeft = attributesLeft - gap - c.settingsWidth;
    m_frame1->setGeometry(margin, margin, settingsLeft - gap - margin, c.topHeight);
    m_frame4->setGeometry(settingsLeft, margin, c.settingsWidth, c.topHeight);
    m_frame5->setGeometry(attributesLeft, margin, c.attributesWidth, c.topHeight);
    // The command row, and the cache controls at its right.
    const int rowTop = margin + c.topHeight + gap;
    const int cacheLeft = w - margin - c.cacheWidth;
    m_commandRow->setGeometry(margin, rowTop, cacheLeft - gap - margin, c.rowHeight);
    m_cacheRow->setGeometry(cacheLeft, rowTop, c.cacheWidth, c.rowHeight);
    // The hex area across the bottom; the work log, and 其它 at its right, take what is between.
    const int hexTop = size.height() - c.hexHeight;
    m_frame3->setGeometry(0, hexTop, w, c.hexHeight);
    const int logTop = rowTop + c.rowHeight + gap;
    const int logHeight = hexTop - gap - logTop;
    const int otherLeft = w - margin - c.otherWidth;
    const QRect log(margin, logTop, otherLeft - gap - margin, logHeight);
    if (m_internalRow) {
        m_internalRow->setGeometry(log.left(), log.top(), log.width(), kInternalRowHeight);
        m_frame2->setGeometry(log.adjusted(0, kInternalRowHeight + 2, 0, 0));
    } else {
        m_frame2->setGeometry(log);
    }
    m_frame6->setGeometry(otherLeft, logTop, c.otherWidth, std::min(c.otherHeight, logHeight));
    // What else is placed (the internal controls while they are not shown) keeps its place
    // beside 其它.
    QPoint otherMoved;
    for (const Placed& p : m_placed)
        if (p.widget == m_frame6)
            otherMoved = m_frame6->pos() - p.rect.topLeft();
    for (const Placed& p : m_placed) {
        const QWidget* regions[] = {m_frame1, m_frame2,     m_frame3,   m_frame4,     m_frame5,
                                    m_frame6, m_commandRow, m_cacheRow, m_internalRow};
        if (std::ranges::find(regions, p.widget) == std::end(regions))
            p.widget->setGeometry(p.rect.translated(otherMoved));
    }
}

void Form1::updateLeastSize()
{
    // Only a client area in a scroll area goes below the design's size: on a screen that
    // holds the design the window is exactly as it always was.
    m_client->setMinimumSize(m_scroll ? measureCompact().least : QSize(kClientWidth, kClientHeight));
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        relayout();
    // The shortcut acts in the active window; a key sent straight to a text box (by a test
    // tool, a screen reader) still presses 合成 instead of breaking the line.
    if (event->type() == QEvent::KeyPress && (watched == m_w.Text3 || watched == m_w.Text5)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_w.Text3 && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && recallSent(key->key()))
            return true;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            if (m_w.Command6->isEnabled())
                m_w.Command6->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Form1::recallSent(int key)
{
    // A text longer than any sent is the user's own; it is not even read.
    qsizetype longest = 0;
    for (const QString& sent : m_sent.entries())
        longest = std::max(longest, sent.size());
    if (m_sent.entries().isEmpty() || m_text3->length() > longest || m_text3->isLoading())
        return false;
    const QString shown = m_text3->text();
    const std::optional<QString> recalled = key == Qt::Key_Up ? m_sent.older(shown) : m_sent.newer(shown);
    if (!recalled)
        return false;
    m_text3->setText(*recalled);
    m_text3->setSelection(m_text3->length(), 0);
    return true;
}

void Form1::rememberSendText(core::RememberedSettings* settings)
{
    m_sendTextSettings = settings;
    if (!settings)
        return;
    m_keepSendText->setChecked(settings->keepsSendText());
    m_sendTextSave.setSingleShot(true);
    m_sendTextSave.setInterval(1000);
    connect(&m_sendTextSave, &QTimer::timeout, this, &Form1::keepSendText);
    connect(m_keepSendText, &QAbstractButton::toggled, this, [this](bool keep) {
        m_sendTextSettings->setKeepSendText(keep);
        if (keep)
            keepSendText();
    });
    connect(m_w.Text3, &QPlainTextEdit::textChanged, this, [this] {
        if (m_keepSendText->isChecked())
            m_sendTextSave.start();
    });
}

void Form1::keepSendText()
{
    m_sendTextSave.stop();
    if (!m_sendTextSettings || !m_keepSendText->isChecked() || m_text3->isLoading())
        return;
    if (!m_sendTextSettings->setSendText(m_text3->text()) && m_views.status)
        m_views.status->showNotice(tr("发送文本超过%1个字符，未记住；下次启动时发送文本框不保留它")
                                       .arg(core::RememberedSettings::kMaxSendText));
}

void Form1::buildKeys()
{
    m_keyboard = new KeyboardFocus(this);
    // On a small screen Tab scrolls to the control it reaches (the scroll area's own doing); a
    // shortcut or a mnemonic that moves the focus (Ctrl+F to the find bar, Alt+letter) does so
    // here. A click needs nothing: what is clicked is in sight.
    connect(m_keyboard, &KeyboardFocus::reached, this, [this](QWidget* widget) {
        if (m_scroll && m_scroll->widget() && m_scroll->widget()->isAncestorOf(widget))
            m_scroll->ensureWidgetVisible(widget);
    });
    // Ctrl+Return is 合成 wherever the focus is in the window; a text box would take it as a
    // line break otherwise. Esc is 停止 (keyPressEvent) only when nothing nearer wants it.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* synthesize = new QShortcut(keys, this);
        synthesize->setContext(Qt::WindowShortcut);
        connect(synthesize, &QShortcut::activated, this, [this] {
            if (m_w.Command6->isEnabled())
                m_w.Command6->click();
        });
    }
    auto* timeline = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    timeline->setContext(Qt::WindowShortcut);
    connect(timeline, &QShortcut::activated, this, &Form1::showTimeline);
    // Ctrl+1…Ctrl+9: the saved frames, in their list's order; nothing when there is none.
    for (int i = 0; i < 9; ++i) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { m_savedFrames->sendAt(i); });
    }
}

void Form1::showSavedFrames()
{
    m_savedFrames->show();
    m_savedFrames->raise();
    m_savedFrames->activateWindow();
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // Reaching the window, Esc was not taken by the focused control (the find bar closes on
    // it); a dialog or a list's popup gets its keys first, being a window of its own. An
    // input method's Esc ends its composition: what the window sees of it is left alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_keyboard->composing()) {
        m_w.Command7->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Form1::rememberGeometry(core::RememberedSettings* settings)
{
    m_remembered = settings;
    m_savedFrames->setRemembered(settings);
    if (!settings)
        return;
    // restoreGeometry refuses bytes it cannot read and keeps a window inside the screens.
    if (!settings->geometry().isEmpty()) {
        restoreGeometry(settings->geometry());
        fitScreen();
    }
    m_geometrySave.setSingleShot(true);
    m_geometrySave.setInterval(500);
    connect(&m_geometrySave, &QTimer::timeout, this, [this] { m_remembered->setGeometry(saveGeometry()); });
}

void Form1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (m_remembered && isVisible())
        m_geometrySave.start();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_remembered && isVisible())
        m_geometrySave.start();
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (m_sendTextSave.isActive())
        keepSendText();
    if (m_remembered && m_geometrySave.isActive()) {
        m_geometrySave.stop();
        m_remembered->setGeometry(saveGeometry());
    }
    if (m_controller)
        m_controller->Form_Unload();
    event->accept();
}

void Form1::endWithoutDialogs()
{
    m_messages->writeToStandardError();
}

void Form1::setPortDevices(const QStringList& devices)
{
    QComboBox* combo1 = m_w.Combo1;
    for (int i = 0; i < combo1->count(); ++i) {
        const QString device = i < devices.size() ? devices[i] : QString();
        combo1->setItemData(i, device.isEmpty() ? tr("无对应设备") : device, Qt::ToolTipRole);
    }
}

void Form1::holdPortChoice(bool held)
{
    m_w.Combo1->setEnabled(!held);
}

void Form1::showTimeline()
{
    if (!m_controller)
        return;
    if (!m_timeline) {
        const core::SessionFeed& feed = m_controller->session();
        m_timeline = new TimelineWindow(
            feed.record(), [&feed] { return feed.now(); }, this);
        connect(&feed, &core::SessionFeed::changed, m_timeline, &TimelineWindow::sessionChanged);
        connect(m_timeline, &TimelineWindow::recordRequested, this, &Form1::showFrameRecord);
        // Its 1200×520 is wider than a small screen (800×600, or a large scale): it is made to
        // fit, with its buttons on the screen.
        fitToScreen(m_timeline, this);
    }
    m_timeline->show();
    m_timeline->refresh();
    m_timeline->raise();
    m_timeline->activateWindow();
}

void Form1::showFrameRecord(qsizetype index)
{
    const qint64 line = m_controller ? m_controller->session().frameLogLine(index) : -1;
    if (line < 0 || !m_logView)
        return;
    // The record's two lines: "发出一帧，字节数 …" and its bytes.
    m_logView->showLines(line, line + 1);
    raise();
    activateWindow();
    m_logView->setFocus();
}

void Form1::showFrameInTimeline(qsizetype index)
{
    if (index < 0)
        return;
    showTimeline();
    if (m_timeline)
        m_timeline->showFrame(index);
}

void Form1::attach(core::ConsoleController* c)
{
    m_controller = c;
    m_logView->setTimelineLookup([c](qint64 line) { return c->session().frameAtLogLine(line) >= 0; });
    connect(m_logView, &LogView::timelineRequested, this,
            [this, c](qint64 line) { showFrameInTimeline(c->session().frameAtLogLine(line)); });
    using C = core::ConsoleController;
    const std::pair<QPushButton*, void (C::*)()> clicks[] = {
        {m_w.Command6, &C::Command6_Click},   {m_w.Command7, &C::Command7_Click},
        {m_w.Command8, &C::Command8_Click},   {m_w.Command9, &C::Command9_Click},
        {m_w.Command28, &C::Command28_Click}, {m_w.Command11, &C::Command11_Click},
        {m_w.Command5, &C::Command5_Click},   {m_w.Command15, &C::Command15_Click},
        {m_w.Command10, &C::Command10_Click}, {m_w.Command13, &C::Command13_Click},
        {m_w.Command29, &C::Command29_Click}, {m_w.Command30, &C::Command30_Click},
        {m_w.Command1, &C::Command1_Click},   {m_w.Command34, &C::Command34_Click},
        {m_w.Command2, &C::Command2_Click},   {m_w.Command31, &C::Command31_Click},
        {m_w.Command32, &C::Command32_Click}, {m_w.Command14, &C::Command14_Click},
        {m_w.Command3, &C::Command3_Click},   {m_w.Command12, &C::Command12_Click},
    };
    for (const auto& [button, handler] : clicks)
        connect(button, &QPushButton::clicked, c, handler);

    // activated fires for every choice of the user, also of the entry already chosen.
    const std::pair<QComboBox*, void (C::*)()> lists[] = {
        {m_w.Combo1, &C::Combo1_Click},
        {m_w.Combo2, &C::Combo2_Click},
        {m_w.Combo4, &C::Combo4_Click},
        {m_w.Combo5, &C::Combo5_Click},
    };
    for (const auto& [combo, handler] : lists)
        connect(combo, &QComboBox::activated, c, [c, handler = handler] { (c->*handler)(); });

    // Check boxes and option buttons act on their state change, however it comes about (a
    // click, a key, a screen reader's toggle action, code): state shown and effect never differ.
    // An option button is chosen when it becomes checked; the one it replaces only unchecks.
    const std::tuple<QAbstractButton*, void (C::*)(), bool> toggles[] = {
        {m_w.Check5, &C::Check5_Click, false},  {m_w.Check1, &C::Check1_Click, false},
        {m_w.Check6, &C::Check6_Click, false},  {m_w.Option3, &C::Option3_Click, true},
        {m_w.Option4, &C::Option4_Click, true},
    };
    for (const auto& [button, handler, onlyWhenChecked] : toggles) {
        connect(button, &QAbstractButton::toggled, c,
                [c, handler = handler, onlyWhenChecked = onlyWhenChecked](bool checked) {
                    if (checked || !onlyWhenChecked)
                        (c->*handler)();
                });
    }
    const std::pair<QScrollBar*, void (C::*)()> sliders[] = {
        {m_w.HScroll1, &C::HScroll1_Change},
        {m_w.HScroll2, &C::HScroll2_Change},
        {m_w.HScroll3, &C::HScroll3_Change},
    };
    for (const auto& [bar, handler] : sliders)
        connect(bar, &QScrollBar::valueChanged, c, handler);
    connect(m_w.Text2, &QPlainTextEdit::textChanged, c, &C::Text2_Change);

    connect(m_w.Text3, &QPlainTextEdit::textChanged, &m_statsDebounce, qOverload<>(&QTimer::start));
    connect(m_w.Text3, &QPlainTextEdit::selectionChanged, &m_statsDebounce, qOverload<>(&QTimer::start));
    connect(&m_statsDebounce, &QTimer::timeout, c, &C::sendTextChanged);

    connect(m_timelineButton, &QPushButton::clicked, this, &Form1::showTimeline);
    m_savedFrames->setController(c);
    connect(m_savedFramesButton, &QPushButton::clicked, this, &Form1::showSavedFrames);
    auto* text4 = m_client->findChild<LogView*>(QStringLiteral("Text4"));
    connect(text4, &LogView::saveFrameRequested, m_savedFrames, &SavedFramesPanel::addBytes);
    connect(c, &core::ConsoleController::synthesisSent, this,
            [this](const QString& text) { m_sent.add(text); });

    // The internal test's button stops the test while it runs, and says so.
    connect(c, &core::ConsoleController::internalTestRunningChanged, m_w.Command14,
            [this](bool running) { m_w.Command14->setText(running ? tr("停止内部测试") : tr("内部测试")); });
}

} // namespace ui
