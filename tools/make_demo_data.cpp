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
// in the company's send folder (nothing leaves the machine), each letter
// with its sent record of the sales check; the others stay as imported.
// Last, a FlorEcom order of buyer 100 waits in the receive folder.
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
#include "offers/sales_check.h"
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

using namespace Qt::StringLiterals;

namespace {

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
    const QStringList definitions{u"Brief=PROGWAARDE,38"_s,  u"Afzender=PROGWAARDE,55"_s, u"Adres=PROGWAARDE,56"_s,
                                  u"Plaats=PROGWAARDE,58"_s, u"Admin=PROGWAARDE,62"_s,    u"Koper=PROGWAARDE,9"_s,
                                  u"Vervoer=PROGWAARDE,12"_s, u"Partij=PROGWAARDE,18"_s,  u"Fust=PROGWAARDE,19"_s,
                                  u"Vbn=PROGWAARDE,20"_s,     u"Oms=ORDREG,9"_s,           u"Stuks=PROGWAARDE,32"_s,
                                  u"Totaal=PROGWAARDE,30"_s,  u"Kopie=PROGWAARDE,41"_s};
    const QStringList lines{u"//KOP"_s,
                            u"AANVOERBRIEF  Royal FloraHolland Naaldwijk                 @14"_s,
                            u""_s,
                            u"Aanvoerder  @2"_s,
                            u"            @3"_s,
                            u"            @4"_s,
                            u"Aanv.nr.    @5"_s,
                            u""_s,
                            u"Briefnummer @1"_s,
                            u"Koper       @6"_s,
                            u"Vervoerder  @7"_s,
                            u""_s,
                            u"Partij  Fust     VBN    Omschrijving                         Stuks"_s,
                            u"//REGELS"_s,
                            u"@8      @9    @10     @11                                  @12"_s,
                            u"//SLOT"_s,
                            u""_s,
                            u"Totaal fust @13"_s};
    AddRecord(u"FORMLR"_s, {{1, u"AVBRF"_s},
                            {2, u"A4F"_s},
                            {3, u"Aanvoerbrief A4 FloraHolland"_s},
                            {6, definitions.join(u"\r\n"_s) + u"\r\n"_s},
                            {7, lines.join(u"\r\n"_s) + u"\r\n"_s}});
}

void AddLayout(const char *form, const char *layoutCode, const char *description, const QStringList &definitions,
               const QStringList &lines)
{
    AddRecord(u"FORMLR"_s, {{1, QString::fromUtf8(form)},
                            {2, QString::fromUtf8(layoutCode)},
                            {3, QString::fromUtf8(description)},
                            {6, definitions.join(u"\r\n"_s) + u"\r\n"_s},
                            {7, lines.join(u"\r\n"_s) + u"\r\n"_s}});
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
        u"Order=ORDER,2"_s,     u"Koper=RELATIE,3"_s,   u"Adres=RELATIE,4"_s,   u"Plaats=RELATIE,6"_s,
        u"Datum=ORDER,18"_s,    u"Tav=PROGWAARDE,9"_s,  u"Oms=ORDREG,9"_s,      u"Fust=ORDREG,10"_s,
        u"Stf=ORDREG,11"_s,     u"Afu=ORDREG,12"_s,     u"Stuks=ORDREG,13"_s,   u"Karren=PROGWAARDE,4"_s,
        u"Lagen=PROGWAARDE,5"_s, u"Totfu=PROGWAARDE,7"_s, u"Totst=PROGWAARDE,8"_s, u"Kar=PROGWAARDE,3"_s,
        u"Bedrijf=BEDRF,2"_s};
    const QStringList docketLines{u"//KOP"_s,
                                  u"AFLEVERBON                                   @17"_s,
                                  u""_s,
                                  u"Ordernummer  @1"_s,
                                  u"Afleverdatum @5"_s,
                                  u""_s,
                                  u"Koper        @2"_s,
                                  u"             @3"_s,
                                  u"             @4"_s,
                                  u"             @6"_s,
                                  u""_s,
                                  u"Omschrijving                         Fust   Stuks/fust     Fust       Stuks"_s,
                                  u"//REGELS"_s,
                                  u"@7                                   @8     @9             @10        @11"_s,
                                  u"//SLOT"_s,
                                  u""_s,
                                  u"Karren @12      Lagen @13      Fust @14         Stuks @15"_s,
                                  u"//BLOKBEGIN"_s,
                                  u"@7"_s,
                                  u"//BLOKBEGIN"_s,
                                  u"Kar @16"_s,
                                  u"//BLOKBEGIN"_s,
                                  u"@7"_s};
    AddLayout("AFBON", "ALG", "Afleverbon", docketDefinitions, docketLines);
    AddLayout("AFBON", "PDF", "Afleverbon PDF", docketDefinitions, docketLines);

    // The invoice: 14 the heading (1 date, 2 number), 2 a product line, 9 a
    // VAT class (4 percentage, 5 net, 6 VAT), 11 the totals (7 total, 8
    // VAT), 5 the closing part; the other blocks stay as short as they can.
    const QStringList invoiceDefinitions{
        u"Datum=PROGWAARDE,1"_s, u"Nummer=PROGWAARDE,2"_s, u"Order=ORDER,2"_s,       u"Koper=RELATIE,3"_s,
        u"Adres=RELATIE,4"_s,    u"Plaats=RELATIE,6"_s,    u"Oms=ORDREG,9"_s,        u"Afu=ORDREG,12"_s,
        u"Stuks=ORDREG,13"_s,    u"Prijs=ORDREG,15"_s,     u"Bedrag=ORDREG,16"_s,    u"Perc=PROGWAARDE,4"_s,
        u"Netto=PROGWAARDE,5"_s, u"Btw=PROGWAARDE,6"_s,    u"Totaal=PROGWAARDE,7"_s, u"TotBtw=PROGWAARDE,8"_s,
        u"Tav=PROGWAARDE,9"_s,   u"Bedrijf=BEDRF,2"_s,     u"Tekst=PROGWAARDE,22"_s};
    const QStringList invoiceLines{u"//KOP"_s,
                                   u"FACTUUR                                      @18"_s,
                                   u"//REGELS"_s,
                                   u"@7                                   @8         @9          @10         @11"_s,
                                   u"//SLOT"_s,
                                   u""_s,
                                   u"Betaling binnen 14 dagen onder vermelding van het factuurnummer."_s,
                                   // 6 the buyer's product note, 7 and 8 (nothing), 9 a VAT class
                                   u"//BLOKBEGIN"_s,
                                   u"@7"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"BTW @12         netto @13           btw @14"_s,
                                   // 10 packaging (nothing), 11 totals, 12 levy, 13 discount
                                   u"//BLOKBEGIN"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"Totaal @15           waarvan btw @16"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"Heffing"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"Korting"_s,
                                   // 14 the heading, 15 a text line, 16 an F-line
                                   u"//BLOKBEGIN"_s,
                                   u""_s,
                                   u"Factuurnummer @2          Factuurdatum @1"_s,
                                   u"Ordernummer   @3"_s,
                                   u""_s,
                                   u"Koper         @4"_s,
                                   u"              @5"_s,
                                   u"              @6"_s,
                                   u"              @17"_s,
                                   u""_s,
                                   u"Omschrijving                         Fust       Stuks       Prijs       Bedrag"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"@7"_s,
                                   u"//BLOKBEGIN"_s,
                                   u"@19                                                          @14"_s};
    AddLayout("FACTUUR", "ALG", "Factuur", invoiceDefinitions, invoiceLines);
    AddLayout("FACTUUR", "PDF", "Factuur PDF", invoiceDefinitions, invoiceLines);
}

