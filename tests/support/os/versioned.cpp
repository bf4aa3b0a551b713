// A program that carries a version resource (see CMakeLists.txt) and does nothing else.
int main() {
    return 0;
}
