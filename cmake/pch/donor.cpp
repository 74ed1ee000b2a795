// The translation unit of a precompiled-header donor target (cmake/Precompiled.cmake):
// it only gives the target something to compile.
