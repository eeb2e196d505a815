// What a screen reader gets of the window, heard where a screen reader hears it: on the
// accessibility bus (AT-SPI), from Qt's own bridge. The test turns the screen reader on as one
// turns itself on (org.a11y.Status.ScreenReaderEnabled on the session bus), asks the registry for
// the events a screen reader asks for, and reads the window back through the bus: the status
// bar's fields, their announced changes, the whole work log and its new records. Runs under
// screen_reader_session.sh (an X server and a session bus of the test's own).

#include "support/form_window.h"
#include "ui/log_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLabel>
#include <QTest>
#include <functional>
#include <vector>

namespace {

const QString kEventObject = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
// AT-SPI's boundary of a line that starts at a line's start.
constexpr int kLineStart = 5;

// The screen reader's end of the bus: the events it heard, and its questions to the window.
class ScreenReader : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString path;
        QString member; // PropertyChange, TextChanged
        QString kind;   // accessible-name, insert, …
        int detail1 = 0;
        int detail2 = 0;
        QString text; // an inserted or removed text
    };

    // Turns the screen reader on and waits until Qt's bridge sends it events; the reason otherwise.
    QString start()
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected())
            return QStringLiteral("no session bus (run under screen_reader_session.sh)");
        QDBusMessage on = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        on << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
           << QVariant::fromValue(QDBusVariant(true));
        const QDBusMessage turnedOn = session.call(on);
        if (turnedOn.type() == QDBusMessage::ErrorMessage)
            return QStringLiteral("the accessibility bus did not start: ") + turnedOn.errorMessage();
        if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            return QStringLiteral("Qt's accessibility did not become active with a screen reader on");
        const QDBusReply<QString> address = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (!address.isValid())
            return QStringLiteral("no address of the accessibility bus");
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address.value(), QStringLiteral("screen-reader")));
        for (const QString& member : {QStringLiteral("PropertyChange"), QStringLiteral("TextChanged")}) {
            if (!m_bus->connect(QString(), QString(), kEventObject, member, this, SLOT(heard(QDBusMessage))))
                return QStringLiteral("cannot listen to ") + member;
        }
        for (const QString& event : {QStringLiteral("object:property-change:accessible-name"),
                                     QStringLiteral("object:text-changed")}) {
            QDBusMessage ask = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry,
                                                              QStringLiteral("RegisterEvent"));
            ask << event << QStringList() << QString();
            const QDBusMessage asked = m_bus->call(ask);
            if (asked.type() == QDBusMessage::ErrorMessage)
                return QStringLiteral("the registry refused ") + event + QStringLiteral(": ") +
                       asked.errorMessage();
        }
        // The bridge learns of the listener from the registry in its own time: the first probe
        // heard says it has.
        m_probe.setObjectName(QStringLiteral("probe"));
        m_probe.show();
        for (int tries = 0; tries < 100 && m_app.isEmpty(); ++tries)
            sync(100);
        return m_app.isEmpty() ? QStringLiteral("no event reached the screen reader") : QString();
    }

    // Everything the window said before now has been heard: the bus keeps one sender's order,
    // so the probe's name change comes after it.
    bool sync(int timeoutMs = 5000)
    {
        const QString probePath = pathOf(&m_probe);
        const auto probes = [&] {
            return std::count_if(m_heard.begin(), m_heard.end(),
                                 [&](const Heard& h) { return h.path == probePath; });
        };
        const auto before = probes();
        m_probe.setAccessibleName(QStringLiteral("probe %1").arg(++m_probeCount));
        const bool heard = QTest::qWaitFor([&] { return probes() > before; }, timeoutMs);
        m_heard.erase(std::remove_if(m_heard.begin(), m_heard.end(),
                                     [&](const Heard& h) { return h.path == probePath; }),
                      m_heard.end());
        return heard;
    }

    // What was heard of one object, of one member and kind, since the last take; the rest is kept.
    std::vector<Heard> take(QWidget* widget, const QString& member, const QString& kind)
    {
        const QString path = pathOf(widget);
        std::vector<Heard> out;
        std::vector<Heard> rest;
        for (Heard& h : m_heard)
            (h.path == path && h.member == member && h.kind == kind ? out : rest).push_back(h);
        m_heard.swap(rest);
        return out;
    }
    void forget() { m_heard.clear(); }

    // A question to the window over the bus, answered while the test waits (the bridge answers
    // on this thread).
    QList<QVariant> ask(QWidget* widget, const QString& interface, const QString& method,
                        const QList<QVariant>& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_app, pathOf(widget), interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = m_bus->asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000) || pending.isError())
            return {};
        return pending.reply().arguments();
    }
    QVariant property(QWidget* widget, const QString& interface, const QString& name)
    {
        const QList<QVariant> got = ask(widget, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        return got.isEmpty() ? QVariant() : qvariant_cast<QDBusVariant>(got.front()).variant();
    }
    QString name(QWidget* widget)
    {
        return property(widget, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"))
            .toString();
    }
    QString description(QWidget* widget)
    {
        return property(widget, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Description"))
            .toString();
    }

    static QString pathOf(QWidget* widget)
    {
        return QStringLiteral("/org/a11y/atspi/accessible/") +
               QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
    }

private Q_SLOTS:
    void heard(const QDBusMessage& message)
    {
        const QList<QVariant> a = message.arguments();
        if (a.size() < 4)
            return;
        if (m_app.isEmpty() && message.path() == pathOf(&m_probe))
            m_app = message.service();
        Heard h{message.path(), message.member(), a[0].toString(), a[1].toInt(), a[2].toInt(), QString()};
        if (h.member == QLatin1String("TextChanged"))
            h.text = qvariant_cast<QDBusVariant>(a[3]).variant().toString();
        m_heard.push_back(h);
    }

private:
    std::unique_ptr<QDBusConnection> m_bus;
    QString m_app; // the window's name on the accessibility bus
    QLabel m_probe;
    int m_probeCount = 0;
    std::vector<Heard> m_heard;
};

QString withLf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

    struct Window : testing_support::FormWindow {
        ui::LogView* log() { return get<ui::LogView>("Text4"); }
        void records(int count)
        {
            for (int i = 0; i < count; ++i)
                controller->Command7_Click();
            log()->settle();
        }
    };

    ScreenReader m_reader;

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = m_reader.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    void init() { m_reader.forget(); }

    // The port field, the chip's field and the notice: the name read is the whole text, the
    // description what the field is, and a change is told (the name changed) while the same text
    // again is not.
    void theStatusFieldsTellTheirWholeTextAndItsChanges()
    {
        Window w;
        view::StatusBar* status = w.form.views().status;
        struct Field {
            const char* name;
            std::function<void(const QString&)> show;
            QString description;
        };
        const Field fields[] = {
            {"chipStatus", [&](const QString& t) { status->setChipStatus(t); }, QStringLiteral("芯片状态")},
            {"portStatus", [&](const QString& t) { status->setPortStatus(t); }, QStringLiteral("端口状态")},
        };
        const QString name = QStringLiteral("PropertyChange");
        const QString kind = QStringLiteral("accessible-name");
        for (const Field& f : fields) {
            auto* label = w.get<QLabel>(f.name);
            QVERIFY(label);
            QVERIFY(m_reader.sync());
            m_reader.take(label, name, kind);
            const QString text = QStringLiteral("芯片：播音中 2.3 秒  上一帧：接收 12 ms，播音 3.25 秒");
            f.show(text);
            QTRY_COMPARE(m_reader.name(label), text);
            QVERIFY(m_reader.sync());
            QCOMPARE(m_reader.take(label, name, kind).size(), size_t(1));
            QCOMPARE(m_reader.description(label), f.description);
            // The same text again is no change; the next one is told once.
            f.show(text);
            f.show(QStringLiteral("芯片：空闲"));
            QTRY_COMPARE(m_reader.name(label), QStringLiteral("芯片：空闲"));
            QVERIFY(m_reader.sync());
            QCOMPARE(m_reader.take(label, name, kind).size(), size_t(1));
        }

        // The button tells its text and its name apart (one change may be heard twice); what is
        // read at either is the new name.
        auto* notice = w.get<QAbstractButton>("noticeStatus");
        QVERIFY(m_reader.sync());
        m_reader.take(notice, name, kind);
        status->showNotice(QStringLiteral("USB桥没有应答\n本帧余下的报告已写出"));
        QVERIFY(m_reader.sync());
        QVERIFY(!m_reader.take(notice, name, kind).empty());
        QCOMPARE(m_reader.name(notice), QStringLiteral("提示：USB桥没有应答"));
        QCOMPARE(m_reader.description(notice), QStringLiteral("USB桥没有应答\n本帧余下的报告已写出"));
        notice->click();
        QVERIFY(m_reader.sync());
        QVERIFY(!m_reader.take(notice, name, kind).empty());
        QCOMPARE(m_reader.name(notice), QStringLiteral("提示"));
    }

    // Each record is heard as text inserted at the end of the log, with its place; after
    // 清空--工作记录 the next one is inserted at the start.
    void newRecordsAreHeardAsInsertedText()
    {
        Window w;
        w.records(3);
        const int before = int(withLf(w.controller->logText()).size());
        QVERIFY(m_reader.sync());
        m_reader.forget();
        w.records(2);
        w.controller->appendLogLine(QStringLiteral("😀 一行"));
        QVERIFY(m_reader.sync());
        const auto inserted = m_reader.take(w.log(), QStringLiteral("TextChanged"), QStringLiteral("insert"));
        QVERIFY(!inserted.empty());
        int at = before;
        QString text;
        for (const auto& e : inserted) {
            QCOMPARE(e.detail1, at);
            QCOMPARE(e.detail2, int(e.text.size()));
            at += e.detail2;
            text += e.text;
        }
        const QString whole = withLf(w.controller->logText());
        QCOMPARE(text, whole.mid(before));
        QCOMPARE(at, int(whole.size()));

        w.controller->Command2_Click();
        w.records(1);
        QVERIFY(m_reader.sync());
        const auto afterClear =
            m_reader.take(w.log(), QStringLiteral("TextChanged"), QStringLiteral("insert"));
        QVERIFY(!afterClear.empty());
        QCOMPARE(afterClear.front().detail1, 0);
        QCOMPARE(afterClear.front().text, QStringLiteral("发出一帧，字节数 4\n----> FD 00 01 02 \n"));
    }

    // The whole log is read back through the bus, wherever the box stands: its length, a range
    // far from sight, the line at an offset, and the caret.
    void theWholeLogIsReadBack()
    {
        Window w;
        w.records(400);
        w.log()->scrollToLine(0);
        const QString whole = withLf(w.controller->logText());
        const QString text = QStringLiteral("org.a11y.atspi.Text");
        QCOMPARE(m_reader.property(w.log(), text, QStringLiteral("CharacterCount")).toInt(),
                 int(whole.size()));
        const int last = int(whole.lastIndexOf(QStringLiteral("发出一帧")));
        QList<QVariant> got =
            m_reader.ask(w.log(), text, QStringLiteral("GetText"), {last, int(whole.size())});
        QVERIFY(!got.isEmpty());
        QCOMPARE(got.front().toString(), whole.mid(last));
        got = m_reader.ask(w.log(), text, QStringLiteral("GetTextAtOffset"), {last + 3, kLineStart});
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0].toString(), QStringLiteral("发出一帧，字节数 4\n"));
        QCOMPARE(got[1].toInt(), last);
        QCOMPARE(got[2].toInt(), last + 11);
        QTest::keyClick(w.log(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m_reader.property(w.log(), text, QStringLiteral("CaretOffset")).toInt(), int(whole.size()));
    }
};

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
