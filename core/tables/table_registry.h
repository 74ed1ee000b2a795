#pragma once

// The table registry: every dBASE table of the main program is known by its
// table id, its position in the shared table-name list (TableNames of
// core/globals.h). RegisterApplicationTables fills that list once at start-up
// in the fixed order that every other part relies on, stores each id in the
// table's own variable (TableId<NAME>; the core's own ids are declared in
// core/globals.h, the others here) and records the record-edit window class
// of the tables that have one in the edit-class registry.
//
// The edit-class registry keeps the class by name: the window classes live
// in the windows library, which binds each name to its constructor; this
// logic layer only records which table is maintained by which class.

#include <QString>

#include <memory>
#include <vector>

class TAMutRefList {
public:
    // Grows the list up to the id, then stores the class (a later
    // registration for the id replaces the earlier one).
    void SetClass(int tableId, const QString &className);
    // Empty beyond the list and for ids without a class.
    QString GetClass(int tableId) const;
    int Count() const { return int(m_classes.size()); }
    void Clear() { m_classes.clear(); }

private:
    std::vector<QString> m_classes;
};

// The program's one edit-class registry.
TAMutRefList &EditClassRegistry();

// Puts the 133 names at ids 0 to 132 of TableNames, sets the id variables
// and registers the 44 edit classes. A second call (a second start-up in one
// process) keeps the ids; names that were added before the registry move
// behind it. Creates TableNames when it does not exist.
void RegisterApplicationTables();

// The id of a table name in TableNames (capitals ignored); -1 when absent.
int TableIdOf(const QString &name);
// The name of a table id; empty beyond the list.
QString TableNameOf(int tableId);

// The ids of the other tables (the core's own are in core/globals.h).
// clang-format off
extern int TableIdGEWAS, TableIdCULTIVAR, TableIdGESLACHT, TableIdSOORT, TableIdSRTKMG, TableIdBEDRF,
    TableIdBEDRFLOC, TableIdBDRMEMO, TableIdINCOTERM, TableIdINSTEL, TableIdDRKSEL, TableIdAPERAKR,
    TableIdAANB, TableIdAANBR, TableIdAANBRS, TableIdAANBRPR, TableIdARCBON, TableIdAFLOC, TableIdARCFAK,
    TableIdARCHIEF, TableIdAVBSEL, TableIdBERTYPE, TableIdBERFLTR, TableIdBETWIJZE, TableIdBRFTYPE,
    TableIdBRFREEKS, TableIdBTWTRF, TableIdBTWGRP, TableIdBTWCODE, TableIdBESTEL, TableIdBSTRGL,
    TableIdBSTMEM, TableIdBIMUT, TableIdCINSTEL, TableIdCONTROLE, TableIdDCSALDO, TableIdDAGBUY,
    TableIdDAGPTY, TableIdDAGSCD, TableIdDAGTLT, TableIdEABRESP, TableIdEXPRTG, TableIdEDIDEF,
    TableIdFEORD, TableIdFEORDR, TableIdFEORDS, TableIdFEORDC, TableIdFEORDL, TableIdFEORDRC, TableIdFUST,
    TableIdFOTO, TableIdFOTOKM, TableIdFOTOREF, TableIdFUSTBEL, TableIdFUSTVRD, TableIdGMELD, TableIdKEUZE,
    TableIdKOERS, TableIdKWAL, TableIdKARBEL, TableIdKARVRD, TableIdLAND, TableIdLOCATIE, TableIdLOCBDRBR,
    TableIdLOCBLOC, TableIdLEVWYZ, TableIdLFLOR, TableIdLFLOROR, TableIdMAILCD, TableIdMEDE, TableIdMODEM,
    TableIdNIETVEIL, TableIdOMZREK, TableIdORDER, TableIdORDREG, TableIdORDSORT, TableIdONTVNG,
    TableIdOVERZK, TableIdOVERZS, TableIdOVZTM2, TableIdPAKKET, TableIdPROD, TableIdPRODBEL, TableIdPRODLOC,
    TableIdPRDSRT, TableIdPRDSS, TableIdPRDTLT, TableIdPRODVG, TableIdRASSERV, TableIdRELATIE, TableIdRELTYP,
    TableIdRELMEMO, TableIdRELMCD, TableIdRLCONT, TableIdRELPROD, TableIdRELREGCD, TableIdRGAANT,
    TableIdREGCD, TableIdRGCO, TableIdRIT, TableIdSCANBUF, TableIdSRTKM, TableIdSRTKMGW, TableIdSBLNRSEL,
    TableIdTEELT, TableIdTLTFASE, TableIdTRNSPM, TableIdTROP, TableIdTROPR, TableIdTROPRF, TableIdVBNBTW,
    TableIdVBNEENH, TableIdVBNPROD, TableIdVBNPGRP, TableIdVBNPOS, TableIdVBNRGLG, TableIdVBNSCD,
    TableIdVALUTA, TableIdVEILING, TableIdVEILDAT, TableIdVEILGRP, TableIdVSTLOC;
// clang-format on