// The layouts of the lists and overviews the menu "Management >
// Overzichten" prints; without them each of these reports stops at
// "Formulier ... met LayOutcode ALG Niet Gevonden". The sections are those
// each report prints: 1 the page heading, 2 a line, 5 the closing part and
// from 6 on the blocks of the report's own.
void AddReportLayouts()
{
    // The sales overviews: definitions 1 to 13 are the program values (1
    // the time, 2 and 3 the period, 4 the split, 5 the date kind; a line 6
    // period, 7 name, 8 sales method, 9 auction, 11 quantity, 12 price, 13
    // amount), 14 and 15 the group's code and name; sections 6 the group,
    // 7 the period total, 8 the group total, 9 the grand total.
    struct Sales {
        const char *form;
        const char *title;
        const char *groupCode;
        const char *groupName;
    };
    for (const Sales &sales : {Sales{"OV_V_REL", "Verkopen per Relatie", "RELATIE,2", "RELATIE,3"},
                               Sales{"OV_V_PROD", "Verkopen per Product", "PROD,31", "PROD,3"},
                               Sales{"OV_V_VBNP", "Verkopen per VBN Product", "VBNPROD,1", "VBNPROD,3"}}) {
        QStringList definitions;
        for (int value = 1; value <= 13; ++value) {
            definitions << u"W"_s + QString::number(value) + u"=PROGWAARDE,"_s + QString::number(value);
        }
        definitions << u"Code="_s + QString::fromUtf8(sales.groupCode) << u"Naam="_s + QString::fromUtf8(sales.groupName);
        const QStringList lines{
            u"//KOP"_s,
            u"OVERZICHT "_s + QString::fromUtf8(sales.title).toUpper() + u"          Tijd @1"_s,
            u"Vanaf @2          T/m @3          Splitsing @4    Datum @5"_s,
            u""_s,
            u"Periode   Naam                            Wijze  Veiling     Aantal      Prijs       Bedrag"_s,
            u"//REGELS"_s,
            u"@6        @7                              @8     @9          @11         @12         @13"_s,
            u"//SLOT"_s,
            u""_s,
            u"//BLOKBEGIN"_s,
            u"@14 @15"_s,
            u"//BLOKBEGIN"_s,
            u"                                          Subtotaal          @11         @12         @13"_s,
            u"//BLOKBEGIN"_s,
            u"                                          Totaal             @11         @12         @13"_s,
            u""_s,
            u"//BLOKBEGIN"_s,
            u"                                          Eindtotaal         @11         @12         @13"_s};
        AddLayout(sales.form, "ALG", sales.title, definitions, lines);
    }

    // The master-data lists: a line (section 2) per record, the closing
    // part (5); the products per kind also 4 ("//KOP2") the end of a kind,
    // 7 the kind heading (values 1 the code, 2 its description) and, with
    // details asked, 6 and 8.
    AddLayout("OV_PROD", "ALG", "Producten",
              {u"Soort=PROGWAARDE,1"_s, u"SoortOms=PROGWAARDE,2"_s, u"Zoek=PROD,31"_s, u"Oms=PROD,3"_s,
               u"Nummer=PROD,1"_s},
              {u"//KOP"_s, u"OVERZICHT PRODUCTEN"_s, u""_s, u"Nummer  Zoekcode        Omschrijving"_s,
               u"//REGELS"_s, u"@5      @3              @4"_s, u"//SLOT"_s, u""_s, u"//KOP2"_s, u""_s,
               u"//BLOKBEGIN"_s, u""_s, u"//BLOKBEGIN"_s, u"Productsoort @1 @2"_s, u"//BLOKBEGIN"_s, u""_s});
    AddLayout("OV_FUSTEN", "ALG", "Overzicht Fusten", {u"Code=FUST,1"_s, u"Oms=FUST,2"_s},
              {u"//KOP"_s, u"OVERZICHT FUSTEN"_s, u""_s, u"Code  Omschrijving"_s, u"//REGELS"_s, u"@1   @2"_s,
               u"//SLOT"_s, u""_s});
    AddLayout("OV_MEDW", "ALG", "Overzicht Medewerkers", {u"Code=MEDE,1"_s, u"Naam=MEDE,2"_s},
              {u"//KOP"_s, u"OVERZICHT MEDEWERKERS"_s, u""_s, u"Code  Naam"_s, u"//REGELS"_s, u"@1   @2"_s,
               u"//SLOT"_s, u""_s});
    const QStringList relationDefinitions{u"Datum=PROGWAARDE,1"_s, u"Nummer=RELATIE,1"_s, u"Zoek=RELATIE,2"_s,
                                          u"Naam=RELATIE,3"_s};
    const QStringList relationLines{u"//REGELS"_s, u"@2      @3          @4"_s,
                                    u"//SLOT"_s, u""_s};
    AddLayout("RELRELTP", "ALG", "Relaties per Relatietype", relationDefinitions,
              QStringList{u"//KOP"_s, u"RELATIES PER RELATIETYPE                      @1"_s, u""_s} + relationLines);
    AddLayout("RELMCD", "ALG", "Relaties per Mailingcode", relationDefinitions,
              QStringList{u"//KOP"_s, u"RELATIES PER MAILINGCODE                      @1"_s, u""_s} + relationLines);
}

