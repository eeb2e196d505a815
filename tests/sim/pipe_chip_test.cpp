// Windows: the virtual chip on its named pipe, reached by the programs' serial link, as tqx-say
// and the console reach it (run under Wine here). A frame gets one 41 and then, when the chip
// has said it, one 4F: a write on the pipe that is done at once must not be written again.

#include "serial/windows_serial_link.h"
#include "sim/pty_chip.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(PipeChip, AFrameGetsOne41AndThenOne4F)
{
    sim::PtyChip chip;
    QString error;
    ASSERT_TRUE(chip.open(&error)) << error.toStdString();
    serial::WindowsSerialLink link;
    serial::OpenError openError{};
    QString reason;
    ASSERT_TRUE(link.open(chip.slavePath(), 9600, &openError, &reason)) << reason.toStdString();
    QByteArray heard;
    ASSERT_TRUE(link.write(QByteArray::fromHex("FD000601 01C4E3BAC3")));
    const auto take = [&] {
        heard += link.readAll();
        return heard.contains('\x4F');
    };
    EXPECT_TRUE(QTest::qWaitFor(take, 10000)) << heard.toHex(' ').toStdString();
    // The power-on 4A comes first when the link was there in time for it.
    if (heard.startsWith('\x4A'))
        heard.remove(0, 1);
    EXPECT_EQ(heard.toHex(' ').toStdString(), "41 4f");
}
