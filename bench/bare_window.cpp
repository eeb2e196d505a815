// The floor the console's start-up and memory are compared with: a Qt window that shows one line
// of Chinese text and does nothing else.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("语音合成芯片演示程序"));
    label.setWindowTitle(QStringLiteral("bare"));
    label.show();
    return app.exec();
}
