// Compiles nothing of its own: the target exists to build the precompiled
// header that the project's other targets reuse.
