#include "console.h"

#include <windows.h>

void UseUtf8Console()
{
    // Fails harmlessly when the program has no console (output redirected
    // from a service, say).
    SetConsoleOutputCP(CP_UTF8);
}
