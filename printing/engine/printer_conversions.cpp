/*
 * Carries printer choices, fonts and print layouts across a program update, as four conversion
 * steps registered with a version conversion registry. RenumberPrinterUsages saves the first two
 * DEFDRUK records to a file and then moves the layouts to new column numbers; RestorePrinterUsages
 * later writes those saved codes back by the new numbers and deletes the file. The two share only
 * that file and must run in that order. RefreshLayouts replaces a fixed set of layouts from an
 * update table, and SetPrinterFontDefaults resets the fonts of the printers in use. The steps
 * report failure by throwing; their bool result is true whenever they return.
 */
#include "printing/engine/printer_conversions.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "platform/dbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace printing {

namespace {

constexpr int kEditRetryMs = 3000;
constexpr int kFontEditRetryMs = 2000;
// Field 4 of both FORMLR and ETIKS. Its value is the number of a DEFDRUK field, which is why
// moving the DEFDRUK fields means rewriting it in every layout and label.
constexpr int kPrinterColumnField = 4;

// The saved file: one line per DEFDRUK field of record 1, an empty line,
// then the fields of record 2 (the copies). Windows-1252 like the tables.
QByteArray Encode(const QString &text)
{
    // encode() gives a lazy proxy that refers to the encoder. The QByteArray return type forces
    // the conversion while the encoder still exists; returning auto would leave it dangling.
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

QString Decode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

// Equal within the precision the layout tables store numbers in.
bool FloatsEqual(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

// Declared noreturn so that callers such as Get can use a pointer after the check without a
// further branch.
[[noreturn]] void Raise(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// Keeps the opened tables together with their list. The pointers Get hands out belong to the list,
// so they must not be used after CloseAll or beyond the life of this object.
struct OpenedTables {
    TDbList list;
    // Turns a table that is absent from the list or not active into an exception naming it, so the
    // steps can use the result without a null check.
    TDbfTb *Get(int id, const char *name)
    {
        TDbfTb *table = list.GetTable(id);
        if (table == nullptr || !table->Active()) {
            Raise(QStringLiteral("Bestand ") + QString::fromLatin1(name) + QStringLiteral(" Niet Geopend !"));
        }
        return table;
    }
};

// Table fields count from 1 and the list from 0, so field n ends up at index n - 1; savedField in
// WriteRestored undoes that shift.
QStringList RecordFields(TDbfTb &table)
{
    QStringList fields;
    for (int i = 1; i <= table.FieldCount(); ++i) {
        fields << table.GetFieldText(i);
    }
    return fields;
}

// Field n of the new record takes saved field n + 3 (6 to the end), field 5
// saved field 6: the columns 5 and 8 were one printer, 6 and 7 moved away.
void WriteRestored(TDbfTb &table, const QStringList &saved)
{
    // Takes a 1-based field number and gives an empty text beyond the saved list, so a short saved
    // record blanks the remaining target fields instead of failing.
    auto savedField = [&saved](int n) { return n >= 1 && n <= saved.size() ? saved.at(n - 1) : QString(); };
    table.EditWithRetry(kEditRetryMs);
    if (table.FieldCount() >= 5) {
        table.SetFieldText(5, savedField(6));
    }
    // Field 6 takes saved field 9, field 18 saved field 21 and field 24 saved field 27, the same
    // shift of three as in RenumberedPrinterColumn. Fields 1 to 4 keep what they hold, and saved
    // fields 5, 7, 8 and 28 are not carried over.
    for (int n = 6; n <= std::min(24, table.FieldCount()); ++n) {
        table.SetFieldText(n, savedField(n + 3));
    }
    table.Post();
}

}  // namespace

// Both steps find the file through this name. Its existence is also the signal: while it is there,
// codes are waiting to be restored and are not saved again.
QString SavedPrinterUsagesFile(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("DEFDRUK.BWR"));
}

// Must stay in step with WriteRestored, or layouts would point at another printer. Several old
// columns merge: 6 and 8 become 5, 5 and 21 become 18, 7 and 22 become 19, 27 and 28 become 24.
// The mapping cannot be repeated, since 21 gives 18 and 18 would give 15; hence the marker test in
// RenumberPrinterUsages.
int RenumberedPrinterColumn(int column)
{
    switch (column) {
    case 5:
        return 18;
    case 6:
        return 5;
    case 7:
        return 19;
    case 8:
        return 5;
    case 28:
        return 24;
    default:
        break;
    }
    // The plain shift: 9 becomes 6 and 27 becomes 24. Numbers below 5 or above 28 fall through
    // unchanged.
    if (column >= 9 && column <= 27) {
        return column - 3;
    }
    return column;
}

// The directory only places the saved file; the tables are opened by their ids.
bool RenumberPrinterUsages(const QString &dataDirectory)
{
    OpenedTables tables;
    OpenDbfTbls(nullptr, {TTableSpec(TableIdETIKS), TTableSpec(TableIdFORMLR), TTableSpec(TableIdDEFDRUK)}, true,
                tables.list);
    TDbfTb *forms = tables.Get(TableIdFORMLR, "FORMLR");
    TDbfTb *labels = tables.Get(TableIdETIKS, "ETIKS");
    TDbfTb *columns = tables.Get(TableIdDEFDRUK, "DEFDRUK");
    forms->SetIndexNr(1);
    // The name part is padded to ten characters, the same split as in DeliveredLayouts. This one
    // layout serves as the marker that tells whether the renumbering is still to be done.
    const QString key[2] = {QStringLiteral("AVBRF     "), QStringLiteral("A4F")};
    if (!forms->FindKeyValues(key)) {
        return true;
    }
    const double marker = forms->GetFieldNumber(kPrinterColumnField);
    // Both old values, 21 and 5, are renumbered to 18, which fails this test. A marker of 18
    // therefore ends the step here.
    if (!FloatsEqual(marker, 21) && !FloatsEqual(marker, 5)) {
        return true;
    }
    // The workstation's codes are kept before any layout changes: once the
    // marker layout has its new column this step does nothing again, and
    // the codes must then already be safe on disk.
    if (!QFileInfo::exists(SavedPrinterUsagesFile(dataDirectory))) {
        QByteArray content;
        columns->SetIndexNr(0);
        columns->First();
        int record = 0;
        while (!columns->Eof() && record < 2) {
            if (record > 0) {
                content += "\r\n";
            }
            for (const QString &field : RecordFields(*columns)) {
                content += Encode(field) + "\r\n";
            }
            ++record;
            columns->Next();
        }
        // QSaveFile puts the file under its real name only at commit. A failed write thus leaves
        // no partial file that the existence check would later take for a complete one.
        QSaveFile file(SavedPrinterUsagesFile(dataDirectory));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
            Raise(QStringLiteral("Bestand ") + SavedPrinterUsagesFile(dataDirectory) +
                  QStringLiteral(" Niet goed aangemaakt !"));
        }
    }
    for (TDbfTb *table : {forms, labels}) {
        table->SetIndexNr(0);
        table->First();
        while (!table->Eof()) {
            const double old = table->GetFieldNumber(kPrinterColumnField);
            const int oldColumn = int(RoundToInteger(old));
            const int newColumn = RenumberedPrinterColumn(oldColumn);
            // Only whole numbers are renumbered: 5.5 differs from its rounded value and stays as
            // it is. Records whose number does not change are not written at all.
            if (FloatsEqual(old, oldColumn) && newColumn != oldColumn) {
                table->EditWithRetry(kEditRetryMs);
                table->SetFieldText(kPrinterColumnField, FormatFixed(newColumn, 2, 0));
                table->Post();
            }
            table->Next();
        }
    }
    return true;
}

// Works from the file alone and never from the present field values, so running it again with the
// same file writes the same result. Without a file there is nothing to do.
bool RestorePrinterUsages(const QString &dataDirectory)
{
    const QString path = SavedPrinterUsagesFile(dataDirectory);
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Raise(QStringLiteral("Bestand ") + path + QStringLiteral(" Niet Geopend !"));
    }
    const QString content = Decode(file.readAll());
    file.close();
    const QStringList records = content.split(QStringLiteral("\r\n\r\n"));
    OpenedTables tables;
    OpenDbfTbls(nullptr, {TTableSpec(TableIdDEFDRUK)}, true, tables.list);
    TDbfTb *columns = tables.Get(TableIdDEFDRUK, "DEFDRUK");
    columns->SetIndexNr(0);
    columns->First();
    for (int r = 0; r < records.size() && r < 2; ++r) {
        QStringList saved = records.at(r).split(QStringLiteral("\r\n"));
        // The last saved record still ends in a line break, which split turns into one extra empty
        // item; the separator has already taken that break from the record before it.
        if (!saved.isEmpty() && saved.last().isEmpty()) {
            saved.removeLast();
        }
        // A table with fewer records than were saved gets a blank one first, so that WriteRestored
        // has a record to edit.
        if (columns->Eof()) {
            columns->Append();
            columns->Post();
        }
        WriteRestored(*columns, saved);
        columns->Next();
    }
    // The tables are closed before the file goes, because until then the file is the only other
    // copy of the codes. If an earlier step throws, the file stays for a next attempt.
    tables.list.CloseAll();
    if (!QFile::remove(path)) {
        Raise(QStringLiteral("Bestand ") + path + QStringLiteral(" kan niet worden verwijderd."));
    }
    return true;
}

