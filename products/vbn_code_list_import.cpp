/*
 * Reads a set of semicolon-separated code list files into the product tables. CodeLists ties each
 * file letter to its record kind, its table and a writer that turns columns into fields, and
 * ImportVbnCodeLists runs through them in that order. ImportCodeListFile splits a file into lines
 * and columns and passes on those of the wanted kind. VBNSCD and SRTKMGW are built anew in a work
 * folder and take the place of the old tables only after everything was read; the other tables are
 * written in place. One abort flag, shared by all steps, ends the run and keeps the old two
 * tables.
 */
#include "products/vbn_code_list_import.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/table.h"
#include "platform/os/paths.h"
#include "products/table_use_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace products_internal;

namespace {

const QString kBusyText = QStringLiteral("Importeren 'Codelijsten VBN'");

// Column n with spaces in front: "7" in width 3 becomes "  7". Column 0 is the record kind, so the
// data starts at 1. A column the line does not have counts as empty and gives only spaces.
QString R(const QStringList &columns, int n, int width)
{
    return PadLeft(columns.value(n), std::uint16_t(width), QLatin1Char(' '));
}
// As R, but with the spaces behind, as used for descriptions.
QString L(const QStringList &columns, int n, int width)
{
    return PadRight(columns.value(n), std::uint16_t(width), QLatin1Char(' '));
}

// The widths are indexed by field number, with slot 0 unused. A field the table does not have gets
// width 0 instead of a read past the end.
int Width(const std::vector<int> &widths, int field)
{
    return field >= 0 && field < int(widths.size()) ? widths[std::size_t(field)] : 0;
}

// Every field is written; those the record does not fill stay empty. A
// record without key is not written.
void SaveByKey(TDbfTb &t, const TStrList &list)
{
    const TKeyFields &map = t.KeyMap();
    // One filled key part is enough to write the record; a writer that needs more must test for it
    // itself.
    bool blank = true;
    for (int k = 1; k <= KeyPartCount(map); ++k) {
        blank = blank && IsBlank(list.Get(map[std::size_t(k)]));
    }
    if (blank) {
        return;
    }
    // Put in every field number up to the last, so that the list handed over has no gaps.
    TStrList full;
    for (int f = 1; f <= t.FieldCount(); ++f) {
        full.Put(f, list.Get(f));
    }
    t.SaveListByKey(full, t.FieldCount(), map);
}

// True when a record's leading key parts are the values.
bool HasLeading(TDbfTb &t, const QStringList &values)
{
    t.SetIndexNr(1);
    return SeekLeading(t, values);
}

// The letter goes into the file name, the kind is what the first column of a line must hold, the
// text is shown with the progress, and the table is the one the writer fills.
struct TCodeList {
    QString letter;
    QString kind;
    QString text;
    QString table;
    TCodeListWriter writer;
};

// The order here is the order of import. The writers for U, A and O leave a record alone when its
// key is already there; the others save whatever the file gives. Field numbers and column numbers
// are separate counts, so each writer states which column goes where.
std::vector<TCodeList> CodeLists()
{
    // Shared by the lists C, G and R, which have just a code and a description.
    const auto twoColumns = [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
        TStrList list;
        list.Put(1, R(c, 1, Width(w, 1)));
        list.Put(2, L(c, 2, Width(w, 2)));
        SaveByKey(t, list);
    };
    return {
        {QStringLiteral("C"), QStringLiteral("6"), kBusyText + QStringLiteral(" Cultivars"),
         QStringLiteral("CULTIVAR"), twoColumns},
        {QStringLiteral("G"), QStringLiteral("4"), kBusyText + QStringLiteral(" Geslachten"),
         QStringLiteral("GESLACHT"), twoColumns},
        {QStringLiteral("S"), QStringLiteral("5"), kBusyText + QStringLiteral(" Soorten "), QStringLiteral("SOORT"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             TStrList list;
             list.Put(1, R(c, 1, Width(w, 1)));
             list.Put(2, R(c, 2, Width(w, 2)));
             list.Put(3, L(c, 3, Width(w, 3)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("T"), QStringLiteral("3"), kBusyText + QStringLiteral(" Gewassen"), QStringLiteral("GEWAS"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             TStrList list;
             list.Put(1, R(c, 1, Width(w, 1)));
             list.Put(2, R(c, 2, Width(w, 2)));
             // From here the file order and the field order part: column 5 goes to field 3, column
             // 3 to field 4 and column 4 to field 5.
             list.Put(3, R(c, 5, Width(w, 3)));
             list.Put(4, R(c, 3, Width(w, 4)));
             list.Put(5, R(c, 4, Width(w, 5)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("R"), QStringLiteral("12"), kBusyText + QStringLiteral(" Voorschrift "),
         QStringLiteral("VBNRGLG"), twoColumns},
        {QStringLiteral("U"), QStringLiteral("10"), kBusyText + QStringLiteral(" Kenmerktype Groepen"),
         QStringLiteral("SRTKMG"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             const QString code = R(c, 1, Width(w, 1));
             // An existing group is kept as it is, so a description changed in the program
             // survives the import.
             if (IsBlank(code) || HasLeading(t, {code})) {
                 return;
             }
             TStrList list;
             list.Put(1, code);
             list.Put(2, L(c, 2, Width(w, 2)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("A"), QStringLiteral("2"), kBusyText + QStringLiteral(" Toepassing "), QStringLiteral("KEUZE"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             // TOEPAS with its two spaces is 8 long, so a field of 8 takes it unchanged and a
             // wider one gets spaces in front.
             const QString listName = PadLeft(QStringLiteral("TOEPAS  "), std::uint16_t(Width(w, 1)), QLatin1Char(' '));
             const QString code = c.value(1);
             // The list name is part of the key, so the code is sought only within this list. A
             // code wider than field 2 is passed over, and one already present keeps its
             // description.
             if (IsBlank(code) || code.size() > Width(w, 2) ||
                 HasLeading(t, {listName, PadRight(code, std::uint16_t(Width(w, 2)), QLatin1Char(' '))})) {
                 return;
             }
             TStrList list;
             list.Put(1, listName);
             list.Put(2, code);
             list.Put(3, L(c, 2, Width(w, 3)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("Y"), QStringLiteral("11"), kBusyText + QStringLiteral(" Reglement. Kenmerktype "),
         QStringLiteral("VBNSCD"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             TStrList list;
             // Product number, sort code, regulation and position, in the order of the fields that
             // the sort-code tab edits.
             for (int f = 1; f <= 4; ++f) {
                 list.Put(f, R(c, f, Width(w, f)));
             }
             SaveByKey(t, list);
         }},
        {QStringLiteral("E"), QStringLiteral("8"), kBusyText + QStringLiteral(" Kenmerken"), QStringLiteral("SRTKM"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             TStrList list;
             list.Put(1, R(c, 1, Width(w, 1)));
             // The description is the third column of the file; the second goes to field 4, and
             // field 3 stays empty.
             list.Put(2, L(c, 3, Width(w, 2)));
             list.Put(4, R(c, 2, Width(w, 4)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("V"), QStringLiteral("9"), kBusyText + QStringLiteral(" Kenmerkwaarden  "),
         QStringLiteral("SRTKMGW"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             // SaveByKey stops only a key that is blank in every part, so a line without a value
             // in column 2 has to be stopped here.
             if (IsBlank(c.value(2))) {
                 return;
             }
             TStrList list;
             list.Put(1, R(c, 1, Width(w, 1)));
             list.Put(2, R(c, 2, Width(w, 2)));
             list.Put(3, L(c, 3, Width(w, 3)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("O"), QStringLiteral("16"), kBusyText + QStringLiteral(" Productgroepen "),
         QStringLiteral("VBNPGRP"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             const QString code = R(c, 1, Width(w, 1));
             // As with the groups of list U, a product group already present is not overwritten.
             if (IsBlank(code) || HasLeading(t, {code})) {
                 return;
             }
             TStrList list;
             list.Put(1, code);
             list.Put(2, L(c, 2, Width(w, 2)));
             SaveByKey(t, list);
         }},
        {QStringLiteral("P"), QStringLiteral("1"), kBusyText + QStringLiteral(" Producten "), QStringLiteral("VBNPROD"),
         [](TDbfTb &t, const std::vector<int> &w, const QStringList &c) {
             TStrList list;
             list.Put(1, R(c, 1, Width(w, 1)));
             list.Put(2, L(c, 8, Width(w, 2)));
             // Column 3 fills this field and field 6, each at its own width.
             list.Put(3, L(c, 3, Width(w, 3)));
             list.Put(4, L(c, 4, Width(w, 4)));
             list.Put(6, L(c, 3, Width(w, 6)));
             // The crop key in one field: 5 and 12 in a field of 5 become " 5" and " 12", together
             // " 5 12". The window's ReceiveChoice builds it the same way. The max keeps a field
             // narrower than 2 from giving a negative width, which the 16-bit width in R would
             // turn into a huge one.
             list.Put(7, R(c, 5, 2) + R(c, 6, std::max(0, Width(w, 7) - 2)));
             list.Put(8, L(c, 2, Width(w, 8)));
             SaveByKey(t, list);
         }},
    };
}

void ReportNotReplaceable(const QString &path)
{
    const QString text = QStringLiteral("Bestand %1 kon niet verwijderd worden. Sluit het programma op alle "
                                        "werkplekken en probeer het opnieuw.")
                             .arg(path);
    WriteMessageToLogFile(text);
    ShowGlyphMessage(3, text, QStringList(), 20);
}

// A table that is rebuilt from the files alone: a new, empty table of the
// same name in a work folder beside the old one, which takes the old one's
// place at the end.
class TRebuiltTable {
public:
    explicit TRebuiltTable(const QString &name) : m_name(name) { }

    // The old table must be there and must not be open elsewhere.
    bool Prepare()
    {
        QString directory = TableDirectory(m_name);
        // A table without a directory of its own lies in the general data folder.
        if (directory.isEmpty()) {
            directory = DataDirectory;
        }
        m_directory = IncludeSeparator(directory);
        m_path = plonix::os::ResolvePath(m_directory, m_name + QStringLiteral(".DBF"));
        if (!QFileInfo(m_path).isFile()) {
            return false;
        }
        // Asked before the long import, so that a table in use elsewhere is reported at once and
        // not at the end.
        if (!ExclusivelyFree()) {
            ReportNotReplaceable(m_path);
            return false;
        }
        // The work folder lies beside the old table so that the later renames stay on one file
        // system. QTemporaryDir deletes it on destruction, and with it a new table that was never
        // swapped in.
        m_work = std::make_unique<QTemporaryDir>(m_directory + QStringLiteral("VbnImport-XXXXXX"));
        if (!m_work->isValid()) {
            return false;
        }
        plonix::dbase::TableDefinition definition;
        // The layout comes from the dictionary and not from the old file, so the new table follows
        // the current definitions.
        if (!FieldDefsFromDictionary(m_name, definition.fields) ||
            !IndexDefsFromDictionary(m_name, definition.indexes)) {
            return false;
        }
        definition.languageDriver = plonix::dbase::LanguageDriverByte(QStringLiteral("DBWINWE0"));
        plonix::dbase::DbfTable::Create(WorkPath(QStringLiteral(".DBF")), definition);
        m_table = std::make_unique<TDbfTb>();
        m_table->SetDatabaseName(IncludeSeparator(m_work->path()));
        m_table->SetTableName(m_name + QStringLiteral(".DBF"));
        m_table->SetExclusive(true);
        if (!m_table->TryOpen()) {
            return false;
        }
        m_table->SetIndexNr(1);
        return true;
    }

    // Stays owned by this object, and is of use only after Prepare returned true and before SwapIn
    // closes it.
    TDbfTb *Table() const { return m_table.get(); }

    // The new table takes the old one's place; on a failure the old one
    // stays (or is put back) and false.
    bool SwapIn()
    {
        // The new table must be closed before its files are moved. The old one is tested again
        // after that, since another workstation may have opened it during the import.
        m_table->Close();
        if (!ExclusivelyFree()) {
            ReportNotReplaceable(m_path);
            return false;
        }
        // This is the name the new index will get; oldIndex is the resolved path of the one there
        // now, which may be absent.
        const QString index = plonix::dbase::DbfTable::IndexPathFor(m_path);
        const QString oldIndex = plonix::os::ResolvePath(index);
        const bool hadIndex = QFileInfo(oldIndex).isFile();
        const QString backup = m_path + QStringLiteral(".OUD");
        const QString indexBackup = oldIndex + QStringLiteral(".OUD");
        // QFile::rename does not overwrite, so a backup left from an earlier run would make the
        // next step fail.
        QFile::remove(backup);
        QFile::remove(indexBackup);
        if (!QFile::rename(m_path, backup) || (hadIndex && !QFile::rename(oldIndex, indexBackup))) {
            // The old table is gone from its place only when its own rename worked and that of the
            // index did not; then it is moved back. If the first rename failed, nothing has
            // changed.
            if (!QFileInfo(m_path).isFile()) {
                QFile::rename(backup, m_path);
            }
            ReportNotReplaceable(m_path);
            return false;
        }
        const QString newIndex = plonix::os::ResolvePath(WorkPath(QStringLiteral(".MDX")));
        // The index goes first and the table last, so the new table does not appear under its name
        // before its index. A table without an index file counts as moved.
        const bool indexMoved = !QFileInfo(newIndex).isFile() || QFile::rename(newIndex, index);
        if (!indexMoved || !QFile::rename(WorkPath(QStringLiteral(".DBF")), m_path)) {
            // Put the old table back whole.
            QFile::remove(index);
            // The new index had to be removed first, as the rename cannot replace a file.
            if (hadIndex) {
                QFile::rename(indexBackup, oldIndex);
            }
            QFile::rename(backup, m_path);
            ReportNotReplaceable(m_path);
            return false;
        }
        // Until both new files are in place, the backups are the only copy of the old table.
        QFile::remove(backup);
        QFile::remove(indexBackup);
        return true;
    }

private:
    static QString IncludeSeparator(const QString &folder)
    {
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    }
    QString WorkPath(const QString &extension) const
    {
        return IncludeSeparator(m_work->path()) + m_name + extension;
    }
    // Tries an exclusive open and closes again at once. The answer holds for that moment only and
    // reserves nothing.
    bool ExclusivelyFree() const
    {
        TDbfTb probe;
        probe.SetDatabaseName(m_directory);
        probe.SetTableName(m_name + QStringLiteral(".DBF"));
        probe.SetExclusive(true);
        const bool free = probe.TryOpen();
        probe.Close();
        return free;
    }

    QString m_name;
    QString m_directory;
    QString m_path;
    // Declared before m_table and therefore destroyed after it: the table is closed before its
    // folder is deleted.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<TDbfTb> m_table;
};

// SRTKMGW starts empty at each import, so these fixed values have to be added every time. They
// come after the list V, on the new table, and are swapped in with it.
void SaveFixedP03Values(TDbfTb &t)
{
    static const char *const values[9][2] = {
        {"001", "Fleur-/Plantprimeur"}, {"002", "per bos verpakt"}, {"003", "FloraHolland Quality"},
        {"004", "Gelijk afgesneden"},   {"005", "Jong gewas"},      {"006", "Voorbehandeld"},
        {"007", ""},                    {"008", "Houdbaarheid getest"}, {"009", ""},
    };
    for (const auto &value : values) {
        TStrList list;
        list.Put(1, QStringLiteral("P03"));
        list.Put(2, QString::fromLatin1(value[0]));
        list.Put(3, QString::fromUtf8(value[1]));
        SaveByKey(t, list);
    }
}

} // namespace

// In the order of import.
QStringList VbnCodeListLetters()
{
    QStringList letters;
    for (const TCodeList &list : CodeLists()) {
        letters.append(list.letter);
    }
    return letters;
}

QString VbnCodeListFileName(const QString &folder, const QString &version, bool current, const QString &letter)
{
    // No separator is added, so the folder must end in one: "/data/", version "12" and letter P
    // give "/data/CP12.TXT" for the current set and "/data/FP12.TXT" for the other.
    return folder + (current ? QStringLiteral("C") : QStringLiteral("F")) + letter + version + QStringLiteral(".TXT");
}

bool ImportCodeListFile(TDbfTb &table, const QString &text, const TCodeListWriter &writer, bool &abort,
                        const QString &kind, const QString &fileName)
{
    // The flag goes in and out: once a file has failed or the user has cancelled, later calls do
    // nothing.
    if (abort) {
        return false;
    }
    // One slot more than there are fields, so that field f stands at index f.
    std::vector<int> widths(std::size_t(table.FieldCount() + 1), 0);
    for (int f = 1; f <= table.FieldCount(); ++f) {
        widths[std::size_t(f)] = table.FieldSize(f);
    }
    table.SetIndexNr(1);
    QFile file(plonix::os::ResolvePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        abort = true;
        return false;
    }
    // Progress counts whole thousands of bytes: a file of 52300 bytes has 52 steps.
    const qint64 thousands = file.size() / 1000;
    Interaction().ProgressStep(0, thousands, text);
    QStringDecoder decode("windows-1252");
    // The line being read, as raw bytes. It lives outside the block loop, so a line cut by the end
    // of a block goes on in the next. There is always at least one column, which first() and
    // last() below rely on.
    QList<QByteArray> columns{QByteArray()};
    qint64 read = 0;
    qint64 steps = 0;
    auto stepTo = [&] {
        // Catches up with what was read: with steps at 1 and 3500 bytes read it reports 2 and 3.
        while (steps < read / 1000) {
            Interaction().ProgressStep(++steps, thousands);
        }
    };
    try {
        constexpr qint64 kBlock = 64 * 1024;
        while (!file.atEnd()) {
            const QByteArray block = file.read(kBlock);
            if (block.isEmpty() && file.error() != QFileDevice::NoError) {
                abort = true;
                return false;
            }
            for (char c : block) {
                ++read;
                // There is no quoting: a semicolon starts a new column wherever it stands.
                if (c == ';') {
                    columns.append(QByteArray());
                } else if (c == '\r' || c == '\n') {
                    // The whole column must match, so kind 1 does not take lines of kind 10 or 16.
                    // With CR LF the line is handled at the CR, and the LF then ends an empty line
                    // that matches no kind.
                    if (columns.first() == kind.toLatin1()) {
                        QStringList record;
                        for (const QByteArray &column : columns) {
                            record.append(decode(column));
                        }
                        writer(table, widths, record);
                    }
                    columns = {QByteArray()};
                    stepTo();
                    // Asked at each line end, after the record was written, so a cancel does not
                    // cut a record in two.
                    if (Interaction().ProgressCancelled()) {
                        abort = true;
                        return false;
                    }
                } else {
                    columns.last().append(c);
                }
            }
            stepTo();
        }
    } catch (const std::exception &error) {
        // An exception from a writer ends up here as well; it is logged with the file name and
        // stops the whole import, not just this line.
        WriteMessageToLogFile(QStringLiteral("Importeren codelijst ") + fileName + QStringLiteral(": ") +
                              QString::fromLocal8Bit(error.what()));
        abort = true;
        return false;
    }
    return true;
}

bool ImportVbnCodeLists(const QString &folder, const QString &version, bool current)
{
    const std::vector<TCodeList> lists = CodeLists();
    // Every file must be there before anything changes: a set with a gap
    // would leave products without their sort codes.
    for (const TCodeList &list : lists) {
        const QString file = plonix::os::ResolvePath(VbnCodeListFileName(folder, version, current, list.letter));
        if (!QFileInfo(file).isFile()) {
            ShowGlyphMessage(3, QStringLiteral("Codelijstbestand ") + file +
                                    QStringLiteral(" is niet aangetroffen; de codelijsten zijn niet ingelezen."),
                             QStringList(), 20);
            return false;
        }
    }
    // These two are rebuilt, so rows that are no longer in the files disappear. Nothing is deleted
    // from the other tables, which are only written by key.
    TRebuiltTable sortCodes(QStringLiteral("VBNSCD"));
    TRebuiltTable values(QStringLiteral("SRTKMGW"));
    try {
        // Both must be ready before the first file is read; otherwise the import ends with the old
        // tables untouched.
        if (!sortCodes.Prepare() || !values.Prepare()) {
            return false;
        }
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QStringLiteral("Importeren codelijsten: ") + QString::fromLocal8Bit(error.what()));
        return false;
    }
    TProgressScope progress(kBusyText);
    bool abort = false;
    {
        TDbList tables;
        // VBNSCD and SRTKMGW are not opened here: an open old table would fail the exclusive test
        // in SwapIn.
        if (!OpenDbfTbls(nullptr,
                         {TTableSpec(TableIdVBNRGLG), TTableSpec(TableIdKEUZE), TTableSpec(TableIdCULTIVAR),
                          TTableSpec(TableIdGESLACHT), TTableSpec(TableIdSOORT), TTableSpec(TableIdGEWAS),
                          TTableSpec(TableIdSRTKMG), TTableSpec(TableIdSRTKM), TTableSpec(TableIdVBNPGRP),
                          TTableSpec(TableIdVBNPROD)},
                         true, tables)) {
            return false;
        }
        for (const TCodeList &list : lists) {
            // The two rebuilt tables must be taken from their work folders, so that their lists do
            // not go into the old ones.
            TDbfTb *table = list.table == QStringLiteral("VBNSCD")    ? sortCodes.Table()
                            : list.table == QStringLiteral("SRTKMGW") ? values.Table()
                                                                      : tables.GetTable(TableIdOf(list.table));
            if (table == nullptr) {
                return false;
            }
            // The result is not needed, as the abort flag tells the same.
            ImportCodeListFile(*table, list.text, list.writer, abort, list.kind,
                               VbnCodeListFileName(folder, version, current, list.letter));
            if (abort) {
                break;
            }
        }
        if (!abort) {
            try {
                SaveFixedP03Values(*values.Table());
            } catch (const std::exception &error) {
                WriteMessageToLogFile(QStringLiteral("Importeren codelijsten: ") +
                                      QString::fromLocal8Bit(error.what()));
                abort = true;
            }
        }
    }
    if (abort) {
        // The old sort codes and values stay; the new tables go with their
        // work folder.
        return false;
    }
    // The sort codes go first; if they cannot be swapped, the values are left alone too.
    return sortCodes.SwapIn() && values.SwapIn();
}
