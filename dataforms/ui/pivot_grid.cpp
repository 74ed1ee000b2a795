#include "dataforms/ui/pivot_grid.h"

// The class is abstract; this unit gives it its meta-object.
