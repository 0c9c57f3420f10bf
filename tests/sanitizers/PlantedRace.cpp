// Two threads count into one variable: with "--race" without a lock, a race of our own that the
// checker must report however the suite runs the process; without it under a lock, with
// nothing to report.
#include <cstring>
#include <mutex>
#include <thread>

int main(int argc, char **argv)
{
    const bool race = argc > 1 && std::strcmp(argv[1], "--race") == 0;
    static long counter = 0;
    std::mutex lock;
    const auto count = [&] {
        for (int i = 0; i < 10000; ++i) {
            if (race) {
                ++counter;
            } else {
                const std::lock_guard<std::mutex> held(lock);
                ++counter;
            }
        }
    };
    std::thread first(count);
    std::thread second(count);
    first.join();
    second.join();
    return counter > 0 ? 0 : 1;
}
