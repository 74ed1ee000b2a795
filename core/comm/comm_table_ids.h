#pragma once

// The table ids of the communications program's own registry. They live
// here, below both programs, because the main program's take-over writes the
// settings table INSTEL through the same accessors as the communications
// program itself (core/comm/comm_settings.h).

namespace zunocomm {

// Table ids, the positions in TableNames after RegisterApplicationTables.
enum TableId {
    kTablePlaceholder = 0,
    kTableDBFS = 1,
    kTableVOLGNR = 2,
    kTableBEDRF = 3,
    kTableINSTEL = 4,
    kTableLOCKS = 5,
    kTableVRAGEN = 6,
    kTableBERFLTR = 7,
    kTableBERTYPE = 8,
    kTableRASSERV = 9,
};

}  // namespace zunocomm
