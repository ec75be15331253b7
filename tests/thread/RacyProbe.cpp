// A data race on purpose: scripts/test-threads.sh runs this first and demands that ThreadSanitizer
// reports it, so that a build without it never passes the thread tests as clean.
#include <cstdio>
#include <thread>

namespace {
int shared = 0;
}

int main()
{
    std::thread other([] {
        for (int i = 0; i < 1000; ++i)
            ++shared;
    });
    for (int i = 0; i < 1000; ++i)
        ++shared;
    other.join();
    std::printf("%d\n", shared);
    return 0;
}
