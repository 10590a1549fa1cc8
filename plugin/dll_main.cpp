// The plug-in keeps no state, so loading, unloading and threads need nothing of it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
