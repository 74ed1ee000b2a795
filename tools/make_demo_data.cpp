// make_demo_data DATADIRECTORY IMPORTFILES: fills a data directory that the
// table maintenance tool has just made with a small grower's office: company
// 001 with one location, its system settings and package switches, the
// auction centre Naaldwijk with its letter type and a number series, the
// layouts of the delivery note, the delivery docket and the invoice, the VAT
// codes, the choice lists of sales methods and cart types, the countries,
// relation types, VBN products and sort characteristics the imports check
// against; then the relations, packaging, products (grown under the
// registration code of location 1), sales orders and order lines through the program's own text imports, from the
// files in IMPORTFILES (tools/demo). Then a few orders move on through the
// delivery-note print job, as a user would move them: order 1001 is printed
// (into a PDF file beside the data, the closing question answered "Ja"),
// order 1002 is printed and its letters queued as electronic delivery notes
// in the company's send folder (nothing leaves the machine); the others stay
// as imported.
//
// A data directory that already holds a company, relation, product or order
// is left exactly as it is (exit code 0, a line on stdout). Exit code 1 when
// an import refused a line or a table could not be opened; the import's
// report then goes to stderr.

#include "core/background_interaction.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/invisible_busy_task.h"
#include "core/lists.h"
#include "core/message_logger.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "logistics/delivery_note_print_job.h"
#include "masters/auction_centres.h"
#include "masters/company_letter_types.h"
#include "masters/letter_type_grid_rules.h"
#include "masters/package_switches.h"
#include "masters/relation_import.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "orders/order_import.h"
#include "orders/order_line_import.h"
#include "products/packaging_import.h"
#include "products/product_import.h"

#include <QGuiApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

void Print(FILE *to, const QString &text) { std::fprintf(to, "%s\n", text.toLocal8Bit().constData()); }

// Collects the report lines of an import.
class TReport : public TBusyWorkerLog {
public:
    int AddLogLines(const QStringList &lines, int lastIndex, int) override
    {
        for (int i = 0; i <= lastIndex && i < lines.size(); ++i) {
            m_lines.append(lines[i]);
        }
        return 1;
    }
    QStringList m_lines;
};

// The demo's user at the delivery-note print: answers "Ja" to the closing
// question and nothing else; every other question and every message is
// kept, so a run that stopped on one can say why.
class TDemoInteraction : public TBackgroundInteraction {
public:
    static QString ClosingQuestion() { return QString::fromUtf8("Zijn alle brieven goed afgedrukt?"); }

    // The messages come here, not straight into the log file.
    bool IsUnattended() const override { return false; }

    int AskChoice(const TChoiceRequest &request) override
    {
        if (request.question == ClosingQuestion()) {
            ++m_closingQuestions;
            return kChoiceFirst;
        }
        m_shown.append(request.question);
        return TBackgroundInteraction::AskChoice(request);
    }
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override
    {
        m_shown.append(text);
        TBackgroundInteraction::ShowGlyphWindow(kind, text, details, seconds);
    }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override
    {
        m_shown.append(text);
        TBackgroundInteraction::ShowMessageWindow(text, details, colour, seconds);
    }
    void ShowOkBox(TOkBoxKind kind, const QString &text) override
    {
        m_shown.append(text);
        TBackgroundInteraction::ShowOkBox(kind, text);
    }

    int m_closingQuestions = 0;
    QStringList m_shown;
};

std::unique_ptr<TDbfTb> OpenTable(const QString &name)
{
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(DataDirectory);
    table->SetTableName(name + QStringLiteral(".DBF"));
    table->Open();
    table->SetIndexNr(0);
    table->First();
    return table;
}

