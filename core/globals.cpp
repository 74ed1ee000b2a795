/*
 * Supplies the defaults of the process-wide state by two routes: the initialisers when the program
 * is loaded, and UnitGlobsInitialization for a fresh start. The small helpers and
 * DefaultGlobalColourSet build the compound values for both routes. ApplyHandHeldLayoutValues
 * overwrites part of the layout and so has to come after the initialisation, which would undo it.
 * At the end UnitGlobsFinalization empties texts, while FreeGlobalLists drops the lists and owned
 * fonts; neither relies on the other.
 */
#include "core/globals.h"

namespace {

// Spelled out once so that load time and UnitGlobsInitialization agree.
QString DefaultCompanyNumber()
{
    // Three blanks, not an empty text: isEmpty() is false for it, so a test for "no company yet"
    // has to trim first.
    return QStringLiteral("   ");
}

TFontDescription SansSerif(bool bold)
{
    return TFontDescription{QStringLiteral("MS Sans Serif"), 8, bold, false};
}

TFontDescription Fixedsys()
{
    return TFontDescription{QStringLiteral("Fixedsys"), 9, false, true};
}

// Takes four values of one type in the field order of ColourQuad, so a swapped pair still
// compiles. Quad(0xC0C0C0, 0, 0, 0xC8C8C8) has silver as background and light grey as second
// background.
constexpr ColourQuad Quad(TColor background, TColor text, TColor secondText,
                          TColor secondBackground)
{
    return ColourQuad{background, text, secondText, secondBackground};
}

} // namespace

// Literal defaults such as ButtonHeight 32 stand both in these definitions and in
// UnitGlobsInitialization. Change them in both places, or a fresh start gives other values than
// loading does.
QString CurrentCompanyNumber = DefaultCompanyNumber();
int WorkstationNumber = 1;
QString NetworkUserName;
QString CurrentCompanyName;
bool IsProductionLocationFlag = false;
std::array<int, 4> RentFreeShelvesPerCart{3, 3, 3, 3};
QString ApplicationTitle = QStringLiteral("KRW-Plonix Kweker");
int WindowsPlatformId = 2;
std::unique_ptr<TStrList> TableNames = std::make_unique<TStrList>();
std::unique_ptr<TStrList> DirectoryKeys = std::make_unique<TStrList>();
std::unique_ptr<TStrList> UserRightsList = std::make_unique<TStrList>();
bool ErrorAcknowledgementSignalled = false;
QString DefaultRightsSection = QStringLiteral("EVERYONE");

int TableIdPlaceholder = 0;
int TableIdVRAGEN = 0;
int TableIdFORMLR = 0;
int TableIdETIKS = 0;
int TableIdDRKGEG = 0;
int TableIdDEFDRUK = 0;
int TableIdVOLGNR = 0;
int TableIdLOCKS = 0;
int TableIdDBFS = 0;
int TableIdSELDEF = 0;
int TableIdGBRCHT = 0;

std::optional<TFontDescription> WindowFont;
std::optional<TFontDescription> SearchFont = SansSerif(true);
std::optional<TFontDescription> PanelFont = SansSerif(false);
std::optional<TFontDescription> MemoFont = SansSerif(false);
std::optional<TFontDescription> FixedFont = Fixedsys();
QString DefaultFontText = QStringLiteral("MS Sans Serif,8,Normaal");
QString BoldFontText = QStringLiteral("MS Sans Serif,8,Vet");

int EditRowHeightCorrection = 0;
int ButtonHeight = 32;
int ButtonWidth = 73;
int EditCaptionTextTop = 3;
bool FlatLook = true;
bool PromptsFromColumnCaptions = false;
int GridCaptionTextTop = 3;
int GridRowHeightCorrection = 0;

// Position gives a row its meaning: the references in the header bind by index, so row 12 is
// GlobalColourSet[11], SelectionMarkedColours, white on navy. Moving a row recolours other
// windows, and a row left out at the end would compile and become all zeros, black on black.
std::array<ColourQuad, kGlobalColourCount> DefaultGlobalColourSet()
{
    // $00BBGGRR: $C0C0C0 silver, $C8C8C8 light grey, $FFFF00 aqua, $FF0000
    // blue, $00FFFF yellow, $800000 navy.
    return {
        Quad(0xC0C0C0, 0x000000, 0x000000, 0xC8C8C8), // WindowColours
        Quad(0xFFFFFF, 0x000000, 0x000000, 0xC8C8C8), // FieldColours
        Quad(0xFFFF00, 0x000000, 0x000000, 0xFFFF00), // CalledWindowColours
        Quad(0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF), // CalledFieldColours
        Quad(0xC0C0C0, 0xFF0000, 0xFF0000, 0xC0C0C0), // DescriptionColours
        Quad(0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFF0000), // SearchWindowColours
        Quad(0xFF0000, 0x00FFFF, 0x00FFFF, 0xFF0000), // SearchHeaderColours
        Quad(0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFF0000), // SearchRowColours
        Quad(0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF), // SearchCurrentRowColours
        Quad(0xC0C0C0, 0x000000, 0x000000, 0xC0C0C0), // SelectionWindowColours
        Quad(0xC0C0C0, 0x000000, 0x000000, 0xC0C0C0), // SelectionRowColours
        Quad(0x800000, 0xFFFFFF, 0xFFFFFF, 0x800000), // SelectionMarkedColours
        Quad(0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFF0000), // BusyColours
        Quad(0xFFFF00, 0x000000, 0x000000, 0xFFFF00), // SpareColours
    };
}

