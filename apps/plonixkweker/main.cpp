// PlonixKweker, the main program. Its code lies in libplonixkweker.so, which
// a host program can load as well.

#include "apps/plonixkweker/program.h"

int main(int argc, char **argv) { return RunMainBlock(argc, argv); }
