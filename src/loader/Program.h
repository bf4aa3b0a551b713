#pragma once
// The loader's program block.

#include <functional>

class TfrmMain;

// Answers --help, /? and --version on standard output and returns 0 before anything else
// happens. Otherwise chooses the display platform, initialises the application object, creates the
// one window TfrmMain as the main form (without a task-bar button of its own) and runs the message
// loop until that window closes; returns the program's exit code. `prepare`, when given, sees the
// window before the loop starts (test programs set its seams there).
int RunLoader(int argc, char** argv, const std::function<void(TfrmMain&)>& prepare = {});
