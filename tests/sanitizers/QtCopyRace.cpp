// A race of our own that only Qt Core's code touches on one side: one thread writes a buffer
// while another copies it into a QByteArray (a memcpy inside Qt Core). With the suite's
// suppressions the checker must still report it.
#include <QByteArray>

#include <thread>

int main()
{
    static char buffer[64];
    std::thread writer([] {
        for (int i = 0; i < 1000; ++i)
            buffer[i % 64] = char(i);
    });
    std::thread reader([] {
        for (int i = 0; i < 1000; ++i)
            (void)QByteArray(buffer, sizeof buffer);
    });
    writer.join();
    reader.join();
    return 0;
}