// A layout whose first `values` definitions are the program values 1 to
// `values` (so marker @n prints value n), followed by fields of tables; its
// sections by number: 1 the page heading, 2 the line, 5 the closing part,
// from 6 on the report's own blocks (a block left out stays empty).
void AddSectionLayout(const char *form, const char *description, int values, const QStringList &fields,
                      const std::map<int, QStringList> &sections)
{
    QStringList definitions;
    for (int value = 1; value <= values; ++value) {
        definitions << u"W"_s + QString::number(value) + u"=PROGWAARDE,"_s + QString::number(value);
    }
    definitions << fields;
    auto section = [&sections](int number) {
        const auto found = sections.find(number);
        return found == sections.end() ? QStringList() : found->second;
    };
    QStringList lines;
    lines << u"//KOP"_s << section(1) << u"//REGELS"_s << section(2) << u"//SLOT"_s << section(5);
    const int last = sections.empty() ? 0 : sections.rbegin()->first;
    for (int block = 6; block <= last; ++block) {
        lines << u"//BLOKBEGIN"_s << section(block);
    }
    AddLayout(form, "ALG", description, definitions, lines);
}

// The layouts of the other reports of the menu: the sales per registration
// code, the stock list and the sales overview, the yields per square metre,
// the day statements and their rejected and not-approved consignments, and
// the offer lists. Each prints its program values and, where the report
// positions a table on its record, that record's fields, in every section
// the report prints.
void AddMoreReportLayouts()
{
    // Sales per registration code: the family's values 1 to 13, 15 and 16
    // the quantity and amount per square metre, the code and its name.
    AddSectionLayout("OV_V_RC", "Verkopen per Registratiecode", 16, {u"Code=REGCD,1"_s, u"Naam=REGCD,3"_s},
                     {{1, {u"OVERZICHT VERKOPEN PER REGISTRATIECODE      Tijd @1"_s,
                           u"Vanaf @2          T/m @3          Splitsing @4    Datum @5"_s, u""_s,
                           u"Periode   Naam                            Wijze  Veiling     Aantal      Prijs       Bedrag"_s}},
                      {2, {u"@6        @7                              @8     @9          @11         @12         @13"_s}},
                      {5, {u""_s}},
                      {6, {u"@17 @18"_s}},
                      {7, {u"                                          Subtotaal          @11         @12         @13"_s}},
                      {8, {u"                                          Totaal             @11         @12         @13"_s}},
                      {9, {u"                                          Eindtotaal         @11         @12         @13"_s}},
                      {10, {u"                                          Per m2             @15         @16"_s}},
                      {11, {u""_s}},
                      {12, {u"                                          Totaal per m2      @15         @16"_s}}});
    // The stock list: a product with its supplier.
    AddSectionLayout("VOORRD", "Overzicht Voorraad", 1,
                     {u"Zoek=PROD,31"_s, u"Oms=PROD,3 L:=30"_s, u"Voorraad=PROD,27"_s, u"Leverancier=RELATIE,3"_s},
                     {{1, {u"OVERZICHT VOORRAAD                          Tijd @1"_s, u""_s,
                           u"Zoekcode        Omschrijving                   Voorraad  Leverancier"_s}},
                      {2, {u"@2              @3                             @4        @5"_s}},
                      {5, {u""_s}}});
    // The sales overview: an order line of the period with its order and
    // buyer; block 6 closes a search code's group.
    AddSectionLayout("VERKOVZ", "Verkoopoverzicht", 3,
                     {u"Zoek=ORDREG,7"_s, u"Order=ORDER,2"_s, u"Koper=RELATIE,3 L:=26"_s, u"Oms=ORDREG,9 L:=26"_s,
                      u"Stuks=ORDREG,13"_s},
                     {{1, {u"VERKOOPOVERZICHT   Vanaf @1          T/m @2          Tijd @3"_s, u""_s,
                           u"Zoekcode        Order   Koper                      Omschrijving               Stuks"_s}},
                      {2, {u"@4              @5      @6                         @7                         @8"_s}},
                      {5, {u""_s}},
                      {6, {u""_s}}});
    // The yields per square metre: values 1 to 26 (a key's line 1 to 20, a
    // sale date 21, its total 22 to 26); the week totals 1 to 16.
    AddSectionLayout("OVZTM2", "Overzicht teeltopbrengst per m2", 26, {},
                     {{1, {u"OVERZICHT TEELTOPBRENGST PER M2   Locatie @1 - @2   Week @3 - @4"_s, u""_s}},
                      {2, {u"@5 @6 @7 @8 @13 @14 @15 @16 @17 @20"_s}},
                      {5, {u"Totaal @9 @10 @11 @12 @18 @19"_s}},
                      {6, {u"Verkoopdatum @21"_s}},
                      {7, {u"Totaal datum @22 @23 @24 @25 @26"_s}}});
    AddSectionLayout("OVZTM2WT", "Teelt weektotalen overzicht per m2", 16, {},
                     {{1, {u"TEELT WEEKTOTALEN PER M2   Locatie @1 - @2   Week @3 - @4"_s, u""_s,
                           u"Week     Stelen  Cumulatief  Bedrag  Cumulatief  Per steel"_s}},
                      {2, {u"@6 @7 @8 @9 @10 @11 @12 @13 @14 @15 @16"_s}},
                      {5, {u""_s}}});
    // The day statements: per date (6), centre and price instrument (7), a
    // consignment (2) with its buyer lines (8 and 11), group (9) and date
    // (10) totals.
    const QStringList consignment{u"Partij=DAGPTY,1"_s, u"Brief=DAGPTY,2"_s, u"Datum=DAGPTY,4"_s,
                                  u"Vbn=DAGPTY,10"_s, u"Stuks=DAGPTY,11"_s};
    AddSectionLayout("DAGAFS", "Dagafschriften", 21, consignment + QStringList{u"Koper=RELATIE,3"_s, u"Omzet=DAGBUY,5"_s},
                     {{1, {u"DAGAFSCHRIFTEN"_s, u""_s}},
                      {2, {u"@22 @23 @25 @26 @13 @3 @8 @9 @14 @15 @16"_s}},
                      {6, {u"Veildatum @24"_s}},
                      {7, {u"Veiling @2"_s}},
                      {8, {u"     @27 @28 @3 @4"_s}},
                      {9, {u"Subtotaal @5 @6 @7 @17"_s}},
                      {10, {u"Totaal datum @18 @19 @20 @21"_s}},
                      {11, {u"     @27 @28 @13 @8 @9 @14 @15 @16"_s}}});
    AddSectionLayout("DAGAFFP", "Afgekeurde partijen", 22, consignment,
                     {{1, {u"AFGEKEURDE PARTIJEN   Vanaf @1          T/m @2"_s, u""_s}},
                      {2, {u"@23 @24 @25 @3 @5 @6 @7 @8 @9 @10 @11 @22"_s}},
                      {5, {u""_s}}});
    AddSectionLayout("OV_AFG_DGF", "Overzicht afgekeurde Aanvoerbrieven", 0, consignment,
                     {{1, {u"OVERZICHT AFGEKEURDE AANVOERBRIEVEN"_s, u""_s,
                           u"Partij          Brief   Veildatum   VBN       Stuks"_s}},
                      {2, {u"@1 @2 @3 @4 @5"_s}},
                      {5, {u""_s}}});
    // The offer lists: a line (2) with its prices (7), remark (6), sort
    // values (8), photo (11) and closing (12); the price conditions (9, 10).
    AddSectionLayout("AANB", "Aanbieding", 6,
                     {u"Aanbod=AANB,2"_s, u"Datum=AANB,3"_s, u"Relatie=RELATIE,3"_s, u"Oms=AANBR,4"_s,
                      u"Aantal=AANBR,5"_s, u"Opm=AANBR,15"_s, u"Voorwaarde=KEUZE,3"_s},
                     {{1, {u"AANBIEDING @7   Datum @8"_s, u"Aan @9"_s, u""_s}},
                      {2, {u"@10                                      @11   @1"_s}},
                      {5, {u""_s}},
                      {6, {u"  @12"_s}},
                      {7, {u"  Prijs @3  @2"_s}},
                      {8, {u"  @4"_s}},
                      {9, {u""_s, u"Leveringsvoorwaarden"_s}},
                      {10, {u"  @13"_s}},
                      {11, {u""_s}},
                      {12, {u""_s}}});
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
        // The order units and the price condition of the FlorEcom orders
        // buyers send: every received line is checked against them.
        {"MEASURE ", "001", "Stuks", "ST", ""},
        {"MEASURE ", "002", "Bossen", "BOS", ""},
        {"MEASURE ", "003", "Fust", "FUS", ""},
        {"MEASURE ", "004", "Lagen", "LGN", ""},
        {"MEASURE ", "005", "Karren", "KAR", ""},
        {"PRYSCOND", "014", "Prijs per stuk", "ST", ""},
        {"UITGCONT", "001", "Niet gecontroleerd", "", ""},
        {"UITGCONT", "002", "Uitgangscontrole begonnen", "", ""},
        {"UITGCONT", "003", "Alle karren gescand", "", ""},
        // The product kinds the product import gives by the VBN product
        // group: the products list selects by them, and a product's own
        // kind must be one of them.
        {"PRDSOORT", "S", "Snijbloemen", "SNIJ", ""},
        {"PRDSOORT", "K", "Kamerplanten", "KAMER", ""},
        {"PRDSOORT", "T", "Tuinplanten", "TUIN", ""},
        {"PRDSOORT", "O", "Overige producten", "OVER", ""},
    };
    auto choices = OpenTable(u"KEUZE"_s);
    choices->SetIndexNr(1);
    for (const Entry &e : entries) {
        // An entry the table already holds is left as it is.
        const QString code = QString::fromUtf8(e.code).leftJustified(choices->FieldSize(2), QLatin1Char(' '));
        if (choices->FindKeyValues(std::array{QString::fromUtf8(e.list), code})) {
            continue;
        }
        choices->Append();
        choices->SetFieldText(1, QString::fromUtf8(e.list));
        choices->SetFieldText(2, QString::fromUtf8(e.code));
        choices->SetFieldText(3, QString::fromUtf8(e.description));
        choices->SetFieldText(4, QString::fromUtf8(e.abbreviation));
        choices->SetFieldText(5, QString::fromUtf8(e.field5));
        choices->Post();
    }
}

