/*
 * Gives every table of the program a fixed number and records which edit window class belongs to
 * it. One constant array drives this: a row's position is the table id, and the row also points to
 * the id variable and may name a class. RegisterApplicationTables brings TableNames in line with
 * the array, then writes the variables and the classes. It has to run before other code uses the
 * id variables; TableIdOf and TableNameOf read the live list, so they also know names that were
 * added behind the array's.
 */
#include "core/tables/table_registry.h"

#include "core/globals.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

int TableIdGEWAS = 0;
int TableIdCULTIVAR = 0;
int TableIdGESLACHT = 0;
int TableIdSOORT = 0;
int TableIdSRTKMG = 0;
int TableIdBEDRF = 0;
int TableIdBEDRFLOC = 0;
int TableIdBDRMEMO = 0;
int TableIdDRKSEL = 0;
int TableIdINCOTERM = 0;
int TableIdINSTEL = 0;
int TableIdAPERAKR = 0;
int TableIdAANB = 0;
int TableIdAANBR = 0;
int TableIdAANBRS = 0;
int TableIdAANBRPR = 0;
int TableIdARCBON = 0;
int TableIdAFLOC = 0;
int TableIdARCFAK = 0;
int TableIdARCHIEF = 0;
int TableIdAVBSEL = 0;
int TableIdBERTYPE = 0;
int TableIdBERFLTR = 0;
int TableIdBETWIJZE = 0;
int TableIdBRFTYPE = 0;
int TableIdBRFREEKS = 0;
int TableIdBTWTRF = 0;
int TableIdBTWGRP = 0;
int TableIdBTWCODE = 0;
int TableIdBESTEL = 0;
int TableIdBSTRGL = 0;
int TableIdBSTMEM = 0;
int TableIdBIMUT = 0;
int TableIdCINSTEL = 0;
int TableIdCONTROLE = 0;
int TableIdDCSALDO = 0;
int TableIdDAGBUY = 0;
int TableIdDAGPTY = 0;
int TableIdDAGSCD = 0;
int TableIdDAGTLT = 0;
int TableIdEABRESP = 0;
int TableIdEXPRTG = 0;
int TableIdEDIDEF = 0;
int TableIdFEORD = 0;
int TableIdFEORDR = 0;
int TableIdFEORDS = 0;
int TableIdFEORDC = 0;
int TableIdFEORDL = 0;
int TableIdFEORDRC = 0;
int TableIdFUST = 0;
int TableIdFOTO = 0;
int TableIdFOTOKM = 0;
int TableIdFOTOREF = 0;
int TableIdFUSTBEL = 0;
int TableIdFUSTVRD = 0;
int TableIdGMELD = 0;
int TableIdKEUZE = 0;
int TableIdKOERS = 0;
int TableIdKWAL = 0;
int TableIdKARBEL = 0;
int TableIdKARVRD = 0;
int TableIdLAND = 0;
int TableIdLOCATIE = 0;
int TableIdLOCBDRBR = 0;
int TableIdLOCBLOC = 0;
int TableIdLEVWYZ = 0;
int TableIdLFLOR = 0;
int TableIdLFLOROR = 0;
int TableIdMAILCD = 0;
int TableIdMEDE = 0;
int TableIdMODEM = 0;
int TableIdNIETVEIL = 0;
int TableIdOMZREK = 0;
int TableIdORDER = 0;
int TableIdORDREG = 0;
int TableIdORDSORT = 0;
int TableIdONTVNG = 0;
int TableIdOVERZK = 0;
int TableIdOVERZS = 0;
int TableIdOVZTM2 = 0;
int TableIdPAKKET = 0;
int TableIdPROD = 0;
int TableIdPRODBEL = 0;
int TableIdPRODLOC = 0;
int TableIdPRDSRT = 0;
int TableIdPRDSS = 0;
int TableIdPRDTLT = 0;
int TableIdPRODVG = 0;
int TableIdRASSERV = 0;
int TableIdRELATIE = 0;
int TableIdRELTYP = 0;
int TableIdRELMEMO = 0;
int TableIdRELMCD = 0;
int TableIdRLCONT = 0;
int TableIdRELPROD = 0;
int TableIdRELREGCD = 0;
int TableIdRGAANT = 0;
int TableIdREGCD = 0;
int TableIdRGCO = 0;
int TableIdRIT = 0;
int TableIdSCANBUF = 0;
int TableIdSRTKM = 0;
int TableIdSRTKMGW = 0;
int TableIdSBLNRSEL = 0;
int TableIdTEELT = 0;
int TableIdTLTFASE = 0;
int TableIdTRNSPM = 0;
int TableIdTROP = 0;
int TableIdTROPR = 0;
int TableIdTROPRF = 0;
int TableIdVBNBTW = 0;
int TableIdVBNEENH = 0;
int TableIdVBNPROD = 0;
int TableIdVBNPGRP = 0;
int TableIdVBNPOS = 0;
int TableIdVBNRGLG = 0;
int TableIdVBNSCD = 0;
int TableIdVALUTA = 0;
int TableIdVEILING = 0;
int TableIdVEILDAT = 0;
int TableIdVEILGRP = 0;
int TableIdVSTLOC = 0;

