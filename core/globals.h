#pragma once

// The process-wide state of the classic part of the main program: which
// company and workstation it works for, its working date, the shared lists of
// table names, directory keys and user rights, the ids of the core's own
// tables, the shared fonts, the layout values and the colour records from
// which every classic window takes its colours.
//
// Every value has its default from the moment the program is loaded (and
// again after UnitGlobsInitialization). Start-up then fills the lists and may
// change several defaults (colour palette, hand-held layout). The state
// belongs to the window thread. The window parts (the hidden dialogs form,
// the key pictures) live in the windows library.

#include "core/colour.h"
#include "core/general/date_functions.h" // WorkingDate, DateSettings and the Dutch names
#include "core/lists.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

// --- Global values --------------------------------------------------------------

// Up to 10 characters; three blanks until a company is chosen.
extern QString CurrentCompanyNumber;
// 1 until start-up reads the settings file or the counter "STATION".
extern int WorkstationNumber;
// WorkingDate: see core/general/date_functions.h.
// The network user name; empty until start-up.
extern QString NetworkUserName;
// The name of the current company (up to 40 characters), cached at start-up
// and by the company choice.
extern QString CurrentCompanyName;
// The current company location is a production location.
extern bool IsProductionLocationFlag;
// Per auction (FH, VBA, VON, VRM): shelves per cart that are not rented
// separately; 3 when the setting is not numeric.
extern std::array<int, 4> RentFreeShelvesPerCart;
// The application title as start-up set it ("KRW-Plonix Kweker", with " -E"
// in message-processing mode); the first part of the main window's caption.
extern QString ApplicationTitle;
// The platform the program runs on, as the old Windows platform ids: 2 (the
// NT family) on Linux, so jobs that refused the old 16-bit systems run.
extern int WindowsPlatformId;
// Item N is the name of table id N (filled by the table registry).
extern std::unique_ptr<TStrList> TableNames;
// The lines of the settings section "BestDirs": key letter, "=" and folder.
extern std::unique_ptr<TStrList> DirectoryKeys;
// One line per rights key: the key, "=" and the access letter.
extern std::unique_ptr<TStrList> UserRightsList;
extern bool ErrorAcknowledgementSignalled;
// The rights-file section used when the user has none: "EVERYONE".
extern QString DefaultRightsSection;

// --- Ids of the core's own tables (set by the table registry) ---------------------
//
// 0 is the placeholder "??????" (no table) until the registry has run.

extern int TableIdPlaceholder;
extern int TableIdVRAGEN;
extern int TableIdFORMLR;
extern int TableIdETIKS;
extern int TableIdDRKGEG;
extern int TableIdDEFDRUK;
extern int TableIdVOLGNR;
extern int TableIdLOCKS;
extern int TableIdDBFS;
extern int TableIdSELDEF;
extern int TableIdGBRCHT;

// --- Fonts -------------------------------------------------------------------------
//
// Fonts as values; the windows turn them into QFont. The family names are the
// ones the settings file and the font description texts use ("MS Sans Serif",
// "Fixedsys"); the windows map them to fonts that exist on the machine.

struct TFontDescription {
    QString family;
    int pointSize = 8;
    bool bold = false;
    bool fixedPitch = false;

    friend bool operator==(const TFontDescription &, const TFontDescription &) = default;
};

// The main window's own font; none until the main window sets it. Settings key
// "MutFont".
extern std::optional<TFontDescription> WindowFont;
// The four owned fonts; FreeGlobalLists removes them.
extern std::optional<TFontDescription> SearchFont; // "ZoekFont": "MS Sans Serif", 8, bold
extern std::optional<TFontDescription> PanelFont;  // "MS Sans Serif", 8
extern std::optional<TFontDescription> MemoFont;   // "MemoFont": "MS Sans Serif", 8
extern std::optional<TFontDescription> FixedFont;  // "Fixedsys", 9, fixed pitch
// Font description texts: "MS Sans Serif,8,Normaal" and "MS Sans Serif,8,Vet".
extern QString DefaultFontText;
extern QString BoldFontText;

// --- Layout values of the classic windows ------------------------------------------
//
// The hand-held layout changes the first six.

extern int EditRowHeightCorrection;    // 0, added to the height of each edit row
extern int ButtonHeight;               // 32, also the height of button panels
extern int ButtonWidth;                // 73, the Esc button
extern int EditCaptionTextTop;         // 3, top offset of texts drawn in edit captions
extern bool FlatLook;                  // on: value boxes framed
extern bool PromptsFromColumnCaptions; // off: prompts taken from the dictionary's captions
extern int GridCaptionTextTop;         // 3, top offset of texts drawn in grid captions
extern int GridRowHeightCorrection;    // 0, added to the height of each grid row

// --- Colour records ------------------------------------------------------------------

struct ColourQuad {
    TColor background = 0;
    TColor text = 0;
    TColor secondText = 0;
    TColor secondBackground = 0;

    friend bool operator==(const ColourQuad &, const ColourQuad &) = default;
};

inline constexpr int kGlobalColourCount = 14;

// The 14 records; other parts refer to them by position (1-based in the
// table below) or by the names that follow.
extern std::array<ColourQuad, kGlobalColourCount> GlobalColourSet;

inline ColourQuad &WindowColours = GlobalColourSet[0];
inline ColourQuad &FieldColours = GlobalColourSet[1];
inline ColourQuad &CalledWindowColours = GlobalColourSet[2];
inline ColourQuad &CalledFieldColours = GlobalColourSet[3];
inline ColourQuad &DescriptionColours = GlobalColourSet[4];
inline ColourQuad &SearchWindowColours = GlobalColourSet[5];
inline ColourQuad &SearchHeaderColours = GlobalColourSet[6];
inline ColourQuad &SearchRowColours = GlobalColourSet[7];
inline ColourQuad &SearchCurrentRowColours = GlobalColourSet[8];
inline ColourQuad &SelectionWindowColours = GlobalColourSet[9];
inline ColourQuad &SelectionRowColours = GlobalColourSet[10];
inline ColourQuad &SelectionMarkedColours = GlobalColourSet[11];
inline ColourQuad &BusyColours = GlobalColourSet[12];
inline ColourQuad &SpareColours = GlobalColourSet[13];

// The names of the records in their order ("WindowColours" ... "SpareColours").
extern const std::array<QString, kGlobalColourCount> GlobalColourSetNames;
// The records as the program starts with them.
std::array<ColourQuad, kGlobalColourCount> DefaultGlobalColourSet();

// The hand-held layout ("PDA"): the bold font "Arial Narrow,8,Normaal" and the
// six layout values above at their hand-held settings (row correction -1,
// buttons 17 high and 45 wide, caption texts at the top, no flat look, prompts
// from the column captions). The key pictures are the windows library's.
void ApplyHandHeldLayoutValues();

// --- Life cycle ------------------------------------------------------------------------

// Sets every value above to its default, creates the three lists and the four
// owned fonts, and installs the Dutch date settings (short date "dd-MM-yy",
// long date "dd-MM-yyyy", Dutch day and month names). Runs at load time; call
// it again only to start afresh (tests).
void UnitGlobsInitialization();
// Empties the global texts (the font descriptions, DefaultRightsSection,
// NetworkUserName and the company number).
void UnitGlobsFinalization();
// Frees the three lists and the four owned fonts, each when present. Nothing
// may use them afterwards.
void FreeGlobalLists();