// The company, its location and the master records the imports check.
// False when a letter type could not be saved.
bool WriteCompany(const QString &root)
{
    const QString import = root + u"/Bedrijf/Import/"_s;
    const QString exchange = root + u"/Bedrijf/Uitwisseling/"_s;
    QDir().mkpath(import);
    QDir().mkpath(exchange);
    QDir().mkpath(root + u"/Edi/Data/Out/"_s);
    QDir().mkpath(root + u"/Edi/Data/In/"_s);
    AddRecord(u"BEDRF"_s, {{1, u"001"_s},
                           {2, u"Kwekerij De Vier Seizoenen"_s},
                           {3, u"Glasweg 14"_s},
                           {4, u"2671 LM"_s},
                           {5, u"Naaldwijk"_s},
                           {6, u"0174-620140"_s},
                           {8, u"info@vierseizoenen.example"_s},
                           {9, Right(u"0"_s, 10)},
                           {10, Right(u"2000"_s, 10)},
                           {11, Right(u"0"_s, 10)},
                           {13, u" 1"_s},
                           {14, u"EUR"_s},
                           {17, root + u"/Edi/Data/Out/"_s},
                           {19, u"FH    "_s},
                           {20, u"N"_s},
                           {22, root + u"/Edi/Data/In/"_s},
                           {23, u"  8123"_s},
                           {30, u"8712345000017"_s},
                           {67, exchange},
                           {82, u"528"_s},
                           {89, u"J"_s},
                           {92, import}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s},
                              {2, u"    1"_s},
                              {3, u"Naaldwijk"_s},
                              {4, u"Glasweg 14"_s},
                              {5, u"2671 LM"_s},
                              {6, u"Naaldwijk"_s},
                              {7, u"0174-620140"_s},
                              {9, u"N"_s},
                              {10, u"J"_s},
                              {15, Right(u"42000"_s, 10)},
                              {17, u"528"_s},
                              {18, u"8712345000017"_s}});
    if (OpenTable(u"INSTEL"_s)->IsEmpty()) {
        AddRecord(u"INSTEL"_s, {});
    }
    SetSystemSetting(nullptr, 30, u"FH    N"_s);
    SetSystemSetting(nullptr, 87, u"J"_s);
    SetSystemSetting(nullptr, 88, u"J"_s);
    // A handled FlorEcom order is answered and booked as a sales order.
    SetSystemSetting(nullptr, 100, u"J"_s);
    SetSystemSetting(nullptr, 101, u"J"_s);
    // The VAT of the invoices: flowers and packaging at the low tariff, the
    // levy at the high one, Dutch buyers in group "NL" (21, 9 and 0 %).
    AddRecord(u"BTWCODE"_s, {{1, u"H"_s}, {2, u"Hoog tarief"_s}, {3, u"21.00"_s}});
    AddRecord(u"BTWCODE"_s, {{1, u"L"_s}, {2, u"Laag tarief"_s}, {3, u"9.00"_s}});
    AddRecord(u"BTWCODE"_s, {{1, u"0"_s}, {2, u"Nultarief"_s}, {3, u"0.00"_s}});
    AddRecord(u"BTWGRP"_s, {{1, u"NL"_s}, {2, u"Nederland"_s}, {3, u"H"_s}, {4, u"L"_s}, {5, u"0"_s}});
    for (const auto &[field, text] : std::map<int, QString>{
             {2, u"L"_s}, {3, u"L"_s}, {4, u"L"_s}, {5, u"L"_s}, {6, u"NL"_s}, {47, u"H"_s}}) {
        SetSystemSetting(nullptr, field, text);
    }
    if (OpenTable(u"PAKKET"_s)->IsEmpty()) {
        AddRecord(u"PAKKET"_s, {});
    }
    SetPackageSetting(nullptr, 3, u"J"_s);  // search in orders
    SetPackageSetting(nullptr, 6, u"J"_s);  // order lines may be changed
    SetPackageSetting(nullptr, 8, u"J"_s);  // invoice button in orders

    // The auction centre Naaldwijk, its letter type and number series. The
    // series run a year: a demo made today still prints next month.
    // Numbers are digits only (mask "C" per position).
    const QDate validUntil = QDate::currentDate().addYears(1);
    const QString untilYmd = validUntil.toString(u"yyyyMMdd"_s);
    AddRecord(u"VEILING"_s, {{1, u"FH    "_s}, {2, u"Royal FloraHolland"_s}, {4, u"J"_s}, {6, u"J"_s}, {8, u"J"_s}});
    // The mail subject of the delivery notes: the message type and our own
    // EDI identification.
    const QString subject = u"FLOWAV;"_s + (SupplierEdiId.trimmed().isEmpty() ? u"WQK"_s : SupplierEdiId.trimmed());
    std::map<int, QString> centre{{1, u"FH    "_s}, {2, u"N"_s},  {3, u"Naaldwijk"_s}, {5, subject},
                                  {9, u"J"_s},       {17, u"J"_s}, {21, u"J"_s},       {35, u"   117"_s}};
    for (int day = 36; day <= 40; ++day) {
        centre[day] = u"J"_s;
    }
    AddRecord(u"LOCATIE"_s, centre);
    // The mailboxes of the installation (settings file, else the program's).
    SetAuctionCentreEdiAddresses(nullptr);
    // Two series as fetched from the auction; the letter type is saved as
    // the auction window's letter-type tab saves it and takes the first
    // series over, as its button does.
    for (const char *first : {"500001", "500501"}) {
        AddRecord(u"BRFREEKS"_s, {{1, u"FH    "_s},
                                  {2, QString::fromUtf8(first)},
                                  {3, u"  500"_s},
                                  {4, validUntil.toString(u"dd-MM-yyyy"_s)},
                                  {5, untilYmd},
                                  {6, u"CCCCCC"_s}});
    }
    std::vector<TLetterTypeRow> letterTypes(1);
    for (const auto &[field, text] : std::map<int, QString>{{2, u"K"_s},
                                                            {3, u"J"_s},
                                                            {5, u"10"_s},
                                                            {7, u"V"_s},
                                                            {10, u"Aanvoerbrief klok"_s},
                                                            {12, u"A4F"_s}}) {
        letterTypes[0].fields.Put(field, text);
    }
    if (!SaveLetterTypeRows(nullptr, u"FH    "_s, letterTypes, {}) ||
        !TakeOverLetterTypeSeries(nullptr, u"FH    "_s, u"K"_s, &letterTypes[0])) {
        return false;
    }
    TCompanyLetterTypes companyLetterTypes(u"FH    "_s, u"N"_s);
    if (!companyLetterTypes.Save(nullptr, {{u"001"_s, u"K"_s}})) {
        return false;
    }
    AddDeliveryNoteLayout();
    AddOrderDocumentLayouts();
    AddReportLayouts();
    AddMoreReportLayouts();
    AddChoiceLists();

    // Countries, relation types, the VBN products, sort characteristics and
    // the quality of the import files.
    const char *countries[][3] = {{"528", "Nederland", "NL"},
                                  {"056", "Belgie", "BE"},
                                  {"276", "Duitsland", "DE"},
                                  {"752", "Zweden", "SE"},
                                  {"826", "Verenigd Koninkrijk", "GB"}};
    for (const auto &c : countries) {
        AddRecord(u"LAND"_s, {{1, QString::fromUtf8(c[0])}, {2, QString::fromUtf8(c[1])}, {3, QString::fromUtf8(c[2])}, {4, QString::fromUtf8(c[1]).toUpper()}});
    }
    // code, description, grower, buyer, independent buyer, supplier, carrier, aanvoerder
    const char *types[][8] = {{"KW ", "Kweker", "J", "N", "N", "N", "N", "N"},
                              {"KO ", "Koper", "N", "J", "N", "N", "N", "N"},
                              {"ZKP", "Zelfstandige koper", "N", "J", "J", "N", "N", "N"},
                              {"LEV", "Leverancier / veiling", "N", "N", "N", "J", "N", "N"},
                              {"TR ", "Transporteur", "N", "N", "N", "N", "J", "N"}};
    for (const auto &t : types) {
        std::map<int, QString> fields{{1, QString::fromUtf8(t[0])}, {2, QString::fromUtf8(t[1])}};
        for (int i = 2; i < 8; ++i) {
            fields[i + 1] = QString::fromUtf8(t[i]);
        }
        AddRecord(u"RELTYP"_s, fields);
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
        AddRecord(u"VBNPROD"_s, {{1, Right(QString::fromUtf8(v[0]), 6)},
                                 {2, Right(QString::fromUtf8(v[1]), 6)},
                                 {3, QString::fromUtf8(v[2])},
                                 {6, QString::fromUtf8(v[2])},
                                 {8, QString::fromUtf8(v[3])},
                                 {11, u"L"_s}});
    }
    const char *characteristics[][2] = {{"K01", "Kleur 1"},
                                        {"K02", "Kleur 2"},
                                        {"P01", "Productkenmerk 1"},
                                        {"P02", "Productkenmerk 2"},
                                        {"P03", "Productkenmerk 3"}};
    for (const auto &c : characteristics) {
        AddRecord(u"SRTKM"_s, {{1, QString::fromUtf8(c[0])}, {2, QString::fromUtf8(c[1])}, {3, u"N"_s}});
    }
    // The currency of the company and of the buyers' prices.
    AddRecord(u"VALUTA"_s, {{1, u"EUR"_s}, {2, u"Euro"_s}, {3, u"EUR"_s}});
    AddRecord(u"KWAL"_s, {{1, u"A1"_s}, {2, u"Eerste kwaliteit"_s}});
    AddRecord(u"KWAL"_s, {{1, u"A2"_s}, {2, u"Tweede kwaliteit"_s}});
    return true;
}

