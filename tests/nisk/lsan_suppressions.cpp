// Under LeakSanitizer: the X library keeps the visual information of a test window's GL
// context, and fontconfig its font cache (loaded by the setup window's toolkit), for the
// life of the process; the leak check at exit would count both as lost. One definition
// per test binary.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\nleak:libfontconfig.so\n";
}
