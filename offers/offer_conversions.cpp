/*
 * Brings the field definitions of the offer tables in an older data directory up to the rows of
 * kOfferChanges. CompleteOfferTables first has SwapLineFieldNames correct the header of AANBR.DBF
 * and then passes each row to ApplyChange, which edits the matching record through the shared
 * TheDictionaryTable. Both parts look for the earlier name before they write, so work already done
 * is passed over on a second run. Failures are written to the program log and returned as false.
 */
#include "offers/offer_conversions.h"

#include "core/data_version_update.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbf_format.h"
#include "platform/os/paths.h"

#include <QFile>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

namespace fmt = plonix::dbase::format;

// One row for each dictionary record to change: table and field find the record, before guards it,
// and the other members are the new contents. The texts are read as Latin-1, so new rows must keep
// to that character set.
struct TFieldChange {
    const char *table;
    int field;
    // The name the earlier build gave the field; the record is changed only
    // while it still carries it.
    const char *before;
    const char *name;
    int width;
    const char *description;
    const char *kind;
    const char *caption;
};

// What dictionary/edi.txt defines for these fields.
const TFieldChange kOfferChanges[] = {
    {"AANB", 3, "ABX03", "ABDATUM", 10, "Datum aanbieding", "CA", "Datum"},
    {"AANB", 4, "ABX04", "ABDATYMD", 8, "Datum aanbieding (jjjjmmdd)", "C-", "Datum"},
    {"AANB", 5, "ABX05", "ABVANAF", 10, "Geldig vanaf", "CA", "Vanaf"},
    {"AANB", 6, "ABX06", "ABVANYMD", 8, "Geldig vanaf (jjjjmmdd)", "C-", "Vanaf"},
    {"AANB", 7, "ABX07", "ABTM", 10, "Geldig t/m", "CA", "T/m"},
    {"AANB", 8, "ABX08", "ABTMYMD", 8, "Geldig t/m (jjjjmmdd)", "C-", "T/m"},
    {"AANB", 10, "ABX10", "ABMEDE", 6, "Medewerker", "CA", "Medewerker"},
    {"AANB", 11, "ABX11", "ABREFANB", 6, "Referentie-aanbieding", "CN", "Referentie"},
    {"AANB", 12, "ABX12", "ABTEKST1", 40, "Vrije tekst 1", "Ca", "Tekst 1"},
    {"AANB", 13, "ABX13", "ABTEKST2", 40, "Vrije tekst 2", "Ca", "Tekst 2"},
    {"AANB", 14, "ABX14", "ABTEKST3", 40, "Vrije tekst 3", "Ca", "Tekst 3"},
    {"AANB", 15, "ABX15", "ABTEKST4", 40, "Vrije tekst 4", "Ca", "Tekst 4"},
    {"AANB", 16, "ABX16", "ABNIEUW", 1, "Nieuw nummer nog niet genomen", "CJ", "Nieuw"},
    {"AANB", 17, "ABX17", "ABVERZ", 3, "Aantal keer verzonden", "CN", "Verzonden"},
    {"AANBR", 5, "ARX05", "ARAANTAL", 8, "Aantal aangeboden", "CN", "Aantal"},
    {"AANBR", 6, "ARX06", "ARMINAANT", 8, "Minimum afname", "CN", "Min."},
    {"AANBR", 7, "ARX07", "AREENHEID", 3, "Eenheid", "CA", "Eh"},
    // 10 and 12 swap names with the values staying put (see SwapLineFieldNames).
    {"AANBR", 10, "ARLAGEN", "ARSTPFUST", 8, "Stuks per fust", "CN", "At/Fu"},
    {"AANBR", 12, "ARSTPFUST", "ARLAGEN", 8, "Lagen per kar", "CN", "Lg/Kar"},
    {"AANBR", 13, "ARX13", "ARPRIJS", 10, "Prijs per eenheid", "CN", "Prijs"},
    {"AANBR", 14, "ARX14", "ARAANTSRT", 3, "Aantal sorteerkenmerken", "CN", "Srt."},
    {"AANBR", 15, "ARX15", "AROPM", 40, "Opmerking", "Ca", "Opmerking"},
    {"AANBR", 16, "ARX16", "ARSTBOS", 4, "Stelen per bos", "CN", "St/Bos"},
    {"AANBR", 20, "ARX20", "ARVANAF", 10, "Regel geldig vanaf", "CA", "Vanaf"},
    {"AANBR", 21, "ARX21", "ARTM", 10, "Regel geldig t/m", "CA", "T/m"},
    {"AANBR", 22, "ARX22", "ARKANAAL", 1, "Handelskanaal (C/D)", "CA", "Kanaal"},
    {"AANBR", 23, "ARX23", "ARNAALDW", 1, "Ook via Naaldwijk", "CJ", "Naaldwijk"},
    {"AANBR", 24, "ARX24", "ARAALSM", 1, "Ook via Aalsmeer", "CJ", "Aalsmeer"},
};