// The greenhouse the demo products grow in: registration code "KAS1" at
// company location 1. A line typed in the order lines window takes its
// cultivation location from its product's registration code; without it the
// line belongs to no location and the delivery notes of the production
// location leave it out.
void AddRegistrationCode()
{
    AddRecord(u"REGCD"_s, {{1, u"KAS1"_s}, {3, u"Kas Glasweg 14"_s}, {4, u"001    1"_s}});
    auto products = OpenTable(u"PROD"_s);
    for (products->First(); !products->Eof(); products->Next()) {
        if (products->GetFieldPadded(1).trimmed().isEmpty() || !products->GetFieldPadded(32).trimmed().isEmpty()) {
            continue;
        }
        products->Edit();
        products->SetFieldText(32, u"KAS1"_s);
        products->Post();
    }
}

// Puts a demo file into the import folder, the day's dates filled in.
bool PlaceImportFile(const QString &source, const QString &importFolder, const QString &name)
{
    QFile in(source + QLatin1Char('/') + name);
    if (!in.open(QIODevice::ReadOnly)) {
        Print(stderr, u"Demobestand "_s + in.fileName() + u" kan niet gelezen worden"_s);
        return false;
    }
    QByteArray text = in.readAll();
    const QDate today = QDate::currentDate();
    text.replace("@VANDAAG", today.toString(u"yyyyMMdd"_s).toLatin1());
    text.replace("@MORGEN.", today.addDays(1).toString(u"yyyyMMdd"_s).toLatin1());
    QSaveFile out(importFolder + name);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        Print(stderr, u"Importbestand "_s + out.fileName() + u" kan niet geschreven worden"_s);
        return false;
    }
    return true;
}