// Follows the printer codes in the first DEFDRUK record to their DRKGEG definitions. Blank codes,
// codes without a definition and fields the table lacks are skipped; a printer named twice just
// gets the same values again.
bool SetPrinterFontDefaults(const QString &dataDirectory)
{
    (void)dataDirectory;
    OpenedTables tables;
    OpenDbfTbls(nullptr, {TTableSpec(TableIdDEFDRUK), TTableSpec(TableIdDRKGEG)}, true, tables.list);
    TDbfTb *columns = tables.Get(TableIdDEFDRUK, "DEFDRUK");
    TDbfTb *printers = tables.Get(TableIdDRKGEG, "DRKGEG");
    columns->SetIndexNr(0);
    columns->First();
    if (columns->Eof()) {
        return true;
    }
    printers->SetIndexNr(1);
    for (int field : {5, 6, 7, 8, 21, 22}) {
        if (field > columns->FieldCount()) {
            continue;
        }
        const QString code = columns->GetFieldText(field).trimmed();
        if (code.isEmpty()) {
            continue;
        }
        // The key is filled with spaces on the left to the width of the code field: code "12" in a
        // field four wide is looked up as "  12".
        const QString key[1] = {PadLeft(code, std::uint16_t(printers->FieldWidth(1)), QLatin1Char(' '))};
        if (!printers->FindKeyValues(key)) {
            continue;
        }
        printers->EditWithRetry(kFontEditRetryMs);
        printers->SetFieldText(5, QStringLiteral("Verdana, 10, Normaal"));
        printers->SetFieldText(6, QStringLiteral("Verdana, 10, Normaal"));
        printers->SetFieldText(7, QStringLiteral("Arial, 10, Normaal"));
        printers->SetFieldText(8, QStringLiteral("Arial Narrow, 24, Normaal"));
        printers->SetFieldText(9, QStringLiteral("Arial Narrow, 48, Normaal"));
        for (int margin : {11, 12, 13}) {
            printers->SetFieldText(margin, QString());
        }
        printers->Post();
    }
    return true;
}