std::array<ColourQuad, kGlobalColourCount> GlobalColourSet = DefaultGlobalColourSet();

// Runs parallel to the rows of DefaultGlobalColourSet; reorder both together, or a name points at
// another record's colours.
const std::array<QString, kGlobalColourCount> GlobalColourSetNames = {
    QStringLiteral("WindowColours"),          QStringLiteral("FieldColours"),
    QStringLiteral("CalledWindowColours"),    QStringLiteral("CalledFieldColours"),
    QStringLiteral("DescriptionColours"),     QStringLiteral("SearchWindowColours"),
    QStringLiteral("SearchHeaderColours"),    QStringLiteral("SearchRowColours"),
    QStringLiteral("SearchCurrentRowColours"), QStringLiteral("SelectionWindowColours"),
    QStringLiteral("SelectionRowColours"),    QStringLiteral("SelectionMarkedColours"),
    QStringLiteral("BusyColours"),            QStringLiteral("SpareColours"),
};

// Assigns to the existing globals, so it also undoes the hand-held layout: ButtonHeight goes from
// 17 back to 32. The lists come back empty and the table ids at 0, so both have to be filled again
// before use.
void UnitGlobsInitialization()
{
    CurrentCompanyNumber = DefaultCompanyNumber();
    WorkstationNumber = 1;
    WorkingDate = QDateToDateTime(ProgramToday());
    NetworkUserName.clear();
    // Assigning a new list destroys the old one; a pointer or reference to the former TableNames
    // object dangles from here on. The same holds for the next two.
    TableNames = std::make_unique<TStrList>();
    DirectoryKeys = std::make_unique<TStrList>();
    UserRightsList = std::make_unique<TStrList>();
    ErrorAcknowledgementSignalled = false;
    DefaultRightsSection = QStringLiteral("EVERYONE");

    // The loop goes over addresses because the ids are separate variables. A new table id has to
    // be added here too, or it keeps its old number after a fresh start.
    for (int *id : {&TableIdPlaceholder, &TableIdVRAGEN, &TableIdFORMLR, &TableIdETIKS,
                    &TableIdDRKGEG, &TableIdDEFDRUK, &TableIdVOLGNR, &TableIdLOCKS, &TableIdDBFS,
                    &TableIdSELDEF, &TableIdGBRCHT})
        *id = 0;

    WindowFont.reset();
    SearchFont = SansSerif(true);
    PanelFont = SansSerif(false);
    MemoFont = SansSerif(false);
    FixedFont = Fixedsys();
    DefaultFontText = QStringLiteral("MS Sans Serif,8,Normaal");
    BoldFontText = QStringLiteral("MS Sans Serif,8,Vet");

    EditRowHeightCorrection = 0;
    ButtonHeight = 32;
    ButtonWidth = 73;
    EditCaptionTextTop = 3;
    FlatLook = true;
    PromptsFromColumnCaptions = false;
    GridCaptionTextTop = 3;
    GridRowHeightCorrection = 0;

    // Copies the records into the same array, so references such as WindowColours stay bound and
    // show the default colours at once.
    GlobalColourSet = DefaultGlobalColourSet();
    DateSettings = DutchDateSettings();
}

// Assigns fixed values and adds nothing up, so a second call changes nothing. The two grid values
// and DefaultFontText keep what they had.
void ApplyHandHeldLayoutValues()
{
    BoldFontText = QStringLiteral("Arial Narrow,8,Normaal");
    EditRowHeightCorrection = -1;
    ButtonHeight = 17;
    ButtonWidth = 45;
    EditCaptionTextTop = 0;
    FlatLook = false;
    PromptsFromColumnCaptions = true;
}

// Leaves the company number empty, not at its three blanks; only UnitGlobsInitialization brings
// those back.
void UnitGlobsFinalization()
{
    CurrentCompanyNumber.clear();
    NetworkUserName.clear();
    DefaultRightsSection.clear();
    DefaultFontText.clear();
    BoldFontText.clear();
}

// A reset of an empty pointer or optional does nothing, so a repeated call does no harm.
// WindowFont is left alone, as it is not one of the owned fonts.
void FreeGlobalLists()
{
    TableNames.reset();
    DirectoryKeys.reset();
    UserRightsList.reset();
    SearchFont.reset();
    PanelFont.reset();
    MemoFont.reset();
    FixedFont.reset();
}
