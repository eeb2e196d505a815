#include <QCoreApplication>
#include <cstdlib>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Run by ctest or by hand, a test never reads or writes the user's own settings and speaks
    // the language the tests expect; a test that wants another sets it for what it starts.
    ::setenv("XDG_CONFIG_HOME", TQX_TEST_CONFIG_HOME, 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