// Ids that are skipped while the list grows get an empty class. When SOORT (id 4) is followed by
// BEDRF (id 6), the list grows from 5 to 7 entries and entry 5 stays empty. Count is therefore one
// more than the highest id stored, not the number of classes.
void TAMutRefList::SetClass(int tableId, const QString &className) {
    // A negative id, such as the -1 of TableIdOf for an unknown name, is ignored; cast to
    // std::size_t it would become a huge index.
    if (tableId < 0) {
        return;
    }
    if (tableId >= int(m_classes.size())) {
        m_classes.resize(std::size_t(tableId) + 1);
    }
    m_classes[std::size_t(tableId)] = className;
}

// An id outside the list and an id without a class both give an empty string, so a caller cannot
// tell them apart.
QString TAMutRefList::GetClass(int tableId) const {
    if (tableId < 0 || tableId >= int(m_classes.size())) {
        return QString();
    }
    return m_classes[std::size_t(tableId)];
}

// Created on the first call and kept until the program ends, so classes from an earlier run in the
// same process are still there at the next registration.
TAMutRefList &EditClassRegistry() {
    static TAMutRefList registry;
    return registry;
}

namespace {

// One row of the registry. The id is a pointer to the table's variable, which lets the
// registration write the variable although the row itself is const. A null editClass means that
// the row registers no class.
struct RegistryEntry {
    const char *name;
    int *id;
    const char *editClass;
};

// The order is the table ids: every part of the program reads the ids from
// the variables, and stored selections and layouts hold the numbers.
const RegistryEntry kRegistry[] = {
    {"??????", &TableIdPlaceholder, nullptr},
    {"GEWAS", &TableIdGEWAS, "TGwsMut"},
    {"CULTIVAR", &TableIdCULTIVAR, "TStdcMut"},
    {"GESLACHT", &TableIdGESLACHT, "TStdcMut"},
    {"SOORT", &TableIdSOORT, "TSrtMut"},
    {"SRTKMG", &TableIdSRTKMG, nullptr},
    {"BEDRF", &TableIdBEDRF, "TBdrMut"},
    {"BEDRFLOC", &TableIdBEDRFLOC, nullptr},
    {"BDRMEMO", &TableIdBDRMEMO, nullptr},
    {"DBFS", &TableIdDBFS, nullptr},
    {"DEFDRUK", &TableIdDEFDRUK, nullptr},
    {"DRKGEG", &TableIdDRKGEG, "TDrggMutSpKw"},
    {"DRKSEL", &TableIdDRKSEL, nullptr},
    {"ETIKS", &TableIdETIKS, nullptr},
    {"FORMLR", &TableIdFORMLR, nullptr},
    {"INCOTERM", &TableIdINCOTERM, "TIncoMut"},
    {"INSTEL", &TableIdINSTEL, nullptr},
    {"LOCKS", &TableIdLOCKS, nullptr},
    {"SELDEF", &TableIdSELDEF, nullptr},
    {"VOLGNR", &TableIdVOLGNR, nullptr},
    {"VRAGEN", &TableIdVRAGEN, nullptr},
    {"APERAKR", &TableIdAPERAKR, "TAprakMut"},
    {"AANB", &TableIdAANB, "TAnbdMut"},
    {"AANBR", &TableIdAANBR, nullptr},
    {"AANBRS", &TableIdAANBRS, nullptr},
    {"AANBRPR", &TableIdAANBRPR, nullptr},
    {"ARCBON", &TableIdARCBON, nullptr},
    {"AFLOC", &TableIdAFLOC, nullptr},
    {"ARCFAK", &TableIdARCFAK, nullptr},
    {"ARCHIEF", &TableIdARCHIEF, nullptr},
    {"AVBSEL", &TableIdAVBSEL, nullptr},
    {"BERTYPE", &TableIdBERTYPE, nullptr},
    {"BERFLTR", &TableIdBERFLTR, nullptr},
    {"BETWIJZE", &TableIdBETWIJZE, "TStdcMut"},
    {"BRFTYPE", &TableIdBRFTYPE, "TStdcMut"},
    {"BRFREEKS", &TableIdBRFREEKS, "TStdcMut"},
    {"BTWTRF", &TableIdBTWTRF, nullptr},
    {"BTWGRP", &TableIdBTWGRP, "TBtwgMut"},
    {"BTWCODE", &TableIdBTWCODE, "TStdcMut"},
    {"BESTEL", &TableIdBESTEL, "TBstkMut"},
    {"BSTRGL", &TableIdBSTRGL, nullptr},
    {"BSTMEM", &TableIdBSTMEM, nullptr},
    {"BIMUT", &TableIdBIMUT, nullptr},
    {"CINSTEL", &TableIdCINSTEL, nullptr},
    {"CONTROLE", &TableIdCONTROLE, nullptr},
    {"DCSALDO", &TableIdDCSALDO, nullptr},
    {"DAGBUY", &TableIdDAGBUY, nullptr},
    {"DAGPTY", &TableIdDAGPTY, nullptr},
    {"DAGSCD", &TableIdDAGSCD, nullptr},
    {"DAGTLT", &TableIdDAGTLT, nullptr},
    {"EABRESP", &TableIdEABRESP, nullptr},
    {"EXPRTG", &TableIdEXPRTG, nullptr},
    {"EDIDEF", &TableIdEDIDEF, nullptr},
    {"FEORD", &TableIdFEORD, nullptr},
    {"FEORDR", &TableIdFEORDR, nullptr},
    {"FEORDS", &TableIdFEORDS, nullptr},
    {"FEORDC", &TableIdFEORDC, nullptr},
    {"FEORDL", &TableIdFEORDL, nullptr},
    {"FEORDRC", &TableIdFEORDRC, nullptr},
    {"FUST", &TableIdFUST, "TFustMut"},
    {"FOTO", &TableIdFOTO, "TFotoMut"},
    {"FOTOKM", &TableIdFOTOKM, nullptr},
    {"FOTOREF", &TableIdFOTOREF, nullptr},
    {"FUSTBEL", &TableIdFUSTBEL, nullptr},
    {"FUSTVRD", &TableIdFUSTVRD, nullptr},
    {"GMELD", &TableIdGMELD, nullptr},
    {"GBRCHT", &TableIdGBRCHT, "TStdcMut"},
    {"KEUZE", &TableIdKEUZE, nullptr},
    {"KOERS", &TableIdKOERS, nullptr},
    {"KWAL", &TableIdKWAL, "TStdcMut"},
    {"KARBEL", &TableIdKARBEL, nullptr},
    {"KARVRD", &TableIdKARVRD, nullptr},
    {"LAND", &TableIdLAND, "TStdcMut"},
    {"LOCATIE", &TableIdLOCATIE, "TStdcMut"},
    {"LOCBDRBR", &TableIdLOCBDRBR, nullptr},
    {"LOCBLOC", &TableIdLOCBLOC, nullptr},
    {"LEVWYZ", &TableIdLEVWYZ, "TStdMut"},
    {"LFLOR", &TableIdLFLOR, nullptr},
    {"LFLOROR", &TableIdLFLOROR, nullptr},
    {"MAILCD", &TableIdMAILCD, "TStdcMut"},
    {"MEDE", &TableIdMEDE, "TMedeMut"},
    {"MODEM", &TableIdMODEM, nullptr},
    {"NIETVEIL", &TableIdNIETVEIL, nullptr},
    {"OMZREK", &TableIdOMZREK, "TStdMut"},
    {"ORDER", &TableIdORDER, "TOrdkMut"},
    {"ORDREG", &TableIdORDREG, nullptr},
    {"ORDSORT", &TableIdORDSORT, nullptr},
    {"ONTVNG", &TableIdONTVNG, nullptr},
    {"OVERZK", &TableIdOVERZK, nullptr},
    {"OVERZS", &TableIdOVERZS, nullptr},
    {"OVZTM2", &TableIdOVZTM2, nullptr},
    {"PAKKET", &TableIdPAKKET, nullptr},
    {"PROD", &TableIdPROD, "TProdMut"},
    {"PRODBEL", &TableIdPRODBEL, nullptr},
    {"PRODLOC", &TableIdPRODLOC, nullptr},
    {"PRDSRT", &TableIdPRDSRT, nullptr},
    {"PRDSS", &TableIdPRDSS, nullptr},
    {"PRDTLT", &TableIdPRDTLT, nullptr},
    {"PRODVG", &TableIdPRODVG, nullptr},
    {"RASSERV", &TableIdRASSERV, nullptr},
    {"RELATIE", &TableIdRELATIE, "TRelMut"},
    {"RELTYP", &TableIdRELTYP, "TStdcMut"},
    {"RELMEMO", &TableIdRELMEMO, nullptr},
    {"RELMCD", &TableIdRELMCD, nullptr},
    {"RLCONT", &TableIdRLCONT, nullptr},
    {"RELPROD", &TableIdRELPROD, nullptr},
    {"RELREGCD", &TableIdRELREGCD, nullptr},
    {"RGAANT", &TableIdRGAANT, nullptr},
    {"REGCD", &TableIdREGCD, "TRegCdMut"},
    {"RGCO", &TableIdRGCO, nullptr},
    {"RIT", &TableIdRIT, "TRitMut"},
    {"SCANBUF", &TableIdSCANBUF, nullptr},
    {"SRTKM", &TableIdSRTKM, "TSKnmrkMut"},
    {"SRTKMGW", &TableIdSRTKMGW, "TStdcMut"},
    {"SBLNRSEL", &TableIdSBLNRSEL, nullptr},
    {"TEELT", &TableIdTEELT, "TTeeltMut"},
    {"TLTFASE", &TableIdTLTFASE, nullptr},
    {"TRNSPM", &TableIdTRNSPM, "TTrnspmMut"},
    {"TROP", &TableIdTROP, nullptr},
    {"TROPR", &TableIdTROPR, nullptr},
    {"TROPRF", &TableIdTROPRF, nullptr},
    {"VBNBTW", &TableIdVBNBTW, "TStdcMut"},
    {"VBNEENH", &TableIdVBNEENH, nullptr},
    {"VBNPROD", &TableIdVBNPROD, "TPrvbnMut"},
    {"VBNPGRP", &TableIdVBNPGRP, "TPrgrpMut"},
    {"VBNPOS", &TableIdVBNPOS, "TStdcMut"},
    {"VBNRGLG", &TableIdVBNRGLG, "TStdcMut"},
    {"VBNSCD", &TableIdVBNSCD, "TStdcMut"},
    {"VALUTA", &TableIdVALUTA, "TVltMut"},
    {"VEILING", &TableIdVEILING, "TVeilMut"},
    {"VEILDAT", &TableIdVEILDAT, nullptr},
    {"VEILGRP", &TableIdVEILGRP, "TVgrpMut"},
    {"VSTLOC", &TableIdVSTLOC, nullptr},
};

}  // namespace

