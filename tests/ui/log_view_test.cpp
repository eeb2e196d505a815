// The work log's box in the real window (offscreen): the newest line in view, scrolling to the
// first record of a long log, selecting and copying across lines, what a screen reader reads,
// the find bar, 另存为… in both encodings, and clearing.

#include "core/console_controller.h"
#include "support/form_window.h"
#include "support/read_file.h"
#include "text/gbk.h"
#include "ui/form1.h"
#include "ui/log_find_bar.h"
#include "ui/log_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// One record of the log is two lines: a heading with the byte count, then the frame's bytes in hex
// with a space after the last byte. Both texts end each line in CRLF, as the log's own text does.
// They differ in the last byte alone (02 against 21), so the two have the same length and a search
// for "01 21" tells them apart.
const QString kStop = QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n");
const QString kQuery = QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 21 \r\n");

// The controller keeps the log's text with CRLF, while the clipboard and the text interface join
// lines with LF, so expected texts go through here before they are compared. The parameter is a
// copy, so the caller's string stays as it was.
QString withLf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Gives null when the widget has no accessible interface or when that interface has no text part,
// so callers check the result before use. Qt's accessibility cache owns the interface; it must not
// be deleted here.
QAccessibleTextInterface* textInterface(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->textInterface() : nullptr;
}

} // namespace

class LogViewTest : public QObject {
    Q_OBJECT

    struct Window : testing_support::FormWindow {
        ui::LogView* log() { return get<ui::LogView>("Text4"); }
        ui::LogFindBar* findBar() { return get<ui::LogFindBar>("logFindBar"); }
        // Logs count stop records through the controller, then settles the view, so that the
        // caller can ask for rows, rectangles and scroll positions at once. Tests that add lines
        // with appendLogLine afterwards have to settle the view themselves where they need
        // positions.
        void records(int count)
        {
            for (int i = 0; i < count; ++i)
                controller->Command7_Click();
            log()->settle();
        }
    };

    // The action of that name in the menu opened by a right click on the line, or none.
    static QAction* contextAction(Window& w, qint64 line, const char* name)
    {
        // A menu from an earlier call would still be a child of the log under the same name, and
        // findChild below could return it instead of the new one.
        for (QMenu* old : w.log()->findChildren<QMenu*>(QStringLiteral("logContextMenu")))
            delete old;
        // The line has to be in view and laid out before its rectangle is asked for; the click is
        // sent to the viewport at that point.
        w.log()->ensureVisible({line, 0});
        w.log()->settle();
        // Two pixels right of the centre of the line's first character. The event carries both
        // viewport and global coordinates, as a real right click does.
        const QPoint at = w.log()->characterRect({line, 0}).center() + QPoint(2, 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.log()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w.log()->viewport(), &event);
        auto* menu = w.log()->findChild<QMenu*>(QStringLiteral("logContextMenu"));
        // Null here means that no menu was opened at all; findChild below also gives null when the
        // menu lacks the action. Callers see the same result for both.
        if (!menu)
            return nullptr;
        return menu->findChild<QAction*>(QString::fromLatin1(name)); // the menu stays open
    }

private Q_SLOTS:
    void theNewestLineIsInViewAndTheScrollBarReachesTheRest()
    {
        Window w;
        // 300 records make 600 lines and the empty one after them, 601 in all. Checking at every
        // 50th record watches the view follow while records still arrive, not only once they have
        // stopped.
        for (int i = 0; i < 300; ++i) {
            w.controller->Command7_Click();
            // Shown at most a frame (16 ms) after it was logged.
            if (i % 50 == 0)
                QTRY_COMPARE(w.log()->lastShownLine(), w.log()->store()->lineCount() - 1);
        }
        w.log()->settle();
        QCOMPARE(w.log()->lastShownLine(), w.log()->store()->lineCount() - 1);
        // The last two rows are the newest record's byte line and the empty line after its break.
        QCOMPARE(w.log()->shownLines().mid(w.log()->shownLines().size() - 2),
                 (QStringList{QStringLiteral("----> FD 00 01 02 "), QString()}));
        QScrollBar* bar = w.log()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        // The scroll bar counts in lines: at its end, its value is the number of the top line
        // shown.
        QCOMPARE(qint64(bar->maximum()), w.log()->topLine());
        QVERIFY(bar->maximum() > 500); // every older line can be scrolled to
    }

