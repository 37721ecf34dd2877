// A hung wait must fail the test program quickly rather than at the test runner's time
// limit: every test of this program gets 60 seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Each test gets a thread that waits up to 60 seconds for OnTestEnd. If OnTestEnd never comes, the
// thread prints the test's name and aborts the whole program.
class Watchdog : public ::testing::EmptyTestEventListener {
    std::mutex lock;
    std::condition_variable changed;
    std::string running;
    bool ended = false;
    std::thread watcher;

public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(lock);
        running = std::string(test.test_suite_name()) + "." + test.name();
        ended = false;
        watcher = std::thread([this, name = running] {
            std::unique_lock<std::mutex> hold(lock);
            // The predicate guards against spurious wake-ups, so wait_for returns false only when
            // 60 seconds pass with ended still false.
            if (!changed.wait_for(hold, std::chrono::seconds(60), [this] { return ended; })) {
                std::fprintf(stderr, "%s: still running after 60 s, a wait hangs\n", name.c_str());
                std::abort();
            }
        });
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            ended = true;
        }
        changed.notify_all();
        // The join has to finish before the next OnTestStart, because assigning a new thread to a
        // still-joinable std::thread calls std::terminate.
        watcher.join();
    }
};

// The listener is registered during static initialisation, before any test runs.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace
