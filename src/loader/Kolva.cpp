// Kolva.exe: shows the splash window, brings the companion component up to date and starts the
// core application.

#include "loader/Program.h"

int main(int argc, char** argv) {
    return RunLoader(argc, argv);
}
