// A console program that writes what its arguments say, one step per argument, so that tests
// can capture exact byte streams:
//   out:HEX  err:HEX    the bytes (hexadecimal) on standard output / standard error
//   line:TEXT           TEXT and a line feed on standard output
//   big:N  bigerr:N     N bytes of numbered lines on standard output / standard error
//   sleep:MS            a pause
//   touch:PATH          creates the file PATH
//   exit:N              ends with exit code N
#include "Numbered.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::exit(90);
        done += size_t(n);
    }
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const size_t colon = step.find(':');
        const std::string kind = step.substr(0, colon);
        const std::string value =
            colon == std::string::npos ? std::string() : step.substr(colon + 1);
        if (kind == "out")
            WriteAll(1, FromHex(value));
        else if (kind == "err")
            WriteAll(2, FromHex(value));
        else if (kind == "line")
            WriteAll(1, value + "\n");
        else if (kind == "big")
            WriteAll(1, kolva::test::NumberedLines(std::atol(value.c_str())));
        else if (kind == "bigerr")
            WriteAll(2, kolva::test::NumberedLines(std::atol(value.c_str())));
        else if (kind == "sleep")
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(value.c_str())));
        else if (kind == "touch") {
            if (FILE* file = std::fopen(value.c_str(), "w"))
                std::fclose(file);
        } else if (kind == "exit")
            return std::atoi(value.c_str());
        else
            return 99;
    }
    return 0;
}
