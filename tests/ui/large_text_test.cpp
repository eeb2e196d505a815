// The window with large initial texts: 50 MB comes up holding the whole text, and the send-text
// box answers at once afterwards; a line too long to lay out is taken up to the line limit and
// the rest named; a text of nothing but line breaks goes in, in pieces, as well.

#include "core/console_controller.h"
#include "core/initial_text.h"
#include "support/form_window.h"
#include "text/gbk.h"
#include "ui/form1.h"
#include "ui/widget_views.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

class LargeTextTest : public QObject {
    Q_OBJECT

    // The initial text, made before the window so that start-up finds it.
    struct InitialText {
        QByteArray content;
        qint64 written = -1; // bytes of it in 初始默认文本.txt
    };
    // The window on a folder whose 初始默认文本.txt holds the content; beforeLoad runs once the
    // file is written, just before start-up.
    struct Window : InitialText, testing_support::FormWindow {
        explicit Window(QByteArray text, const std::function<void()>& beforeLoad = {})
            : InitialText{std::move(text)}, FormWindow(false, [this, &beforeLoad](core::ConsoleController&) {
                  QFile file(QDir(dir.path()).filePath(QStringLiteral("初始默认文本.txt")));
                  if (file.open(QIODevice::WriteOnly))
                      written = file.write(content);
                  content.clear(); // the window holds the text from now on
                  if (beforeLoad)
                      beforeLoad();
              })
        {
        }
    };

private Q_SLOTS:
    void fiftyMegabytesOfInitialText()
    {
        const QByteArray line = text::toGbk(
            QStringLiteral("欢迎观看语音合成系统的演示！这是一行很长的测试文本。ABC 0123456789\r\n"));
        const qint64 target = qEnvironmentVariableIntValue("TQX_LARGE_TEXT_MB") > 0
                                  ? qEnvironmentVariableIntValue("TQX_LARGE_TEXT_MB") * 1'000'000LL
                                  : 50'000'000LL;
        QByteArray content;
        content.reserve(target + line.size());
        while (content.size() < target)
            content += line;
        const qint64 size = content.size();
        const qsizetype lines = content.count("\r\n");
        const QString expected = text::fromGbk(content);

        QElapsedTimer t;
        Window w(std::move(content), [&] { t.start(); });
        QCOMPARE(w.written, size);
        ui::Form1& form = w.form;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const qint64 upMs = t.elapsed();
        ui::PlainTextBox& box = form.sendTextBox();
        // The rest arrives a piece at a time; the window answers meanwhile.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(!box.isLoading(), 120'000);
        const qint64 loadedMs = t.elapsed();
        QCOMPARE(box.length(), int(expected.size()));
        QCOMPARE(form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->blockCount(), int(lines) + 1);

        // Positions and the preview go through the paragraphs, not through the whole text.
        t.restart();
        box.setSelection(int(expected.size()) - 10, 10);
        QCOMPARE(box.selText(), expected.right(10));
        w.controller->sendTextChanged();
        const qint64 selectMs = t.elapsed();
        QVERIFY(!form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->isReadOnly());
        qInfo("window up in %lld ms, %lld characters loaded in %lld ms with %d ticks of a 20 ms timer "
              "meanwhile;"
              " a selection at the end and its preview in %lld ms",
              (long long)upMs, (long long)expected.size(), (long long)loadedMs, ticks, (long long)selectMs);
    }

    void aLineTooLongToLayOutIsTakenUpToTheLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("8 MB on one line")
            << QByteArray(8'000'000, 'a') << int(core::kMaxLoadedLineLength) << 1;
        QTest::newRow("100 KB of NUL bytes")
            << QByteArray(100'000, '\0') << int(core::kMaxLoadedLineLength) << 1;
        // 300 000 line breaks: far more paragraphs than one piece of the load takes.
        QTest::newRow("line breaks only") << QByteArray(300'000, '\n') << 600'000 << 300'001;
    }

    void aLineTooLongToLayOutIsTakenUpToTheLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, loaded);
        QFETCH(int, paragraphs);
        const QString whole = core::normalizeLineBreaks(text::fromGbk(content));

        Window w(content);
        QCOMPARE(w.written, qint64(content.size()));
        ui::Form1& form = w.form;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ui::PlainTextBox& box = form.sendTextBox();
        QTRY_VERIFY_WITH_TIMEOUT(!box.isLoading(), 60'000);
        QCOMPARE(box.length(), loaded);
        QCOMPARE(box.text(), whole.left(loaded));
        QCOMPARE(form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->blockCount(), paragraphs);
        const bool cut = loaded < whole.size();
        QCOMPARE(form.findChild<QToolButton*>(QStringLiteral("noticeStatus"))
                     ->text()
                     .contains(QStringLiteral("其后%1个字符未载入").arg(whole.size() - loaded)),
                 cut);
    }
};

QTEST_MAIN(LargeTextTest)
#include "large_text_test.moc"
