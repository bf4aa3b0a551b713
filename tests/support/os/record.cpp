// Records how it was started, for the shell tests: its current folder and its arguments,
// separated by zero bytes, written whole (through a rename) to the file named by
// KOLVA_RECORD_FILE. With KOLVA_RECORD_HOLD set it then waits until that file exists; it exits
// with KOLVA_RECORD_EXIT (default 0).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (const char* target = std::getenv("KOLVA_RECORD_FILE")) {
        const std::string temporary = std::string(target) + ".part";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << fs::current_path().string() << '\0';
            for (int i = 0; i < argc; ++i)
                out << argv[i] << '\0';
        }
        std::rename(temporary.c_str(), target);
    }
    if (const char* hold = std::getenv("KOLVA_RECORD_HOLD")) {
        while (!fs::exists(hold))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const char* code = std::getenv("KOLVA_RECORD_EXIT");
    return code ? std::atoi(code) : 0;
}