// The buyer of the demo's FlorEcom order: Bloemenhandel De Roos (relation
// 100) with its GLN, as the relation window would store it.
constexpr const char *kFlorecomBuyer = "   100";
constexpr const char *kFlorecomBuyerGln = "8713783100011";
constexpr const char *kFlorecomBuyerAddress = "orders@bloemenhandelderoos.example";

bool SetBuyerGln()
{
    // The buyer orders Lisianthus (product 14) by the grower's own article
    // number, as buyers with the grower's assortment do.
    {
        auto products = OpenTable(u"PROD"_s);
        for (; !products->Eof(); products->Next()) {
            if (products->GetFieldPadded(1).trimmed() == u"14"_s) {
                products->Edit();
                products->SetFieldText(126, u"LIS14"_s);
                products->Post();
            }
        }
    }
    auto relations = OpenTable(u"RELATIE"_s);
    for (; !relations->Eof(); relations->Next()) {
        if (relations->GetFieldPadded(1) == QString::fromUtf8(kFlorecomBuyer)) {
            relations->Edit();
            relations->SetFieldText(22, QString::fromUtf8(kFlorecomBuyerGln));
            // Where its order responses go (nothing leaves the machine: the
            // demo's send folder is only read by a mail program set up for it).
            relations->SetFieldText(23, QString::fromUtf8(kFlorecomBuyerAddress));
            relations->Post();
            return true;
        }
    }
    Print(stderr, u"Relatie 100 van de demo ontbreekt"_s);
    return false;
}