// Each entry is exactly 13 characters, ten for the name and three for the variant. RefreshLayouts
// cuts by position and compares with padded fields, so the inner and trailing spaces count.
const QStringList &DeliveredLayouts()
{
    static const QStringList layouts = {
        QStringLiteral("AVBRF     A4V"), QStringLiteral("AVBRF     AVN"), QStringLiteral("AVBRF     AVO"),
        QStringLiteral("OV_V_RC   ALG"), QStringLiteral("OVZSAMENST2JC"), QStringLiteral("OVZSAMENST2JP"),
        QStringLiteral("OVZSAMENST2JR"), QStringLiteral("OVZSAMENSTOPR"), QStringLiteral("OVZSAMENSTORL"),
        QStringLiteral("OVZSAMENSTPRO"), QStringLiteral("OVZSAMENSTPW "), QStringLiteral("OVZSAMENSTRC "),
        QStringLiteral("OVZSAMENSTREL"), QStringLiteral("DAGAFS    ALG"), QStringLiteral("AVBRF     VRM"),
        QStringLiteral("AVBRF     A4F"), QStringLiteral("OVZTM2WT  ALG"), QStringLiteral("AFBON     PDF"),
        QStringLiteral("FACTUUR   PDF"), QStringLiteral("AVBRF     A4W"), QStringLiteral("FLECORD   ALG"),
        QStringLiteral("AVBRF     A42"), QStringLiteral("RAAPLIJST PFI"),
    };
    return layouts;
}

