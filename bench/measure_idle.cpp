// Starts one program on the X display in $DISPLAY and measures it while it sits idle:
//   start-up   from the exec to the first top-level window mapped on the root window;
//   paint      from the exec to the first drawing into that window (a Damage event), which is
//              when the user first sees anything in it: a window may map before it has measured
//              a single text and pay its fonts after;
//   input      from the exec to the program answering the first event sent to its window right
//              after that first drawing (a _NET_WM_PING, which Qt answers from its event loop
//              as it handles any input): when a key pressed as the window appears is handled;
//   wake-ups   voluntary plus involuntary context switches of all its threads, per second;
//   processor  time its threads ran (schedstat), as a share of one core;
//   memory     resident set size at the end of the idle window.
// With --pty a pseudo terminal is opened and held here; "{pty}" in the program's arguments is
// replaced by its path, so the program can open a serial port that never sends anything.
//
//   bench_measure_idle [--pty] [--settle SECONDS] [--idle SECONDS] [--threads] -- PROGRAM ARGS...
//
// One line goes to standard output:
//   startup_s 0.0731 paint_s 0.0902 input_s 0.0925 wakeups_per_s 0.8 cpu_percent 0.004 rss_mib 41.2
// --threads also lists every thread's wake-ups on standard error.

#include <xcb/damage.h>
#include <xcb/xcb.h>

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
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct TaskSample {
    std::string name;
    long long switches = 0; // voluntary + involuntary
    long long runNs = 0;    // time on a processor
};

using Sample = std::map<int, TaskSample>;

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long long statusField(const std::string& status, const char* key)
{
    const std::string k = std::string(key) + ":";
    const auto at = status.find(k);
    if (at == std::string::npos)
        return 0;
    return std::strtoll(status.c_str() + at + k.size(), nullptr, 10);
}

std::string statusText(const std::string& status, const char* key)
{
    const std::string k = std::string(key) + ":\t";
    const auto at = status.find(k);
    if (at == std::string::npos)
        return {};
    const auto end = status.find('\n', at);
    return status.substr(at + k.size(), end - at - k.size());
}

Sample sample(pid_t pid)
{
    Sample out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const std::string task = dir + "/" + e->d_name;
        const std::string status = readFile(task + "/status");
        if (status.empty())
            continue;
        TaskSample t;
        t.name = statusText(status, "Name");
        t.switches = statusField(status, "voluntary_ctxt_switches") +
                     statusField(status, "nonvoluntary_ctxt_switches");
        t.runNs = std::strtoll(readFile(task + "/schedstat").c_str(), nullptr, 10);
        out[std::atoi(e->d_name)] = t;
    }
    closedir(d);
    return out;
}

double rssMib(pid_t pid)
{
    return double(statusField(readFile("/proc/" + std::to_string(pid) + "/status"), "VmRSS")) / 1024.0;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_measure_idle: %s\n", what);
    std::exit(1);
}

// Waits for the first event that `wanted` accepts; false on time-out or a dead program.
template <typename Wanted> bool waitForEvent(xcb_connection_t* x, pid_t pid, double timeoutS, Wanted wanted)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutS);
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const bool found = wanted(event);
            std::free(event);
            if (found)
                return true;
        }
        if (xcb_connection_has_error(x))
            return false;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        ::poll(&fd, 1, int(std::min<long long>(left.count(), 50)));
    }
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    bool withPty = false;
    bool listThreads = false;
    double settleS = 3;
    double idleS = 10;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pty")
            withPty = true;
        else if (a == "--threads")
            listThreads = true;
        else if (a == "--settle" && i + 1 < argc)
            settleS = std::atof(argv[++i]);
        else if (a == "--idle" && i + 1 < argc)
            idleS = std::atof(argv[++i]);
        else if (a == "--")
            break;
        else
            fail("usage: bench_measure_idle [--pty] [--settle S] [--idle S] [--threads] -- PROGRAM ARGS...");
    }
    if (i + 1 >= argc)
        fail("no program given");

    std::string ptyPath;
    int master = -1;
    if (withPty) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            fail("no pseudo terminal");
        ptyPath = ptsname(master);
    }
    std::vector<std::string> args;
    for (int k = i + 1; k < argc; ++k) {
        std::string a = argv[k];
        if (const auto at = a.find("{pty}"); at != std::string::npos)
            a.replace(at, 5, ptyPath);
        args.push_back(a);
    }

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        fail("cannot connect to the X display in $DISPLAY");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // Windows mapped on the root, and (structure) a ping's answer, which Qt sends to the root.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present)
        fail("the X server has no Damage extension");
    std::free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));

    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> cargs;
        for (std::string& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    xcb_window_t window = XCB_NONE;
    const bool mapped = waitForEvent(x, pid, 30, [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY)
            return false;
        window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        return true;
    });
    if (!mapped) {
        stop(pid);
        fail("the program mapped no window");
    }
    const double startupS = std::chrono::duration<double>(Clock::now() - started).count();
    // The program has to answer the window's first Expose before it can draw, so the damage
    // watch made now is in place before its first drawing. The server reports the window's
    // own area as damaged once as it becomes visible, before the program has drawn: that
    // first report is taken back, and the next one is the program's.
    const xcb_damage_damage_t watch = xcb_generate_id(x);
    xcb_damage_create(x, watch, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(x);
    int reports = 0;
    const bool painted = waitForEvent(x, pid, 30, [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != damage->first_event + XCB_DAMAGE_NOTIFY)
            return false;
        if (++reports == 2)
            return true;
        xcb_damage_subtract(x, watch, XCB_NONE, XCB_NONE);
        xcb_flush(x);
        return false;
    });
    if (!painted) {
        stop(pid);
        fail("the program drew nothing into its window");
    }
    const double paintS = std::chrono::duration<double>(Clock::now() - started).count();
    // The ping goes to the window as a window manager sends it; the program's event loop sends it
    // back to the root window, whose structure this connection watches.
    const auto atom = [x](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = window;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(x);
    const bool answered = waitForEvent(x, pid, 30, [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* back = reinterpret_cast<const xcb_client_message_event_t*>(event);
        return back->window == root && back->type == protocols && back->data.data32[0] == ping &&
               back->data.data32[2] == window;
    });
    if (!answered) {
        stop(pid);
        fail("the program never answered an event sent to its window");
    }
    const double inputS = std::chrono::duration<double>(Clock::now() - started).count();
    xcb_disconnect(x);

    std::this_thread::sleep_for(std::chrono::duration<double>(settleS));
    const Sample before = sample(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleS));
    const Sample after = sample(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double rss = rssMib(pid);
    stop(pid);
    if (master >= 0)
        ::close(master);

    long long switches = 0;
    long long runNs = 0;
    for (const auto& [tid, t] : after) {
        const auto was = before.find(tid);
        const long long dSwitches = t.switches - (was == before.end() ? 0 : was->second.switches);
        switches += dSwitches;
        runNs += t.runNs - (was == before.end() ? 0 : was->second.runNs);
        if (listThreads)
            std::fprintf(stderr, "  %-16s %8.2f wake-ups/s\n", t.name.c_str(), double(dSwitches) / seconds);
    }
    std::printf("startup_s %.4f paint_s %.4f input_s %.4f wakeups_per_s %.2f cpu_percent %.4f rss_mib %.1f\n",
                startupS, paintS, inputS, double(switches) / seconds, 100.0 * double(runNs) / 1e9 / seconds,
                rss);
    return 0;
}