// One FlorEcom order of that buyer waits in the company's receive folder,
// so the first pass of the program takes it in and the received-order
// window has an order to review, accept and answer.
bool PlaceFlorecomOrder(const QString &source, const QString &receiveFolder)
{
    return PlaceImportFile(source, receiveFolder, u"FLORECOM-ORDER.EDI"_s);
}

// A report without refused lines ends well.
bool ReportOk(const QString &what, const TReport &report)
{
    if (report.m_lines.contains(u"Alle regels zijn goedgekeurd en geimporteerd"_s)) {
        Print(stdout, what + u": alle regels geimporteerd"_s);
        return true;
    }
    Print(stderr, what + u": niet alle regels zijn geimporteerd"_s);
    for (const QString &line : report.m_lines) {
        Print(stderr, u"  "_s + line);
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
        answers.Put(60, u"J"_s);
    }
    TAvbrfDruk job(nullptr, QString(), {}, {OrderKey(CurrentCompanyNumber, orderNumber)}, avbrf_mode::kPrintNow,
                   answers, u"Aanvoerbrieven"_s);
    job.SetPdfFile(pdfFile);
    const bool done = job.Start() && job.LettersPrinted() > 0 && !job.Cancelled() && user->m_closingQuestions == 1;
    if (!done) {
        Print(stderr, u"Aanvoerbrieven van order "_s + orderNumber + u" zijn niet afgedrukt"_s);
        for (const QString &text : user->m_shown) {
            Print(stderr, u"  "_s + text);
        }
        return false;
    }
    Print(stdout, u"Order "_s + orderNumber + u": "_s + QString::number(job.LettersPrinted()) +
                      u" aanvoerbrief(en) afgedrukt in "_s + pdfFile);
    return true;
}

