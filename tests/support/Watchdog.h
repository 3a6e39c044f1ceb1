#pragma once
// Ends the test program with a message when a step that must end has not ended
// within the time, so that a hang fails at once instead of at CTest's limit.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : watching([this, what = std::move(what), limit] {
              std::unique_lock<std::mutex> hold(lock);
              if (!ended.wait_for(hold, limit, [this] { return done; })) {
                  std::fprintf(stderr, "Watchdog: %s did not end within %lld s\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            done = true;
        }
        ended.notify_one();
        watching.join();
    }

    Watchdog(Watchdog const&) = delete;
    Watchdog& operator=(Watchdog const&) = delete;

private:
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watching;
};

} // namespace testsupport
