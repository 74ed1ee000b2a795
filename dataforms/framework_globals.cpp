#include "dataforms/framework_globals.h"

TGlobals::~TGlobals()
{
    // The image server goes first: it may still want the rest of the
    // program while it shuts down.
    ImageServer.reset();
}

TGlobals &Globals()
{
    static TGlobals globals;
    return globals;
}
