// Under ThreadSanitizer: Qt's Gui library is not built for it, and its painter hands
// the spans of a large fill to Qt's thread pool under locks it cannot see, so the shown
// windows' painting would read as races. Calls from inside that library are left out
// here, as the CI's suppressions leave out Qt's core library; our code stays checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libQt6Gui.so.6\n"; }
#endif
