// Stand-in for the core application KolvaCore.exe: notes beside itself, in KolvaCore.started,
// that it was started and in which working folder, says so on standard output and ends.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path cwd = fs::current_path(error);
    std::ofstream marker(self.parent_path() / "KolvaCore.started", std::ios::app);
    marker << "cwd=" << cwd.string() << '\n';
    for (int i = 1; i < argc; ++i)
        marker << "arg=" << argv[i] << '\n';
    marker.close();
    // The loader may be gone and its output pipe closed by now: the note above is what counts.
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "KolvaCore.exe is gestart in " << cwd.string() << std::endl;
    return marker ? 0 : 1;
}
