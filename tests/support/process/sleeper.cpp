// Sleeps for the milliseconds of its first argument, after writing its process id to the file
// of its second argument when given. Built under several names for process look-ups.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    const long milliseconds = argc > 1 ? std::atol(argv[1]) : 60000;
    if (argc > 2) {
        // Written aside and renamed, so that a reader never sees half a number.
        const std::string path = argv[2];
        const std::string temporary = path + ".tmp";
        FILE* file = std::fopen(temporary.c_str(), "w");
        if (!file)
            return 2;
        std::fprintf(file, "%ld", long(::getpid()));
        std::fclose(file);
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}