    // The log's lines are mostly Chinese: in a font without Chinese (an English desktop's) the
    // rows are spaced for the taller fallback font, not crowded at the window font's spacing.
    void rowsAreAsHighAsARowOfChineseInAnyFont()
    {
        Window w;
        QFont latin(QStringLiteral("DejaVu Sans"));
        latin.setPointSize(9);
        w.log()->setFont(latin);
        w.records(3);
        // The yardstick is one row of Chinese laid out by Qt in the same Latin font. QTextLayout
        // takes the missing characters from a fallback font, so the row's height includes that
        // font's.
        QTextLayout chinese(QStringLiteral("发出一帧，字节数"), latin);
        chinese.beginLayout();
        const QTextLine row = chinese.createLine();
        chinese.endLayout();
        // With one empty line at the end, lineCount - 1 is that line, lineCount - 2 the last byte
        // line and lineCount - 3 its heading.
        const qint64 frameLine = w.log()->store()->lineCount() - 3; // "发出一帧，字节数 4"
        QVERIFY(w.log()->store()->line(frameLine).startsWith(QStringLiteral("发出一帧")));
        // The distance between the tops of two neighbouring rows is the row spacing actually used
        // on screen.
        const int step =
            w.log()->characterRect({frameLine + 1, 0}).top() - w.log()->characterRect({frameLine, 0}).top();
        // The layout's height is fractional and rows are placed on whole pixels, so the height is
        // rounded up before comparing: 15.3 would ask for at least 16.
        QVERIFY2(step >= int(std::ceil(row.height())),
                 qPrintable(QStringLiteral("%1 < %2").arg(step).arg(row.height())));
        QVERIFY(step >= QFontMetrics(latin).lineSpacing());
    }

