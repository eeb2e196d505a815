#include <QCoreApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Run by ctest or by hand, a test never reads or writes the user's own settings and speaks
    // the language the tests expect; a test that wants another sets it for what it starts.
    qputenv("XDG_CONFIG_HOME", TQX_TEST_CONFIG_HOME);
    qputenv("LANG", "C.UTF-8");
    qputenv("LANGUAGE", "");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
