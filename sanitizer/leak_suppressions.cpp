// Leaks that the leak checker finds inside third-party libraries at exit: caches and connections
// those libraries keep for the life of the process and never free. Every program and test built
// with the sanitizers links this one list.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libx265.so\n";
}
