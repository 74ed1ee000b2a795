#include "dataforms/framework_globals.h"

TGlobals &Globals()
{
    static TGlobals globals;
    return globals;
}
