#include "console.h"

// Terminals here take the bytes as the locale says: nothing to set.
void UseUtf8Console() {}
