#pragma once
// The system's font configuration (every file under /etc/fonts and the font caches) is read the
// first time the window measures a text: some 8 ms on the UI thread while the window is built, a
// third of its build. Creating the application meanwhile mostly waits for the X server's
// answers. The warm-up reads the configuration on a thread of its own while that goes on, so the
// window finds it ready.

#include <thread>

namespace app {

class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

    // Before the first text is measured. Waits at most for what is left of the reading, which
    // the UI thread would otherwise do whole itself; a second call returns at once.
    void finish();

private:
    std::thread m_reader;
};

} // namespace app
