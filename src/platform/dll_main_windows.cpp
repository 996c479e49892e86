#include <windows.h>

// The engine is built by a static initialiser when the DLL is loaded and destroyed when it is
// unloaded; the entry point itself has nothing to do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
