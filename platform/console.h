#pragma once
// The console a command-line program writes its French messages to.

// Makes the console show the program's UTF-8 output as written. On Windows
// a console reads bytes in its own code page (850 on a French system)
// unless told otherwise; files and pipes get the same bytes either way.
void UseUtf8Console();
