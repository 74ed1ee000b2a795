// The translation unit of an executable precompiled-header donor target
// (cmake/Precompiled.cmake): test programs are position-independent
// executables, and a precompiled header must be made with the same options.
int main()
{
    return 0;
}
