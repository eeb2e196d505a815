// The floor the console's start-up and memory are compared with: a Qt window that shows one line
// of Chinese text and does nothing else. It has the console's size (796 × 657 pixels), so that
// both draw into window buffers of one size.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("语音合成芯片演示程序"));
    label.setWindowTitle(QStringLiteral("bare"));
    label.resize(796, 657);
    label.show();
    return app.exec();
}
