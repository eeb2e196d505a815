// What listening to a link costs: tqx-say --listen on two pseudo terminals, fed at 115200 baud
// full both ways for SECONDS (the board's line: 517-byte syntheses and status queries back to
// back; the chip's line: replies without a pause, 41 and 4F in turn), its time on the processor
// (all its threads, from /proc/PID/task/*/schedstat) against the wall time, as a share of one
// core. The listener's output goes to a file, whose frame and reply lines are counted to show
// that it kept up. Prints each run and the median.
//
//     bench_probe_listen TQX_SAY [seconds a run, default 10] [runs, default 5]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kBaud = 115200;
constexpr int kBytesPerSecond = kBaud / 10; // ten bits a byte
constexpr int kTickMs = 10;

struct Pty {
    int master = -1;
    std::string path;
    bool open()
    {
        int slave = -1;
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
        path = name;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    speed_t speed() const
    {
        termios t{};
        tcgetattr(master, &t);
        return cfgetospeed(&t);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

std::string boardStream()
{
    std::string s;
    const int body = 517 - 3;
    s += '\xFD';
    s += char(body >> 8);
    s += char(body & 0xFF);
    s += "\x01\x01";
    for (int i = 0; i < body - 2; ++i)
        s += char(0xB0 + i % 16), s += char(0xA1 + i % 32), ++i; // GBK pairs
    s.resize(517);
    s += std::string("\xFD\x00\x01\x21", 4);
    return s;
}

// Nanoseconds the process has spent on a processor, all its threads together.
long long cpuNs(pid_t pid)
{
    long long total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        long long ns = 0;
        if (in >> ns)
            total += ns;
    }
    closedir(d);
    return total;
}

// Writes as much of `stream` (repeated) as the line has carried by now; what the pty does not
// take now is written at the next tick.
void feed(Pty& pty, const std::string& stream, long long& sent, long long due)
{
    while (sent < due) {
        const size_t at = size_t(sent % static_cast<long long>(stream.size()));
        const size_t n = std::min<size_t>(stream.size() - at, size_t(due - sent));
        const ssize_t w = ::write(pty.master, stream.data() + at, n);
        if (w <= 0)
            return;
        sent += w;
    }
}

long long countLines(const std::string& path, const char* word)
{
    std::ifstream in(path);
    std::string line;
    long long n = 0;
    while (std::getline(in, line))
        n += line.find(word) != std::string::npos;
    return n;
}

double run(const char* say, int seconds, const std::string& out)
{
    Pty board;
    Pty chip;
    if (!board.open() || !chip.open())
        return -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{say,       "--listen", board.path,           "--listen-replies",
                                  chip.path, "--baud",   std::to_string(kBaud)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, say, &files, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&files);
    // The listener is ready once it has set both lines' speed.
    for (int i = 0; i < 1000 && (board.speed() != B115200 || chip.speed() != B115200); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // its start-up is not counted

    const std::string frames = boardStream();
    const std::string replies("\x41\x4F", 2);
    long long boardSent = 0;
    long long chipSent = 0;
    const auto start = std::chrono::steady_clock::now();
    const long long cpuStart = cpuNs(pid);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int tick = 1; tick <= seconds * 1000 / kTickMs; ++tick) {
        next.tv_nsec += kTickMs * 1'000'000L;
        if (next.tv_nsec >= 1'000'000'000L) {
            next.tv_nsec -= 1'000'000'000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const long long due = (long long)kBytesPerSecond * tick * kTickMs / 1000;
        feed(board, frames, boardSent, due);
        feed(chip, replies, chipSent, due);
    }
    const long long cpuEnd = cpuNs(pid);
    const double wallNs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                   .count());
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    const double share = double(cpuEnd - cpuStart) / wallNs * 100.0;
    std::printf(
        "  %.3f %% of one core; %lld + %lld bytes written; %lld frame lines, %lld reply lines; exit %d\n",
        share, boardSent, chipSent, countLines(out, " frame "), countLines(out, "<----"),
        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return share;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_probe_listen TQX_SAY [seconds] [runs]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    char dir[] = "/tmp/bench-listen-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string out = std::string(dir) + "/out.txt";
    std::vector<double> shares;
    std::printf("tqx-say --listen at %d baud, both lines full, %d s a run:\n", kBaud, seconds);
    for (int i = 0; i < runs; ++i)
        shares.push_back(run(argv[1], seconds, out));
    std::sort(shares.begin(), shares.end());
    std::printf("median %.3f %% of one core (least %.3f, most %.3f)\n", shares[shares.size() / 2],
                shares.front(), shares.back());
    ::unlink(out.c_str());
    ::rmdir(dir);
    return 0;
}
