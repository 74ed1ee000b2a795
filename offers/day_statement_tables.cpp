/*
 * Brings stored day-statement tables up to date during a data-version update. Two steps rewrite
 * field and index definitions in the dictionary; two others change the data, replacing location
 * letters in buyer records by auction codes and numbering the sort-characteristic records. The
 * buyer data step needs the widened definition to be in effect first. Each step recognises what is
 * already converted, so a second run changes nothing more.
 */
#include "offers/day_statement_tables.h"

#include "core/data_version_update.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"

#include <QMap>

#include <array>
#include <cmath>

namespace {

// One dictionary record as the earlier build wrote it and as it is now:
// the columns DIVNAAM to KOLOMSCHR (3 to 9).
struct TDefinitionChange {
    const char *table;
    const char *kind;
    // The record must hold exactly these texts to be changed. For an index the fifth one lists the
    // key's field numbers, such as "43,12,6".
    std::array<const char *, 7> then;
    std::array<const char *, 7> now;
};

// clang-format off
const TDefinitionChange kDayStatementChanges[] = {
    {"DAGPTY", "F022", {"DPX22", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPTBLBUY", "1", "Verkoop", "C-", "", "", "Verkoop"}},
    {"DAGPTY", "F023", {"DPX23", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPTBLSORT", "1", "Sorteringen", "C-", "", "", "Sorteringen"}},
    {"DAGPTY", "F027", {"DPX27", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPAFKEURCD", "38", "Afkeurcodes controle", "C", "", "", "Afkeurcodes"}},
    {"DAGPTY", "F042", {"DPX42", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPEGPRS", "11", "Eigen gemiddelde prijs", "C", "", "", "Eigen prijs"}},
    {"DAGPTY", "F044", {"DPX44", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPRELTR", "6", "Relatie vervoerder", "C", "", "", "Vervoerder"}},
    {"DAGPTY", "F046", {"DPX46", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPAFK", "7", "Fust per kar", "C", "", "", "Fust/kar"}},
    {"DAGPTY", "F050", {"DPX50", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPVERKW", "3", "Verkoopwijze", "C", "", "", "Verkoopw."}},
    {"DAGPTY", "F053", {"DPX53", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPBDRLOC", "5", "Bedrijfslocatie", "C", "", "", "Locatie"}},
    {"DAGPTY", "F054", {"DPX54", "1", "Vrij veld", "C", "", "", "Vrij"},
                       {"DPTBLTLT", "1", "Teelten", "C-", "", "", "Teelten"}},
    {"DAGPTY", "I002", {"DAGPTY2", "15", "DPBDR+DPILDT+DPPTY", "A", "43,12,2", "", ""},
                       {"DAGPTY2", "15", "DPBDR+DPACCEPT+DPILDT", "A", "43,26,12", "", ""}},
    {"DAGPTY", "I003", {"DAGPTY3", "15", "DPBDR+DPRELKW+DPILDT", "A", "43,24,12", "", ""},
                       {"DAGPTY3", "15", "DPBDR+DPILDT+DPVCCD", "A", "43,12,6", "", ""}},
    {"DAGPTY", "I006", {"DAGPTY6", "15", "DPBDR+DPDRK+DPILDT", "A", "43,51,12", "", ""},
                       {"DAGPTY6", "15", "DPBDR+DPILDT+DPPRNR+DPNR", "A", "43,12,25,1", "", ""}},
    {"DAGPTY", "I007", {"DAGPTY7", "15", "DPBDR+DPPTY+DPPTYR+DPILDT", "A", "43,2,3,12", "", ""},
                       {"DAGPTY7", "15", "DPBDR+DPPTY+DPPTYR+DPILDT+DPPROD+DPNR", "A", "43,2,3,12,10,1", "", ""}},
};

// The buyer lines: the auction's transaction numbers run past four digits
// (91001 and 91002 were both stored "9100"), and field 13 holds the batch's
// auction code (six characters, as DAGPTY field 6), not its location letter.
const TDefinitionChange kBuyerChanges[] = {
    {"DAGBUY", "F002", {"DBTRNR", "4", "Regelnummer transactie", "C", "", "", "Trans.nr"},
                       {"DBTRNR", "10", "Transactienummer", "C", "", "", "Trans.nr"}},
    {"DAGBUY", "F013", {"DBVEIL", "1", "Locatie veilcentrum", "C", "", "", "Locatie"},
                       {"DBVEIL", "6", "Veilingcode", "C", "", "", "Veiling"}},
};
// clang-format on

QString Column(const char *text) { return QString::fromLatin1(text); }

// The dictionary record's columns 3 to 9 as the text files give them
// (blanks around a value dropped).
bool Matches(const TDbfTb &dictionary, const std::array<const char *, 7> &values)
{
    // One differing column is enough to leave a record alone, so a definition that was set
    // otherwise is kept and a rewritten one no longer matches.
    for (int i = 0; i < 7; ++i) {
        if (dictionary.GetFieldText(kDbfsDivNaam + i).trimmed() != Column(values[std::size_t(i)]))
            return false;
    }
    return true;
}

// Works on the current dictionary record. The widths array counts from 0 and the columns from 1,
// hence the minus one.
void Write(TDbfTb &dictionary, const std::array<const char *, 7> &values)
{
    dictionary.EditWithRetry(2000);
    for (int i = 0; i < 7; ++i) {
        QString text = Column(values[std::size_t(i)]);
        // VELDLENGTE stands right-aligned, every other column left-aligned.
        if (kDbfsDivNaam + i == kDbfsVeldLengte)
            text = PadLeft(text, std::uint16_t(kDbfsWidths[kDbfsVeldLengte - 1]), QLatin1Char(' '));
        dictionary.SetFieldText(kDbfsDivNaam + i, text);
    }
    dictionary.Post();
}

// A step is known by its name; one already registered is left as it is, so registering can be
// repeated.
void Add(TVersionConversionRegistry &registry, const QString &name, TConversionPhase phase,
         std::function<bool()> run, const char *version = day_statement::kConversionVersion)
{
    if (!registry.Contains(name))
        registry.Register({name, QString::fromLatin1(version), phase, std::move(run)});
}

// SeekDictionary must leave the dictionary on the record it found, because Matches and Write use
// the current record. A record that is not there is passed over.
template <std::size_t N>
void Apply(const TDefinitionChange (&changes)[N])
{
    for (const TDefinitionChange &change : changes) {
        if (!SeekDictionary(Column(change.table), Column(change.kind)))
            continue;
        if (Matches(*TheDictionaryTable, change.then))
            Write(*TheDictionaryTable, change.now);
    }
}

}  // namespace

// False means that the dictionary is not open; true does not tell whether any record changed.
bool ConvertDayStatementDefinitions()
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    Apply(kDayStatementChanges);
    return true;
}

// Changes the definitions alone; the values held in field 13 are converted by
// ConvertDayStatementBuyerAuctions.
bool WidenDayStatementBuyers()
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    Apply(kBuyerChanges);
    return true;
}

// Tables that are not known count as nothing to do and give true; false means that they could not
// be opened.
bool ConvertDayStatementBuyerAuctions(QObject *owner)
{
    using namespace day_statement;
    QString directoryKey;
    if (TableIdDAGBUY <= 0 || TableIdDAGPTY <= 0 || !DictionaryTableRecord(QStringLiteral("DAGBUY"), directoryKey) ||
        !DictionaryTableRecord(QStringLiteral("DAGPTY"), directoryKey))
        return true;
    TDbList list;
    if (!OpenDbfTbls(owner, {TTableSpec(TableIdDAGBUY), TTableSpec(TableIdDAGPTY)}, false, list))
        return false;
    TDbfTb &buyers = *list.GetTable(TableIdDAGBUY);
    TDbfTb &batches = *list.GetTable(TableIdDAGPTY);
    // Without this test a longer auction code would be written into a field too narrow to hold it.
    if (buyers.FieldWidth(kBuyerAuction) < batches.FieldWidth(kAuctionCode))
        return true;  // not widened: the letter is all the field holds
    batches.SetIndexNr(1);
    buyers.SetIndexNr(0);
    for (buyers.First(); !buyers.Eof(); buyers.Next()) {
        const QString batch = buyers.GetFieldPadded(kBuyerBatch);
        // A single character marks an old value; empty fields and longer codes are passed over.
        const QString held = buyers.GetFieldText(kBuyerAuction).trimmed();
        if (IsBlank(batch) || held.size() != 1)
            continue;
        // The letter the earlier booking wrote is the batch's location; the
        // auction code is the batch's.
        const std::array<QString, 2> key{buyers.GetFieldPadded(kBuyerCompany), batch};
        // The record found must be the very batch, and its location letter must equal the one
        // held. A buyer with "A" takes the auction code of a batch at location "A", but keeps its
        // value when the batch is at "B".
        if (!batches.FindKeyFields(key, TKeyFields{2, kCompany, kBatchNumber}) ||
            batches.GetFieldPadded(kBatchNumber) != batch || batches.GetFieldPadded(kCompany) != key[0] ||
            batches.GetFieldText(kLocationLetter).trimmed() != held)
            continue;
        buyers.SetFieldAndPost(kBuyerAuction, batches.GetFieldPadded(kAuctionCode));
    }
    return true;
}

// Blank line numbers continue after the highest of their batch, in index order: 1, 3, blank, blank
// becomes 1, 3, 4, 5. Gaps are not filled and existing numbers stay.
bool NumberDayStatementCharacteristics(QObject *owner)
{
    using namespace day_statement;
    QString directoryKey;
    if (TableIdDAGSCD <= 0 || !DictionaryTableRecord(QStringLiteral("DAGSCD"), directoryKey))
        return true;
    TDbList list;
    if (!OpenDbfTbls(owner, {TTableSpec(TableIdDAGSCD)}, false, list))
        return false;
    TDbfTb &table = *list.GetTable(TableIdDAGSCD);
    // The line number field must already exist in the table; otherwise the step fails before any
    // record is read.
    if (table.FieldCount() < kCharacteristicLine)
        return false;
    table.SetIndexNr(1);
    // The highest line of each batch first, so a second run (or a record the
    // window numbered) never gets a number twice.
    QMap<QString, long> highest;
    for (table.GoToFirstUsedOfIndex(); !table.Eof(); table.Next()) {
        // The batch number alone is the key, so records with the same number share one sequence.
        const QString batch = table.GetFieldPadded(kCharacteristicBatch);
        if (IsBlank(batch))
            continue;
        const long line = std::lround(TextToFloat(table.GetFieldText(kCharacteristicLine)));
        highest[batch] = std::max(highest.value(batch, 0), line);
    }
    const int width = table.FieldWidth(kCharacteristicLine);
    // Needs the finished first pass, since a numbered record may stand behind a blank one and its
    // number could otherwise be given out twice.
    for (table.GoToFirstUsedOfIndex(); !table.Eof(); table.Next()) {
        const QString batch = table.GetFieldPadded(kCharacteristicBatch);
        if (IsBlank(batch) || !IsBlank(table.GetFieldText(kCharacteristicLine)))
            continue;
        const long next = highest.value(batch, 0) + 1;
        highest[batch] = next;
        table.EditWithRetry(2000);
        table.SetFieldText(kCharacteristicLine, FormatFixed(double(next), width, 0));
        table.Post();
    }
    return true;
}

// The Prepare steps here rewrite definitions and the Convert steps table data, which relies on
// those definitions.
void RegisterDayStatementConversions(TVersionConversionRegistry &registry)
{
    Add(registry, QStringLiteral("ConvertDayStatementDefinitions"), TConversionPhase::Prepare,
        [] { return ConvertDayStatementDefinitions(); });
    Add(registry, QStringLiteral("NumberDayStatementCharacteristics"), TConversionPhase::Convert,
        [] { return NumberDayStatementCharacteristics(nullptr); });
    Add(registry, QStringLiteral("WidenDayStatementBuyers"), TConversionPhase::Prepare,
        [] { return WidenDayStatementBuyers(); }, day_statement::kBuyerConversionVersion);
    // With the auction field still narrow this step would return true without converting anything,
    // so WidenDayStatementBuyers has to take effect before it.
    Add(registry, QStringLiteral("ConvertDayStatementBuyerAuctions"), TConversionPhase::Convert,
        [] { return ConvertDayStatementBuyerAuctions(nullptr); }, day_statement::kBuyerConversionVersion);
}