    // The first record of a long log, read from the box after scrolling up (also as a screen
    // reader reads it) and from LOG.txt after the close.
    void theFirstOfAHundredThousandRecords()
    {
        Window w;
        w.controller->Command28_Click(); // a first record unlike the rest
        // With the query record above this makes 100,000 records, thus 200,001 lines, so the top
        // line must lie beyond 100,000 while the view still follows the end.
        w.records(100'000 - 1);
        QVERIFY(w.log()->topLine() > 100'000);
        w.log()->setFocus();
        QTest::keyClick(w.log(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w.log()->topLine(), 0);
        const QStringList shown = w.log()->shownLines();
        QCOMPARE(shown.mid(0, 3),
                 (QStringList{QStringLiteral("发出一帧，字节数 4"), QStringLiteral("----> FD 00 01 21 "),
                              QStringLiteral("发出一帧，字节数 4")}));
        QAccessibleTextInterface* text = textInterface(w.log());
        QVERIFY(text);
        // Asking for the whole character range must give the whole log, not just the rows in view.
        QVERIFY(text->text(0, text->characterCount()).startsWith(withLf(kQuery + kStop)));
        QCOMPARE(text->text(0, text->characterCount()), withLf(w.controller->logText()));
        int start = -1, end = -1;
        // A line includes its break: ten characters and LF, so start is 0 and end 11. That end is
        // the offset the next call starts from, as a reader moving on line by line would do it.
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("发出一帧，字节数 4\n"));
        QCOMPARE(text->textAtOffset(end, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("----> FD 00 01 21 \n"));

        // LOG.txt is read only after the close, which is when the form writes the log to it.
        w.form.close();
        const QByteArray logFile =
            testing_support::readFile(QDir(w.dir.path()).filePath(QStringLiteral("LOG.txt")));
        // The file starts with a heading line of its own, which the box does not show.
        QVERIFY(logFile.startsWith(text::toGbk(QStringLiteral("导出数据\r\n") + kQuery + kStop)));
        QCOMPARE(logFile.size(), text::toGbk(QStringLiteral("导出数据\r\n")).size() +
                                     100'000 * text::toGbk(kStop).size() + 2);
    }

    void selectAllAndCopyGiveTheWholeLog()
    {
        Window w;
        w.controller->Command28_Click();
        w.records(20'000);
        // The emoji takes two UTF-16 units, so the copy also has to carry a surrogate pair through
        // unbroken.
        w.controller->appendLogLine(QStringLiteral("串口已关闭：😀 \u20AC"));
        w.log()->setFocus();
        QTest::keyClick(w.log(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.log(), Qt::Key_C, Qt::ControlModifier);
        // Expected is the controller's text, not the view's, so that the copy is measured against
        // the log itself.
        QCOMPARE(QGuiApplication::clipboard()->text(), withLf(w.controller->logText()));
    }

    void theMouseSelectsAcrossLines()
    {
        Window w;
        w.controller->Command28_Click();
        w.records(1);
        // Both rectangles asked for below must belong to rows in view, so the box is first
        // scrolled to the start.
        w.log()->scrollToLine(0);
        QWidget* viewport = w.log()->viewport();
        const QRect from = w.log()->characterRect({0, 4}); // after 发出一帧
        const QRect to = w.log()->characterRect({1, 8});   // after "----> FD"
        QVERIFY(from.isValid() && to.isValid());
        // Pressing on a character's left edge puts the caret before it, and releasing on the left
        // edge of column 8 leaves that column out. Half the row's height keeps the point well
        // inside the row.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier,
                          from.topLeft() + QPoint(0, from.height() / 2));
        QTest::mouseMove(viewport, to.topLeft() + QPoint(0, to.height() / 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier,
                            to.topLeft() + QPoint(0, to.height() / 2));
        QCOMPARE(w.log()->selectedText(), QStringLiteral("，字节数 4\n----> FD"));
        // A record arriving meanwhile keeps the selection for copying.
        w.records(1);
        QCOMPARE(w.log()->selectedText(), QStringLiteral("，字节数 4\n----> FD"));
        w.log()->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("，字节数 4\n----> FD"));
    }

    // The text interface is the whole log, its lines joined by LF, wherever the box is scrolled:
    // every boundary answers as Qt's own rules answer on the whole text.
    void aScreenReaderReadsTheWholeLog()
    {
        Window w;
        w.records(50);
        w.controller->appendLogLine(QStringLiteral("串口已关闭：😀 \u20AC. Two sentences. Here"));
        w.records(10);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.log());
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("工作记录："));
        QVERIFY(iface->state().readOnly && iface->state().multiLine);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        const QString whole = withLf(w.controller->logText());
        // Scrolled to the middle, so that offsets counted from the first visible row instead of
        // from the log's start would show up as wrong answers.
        w.log()->scrollToLine(40);
        QCOMPARE(text->characterCount(), int(whole.size()));
        QCOMPARE(text->text(0, text->characterCount()), whole);
        // The end offset is exclusive: 7 to 30 is 23 characters.
        QCOMPARE(text->text(7, 30), whole.mid(7, 23));
        // Value is the one answer that is limited to the rows in view; characterCount and text
        // cover the whole log.
        QCOMPARE(iface->text(QAccessible::Value), w.log()->shownLines().join(QLatin1Char('\n')));

        // Selection and caret in the whole log's offsets; moving the caret shows it.
        const int line3 = int(whole.indexOf(QLatin1Char('\n'), whole.indexOf(QLatin1Char('\n')) + 1)) + 1;
        text->setSelection(0, line3, line3 + 5);
        QCOMPARE(w.log()->selectedText(), whole.mid(line3, 5));
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, line3);
        QCOMPARE(end, line3 + 5);
        // The caret stands at the end of the selection, not at its start.
        QCOMPARE(text->cursorPosition(), line3 + 5);
        w.log()->scrollToLine(100);
        text->setCursorPosition(line3);
        QCOMPARE(text->cursorPosition(), line3);
        QCOMPARE(w.log()->caret(), (ui::LogView::Position{2, 0}));
        QVERIFY(w.log()->topLine() <= 2 && w.log()->lastShownLine() >= 2);
        QVERIFY(!text->characterRect(line3).isNull());
        // -2 is the caret, -1 the end.
        int lineStart = -1, lineEnd = -1;
        QCOMPARE(text->textAtOffset(-2, QAccessible::LineBoundary, &lineStart, &lineEnd),
                 QStringLiteral("发出一帧，字节数 4\n"));
        QCOMPARE(lineStart, line3);
        // At the very end stands the empty last line, so the line before it is the last record's
        // byte line, whose break ends at the full length.
        QCOMPARE(text->textBeforeOffset(-1, QAccessible::LineBoundary, &lineStart, &lineEnd),
                 QStringLiteral("----> FD 00 01 02 \n"));
        QCOMPARE(lineEnd, int(whole.size()));
    }

    // The character, word, sentence or line before, at or after an offset, by Qt's boundary
    // finder within a line: on a log of two records, a line of its own and a record. Places are
    // a text's first occurrence ("last:" its last), "end" the log's end, plus a number.
    void aScreenReaderFindsTheSegmentsAroundAnOffset_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("plus");
        QTest::addColumn<QString>("want");
        QTest::addColumn<QString>("wantAt");
        QTest::addColumn<int>("wantPlus");
        // Short names keep each row of the table on a line or two.
        const int c = QAccessible::CharBoundary, wd = QAccessible::WordBoundary,
                  s = QAccessible::SentenceBoundary, l = QAccessible::LineBoundary,
                  p = QAccessible::ParagraphBoundary;
        const QString line = QStringLiteral("串口已关闭：😀 €. Two sentences. Here\n");
        const QString bytes = QStringLiteral("----> FD 00 01 02 \n");
        // One row asks which ("at", "before" or "after") at the place of at, moved by plus, and
        // expects want starting at the place of wantAt, moved by wantPlus. For the word after the
        // arrow, the arrow and its space are 6 characters, so FD starts at the last "---->" plus
        // 6. The character after the emoji starts at plus 2, as the emoji takes two units.
        const struct {
            const char* row;
            int type;
            const char* which;
            const char* at;
            int plus;
            QString want;
            const char* wantAt;
            int wantPlus;
        } rows[] = {
            {"a character of two units", c, "at", "😀", 0, QStringLiteral("😀"), "😀", 0},
            {"inside it", c, "at", "😀", 1, QStringLiteral("😀"), "😀", 0},
            {"the character before it", c, "before", "😀", 0, QStringLiteral("："), "😀", -1},
            {"the character after it", c, "after", "😀", 0, QStringLiteral(" "), "😀", 2},
            {"the break at the end", c, "at", "end", -1, QStringLiteral("\n"), "end", -1},
            {"nothing after the end", c, "after", "end", -1, QString(), "end", 0},
            {"a word", wd, "at", "Two", 1, QStringLiteral("Two"), "Two", 0},
            {"the arrow before the bytes", wd, "at", "last:---->", 0, QStringLiteral("----> "), "last:---->",
             0},
            {"the word after it", wd, "after", "last:---->", 0, QStringLiteral("FD"), "last:---->", 6},
            {"before a line, the end of the one before", wd, "before", "串口", 0, QStringLiteral(" \n"),
             "串口", -2},
            {"no word at the end", wd, "at", "end", 0, QString(), "end", 0},
            {"a sentence", s, "at", "Two", 0, QStringLiteral("Two sentences. "), "Two", 0},
            {"the last sentence of a line", s, "at", "Here", 2, QStringLiteral("Here\n"), "Here", 0},
            {"the sentence after", s, "after", "Two", 0, QStringLiteral("Here\n"), "Here", 0},
            {"a line", l, "at", "Two", 0, line, "串口", 0},
            {"a paragraph is a line", p, "at", "Two", 0, line, "串口", 0},
            {"the line before", l, "before", "Two", 0, bytes, "串口", -int(bytes.size())},
            {"the line after", l, "after", "Two", 0, QStringLiteral("发出一帧，字节数 4\n"), "last:发出一帧",
             0},
            {"the empty line at the end", l, "at", "end", 0, QString(), "end", 0},
            {"the line before the end", l, "before", "end", 0, bytes, "last:---->", 0},
        };
        // The places hold Chinese and an emoji, so they are read as UTF-8; which is plain ASCII.
        for (const auto& r : rows)
            QTest::newRow(r.row) << r.type << QString::fromLatin1(r.which) << QString::fromUtf8(r.at)
                                 << r.plus << r.want << QString::fromUtf8(r.wantAt) << r.wantPlus;
    }

    void aScreenReaderFindsTheSegmentsAroundAnOffset()
    {
        QFETCH(int, type);
        QFETCH(QString, which);
        QFETCH(QString, at);
        QFETCH(int, plus);
        QFETCH(QString, want);
        QFETCH(QString, wantAt);
        QFETCH(int, wantPlus);
        Window w;
        // Two records, the line with the sentences, one more record: the heading and the arrow
        // occur three times, which is why some places need the "last:" form.
        w.records(2);
        w.controller->appendLogLine(QStringLiteral("串口已关闭：😀 €. Two sentences. Here"));
        w.records(1);
        const QString whole = withLf(w.controller->logText());
        // The rows that count from "end" depend on the log closing with a byte line and its break.
        QVERIFY(whole.endsWith(QStringLiteral("----> FD 00 01 02 \n")));
        // Turns a place from the table into an offset in the LF-joined text. mid(5) drops the five
        // characters of "last:" and leaves the text to look for, searched from the back.
        const auto place = [&](const QString& needle) {
            if (needle == QLatin1String("end"))
                return int(whole.size());
            if (needle.startsWith(QLatin1String("last:")))
                return int(whole.lastIndexOf(needle.mid(5)));
            return int(whole.indexOf(needle));
        };
        QAccessibleTextInterface* text = textInterface(w.log());
        QVERIFY(text);
        using Get =
            QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
        // The three calls have the same signature, so a member pointer lets one comparison serve
        // every row. A which that is neither "at" nor "before" counts as "after".
        const Get get = which == QLatin1String("at")       ? &QAccessibleTextInterface::textAtOffset
                        : which == QLatin1String("before") ? &QAccessibleTextInterface::textBeforeOffset
                                                           : &QAccessibleTextInterface::textAfterOffset;
        // No row expects a negative offset, so a call that leaves start or end unset fails below.
        int start = -5, end = -5;
        QCOMPARE((text->*get)(place(at) + plus, QAccessible::TextBoundaryType(type), &start, &end), want);
        QCOMPARE(start, place(wantAt) + wantPlus);
        // The end is exclusive and follows from the start and the length of the text. For an empty
        // answer both are the same offset.
        QCOMPARE(end, start + int(want.size()));
    }

    void theFindBar()
    {
        Window w;
        w.records(10);
        w.controller->Command28_Click();
        w.records(10);
        ui::LogFindBar* bar = w.findBar();
        QVERIFY(bar && !bar->isVisible());
        // Shortcuts and keyboard focus need an active window, so the test waits for that before
        // sending keys.
        QApplication::setActiveWindow(&w.form);
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        // Ctrl+F is sent to another box, to show that the shortcut works for the window and not
        // only in the log.
        QWidget* text3 = w.get<QWidget>("Text3");
        text3->setFocus();
        QTest::keyClick(text3, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QLineEdit* box = bar->textBox();
        QCOMPARE(box->accessibleName(), QStringLiteral("查找"));
        QVERIFY(box->hasFocus());
        QSignalSpy found(w.log(), &ui::LogView::found);
        // Typed in lower case while the log has capitals: the search ignores case. It runs on
        // after the keys, so the test waits for finding() to end.
        QTest::keyClicks(box, QStringLiteral("fd 00 01 21"));
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QCOMPARE(w.log()->selectedText(), QStringLiteral("FD 00 01 21"));
        // The query's byte line is 21, and FD stands after the six characters of "----> ".
        QCOMPARE(w.log()->anchor(), (ui::LogView::Position{21, 6}));
        QVERIFY(w.log()->topLine() <= 21 && w.log()->lastShownLine() >= 21);
        // The count arrives separately from the match, so the status is polled instead of read
        // once.
        QTRY_COMPARE(bar->status(), QStringLiteral("第 1 个，共 1 个"));

        // With the old text selected, typing replaces it instead of adding to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("01 02"));
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QCOMPARE(w.log()->anchor(), (ui::LogView::Position{23, 12})); // the next one after 21
        // Ten stop records before the query, ten after it: the first after it is the 11th.
        QTRY_COMPARE(bar->status(), QStringLiteral("第 11 个，共 20 个"));
        // Return goes to the next match and Shift+Return to the one before; the number in the
        // status moves with it.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QCOMPARE(w.log()->anchor(), (ui::LogView::Position{25, 12}));
        QTRY_COMPARE(bar->status(), QStringLiteral("第 12 个，共 20 个"));
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QCOMPARE(w.log()->anchor(), (ui::LogView::Position{23, 12}));
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QCOMPARE(w.log()->anchor(), (ui::LogView::Position{19, 12})); // over the query's record
        QTRY_COMPARE(bar->status(), QStringLiteral("第 10 个，共 20 个"));
        // Copy keeps working on what find selected.
        QTest::keyClick(w.log(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("01 02"));

        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("no such text"));
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QCOMPARE(bar->status(), QStringLiteral("无匹配"));
        // The found signal's first argument says whether there was a match.
        QCOMPARE(found.last().at(0).toBool(), false);

        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        // Closing the bar hands the focus to the log, not back to the box that had it before the
        // bar was opened.
        QVERIFY(w.log()->hasFocus());
    }

    // A search through a long log goes in slices: the event loop runs between them.
    void findGoesThroughALongLogInSlices()
    {
        Window w;
        w.records(100'000);
        w.controller->Command28_Click(); // the one match, at the end
        w.log()->setSelection({}, {});
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        // A timer of 0 ms fires on each pass of the event loop. If the search ran in one go, the
        // ticks would not add up while it was on.
        tick.start(0);
        w.log()->find(QStringLiteral("01 21"), false, false);
        // The search must still be going when find() returns; the wait below is longer than Qt's
        // default for a log of this size.
        QVERIFY(w.log()->finding());
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }, 20000));
        QCOMPARE(w.log()->selectedText(), QStringLiteral("01 21"));
        QCOMPARE(w.log()->anchor(), (ui::LogView::Position{200'001, 12}));
        QVERIFY(w.log()->lastShownLine() >= 200'001);
        QVERIFY(ticks > 1);
    }

    // 清空 in the middle of a search ends it: the bar does not go on saying 查找中….
    void clearingTheLogEndsASearch()
    {
        Window w;
        w.records(100'000);
        ui::LogFindBar* bar = w.findBar();
        bar->open();
        QTest::keyClicks(bar->textBox(), QStringLiteral("no such text"));
        // The log is long so that the search is still running here; with a short one it could end
        // before the clear and the test would prove nothing.
        QVERIFY(w.log()->finding());
        w.controller->Command2_Click();
        // No waiting here: the search has to be over, and the bar's status set, by the time the
        // clear returns.
        QVERIFY(!w.log()->finding());
        QCOMPARE(bar->status(), QStringLiteral("无匹配"));
    }

    void theContextMenuOffersFindAndSaveAs()
    {
        Window w;
        w.records(3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                w.log()->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(w.log()->viewport(), &event);
        auto* menu = w.log()->findChild<QMenu*>(QStringLiteral("logContextMenu"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        // The point falls on a frame's record, which adds its own items at the end.
        QCOMPARE(texts, (QStringList{QStringLiteral("复制"), QStringLiteral("全选"), QStringLiteral("查找…"),
                                     QStringLiteral("另存为…"), QStringLiteral("复制为十六进制"),
                                     QStringLiteral("复制为C数组"), QStringLiteral("保存为常用帧"),
                                     QStringLiteral("在时间线中显示")}));
        // Position 4 counts the separator, which the list of texts above leaves out: 复制, 全选,
        // separator, 查找…, 另存为….
        QCOMPARE(menu->actions()[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        menu->actions()[3]->trigger(); // 查找…
        menu->close();
        QVERIFY(w.findBar()->isVisible());
    }

    // On a frame's record the menu offers 复制为C数组, which copies the frame as C source; on any
    // other line the menu is as before.
    void theContextMenuOnAFrameCopiesItAsACArray()
    {
        Window w;
        w.get<QCheckBox>("Check5")->click(); // 加"0x"显示: a record with the prefix is read too
        // This plain line goes in before the record, so the line just above the frame's heading is
        // one that belongs to no frame.
        w.controller->appendLogLine(QStringLiteral("串口已关闭"));
        w.records(1);
        const qint64 last = w.log()->store()->lineCount();
        const qint64 frameLine = last - 3; // "发出一帧，字节数 4", then its byte line
        QVERIFY(w.log()->store()->line(frameLine).contains(QStringLiteral("发出一帧")));
        // Opens the menu on a line and returns it, or null. The menu before it is deleted first,
        // as it would be found under the same name; deleting null does nothing when there was
        // none.
        const auto menuAt = [&](qint64 line) -> QMenu* {
            delete w.log()->findChild<QMenu*>(QStringLiteral("logContextMenu"));
            w.log()->scrollToLine(line);
            w.log()->settle();
            const QPoint at = w.log()->characterRect({line, 0}).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.log()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(w.log()->viewport(), &event);
            return w.log()->findChild<QMenu*>(QStringLiteral("logContextMenu"));
        };
        // Either line of the record, heading or bytes, must lead to the same frame.
        for (const qint64 line : {frameLine, frameLine + 1}) {
            QMenu* menu = menuAt(line);
            QVERIFY(menu);
            auto* copy = menu->findChild<QAction*>(QStringLiteral("copyFrameAsCArray"));
            QVERIFY2(copy, qPrintable(QString::number(line)));
            QCOMPARE(copy->text(), QStringLiteral("复制为C数组"));
            // Emptied each time round, so the second pass cannot succeed on the text the first one
            // left.
            QApplication::clipboard()->clear();
            copy->trigger();
            QCOMPARE(
                QApplication::clipboard()->text(),
                QStringLiteral(
                    "// 停止（0x02），4 字节\nstatic const uint8_t frame[] = {0xFD, 0x00, 0x01, 0x02};\n"));
            menu->close();
        }
        QCOMPARE(w.log()->store()->line(frameLine - 1), QStringLiteral("串口已关闭"));
        QMenu* menu = menuAt(frameLine - 1);
        QVERIFY(menu);
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("copyFrameAsCArray")));
        QCOMPARE(menu->actions().size(), 5); // 复制, 全选, a separator, 查找…, 另存为…
    }

    // Ctrl+S is 另存为… wherever the focus is in the window.
    void ctrlSIsSaveAs()
    {
        Window w;
        w.records(3);
        QApplication::setActiveWindow(&w.form);
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QWidget* text3 = w.get<QWidget>("Text3");
        text3->setFocus();
        // The spy shows that the shortcut goes through the log's own request signal, and just
        // once.
        QSignalSpy asked(w.log(), &ui::LogView::saveRequested);
        QTest::keyClick(text3, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(asked.size(), 1);
        auto* dialog = w.form.findChild<QFileDialog*>(QStringLiteral("logSaveDialog"));
        QVERIFY(dialog && dialog->isVisible());
        // The dialog is turned down, so nothing is written.
        dialog->reject();
    }

    // The find bar numbers a match among many, in a log of many chunks, and counts in slices.
    void theFindBarCountsTheMatchesOfALongLog()
    {
        Window w;
        w.records(50'000);
        w.controller->Command28_Click();
        w.records(50'000);
        ui::LogFindBar* bar = w.findBar();
        bar->open();
        QTest::keyClicks(bar->textBox(), QStringLiteral("01 21"));
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }, 20000));
        // The match can be found before the counting is done, so the end of the search is waited
        // for first and the total after it.
        QTRY_COMPARE_WITH_TIMEOUT(bar->status(), QStringLiteral("第 1 个，共 1 个"), 20000);
        bar->textBox()->selectAll();
        QTest::keyClicks(bar->textBox(), QStringLiteral("01 02"));
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }, 20000));
        // 50,000 stop records stand before the query, so the first match after it is number 50,001
        // of 100,000.
        QTRY_COMPARE_WITH_TIMEOUT(bar->status(), QStringLiteral("第 50001 个，共 100000 个"), 20000);
    }

    // A count shown follows the log: records that arrive with the text in them raise the total
    // (also many at once, counted on in slices) and the match keeps its number; 清空 takes the
    // match away with its lines.
    void theFindBarsCountFollowsTheLog()
    {
        Window w;
        w.records(5);
        ui::LogFindBar* bar = w.findBar();
        bar->open();
        QTest::keyClicks(bar->textBox(), QStringLiteral("01 02"));
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QTRY_VERIFY(bar->status().endsWith(QStringLiteral("，共 5 个")));
        // The part before the comma, such as "第 1 个". Which match it is does not matter here; it
        // must stay the same while the total grows from 5 to 17 and then to 60,017.
        const QString ordinal = bar->status().section(u'，', 0, 0);
        QVERIFY2(ordinal.startsWith(QStringLiteral("第 ")), qPrintable(bar->status()));
        w.records(12);
        QTRY_COMPARE(bar->status(), ordinal + QStringLiteral("，共 17 个"));
        w.records(60'000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->status(), ordinal + QStringLiteral("，共 60017 个"), 20000);
        w.controller->Command2_Click();
        QTRY_COMPARE(bar->status(), QStringLiteral("无匹配"));
        w.records(3);
        // Once the match is gone, new records do not bring it back, though they contain the text;
        // it takes a new search, started by Return below.
        QCOMPARE(bar->status(), QStringLiteral("无匹配"));
        QTest::keyClick(bar->textBox(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !w.log()->finding(); }));
        QTRY_VERIFY(bar->status().endsWith(QStringLiteral("，共 3 个")));
    }

    // 复制为十六进制 on a frame's record gives its bytes as the hex box takes them, with or
    // without the log's "0x": pasted into the box and sent, the same frame goes out again.
    void copyAsHexRoundTripsThroughTheHexBox_data()
    {
        QTest::addColumn<bool>("prefix");
        QTest::addColumn<int>("lineOfRecord"); // 0: "发出一帧…", 1: "----> …"
        QTest::newRow("byte line") << false << 1;
        QTest::newRow("first line") << false << 0;
        QTest::newRow("0x form") << true << 1;
    }

    void copyAsHexRoundTripsThroughTheHexBox()
    {
        QFETCH(bool, prefix);
        QFETCH(int, lineOfRecord);
        Window w;
        w.get<QAbstractButton>("Check5")->setChecked(prefix);
        w.get<QPlainTextEdit>("Text5")->setPlainText(QStringLiteral("FD 00 01 21"));
        // Sends the bytes in the hex box, which logs them as a record of two lines with the empty
        // line after it, so the byte line is lineCount - 2.
        w.get<QPushButton>("Command29")->click();
        w.log()->settle();
        const qint64 byteLine = w.log()->store()->lineCount() - 2;
        QCOMPARE(w.log()->store()->line(byteLine), prefix ? QStringLiteral("----> 0xFD 0x00 0x01 0x21 ")
                                                          : QStringLiteral("----> FD 00 01 21 "));
        // 0 picks the heading above the byte line, 1 the byte line itself.
        QAction* copy = contextAction(w, byteLine - 1 + lineOfRecord, "copyFrameAsHex");
        QVERIFY(copy);
        QCOMPARE(copy->text(), QStringLiteral("复制为十六进制"));
        QApplication::clipboard()->clear();
        copy->trigger();
        // The copied text has no "0x" even when the log shows it, and it keeps the space after the
        // last byte.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("FD 00 01 21 "));

        w.get<QPlainTextEdit>("Text5")->setPlainText(QApplication::clipboard()->text());
        // The link keeps everything written so far, so the second sending is measured as what
        // comes on top: exactly the four bytes, and no message box.
        const QByteArray before = w.link.written();
        w.get<QPushButton>("Command29")->click();
        QCOMPARE(w.messages.shown, QStringList{});
        QCOMPARE(w.link.written(), before + QByteArray::fromHex("FD000121"));
    }

    // A line that is no frame's record offers no copy of bytes.
    void copyAsHexIsOfferedOnlyOnAFramesRecord()
    {
        Window w;
        w.records(1);
        const qint64 last = w.log()->store()->lineCount() - 1; // the empty line after the record
        QVERIFY(!contextAction(w, last, "copyFrameAsHex"));
        QVERIFY(contextAction(w, last - 1, "copyFrameAsHex"));
    }

    void saveAsWritesTheWholeLog_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("code page 936") << false;
        QTest::newRow("UTF-8") << true;
    }

    void saveAsWritesTheWholeLog()
    {
        QFETCH(bool, utf8);
        Window w;
        w.records(30'000);
        w.controller->appendLogLine(QStringLiteral("串口已关闭：😀 \u20AC"));
        const QString expected = w.controller->logText();
        QSignalSpy saved(w.log(), &ui::LogView::saved);
        const QString path = QDir(w.dir.path()).filePath(QStringLiteral("保存的记录.txt"));
        // Emits the request that the menu and Ctrl+S lead to, so the test goes straight to the
        // dialog.
        Q_EMIT w.log()->saveRequested();
        auto* dialog = w.form.findChild<QFileDialog*>(QStringLiteral("logSaveDialog"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->nameFilters().size(), 2);
        // The order of the filters decides the encoding: the first is code page 936, the second
        // UTF-8.
        dialog->selectNameFilter(dialog->nameFilters()[utf8 ? 1 : 0]);
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
        QVERIFY(saved.wait(20000));
        QCOMPARE(saved.first().at(0).toBool(), true);
        // The log's CRLF line ends go into the file as they are, and the whole content is compared
        // byte for byte.
        QCOMPARE(testing_support::readFile(path), utf8 ? expected.toUtf8() : text::toGbk(expected));
    }

    void aSaveThatCannotBeWrittenSaysSoAndLeavesTheFile()
    {
        Window w;
        w.records(3);
        QSignalSpy saved(w.log(), &ui::LogView::saved);
        w.log()->saveTo(QDir(w.dir.path()).filePath(QStringLiteral("no/such/folder/log.txt")),
                        ui::LogView::Encoding::Utf8);
        // The signal may already have come while saveTo ran, and wait() counts only what arrives
        // after it starts, so the count is looked at first.
        QVERIFY(saved.count() == 1 || saved.wait(5000));
        QCOMPARE(saved.first().at(0).toBool(), false);
        QVERIFY(saved.first().at(1).toString().startsWith(QStringLiteral("工作记录未能保存到")));
        // A failed save may leave a modal message box open; it is closed so that it does not stay
        // in the way of the tests after this one.
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    }

    // A FIFO or a device keeps its name: the save's temporary file would otherwise be renamed
    // over it, and a regular file would stand where the FIFO was (or /dev/null, for root).
    void aSaveOverWhatIsNoRegularFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("link to a FIFO") << QStringLiteral("link");
        QTest::newRow("device") << QStringLiteral("device");
    }

    void aSaveOverWhatIsNoRegularFileIsRefused()
    {
        QFETCH(QString, kind);
        Window w;
        w.records(3);
        const QString fifo = QDir(w.dir.path()).filePath(QStringLiteral("pipe.txt"));
        // For the link the save goes to link.txt, which points to pipe.txt. The FIFO and the
        // device are both made at pipe.txt itself.
        const QString path =
            kind == QLatin1String("link") ? QDir(w.dir.path()).filePath(QStringLiteral("link.txt")) : fifo;
        if (kind == QLatin1String("device")) {
            // A null device of the test's own, so that nothing outside its folder is at stake.
            if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        }
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(fifo, path));
        // stat() follows links, so in the link case it describes the FIFO behind it. It also does
        // not open the file, which could block on a FIFO with nobody at the other end.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QSignalSpy saved(w.log(), &ui::LogView::saved);
        w.log()->saveTo(path, ui::LogView::Encoding::CodePage936);
        QVERIFY(saved.count() == 1 || saved.wait(5000));
        QCOMPARE(saved.first().at(0).toBool(), false);
        QVERIFY2(saved.first().at(1).toString().contains(QStringLiteral("不是普通文件")),
                 qPrintable(saved.first().at(1).toString()));
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        // The same inode and the same mode, which includes the file type, show that nothing was
        // renamed over the target. The link is checked on its own below, as stat() looks through
        // it.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link"));
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    }

    // A write that fails (the file-size limit stands in for a full disk): a log small enough to
    // wait in a write buffer reaches the disk only as the save ends, and fails there.
    void aSaveWhoseWriteFailsSaysSoAndLeavesNoFile()
    {
        Window w;
        w.records(3);
        const QString path = QDir(w.dir.path()).filePath(QStringLiteral("limited.txt"));
        QSignalSpy saved(w.log(), &ui::LogView::saved);
        struct rlimit was {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &was), 0);
        // Going over the file-size limit raises SIGXFSZ, which ends the process by default. When
        // it is ignored, the write fails with an error instead, and that is what the save has to
        // report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = was;
        // 16 bytes is less than the first record alone. Only the soft limit is lowered; the hard
        // one stays, so the process may raise the soft limit again afterwards.
        small.rlim_cur = 16;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        w.log()->saveTo(path, ui::LogView::Encoding::Utf8);
        // The outcome is kept and checked later: a failing QVERIFY returns at once and would leave
        // the limit and the signal setting in force for the tests that follow.
        const bool ended = saved.count() == 1 || saved.wait(5000);
        ::setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(ended);
        QCOMPARE(saved.first().at(0).toBool(), false);
        QVERIFY2(saved.first().at(1).toString().startsWith(QStringLiteral("工作记录未能保存到")),
                 qPrintable(saved.first().at(1).toString()));
        QVERIFY(!QFile::exists(path));
        // The pattern also catches a temporary file named after the target with something added,
        // hidden files included.
        QCOMPARE(QDir(w.dir.path()).entryList({QStringLiteral("limited.txt*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    }

    void clearingEmptiesTheBox()
    {
        Window w;
        w.records(1000);
        // Everything is selected first, so the clear also has to drop a selection whose lines no
        // longer exist.
        w.log()->selectAll();
        w.controller->Command2_Click();
        // An empty log is still one empty line, not none.
        QCOMPARE(w.log()->shownLines(), QStringList{QString()});
        QVERIFY(!w.log()->hasSelection());
        QCOMPARE(w.log()->verticalScrollBar()->maximum(), 0);
        // The text's memory has to be given back too, not just hidden from view.
        QVERIFY(w.log()->store()->memoryBytes() < 1024);
        w.records(1);
        QCOMPARE(w.log()->shownLines(), (QStringList{QStringLiteral("发出一帧，字节数 4"),
                                                     QStringLiteral("----> FD 00 01 02 "), QString()}));
    }
};

// Runs each private slot as a test, once per row where a slot of the same name ending in _data
// supplies rows.
QTEST_MAIN(LogViewTest)
#include "log_view_test.moc"