// True when the table holds a record whose first field is not blank.
bool HoldsData(const QString &name)
{
    auto table = OpenTable(name);
    for (; !table->Eof(); table->Next()) {
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

void AddRecord(const QString &name, const std::map<int, QString> &fields)
{
    auto table = OpenTable(name);
    table->Append();
    for (const auto &[field, text] : fields) {
        table->SetFieldText(field, text);
    }
    table->Post();
}

QString Right(const QString &text, int width) { return text.rightJustified(width, QLatin1Char(' ')); }

// The layout of the A4 delivery note: the sender (the company name may take
// its whole 40 characters, so its auction number stands on a line of its
// own), letter number, buyer, and carrier at the top, a line per batch, the packages at the foot.
void AddDeliveryNoteLayout()
{
    const QStringList definitions{S("Brief=PROGWAARDE,38"),  S("Afzender=PROGWAARDE,55"), S("Adres=PROGWAARDE,56"),
                                  S("Plaats=PROGWAARDE,58"), S("Admin=PROGWAARDE,62"),    S("Koper=PROGWAARDE,9"),
                                  S("Vervoer=PROGWAARDE,12"), S("Partij=PROGWAARDE,18"),  S("Fust=PROGWAARDE,19"),
                                  S("Vbn=PROGWAARDE,20"),     S("Oms=ORDREG,9"),           S("Stuks=PROGWAARDE,32"),
                                  S("Totaal=PROGWAARDE,30"),  S("Kopie=PROGWAARDE,41")};
    const QStringList lines{S("//KOP"),
                            S("AANVOERBRIEF  Royal FloraHolland Naaldwijk                 @14"),
                            S(""),
                            S("Aanvoerder  @2"),
                            S("            @3"),
                            S("            @4"),
                            S("Aanv.nr.    @5"),
                            S(""),
                            S("Briefnummer @1"),
                            S("Koper       @6"),
                            S("Vervoerder  @7"),
                            S(""),
                            S("Partij  Fust     VBN    Omschrijving                         Stuks"),
                            S("//REGELS"),
                            S("@8      @9    @10     @11                                  @12"),
                            S("//SLOT"),
                            S(""),
                            S("Totaal fust @13")};
    AddRecord(S("FORMLR"), {{1, S("AVBRF")},
                            {2, S("A4F")},
                            {3, S("Aanvoerbrief A4 FloraHolland")},
                            {6, definitions.join(S("\r\n")) + S("\r\n")},
                            {7, lines.join(S("\r\n")) + S("\r\n")}});
}

void AddLayout(const char *form, const char *layoutCode, const char *description, const QStringList &definitions,
               const QStringList &lines)
{
    AddRecord(S("FORMLR"), {{1, S(form)},
                            {2, S(layoutCode)},
                            {3, S(description)},
                            {6, definitions.join(S("\r\n")) + S("\r\n")},
                            {7, lines.join(S("\r\n")) + S("\r\n")}});
}

// The other documents the order window starts: the delivery docket of an
// order ("Afleverbon") and its invoice ("Factuur Afdrukken"), each for the
// printer and the screen (layout code ALG) and for a PDF file (PDF). Both
// name the order, so a docket or invoice can be told apart from another.
void AddOrderDocumentLayouts()
{
    // The docket: sections 2 a product line, 6 another line, 7 a cart, 8 a
    // text line of the cart, 5 the closing part with the totals (program
    // values 4 carts, 5 layers, 7 packages, 8 pieces, 9 the contact).
    const QStringList docketDefinitions{
        S("Order=ORDER,2"),     S("Koper=RELATIE,3"),   S("Adres=RELATIE,4"),   S("Plaats=RELATIE,6"),
        S("Datum=ORDER,18"),    S("Tav=PROGWAARDE,9"),  S("Oms=ORDREG,9"),      S("Fust=ORDREG,10"),
        S("Stf=ORDREG,11"),     S("Afu=ORDREG,12"),     S("Stuks=ORDREG,13"),   S("Karren=PROGWAARDE,4"),
        S("Lagen=PROGWAARDE,5"), S("Totfu=PROGWAARDE,7"), S("Totst=PROGWAARDE,8"), S("Kar=PROGWAARDE,3"),
        S("Bedrijf=BEDRF,2")};
    const QStringList docketLines{S("//KOP"),
                                  S("AFLEVERBON                                   @17"),
                                  S(""),
                                  S("Ordernummer  @1"),
                                  S("Afleverdatum @5"),
                                  S(""),
                                  S("Koper        @2"),
                                  S("             @3"),
                                  S("             @4"),
                                  S("             @6"),
                                  S(""),
                                  S("Omschrijving                         Fust   Stuks/fust     Fust       Stuks"),
                                  S("//REGELS"),
                                  S("@7                                   @8     @9             @10        @11"),
                                  S("//SLOT"),
                                  S(""),
                                  S("Karren @12      Lagen @13      Fust @14         Stuks @15"),
                                  S("//BLOKBEGIN"),
                                  S("@7"),
                                  S("//BLOKBEGIN"),
                                  S("Kar @16"),
                                  S("//BLOKBEGIN"),
                                  S("@7")};
    AddLayout("AFBON", "ALG", "Afleverbon", docketDefinitions, docketLines);
    AddLayout("AFBON", "PDF", "Afleverbon PDF", docketDefinitions, docketLines);

    // The invoice: 14 the heading (1 date, 2 number), 2 a product line, 9 a
    // VAT class (4 percentage, 5 net, 6 VAT), 11 the totals (7 total, 8
    // VAT), 5 the closing part; the other blocks stay as short as they can.
    const QStringList invoiceDefinitions{
        S("Datum=PROGWAARDE,1"), S("Nummer=PROGWAARDE,2"), S("Order=ORDER,2"),       S("Koper=RELATIE,3"),
        S("Adres=RELATIE,4"),    S("Plaats=RELATIE,6"),    S("Oms=ORDREG,9"),        S("Afu=ORDREG,12"),
        S("Stuks=ORDREG,13"),    S("Prijs=ORDREG,15"),     S("Bedrag=ORDREG,16"),    S("Perc=PROGWAARDE,4"),
        S("Netto=PROGWAARDE,5"), S("Btw=PROGWAARDE,6"),    S("Totaal=PROGWAARDE,7"), S("TotBtw=PROGWAARDE,8"),
        S("Tav=PROGWAARDE,9"),   S("Bedrijf=BEDRF,2"),     S("Tekst=PROGWAARDE,22")};
    const QStringList invoiceLines{S("//KOP"),
                                   S("FACTUUR                                      @18"),
                                   S("//REGELS"),
                                   S("@7                                   @8         @9          @10         @11"),
                                   S("//SLOT"),
                                   S(""),
                                   S("Betaling binnen 14 dagen onder vermelding van het factuurnummer."),
                                   // 6 the buyer's product note, 7 and 8 (nothing), 9 a VAT class
                                   S("//BLOKBEGIN"),
                                   S("@7"),
                                   S("//BLOKBEGIN"),
                                   S("//BLOKBEGIN"),
                                   S("//BLOKBEGIN"),
                                   S("BTW @12         netto @13           btw @14"),
                                   // 10 packaging (nothing), 11 totals, 12 levy, 13 discount
                                   S("//BLOKBEGIN"),
                                   S("//BLOKBEGIN"),
                                   S("Totaal @15           waarvan btw @16"),
                                   S("//BLOKBEGIN"),
                                   S("Heffing"),
                                   S("//BLOKBEGIN"),
                                   S("Korting"),
                                   // 14 the heading, 15 a text line, 16 an F-line
                                   S("//BLOKBEGIN"),
                                   S(""),
                                   S("Factuurnummer @2          Factuurdatum @1"),
                                   S("Ordernummer   @3"),
                                   S(""),
                                   S("Koper         @4"),
                                   S("              @5"),
                                   S("              @6"),
                                   S("              @17"),
                                   S(""),
                                   S("Omschrijving                         Fust       Stuks       Prijs       Bedrag"),
                                   S("//BLOKBEGIN"),
                                   S("@7"),
                                   S("//BLOKBEGIN"),
                                   S("@19                                                          @14")};
    AddLayout("FACTUUR", "ALG", "Factuur", invoiceDefinitions, invoiceLines);
    AddLayout("FACTUUR", "PDF", "Factuur PDF", invoiceDefinitions, invoiceLines);
}

// The choice lists a new order is checked against: the sales methods of
// the auction FH (the demo orders sell "BB "), the cart types (the demo
// orders use "002", the stacking-trolley sales methods need "001") and the
// exit-check states, of which a new order takes "001". The list has no
// window or save routine of its own; its entries go in as the table
// maintenance would put them.
void AddChoiceLists()
{
    struct Entry {
        const char *list;
        const char *code;
        const char *description;
        const char *abbreviation;
        const char *field5;
    };
    const Entry entries[] = {
        {"VERKWZFH", "KLK", "Klokverkoop", "KLOK", ""},
        {"VERKWZFH", "BB ", "Bemiddeling", "BB", ""},
        {"VERKWZFH", "BB1", "Bemiddeling 1", "BB1", ""},
        {"VERKWZFH", "BB4", "Bemiddeling 4", "BB4", ""},
        {"VERKWZFH", "BOX", "Boxverkoop", "BOX", ""},
        {"VERKWZFH", "BX1", "Boxverkoop 1", "BX1", ""},
        {"VERKWZFH", "BX4", "Boxverkoop 4", "BX4", ""},
        {"VERKWZFH", "DV ", "Denenveilen", "DV", ""},
        {"VERKWZFH", "FAC", "Factuur (zonder veiling)", "FAC", ""},
        {"KARTYPE ", "001", "Stapelwagen", "STW", "Stapelwgn"},
        {"KARTYPE ", "002", "Deense container", "DC", "Deense CC"},
        {"KARTYPE ", "003", "Euro container", "EC", "Euro CC"},
        {"KARTYPE ", "004", "Pallet", "PAL", "Pallet"},
        {"KARTYPE ", "005", "Europallet", "EUP", "Europallet"},
        {"KARTYPE ", "006", "Verhoogde Deense container", "DCH", "Deense CCH"},
        {"KARTYPE ", "999", "Niet gespecificeerd", "NS", "Onbekend"},
        {"UITGCONT", "001", "Niet gecontroleerd", "", ""},
        {"UITGCONT", "002", "Uitgangscontrole begonnen", "", ""},
        {"UITGCONT", "003", "Alle karren gescand", "", ""},
    };
    auto choices = OpenTable(S("KEUZE"));
    choices->SetIndexNr(1);
    for (const Entry &e : entries) {
        // An entry the table already holds is left as it is.
        const QString code = S(e.code).leftJustified(choices->FieldSize(2), QLatin1Char(' '));
        if (choices->FindKeyValues(std::array{S(e.list), code})) {
            continue;
        }
        choices->Append();
        choices->SetFieldText(1, S(e.list));
        choices->SetFieldText(2, S(e.code));
        choices->SetFieldText(3, S(e.description));
        choices->SetFieldText(4, S(e.abbreviation));
        choices->SetFieldText(5, S(e.field5));
        choices->Post();
    }
}

// The company, its location and the master records the imports check.
// False when a letter type could not be saved.
bool WriteCompany(const QString &root)
{
    const QString import = root + S("/Bedrijf/Import/");
    const QString exchange = root + S("/Bedrijf/Uitwisseling/");
    QDir().mkpath(import);
    QDir().mkpath(exchange);
    QDir().mkpath(root + S("/Edi/Data/Out/"));
    QDir().mkpath(root + S("/Edi/Data/In/"));
    AddRecord(S("BEDRF"), {{1, S("001")},
                           {2, S("Kwekerij De Vier Seizoenen")},
                           {3, S("Glasweg 14")},
                           {4, S("2671 LM")},
                           {5, S("Naaldwijk")},
                           {6, S("0174-620140")},
                           {8, S("info@vierseizoenen.example")},
                           {9, Right(S("0"), 10)},
                           {10, Right(S("2000"), 10)},
                           {11, Right(S("0"), 10)},
                           {13, S(" 1")},
                           {14, S("EUR")},
                           {17, root + S("/Edi/Data/Out/")},
                           {19, S("FH    ")},
                           {20, S("N")},
                           {22, root + S("/Edi/Data/In/")},
                           {23, S("  8123")},
                           {30, S("8712345000017")},
                           {67, exchange},
                           {82, S("528")},
                           {89, S("J")},
                           {92, import}});
    AddRecord(S("BEDRFLOC"), {{1, S("001")},
                              {2, S("    1")},
                              {3, S("Naaldwijk")},
                              {4, S("Glasweg 14")},
                              {5, S("2671 LM")},
                              {6, S("Naaldwijk")},
                              {7, S("0174-620140")},
                              {9, S("N")},
                              {10, S("J")},
                              {15, Right(S("42000"), 10)},
                              {17, S("528")},
                              {18, S("8712345000017")}});
    if (OpenTable(S("INSTEL"))->IsEmpty()) {
        AddRecord(S("INSTEL"), {});
    }
    SetSystemSetting(nullptr, 30, S("FH    N"));
    SetSystemSetting(nullptr, 87, S("J"));
    SetSystemSetting(nullptr, 88, S("J"));
    // The VAT of the invoices: flowers and packaging at the low tariff, the
    // levy at the high one, Dutch buyers in group "NL" (21, 9 and 0 %).
    AddRecord(S("BTWCODE"), {{1, S("H")}, {2, S("Hoog tarief")}, {3, S("21.00")}});
    AddRecord(S("BTWCODE"), {{1, S("L")}, {2, S("Laag tarief")}, {3, S("9.00")}});
    AddRecord(S("BTWCODE"), {{1, S("0")}, {2, S("Nultarief")}, {3, S("0.00")}});
    AddRecord(S("BTWGRP"), {{1, S("NL")}, {2, S("Nederland")}, {3, S("H")}, {4, S("L")}, {5, S("0")}});
    for (const auto &[field, text] : std::map<int, QString>{
             {2, S("L")}, {3, S("L")}, {4, S("L")}, {5, S("L")}, {6, S("NL")}, {47, S("H")}}) {
        SetSystemSetting(nullptr, field, text);
    }
    if (OpenTable(S("PAKKET"))->IsEmpty()) {
        AddRecord(S("PAKKET"), {});
    }
    SetPackageSetting(nullptr, 3, S("J"));  // search in orders
    SetPackageSetting(nullptr, 6, S("J"));  // order lines may be changed
    SetPackageSetting(nullptr, 8, S("J"));  // invoice button in orders

    // The auction centre Naaldwijk, its letter type and number series. The
    // series run a year: a demo made today still prints next month.
    // Numbers are digits only (mask "C" per position).
    const QDate validUntil = QDate::currentDate().addYears(1);
    const QString untilYmd = validUntil.toString(S("yyyyMMdd"));
    AddRecord(S("VEILING"), {{1, S("FH    ")}, {2, S("Royal FloraHolland")}, {4, S("J")}, {6, S("J")}, {8, S("J")}});
    // The mail subject of the delivery notes: the message type and our own
    // EDI identification.
    const QString subject = S("FLOWAV;") + (SupplierEdiId.trimmed().isEmpty() ? S("WQK") : SupplierEdiId.trimmed());
    std::map<int, QString> centre{{1, S("FH    ")}, {2, S("N")},  {3, S("Naaldwijk")}, {5, subject},
                                  {9, S("J")},       {17, S("J")}, {21, S("J")},       {35, S("   117")}};
    for (int day = 36; day <= 40; ++day) {
        centre[day] = S("J");
    }
    AddRecord(S("LOCATIE"), centre);
    // The mailboxes of the installation (settings file, else the program's).
    SetAuctionCentreEdiAddresses(nullptr);
    // Two series as fetched from the auction; the letter type is saved as
    // the auction window's letter-type tab saves it and takes the first
    // series over, as its button does.
    for (const char *first : {"500001", "500501"}) {
        AddRecord(S("BRFREEKS"), {{1, S("FH    ")},
                                  {2, S(first)},
                                  {3, S("  500")},
                                  {4, validUntil.toString(S("dd-MM-yyyy"))},
                                  {5, untilYmd},
                                  {6, S("CCCCCC")}});
    }
    std::vector<TLetterTypeRow> letterTypes(1);
    for (const auto &[field, text] : std::map<int, QString>{{2, S("K")},
                                                            {3, S("J")},
                                                            {5, S("10")},
                                                            {7, S("V")},
                                                            {10, S("Aanvoerbrief klok")},
                                                            {12, S("A4F")}}) {
        letterTypes[0].fields.Put(field, text);
    }
    if (!SaveLetterTypeRows(nullptr, S("FH    "), letterTypes, {}) ||
        !TakeOverLetterTypeSeries(nullptr, S("FH    "), S("K"), &letterTypes[0])) {
        return false;
    }
    TCompanyLetterTypes companyLetterTypes(S("FH    "), S("N"));
    if (!companyLetterTypes.Save(nullptr, {{S("001"), S("K")}})) {
        return false;
    }
    AddDeliveryNoteLayout();
    AddOrderDocumentLayouts();
    AddChoiceLists();

    // Countries, relation types, the VBN products, sort characteristics and
    // the quality of the import files.
    const char *countries[][3] = {{"528", "Nederland", "NL"},
                                  {"056", "Belgie", "BE"},
                                  {"276", "Duitsland", "DE"},
                                  {"752", "Zweden", "SE"},
                                  {"826", "Verenigd Koninkrijk", "GB"}};
    for (const auto &c : countries) {
        AddRecord(S("LAND"), {{1, S(c[0])}, {2, S(c[1])}, {3, S(c[2])}, {4, S(c[1]).toUpper()}});
    }
    // code, description, grower, buyer, independent buyer, supplier, carrier, aanvoerder
    const char *types[][8] = {{"KW ", "Kweker", "J", "N", "N", "N", "N", "N"},
                              {"KO ", "Koper", "N", "J", "N", "N", "N", "N"},
                              {"ZKP", "Zelfstandige koper", "N", "J", "J", "N", "N", "N"},
                              {"LEV", "Leverancier / veiling", "N", "N", "N", "J", "N", "N"},
                              {"TR ", "Transporteur", "N", "N", "N", "N", "J", "N"}};
    for (const auto &t : types) {
        std::map<int, QString> fields{{1, S(t[0])}, {2, S(t[1])}};
        for (int i = 2; i < 8; ++i) {
            fields[i + 1] = S(t[i]);
        }
        AddRecord(S("RELTYP"), fields);
    }
    // VBN number, group, description, application (1 cut flowers, 3 pot plants)
    const char *vbn[][4] = {{"1010", "10302", "Chrysanthemum tros", "1"},
                            {"2500", "10401", "Tulipa enkel", "1"},
                            {"2501", "10401", "Tulipa dubbel", "1"},
                            {"3448", "10101", "Rosa grootbloemig", "1"},
                            {"4711", "10501", "Gerbera grootbloemig", "1"},
                            {"4712", "10502", "Gerbera mini", "1"},
                            {"5030", "10601", "Eustoma (Lisianthus)", "1"},
                            {"6101", "10701", "Alstroemeria", "1"},
                            {"7220", "10801", "Freesia", "1"},
                            {"7801", "10901", "Lilium oriental", "1"},
                            {"8436", "10101", "Rosa grootbloemig rood", "1"},
                            {"9112", "11001", "Hydrangea", "1"},
                            {"13140", "10303", "Chrysanthemum santini", "1"},
                            {"26839", "10101", "Rosa grootbloemig roze", "1"},
                            {"20101", "30101", "Phalaenopsis 2 tak", "3"},
                            {"20102", "30101", "Phalaenopsis 3 tak", "3"},
                            {"20310", "30201", "Kalanchoe blossfeldiana", "3"},
                            {"20410", "30301", "Anthurium andreanum", "3"},
                            {"20520", "30401", "Spathiphyllum", "3"},
                            {"20630", "30501", "Ficus benjamina", "3"},
                            {"20740", "30601", "Chrysanthemum pot", "3"},
                            {"20850", "30701", "Hydrangea pot", "3"},
                            {"20960", "30801", "Cyclamen mini", "3"},
                            {"21070", "30901", "Euphorbia pulcherrima", "3"},
                            {"21180", "31001", "Sansevieria", "3"}};
    for (const auto &v : vbn) {
        AddRecord(S("VBNPROD"), {{1, Right(S(v[0]), 6)},
                                 {2, Right(S(v[1]), 6)},
                                 {3, S(v[2])},
                                 {6, S(v[2])},
                                 {8, S(v[3])},
                                 {11, S("L")}});
    }
    const char *characteristics[][2] = {{"K01", "Kleur 1"},
                                        {"K02", "Kleur 2"},
                                        {"P01", "Productkenmerk 1"},
                                        {"P02", "Productkenmerk 2"},
                                        {"P03", "Productkenmerk 3"}};
    for (const auto &c : characteristics) {
        AddRecord(S("SRTKM"), {{1, S(c[0])}, {2, S(c[1])}, {3, S("N")}});
    }
    AddRecord(S("KWAL"), {{1, S("A1")}, {2, S("Eerste kwaliteit")}});
    AddRecord(S("KWAL"), {{1, S("A2")}, {2, S("Tweede kwaliteit")}});
    return true;
}

// The greenhouse the demo products grow in: registration code "KAS1" at
// company location 1. A line typed in the order lines window takes its
// cultivation location from its product's registration code; without it the
// line belongs to no location and the delivery notes of the production
// location leave it out.
void AddRegistrationCode()
{
    AddRecord(S("REGCD"), {{1, S("KAS1")}, {3, S("Kas Glasweg 14")}, {4, S("001    1")}});
    auto products = OpenTable(S("PROD"));
    for (products->First(); !products->Eof(); products->Next()) {
        if (products->GetFieldPadded(1).trimmed().isEmpty() || !products->GetFieldPadded(32).trimmed().isEmpty()) {
            continue;
        }
        products->Edit();
        products->SetFieldText(32, S("KAS1"));
        products->Post();
    }
}

// Puts a demo file into the import folder, the day's dates filled in.
bool PlaceImportFile(const QString &source, const QString &importFolder, const QString &name)
{
    QFile in(source + QLatin1Char('/') + name);
    if (!in.open(QIODevice::ReadOnly)) {
        Print(stderr, S("Demobestand ") + in.fileName() + S(" kan niet gelezen worden"));
        return false;
    }
    QByteArray text = in.readAll();
    const QDate today = QDate::currentDate();
    text.replace("@VANDAAG", today.toString(S("yyyyMMdd")).toLatin1());
    text.replace("@MORGEN.", today.addDays(1).toString(S("yyyyMMdd")).toLatin1());
    QSaveFile out(importFolder + name);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        Print(stderr, S("Importbestand ") + out.fileName() + S(" kan niet geschreven worden"));
        return false;
    }
    return true;
}

// A report without refused lines ends well.
bool ReportOk(const QString &what, const TReport &report)
{
    if (report.m_lines.contains(S("Alle regels zijn goedgekeurd en geimporteerd"))) {
        Print(stdout, what + S(": alle regels geimporteerd"));
        return true;
    }
    Print(stderr, what + S(": niet alle regels zijn geimporteerd"));
    for (const QString &line : report.m_lines) {
        Print(stderr, S("  ") + line);
    }
    return false;
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Prints the delivery notes of one order on the printer, here a PDF file,
// as the order lines window's print action does; `queue` also hands the
// printed letters to the sender. False, with what was shown on stderr,
// when no letter came out or the run did not finish.
bool PrintDeliveryNotes(const QString &orderNumber, const QString &pdfFile, bool queue)
{
    TInteractionScope<TDemoInteraction> user;
    TStrList answers;
    while (answers.Count() <= 60) {
        answers.Add(QString());
    }
    if (queue) {
        answers.Put(60, S("J"));
    }
    TAvbrfDruk job(nullptr, QString(), {}, {OrderKey(CurrentCompanyNumber, orderNumber)}, avbrf_mode::kPrintNow,
                   answers, S("Aanvoerbrieven"));
    job.SetPdfFile(pdfFile);
    const bool done = job.Start() && job.LettersPrinted() > 0 && !job.Cancelled() && user->m_closingQuestions == 1;
    if (!done) {
        Print(stderr, S("Aanvoerbrieven van order ") + orderNumber + S(" zijn niet afgedrukt"));
        for (const QString &text : user->m_shown) {
            Print(stderr, S("  ") + text);
        }
        return false;
    }
    Print(stdout, S("Order ") + orderNumber + S(": ") + QString::number(job.LettersPrinted()) +
                      S(" aanvoerbrief(en) afgedrukt in ") + pdfFile);
    return true;
}

// Moves two orders on: 1001 printed, 1002 printed and queued for sending.
bool MoveOrdersOn(const QString &root)
{
    const QString printFolder = root + S("/Afdrukken/");
    const QString sendFolder = root + S("/Edi/Data/Out/");
    if (!QDir().mkpath(printFolder)) {
        Print(stderr, S("De map ") + printFolder + S(" kan niet gemaakt worden"));
        return false;
    }
    if (!PrintDeliveryNotes(S("1001"), printFolder + S("Aanvoerbrieven order 1001.pdf"), false)) {
        return false;
    }
    const QStringList before = FilesIn(sendFolder);
    if (!PrintDeliveryNotes(S("1002"), printFolder + S("Aanvoerbrieven order 1002.pdf"), true)) {
        return false;
    }
    QStringList written = FilesIn(sendFolder);
    for (const QString &name : before) {
        written.removeAll(name);
    }
    if (written.isEmpty()) {
        Print(stderr, S("Order 1002: de aanvoerbrieven zijn niet klaargezet voor verzending in ") + sendFolder);
        return false;
    }
    Print(stdout, S("Order 1002: klaargezet voor verzending in ") + sendFolder + S(": ") + written.join(S(", ")));
    return true;
}

int Run(const QString &dataDir, const QString &demoFiles)
{
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = QDir(dataDir).absolutePath() + QLatin1Char('/');
    CurrentCompanyNumber = S("001");
    CurrentLocationCode = S("    1");
    SetProgramLogFilePath(DataDirectory + S("make_demo_data.log"));
    QStringList tableMessages;
    SetTableMessageHandler([&tableMessages](const TableMessage &message) { tableMessages.append(message.text); });
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    if (!ok) {
        Print(stderr, S("Geen datadirectory in ") + DataDirectory);
        for (const QString &message : tableMessages) {
            Print(stderr, message);
        }
        return 1;
    }
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());

    for (const char *table : {"BEDRF", "RELATIE", "PROD", "FUST", "ORDER", "ORDREG"}) {
        if (HoldsData(S(table))) {
            Print(stdout, S("De datadirectory ") + DataDirectory +
                              S(" bevat al gegevens; er is niets aan veranderd"));
            return 0;
        }
    }

    // The root of the installation: <root>/Bedrijf/Data/.
    const QString root = QDir::cleanPath(DataDirectory + S("../.."));
    // The company record keeps its folders in fields of 80 characters: a
    // longer path would be stored cut and name a folder that is not there.
    for (const char *folder : {"/Edi/Data/Out/", "/Edi/Data/In/", "/Bedrijf/Uitwisseling/", "/Bedrijf/Import/"}) {
        const QString path = root + S(folder);
        if (path.size() > 80) {
            Print(stderr, S("De map ") + path + S(" is langer dan 80 tekens en past niet in het bedrijfsrecord; ") +
                              S("kies een kortere map voor de demo-gegevens. Er is niets aan veranderd."));
            return 1;
        }
    }
    if (!WriteCompany(root)) {
        Print(stderr, S("Het brieftype van de veiling kan niet bewaard worden"));
        return 1;
    }
    const QString importFolder = root + S("/Bedrijf/Import/");

    struct Step {
        const char *file;
        const char *what;
    };
    const Step steps[] = {{"RELATIES.TXT", "Relaties"},
                          {"FUSTEN.TXT", "Fusten"},
                          {"PRODUCTEN.TXT", "Producten"},
                          {"VERKOOPORDERS.TXT", "Verkooporders"},
                          {"ORDERREGELS.TXT", "Orderregels"}};
    for (const Step &step : steps) {
        if (!PlaceImportFile(demoFiles, importFolder, S(step.file))) {
            return 1;
        }
    }
    TReport relations;
    ImportRelationsFile(&relations);
    TReport packaging;
    ImportFustFile(&packaging);
    // The packaging import reports only what it refused.
    bool good = ReportOk(S("Relaties"), relations);
    if (packaging.m_lines.join(QLatin1Char('\n')).contains(S("ongeldig")) ||
        QFileInfo::exists(importFolder + S("FUSTEN.TXT"))) {
        Print(stderr, S("Fusten: niet alle regels zijn geimporteerd"));
        for (const QString &line : packaging.m_lines) {
            Print(stderr, S("  ") + line);
        }
        good = false;
    } else {
        Print(stdout, S("Fusten: geimporteerd"));
    }
    TReport products;
    ImportProductsFile(&products);
    good = ReportOk(S("Producten"), products) && good;
    AddRegistrationCode();
    TReport orders;
    QStringList printList;
    QStringList secondList;
    ImportSalesOrdersFile(nullptr, &orders, printList, secondList);
    good = ReportOk(S("Verkooporders"), orders) && good;
    TReport lines;
    ImportOrderLinesFile(nullptr, &lines, printList);
    good = ReportOk(S("Orderregels"), lines) && good;
    if (!good || !MoveOrdersOn(root)) {
        return 1;
    }
    Print(stdout, S("Demogegevens geschreven in ") + DataDirectory);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // The letters are drawn into PDF files: the tool needs the GUI module's
    // fonts but never shows a window. The offscreen platform has both on any
    // machine (the "minimal" one has no fonts and would print blank pages).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Gebruik: plonix_make_demo DATADIRECTORY DEMOBESTANDEN\n");
        return 2;
    }
    TInteractionScope<TBackgroundInteraction> interaction;
    const int result = Run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TheMessageLogger.reset();
    TheDictionaryTable.reset();
    SetTableMessageHandler({});
    return result;
}