// Moves two orders on: 1001 printed, 1002 printed and queued for sending.
bool MoveOrdersOn(const QString &root)
{
    const QString printFolder = root + u"/Afdrukken/"_s;
    const QString sendFolder = root + u"/Edi/Data/Out/"_s;
    if (!QDir().mkpath(printFolder)) {
        Print(stderr, u"De map "_s + printFolder + u" kan niet gemaakt worden"_s);
        return false;
    }
    if (!PrintDeliveryNotes(u"1001"_s, printFolder + u"Aanvoerbrieven order 1001.pdf"_s, false)) {
        return false;
    }
    const QStringList before = FilesIn(sendFolder);
    if (!PrintDeliveryNotes(u"1002"_s, printFolder + u"Aanvoerbrieven order 1002.pdf"_s, true)) {
        return false;
    }
    QStringList written = FilesIn(sendFolder);
    for (const QString &name : before) {
        written.removeAll(name);
    }
    if (written.isEmpty()) {
        Print(stderr, u"Order 1002: de aanvoerbrieven zijn niet klaargezet voor verzending in "_s + sendFolder);
        return false;
    }
    Print(stdout, u"Order 1002: klaargezet voor verzending in "_s + sendFolder + u": "_s + written.join(u", "_s));
    return true;
}

int Run(const QString &dataDir, const QString &demoFiles)
{
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = QDir(dataDir).absolutePath() + QLatin1Char('/');
    CurrentCompanyNumber = u"001"_s;
    CurrentLocationCode = u"    1"_s;
    SetProgramLogFilePath(DataDirectory + u"make_demo_data.log"_s);
    QStringList tableMessages;
    SetTableMessageHandler([&tableMessages](const TableMessage &message) { tableMessages.append(message.text); });
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    if (!ok) {
        Print(stderr, u"Geen datadirectory in "_s + DataDirectory);
        for (const QString &message : tableMessages) {
            Print(stderr, message);
        }
        return 1;
    }
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());

    for (const char *table : {"BEDRF", "RELATIE", "PROD", "FUST", "ORDER", "ORDREG"}) {
        if (HoldsData(QString::fromUtf8(table))) {
            Print(stdout, u"De datadirectory "_s + DataDirectory +
                              u" bevat al gegevens; er is niets aan veranderd"_s);
            return 0;
        }
    }

    // The root of the installation: <root>/Bedrijf/Data/.
    const QString root = QDir::cleanPath(DataDirectory + u"../.."_s);
    // The company record keeps its folders in fields of 80 characters: a
    // longer path would be stored cut and name a folder that is not there.
    for (const char *folder : {"/Edi/Data/Out/", "/Edi/Data/In/", "/Bedrijf/Uitwisseling/", "/Bedrijf/Import/"}) {
        const QString path = root + QString::fromUtf8(folder);
        if (path.size() > 80) {
            Print(stderr, u"De map "_s + path + u" is langer dan 80 tekens en past niet in het bedrijfsrecord; "_s +
                              u"kies een kortere map voor de demo-gegevens. Er is niets aan veranderd."_s);
            return 1;
        }
    }
    if (!WriteCompany(root)) {
        Print(stderr, u"Het brieftype van de veiling kan niet bewaard worden"_s);
        return 1;
    }
    const QString importFolder = root + u"/Bedrijf/Import/"_s;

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
        if (!PlaceImportFile(demoFiles, importFolder, QString::fromUtf8(step.file))) {
            return 1;
        }
    }
    TReport relations;
    ImportRelationsFile(&relations);
    TReport packaging;
    ImportFustFile(&packaging);
    // The packaging import reports only what it refused.
    bool good = ReportOk(u"Relaties"_s, relations);
    if (packaging.m_lines.join(QLatin1Char('\n')).contains(u"ongeldig"_s) ||
        QFileInfo::exists(importFolder + u"FUSTEN.TXT"_s)) {
        Print(stderr, u"Fusten: niet alle regels zijn geimporteerd"_s);
        for (const QString &line : packaging.m_lines) {
            Print(stderr, u"  "_s + line);
        }
        good = false;
    } else {
        Print(stdout, u"Fusten: geimporteerd"_s);
    }
    TReport products;
    ImportProductsFile(&products);
    good = ReportOk(u"Producten"_s, products) && good;
    AddRegistrationCode();
    TReport orders;
    QStringList printList;
    QStringList secondList;
    ImportSalesOrdersFile(nullptr, &orders, printList, secondList);
    good = ReportOk(u"Verkooporders"_s, orders) && good;
    TReport lines;
    ImportOrderLinesFile(nullptr, &lines, printList);
    good = ReportOk(u"Orderregels"_s, lines) && good;
    // The sales check records what the delivery notes send, as the program
    // has it installed when it prints and sends them: a day statement on
    // the demo finds its sent record.
    InstallSalesCheckObservers();
    if (!good || !MoveOrdersOn(root) || !SetBuyerGln() || !PlaceFlorecomOrder(demoFiles, root + u"/Edi/Data/In/"_s)) {
        return 1;
    }
    Print(stdout, u"Demogegevens geschreven in "_s + DataDirectory);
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