// Field numbers count from 1. kLayersField is also the number of descriptors a header must hold
// before it is examined.
constexpr int kUnitsField = 10;
constexpr int kLayersField = 12;

void ConversionLog(const QString &text)
{
    WriteMessageToLogFile(u"Bestandsupdate aanbiedingen: "_s + text);
}

// The second part of the dictionary key, with the number filled up to three digits: field 3 gives
// F003 and field 12 gives F012.
QString FieldRecordKind(int field)
{
    return u"F"_s + QString::number(field).rightJustified(3, QLatin1Char('0'));
}

// Changes one field record of the data's dictionary when it still is what
// the earlier build made.
void ApplyChange(const TFieldChange &change)
{
    const QString table = QString::fromLatin1(change.table);
    // A field the dictionary does not have is passed over without a message and does not make the
    // step fail.
    if (!SeekDictionary(table, FieldRecordKind(change.field)))
        return;
    TDbfTb &dbfs = *TheDictionaryTable;
    // This guard makes a repeat harmless: once AANBR 10 has gone from ARLAGEN to ARSTPFUST, the
    // comparison with ARLAGEN fails and the record is left alone.
    if (dbfs.GetFieldText(kDbfsDivNaam).trimmed().compare(QLatin1String(change.before), Qt::CaseInsensitive) != 0)
        return;
    // The record has to be in edit state before its fields are set, and Post closes the edit. A
    // DbaseError is not handled here but ends the loop in CompleteOfferTables.
    dbfs.EditWithRetry(4000);
    dbfs.SetFieldText(kDbfsDivNaam, QString::fromLatin1(change.name));
    // The width is right-aligned in three positions, so 8 is stored as two spaces and an 8.
    dbfs.SetFieldText(kDbfsVeldLengte, PadLeft(QString::number(change.width), 3, QLatin1Char(' ')));
    dbfs.SetFieldText(kDbfsOmschryvin, QString::fromLatin1(change.description));
    dbfs.SetFieldText(kDbfsSrtVeldOfi, QString::fromLatin1(change.kind));
    dbfs.SetFieldText(kDbfsKolomSchr, QString::fromLatin1(change.caption));
    dbfs.Post();
    ConversionLog(u"%1 veld %2 (%3) heet nu %4"_s.arg(table).arg(change.field).arg(QLatin1String(change.before),
                                                                         QLatin1String(change.name)));
}

// The name bytes of a field descriptor, without the NUL padding.
QByteArray DescriptorName(const QByteArray &header, int field)
{
    // Descriptors follow the file header one after another. In the classic dBASE layout, with 32
    // bytes for the header and for each descriptor, field 10 starts at 32 + 9 * 32 = 320.
    const QByteArray name = header.mid(fmt::kHeaderSize + (field - 1) * fmt::kDescriptorSize + fmt::kDescName,
                                       fmt::kFieldNameLength);
    // A name that fills the whole space has no NUL, and is then returned at full length.
    const qsizetype end = name.indexOf('\0');
    return end < 0 ? name : name.left(end);
}