void RegisterApplicationTables() {
    // A host program may run the main program more than once in one process,
    // after ShutDown freed the list or with the list of the run before. The
    // registry's tables must keep the ids 0 to 132 in every run: the id
    // variables and TableIdOf read the same list.
    if (!TableNames) {
        TableNames = std::make_unique<TStrList>();
    }
    // The size of the array is the number of reserved ids: 133 rows give ids 0 to 132, and the
    // first other name gets 133. A row inserted halfway would shift the id of each row after it.
    const int count = int(std::size(kRegistry));
    // The list is left alone when its first entries are exactly the registry's names in the same
    // order, capitals included. Extra names behind them do not matter and keep their ids, as in a
    // second run with the list of the first. A shorter list fails at once, and the loop below then
    // reads nothing.
    bool inPlace = TableNames->Count() >= count;
    for (int i = 0; inPlace && i < count; ++i) {
        inPlace = TableNames->Get(i) == QString::fromLatin1(kRegistry[i].name);
    }
    if (!inPlace) {
        // Names opened by name before the registry was filled go after it.
        QStringList others;
        // The other names are copied out before the list is cleared, in the order in which they
        // were first added. For a list holding "EXTRA" and "gewas", only "EXTRA" is kept, because
        // the registry supplies GEWAS itself. "EXTRA" then moves from id 0 to id 133, so an id
        // taken for such a name before this call must be looked up again.
        for (int i = 0; i < TableNames->Count(); ++i) {
            const QString name = TableNames->Get(i);
            const bool registered = std::any_of(std::begin(kRegistry), std::end(kRegistry), [&](const RegistryEntry &e) {
                return name.compare(QString::fromLatin1(e.name), Qt::CaseInsensitive) == 0;
            });
            // Names that differ only in capitals count as one table; the spelling met first is
            // kept.
            if (!registered && !others.contains(name, Qt::CaseInsensitive)) {
                others.append(name);
            }
        }
        // The registry's names must go into the emptied list first, because a name's position is
        // its id; the others follow from 133 on.
        TableNames->Clear();
        for (const RegistryEntry &entry : kRegistry) {
            TableNames->Add(QString::fromLatin1(entry.name));
        }
        TableNames->AddStrings(others);
    }
    // This also runs when the list was already in place, so the variables and classes are set
    // again in each run. The position in the array equals the position in TableNames at this
    // point, which is why i serves as the id for both.
    for (int i = 0; i < count; ++i) {
        const RegistryEntry &entry = kRegistry[i];
        *entry.id = i;
        // A row without a class leaves the edit-class registry as it is; it does not clear a class
        // stored earlier for that id.
        if (entry.editClass != nullptr) {
            EditClassRegistry().SetClass(i, QString::fromLatin1(entry.editClass));
        }
    }
}

// Gives -1 both for an unknown name and while there is no list yet. The id 0 is a valid result, so
// callers must compare with -1 or test for a negative value.
int TableIdOf(const QString &name) {
    if (!TableNames) {
        return -1;
    }
    // Blanks around the name are removed first, so a padded name such as "GEWAS   " still gives id
    // 1 after registration.
    return TableNames->IndexOf(name.trimmed());
}

QString TableNameOf(int tableId) {
    // The -1 of TableIdOf can be passed in directly and gives an empty name. Only the lower bound
    // is tested here; an id beyond the end goes on to the list's own Get.
    if (!TableNames || tableId < 0) {
        return QString();
    }
    return TableNames->Get(tableId);
}