// Layouts are posted one by one: when one fails, those before it in the list remain updated and
// those after it are not reached.
bool RefreshLayouts(const QString &dataDirectory)
{
    const QString folder = QDir(dataDirectory).filePath(QStringLiteral("UpdateBestanden"));
    QString sourcePath = QDir(folder).filePath(QStringLiteral("FORMLR.DBF"));
    if (!plonix::dbase::DbfTable::Exists(sourcePath)) {
        Raise(QStringLiteral("Het layout-updatebestand is niet aangetroffen."));
    }
    TDbfTb source;
    source.SetDatabaseName(folder);
    source.SetTableName(QStringLiteral("FORMLR.DBF"));
    if (!source.TryOpen()) {
        Raise(QStringLiteral("Het layout-updatebestand is niet aangetroffen."));
    }
    OpenedTables tables;
    OpenDbfTbls(nullptr, {TTableSpec(TableIdFORMLR)}, true, tables.list);
    TDbfTb *target = tables.Get(TableIdFORMLR, "FORMLR");
    target->SetIndexNr(1);
    for (const QString &layout : DeliveredLayouts()) {
        const QString name = layout.left(10);
        const QString variant = layout.mid(10, 3);
        const QString failure =
            QStringLiteral("Layout ") + name + QStringLiteral(" - ") + variant + QStringLiteral(" kon niet worden bijgewerkt.");
        // The update file is small and may come without index: a walk.
        bool found = false;
        source.SetIndexNr(0);
        source.First();
        while (!source.Eof()) {
            if (source.GetFieldPadded(1) == name && source.GetFieldPadded(2) == variant) {
                found = true;
                break;
            }
            source.Next();
        }
        if (!found) {
            Raise(failure);
        }
        try {
            const QString key[2] = {name, variant};
            if (target->FindKeyValues(key)) {
                target->EditWithRetry(kEditRetryMs);
            } else {
                target->Append();
            }
            // Fields are copied by position, up to the shorter of the two tables. Further fields
            // of an existing target record keep their values.
            const int fields = std::min(source.FieldCount(), target->FieldCount());
            for (int i = 1; i <= fields; ++i) {
                target->SetFieldText(i, source.GetFieldText(i));
            }
            target->Post();
        } catch (const std::exception &) {
            // Drops the half-filled record. An error from Cancel itself is swallowed so that the
            // message naming the layout still reaches the caller.
            try {
                target->Cancel();
            } catch (...) {
            }
            Raise(failure);
        }
    }
    return true;
}

// The Contains checks let this be called more than once without registering a step twice.
// RefreshLayouts also overwrites the marker layout, so from then on RenumberPrinterUsages judges
// by the delivered column number.
void RegisterPrintingConversions(TVersionConversionRegistry &registry)
{
    // Reads the global when a step runs, not when it is registered, so a data directory set in
    // between is still picked up.
    auto directory = [] { return DataDirectory; };
    if (!registry.Contains(QStringLiteral("RenumberPrinterUsages"))) {
        registry.Register({QStringLiteral("RenumberPrinterUsages"), QStringLiteral("7.1.1.11"),
                           TConversionPhase::Prepare, [directory] { return RenumberPrinterUsages(directory()); }});
    }
    if (!registry.Contains(QStringLiteral("RefreshLayouts"))) {
        // Blank version: every update reloads the delivered layouts.
        registry.Register({QStringLiteral("RefreshLayouts"), QString(), TConversionPhase::Prepare,
                           [directory] { return RefreshLayouts(directory()); }});
    }
    if (!registry.Contains(QStringLiteral("SetPrinterFontDefaults"))) {
        registry.Register({QStringLiteral("SetPrinterFontDefaults"), QStringLiteral("7.1.1.6"),
                           TConversionPhase::Convert, [directory] { return SetPrinterFontDefaults(directory()); }});
    }
    if (!registry.Contains(QStringLiteral("RestorePrinterUsages"))) {
        registry.Register({QStringLiteral("RestorePrinterUsages"), QStringLiteral("7.1.1.11"),
                           TConversionPhase::Convert, [directory] { return RestorePrinterUsages(directory()); }});
    }
}

}  // namespace printing