// Swaps the names of fields 10 and 12 in the header of AANBR.DBF while they
// are the earlier build's; the values stay where they are. One write of the
// descriptors, so the file carries either both old names or both new ones.
bool SwapLineFieldNames()
{
    const QString path = plonix::os::ResolvePath(TableDirectory(u"AANBR"_s) + u"AANBR.DBF"_s);
    QFile file(path);
    // Without the file there is no header to correct. This counts as done, so the dictionary is
    // still updated.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadWrite)) {
        ConversionLog(u"%1 kan niet worden geopend: %2"_s.arg(path, file.errorString()));
        return false;
    }
    const QByteArray start = file.read(fmt::kHeaderSize);
    if (start.size() < fmt::kHeaderSize) {
        ConversionLog(path + u" is geen geldig dBASE-bestand"_s);
        return false;
    }
    // A dBASE 7 table was made by another program: not one of ours.
    if ((quint8(start[fmt::kOffVersion]) & fmt::kVersionLevelMask) == fmt::kVersionLevel7)
        return true;
    // The length is stored low byte first: 0xE1 and 0x01 give 225 + 256 = 481. The quint8 casts
    // keep bytes above 127 from turning negative where char is signed.
    const int headerLength = quint8(start[fmt::kOffHeaderLength]) | (quint8(start[fmt::kOffHeaderLength + 1]) << 8);
    const qint64 needed = qint64(fmt::kHeaderSize) + qint64(kLayersField) * fmt::kDescriptorSize;
    if (headerLength < needed || file.size() < headerLength) {
        // Fewer than twelve fields: nothing of ours to rename.
        return true;
    }
    file.seek(0);
    QByteArray header = file.read(headerLength);
    if (header.size() != headerLength) {
        ConversionLog(path + u" kan niet worden gelezen"_s);
        return false;
    }
    // Both old names must be present. After the swap this test fails, so a second run does not
    // turn the names back.
    if (DescriptorName(header, kUnitsField) != "ARLAGEN" || DescriptorName(header, kLayersField) != "ARSTPFUST")
        return true;
    auto nameOffset = [](int field) { return fmt::kHeaderSize + (field - 1) * fmt::kDescriptorSize + fmt::kDescName; };
    // Zero-filled to the full name length, so nothing of a longer old name remains: ARLAGEN
    // written over ARSTPFUST without this would read ARLAGENST.
    QByteArray units(fmt::kFieldNameLength, '\0');
    QByteArray layers(fmt::kFieldNameLength, '\0');
    std::memcpy(units.data(), "ARSTPFUST", 9);
    std::memcpy(layers.data(), "ARLAGEN", 7);
    header.replace(nameOffset(kUnitsField), fmt::kFieldNameLength, units);
    header.replace(nameOffset(kLayersField), fmt::kFieldNameLength, layers);
    const int from = nameOffset(kUnitsField);
    const int to = nameOffset(kLayersField) + fmt::kFieldNameLength;
    // The span also covers the descriptor of field 11, which is written back with the bytes just
    // read.
    const QByteArray span = header.mid(from, to - from);
    // A short write counts as a failure, and the flush brings out an error in the buffered data
    // before success is logged.
    if (!file.seek(from) || file.write(span) != span.size() || !file.flush()) {
        ConversionLog(u"%1 kan niet worden geschreven: %2"_s.arg(path, file.errorString()));
        return false;
    }
    ConversionLog(path + u": velden 10 en 12 heten nu ARSTPFUST en ARLAGEN"_s);
    return true;
}

} // namespace

bool CompleteOfferTables()
{
    if (!TheDictionaryTable) {
        ConversionLog(u"het woordenboek is niet geopend"_s);
        return false;
    }
    // The header comes before the dictionary: when AANBR.DBF cannot be changed, the dictionary
    // still holds the old names too and a later run starts from the same state.
    if (!SwapLineFieldNames())
        return false;
    // Records posted before an error keep their new definition; the next run skips them by name
    // and continues with the rest.
    try {
        for (const TFieldChange &change : kOfferChanges)
            ApplyChange(change);
    } catch (const plonix::dbase::DbaseError &error) {
        ConversionLog(u"het woordenboek kan niet worden bijgewerkt: "_s + QString::fromLocal8Bit(error.what()));
        return false;
    }
    return true;
}

// The step name is the key that prevents a second registration. Prepare is the phase that comes
// before the restructure, which must already find the new names.
void RegisterOfferConversions(TVersionConversionRegistry &registry)
{
    const QString name = QString::fromLatin1(kOfferTablesStep);
    if (!registry.Contains(name))
        registry.Register({name, QString::fromLatin1(kOfferTablesVersion), TConversionPhase::Prepare, CompleteOfferTables});
}
