/* Holds a file open with no sharing, as an editor or a spreadsheet that
 * has the file open does on Windows, until its standard input ends.
 *   file_locker.exe PATH      prints "locked" once the file is held */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
        return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        printf("open failed %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    printf("locked\n");
    fflush(stdout);
    char buffer[64];
    while (fgets(buffer, sizeof buffer, stdin))
        ;
    CloseHandle(file);
    return 0;
}
