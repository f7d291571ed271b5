// Leaks inside system libraries that sanitized tests load (desktop bus, X11,
// Mesa, fontconfig, sound servers): not ours to fix, and they would hide ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLdispatch.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libfontconfig.so\n"
           "leak:libasound.so\n"
           "leak:libpulse\n";
}
