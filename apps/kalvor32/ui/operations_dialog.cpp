/*
 * Runs the tool's table operations from one small dialog whose rows depend on an operation code, 1
 * to 11, passed in as the kind word. RowsOf describes the rows, and the constructor builds them
 * and preloads lists and values. Leaving a row goes through FieldExit to CheckRow; a search starts
 * in FieldSearch, and its answer comes back through ReceiveChoice, which fills the row and checks
 * it the same way. Save checks the rows again in order, because a later row can depend on an
 * earlier one, and only then calls RunOperation, which hands the work to TDbfsMkr, the copy
 * functions or a browser window.
 */
#include "apps/kalvor32/ui/operations_dialog.h"

#include "apps/kalvor32/kalvor_tables.h"
#include "apps/kalvor32/selection_copy.h"
#include "apps/kalvor32/selection_definition.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/os/paths.h"
#include "platform/os/same_directory.h"
#include "printing/layout_copy.h"
#include "apps/kalvor32/ui/busy_scope.h"
#include "apps/kalvor32/ui/table_grid.h"
#include "windows/ui/listing_busy.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString kOperationsDialogDictionaryFile = u"DBFS.DBF"_s;
// Name and description widths of a table-list line: 8 characters of name, 3 of separator, then the
// description, which is why DescriptionOfLine starts at position 11.
constexpr int kNameWidth = 8;
constexpr int kDescriptionWidth = 40;
constexpr int kAccessNameWidth = 20;
constexpr int kTableLabelWidth = 30;
// The layout tables' key as the layout row holds it: the code's first 10
// characters, then the number.
constexpr int kLayoutCodeWidth = 10;

QString OperationsDialogWithSlash(const QString &directory)
{
    // An empty text stays empty, so callers can still test for "no directory"; adding the slash
    // would turn it into "/", the root. "/data/x" becomes "/data/x/" and "/data/x/" is kept.
    if (directory.isEmpty() || directory.endsWith(u'/'))
        return directory;
    return directory + u'/';
}

// Two directory rows name one directory when the file system says so.
bool SameDirectory(const QString &a, const QString &b) { return plonix::os::SameDirectory(a, b); }

bool IsDirectory(const QString &directory)
{
    // The empty text is refused before it is resolved, so a blank row does not pass as some
    // existing directory.
    return !directory.isEmpty() && QFileInfo(plonix::os::ResolvePath(directory)).isDir();
}

bool OperationsDialogHoldsDictionary(const QString &directory)
{
    return IsDirectory(directory) && QFileInfo(plonix::os::ResolvePath(directory, kOperationsDialogDictionaryFile)).isFile();
}

// A drive-letter or UNC path typed into a row: the path rule's message.
bool RefusedWindowsPath(const QString &text)
{
    // True means refused with the message already shown, so a caller just returns false. Tests
    // that call this do so after their test for empty text and before asking the file system.
    if (!plonix::os::IsWindowsPath(text))
        return false;
    ShowGlyphMessage(3, plonix::os::WindowsPathError(text.trimmed()).Message(), QStringList(), 5);
    return true;
}

// The description of a table-list line "NAME     - description".
QString DescriptionOfLine(const QString &line) { return line.mid(11, kDescriptionWidth).trimmed(); }

} // namespace

// Describes the rows of an operation; the row at index 0 is field 1, and CheckRow, FieldSearch and
// RunOperation rely on that numbering. An unknown code gives no rows, which makes the constructor
// close the window.
std::vector<TDoener::TRowSpec> TDoener::RowsOf(int code) const
{
    const QString a = u"A"_s;
    switch (code) {
    case 1:
    case 3:
    case 6:
    case 7:
        return { { u"Bestand"_s, kNameWidth, a } };
    case 2: {
        std::vector<TRowSpec> rows;
        // One row for each directory key, in the order of m_directoryKeys, which must be filled
        // before this call. RunOperation writes row i + 1 back to key i, so the order must not
        // change in between. Without keys there are no rows and the dialog closes.
        for (const QString &key : m_directoryKeys)
            rows.push_back({ u"Directory "_s + key, 80, u"a"_s });
        return rows;
    }
    case 4:
        return { { u"Kopie vanuit Directory"_s, 80, u"a"_s }, { u"Definitie van Bestand"_s, kNameWidth, a } };
    case 5:
        return { { u"Aanmaken in Directory"_s, 80, u"a"_s } };
    case 8:
        return { { u"Aanmaken Definitie van Database"_s, 80, u"a"_s },
            { u"Definitie van Tabel"_s, kAccessNameWidth, a } };
    case 9:
        return { { u"Kopieëren naar Bestand"_s, 80, u"a"_s }, { u"LayOut"_s, 13, a } };
    case 10:
        return { { u"Kopieëren vanuit Bestand"_s, 80, u"a"_s }, { u"LayOut"_s, 13, a } };
    case 11:
        return { { u"Kopieëren vanuit Bestand"_s, 80, u"a"_s }, { u"Van Selectiedefinitie"_s, 4, u"N"_s },
            { u"Naar Selectiedefinitie"_s, 4, u"N"_s } };
    default:
        return {};
    }
}

// Builds the dialog for the operation in kindWord: rows from RowsOf, then tables, fields, layout,
// hints and starting contents. Any step that fails leaves ok false, skips the later building steps
// and closes the window. A negative tableId falls back to the dictionary table.
TDoener::TDoener(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
    , m_code(kindWord)
{
    // The keys are copied first because RowsOf counts its rows from this copy.
    if (m_code == 2 && DirectoryKeys) {
        for (int i = 0; i < DirectoryKeys->Count(); ++i)
            m_directoryKeys.append(DirectoryKeys->Names(i));
    }
    const std::vector<TRowSpec> rows = RowsOf(m_code);
    const int id = tableId >= 0 ? tableId : TableIdDBFS;
    bool ok = !rows.empty() && OpenTables({ TTableSpec(id) });
    if (ok) {
        std::vector<int> fields;
        for (int i = 1; i <= int(rows.size()); ++i)
            fields.push_back(i);
        SetMainFields(fields);
        // The window saves (runs) and never deletes; the operation code is
        // the kind word once the rights are set.
        ok = Initialise(maker, id, openMode, caption, 1, std::move(onChosen), false);
    }
    if (ok) {
        for (int i = 1; i <= int(rows.size()); ++i) {
            record_edit::TMutRow &row = Model().Row(i);
            row.prompt = rows[std::size_t(i - 1)].caption;
            row.width = rows[std::size_t(i - 1)].width;
            row.picture = rows[std::size_t(i - 1)].picture;
            row.editable = true;
            // Rows that name a table or record get a 30-character label beside them for the
            // description that the checks fill in; the other rows keep the minimum of 1.
            row.descriptionWidth = IsTableRow(i) ? kTableLabelWidth : 1;
            // A directory takes 80 characters but its edit shows half of it.
            if (m_code == 2)
                row.widthFactor = 0.5;
        }
        ok = LayoutFields(top, left);
    }
    // The object exists even when building failed, so the window is asked to close and nothing
    // below touches rows that may not be there.
    if (!ok) {
        Venster->close();
        return;
    }
    SetKindWord(quint16(m_code));
    m_rightsLetter = u"W"_s;
    if (SaveButton() != nullptr)
        SaveButton()->setText(u"Ok"_s);
    // From code 9 on, the rows get search buttons and the hint names only Tab; the lower codes are
    // searched by double click or Tab.
    const bool searchButtons = m_code >= 9;
    for (int i = 1; i <= int(rows.size()); ++i)
        SetFieldHint(i, searchButtons ? u"[Tab] = Zoeken"_s : u"Dubbel-klik of [Tab] = Zoeken"_s);
    if (searchButtons) {
        std::vector<int> fields;
        for (int i = 1; i <= int(rows.size()); ++i)
            fields.push_back(i);
        AddSearchButtons(fields);
    }
    // These four operations work on a table of the current dictionary. The list is read once here
    // and serves both CheckTableName and the chooser, so it must be filled before the chooser
    // opens below.
    if (m_code == 1 || m_code == 3 || m_code == 6 || m_code == 7) {
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker_(TMakerProgram::Tool, this);
        maker_.ListDefinedTables(m_tables);
    }
    if (m_code == 2 && DirectoryKeys) {
        for (int i = 0; i < m_directoryKeys.size(); ++i)
            SetFieldText(i + 1, DirectoryKeys->ValueFromIndex(i));
    }
    // The contents filled in above are not the user's changes, so the dialog starts unmodified.
    Model().SetModified(false);
    EnterField(1);
    if (m_code == 1 || m_code == 3 || m_code == 6 || m_code == 7) {
        // The table chooser opens at once, as Enter in the empty row would.
        QPointer<TDoener> self(this);
        // Runs from the event loop, after the constructor has returned. By then the dialog may be
        // gone or closing, or the user may have typed or moved on, so all of that is tested again
        // before the chooser opens.
        QTimer::singleShot(0, this, [self] {
            if (self && self->Venster && !self->Venster->IsClosing() && self->CurrentField() == 1
                && IsBlank(self->GetFieldText(1)))
                self->FieldSearch(1, 2);
        });
    }
}

// Tells which rows hold the name of a table or record instead of a path. It decides the label
// width, the list search and how ReceiveChoice cuts a chosen line. Row 2 of code 8 is not among
// them: its names are up to 20 characters wide and must not be cut to 8.
bool TDoener::IsTableRow(int field) const
{
    switch (m_code) {
    case 1:
    case 3:
    case 6:
    case 7:
        return field == 1;
    case 4:
        return field == 2;
    default:
        return m_code >= 9 && field >= 2;
    }
}

QString TDoener::RowText(int field) { return TrimRightSpaces(GetFieldText(field)); }

// Looks the name up in list lines and, as a side effect, sets the row's description: cleared
// first, filled on a match. Both checks and captions rely on it, so a refused name never keeps the
// description of an earlier one.
bool TDoener::CheckTableName(int field, const QStringList &tables)
{
    SetFieldDescription(field, QString());
    const QString name = RowText(field).toUpper();
    if (name.isEmpty())
        return false;
    // Padding makes the comparison one of whole names: "KLANT" becomes "KLANT" with three spaces
    // and does not match a line starting "KLANTEN ". A name longer than 8 characters can match
    // nothing, because only 8 characters of the line are compared.
    const QString padded = name.leftJustified(kNameWidth, u' ');
    for (const QString &line : tables) {
        if (line.left(kNameWidth).compare(padded, Qt::CaseInsensitive) == 0) {
            SetFieldDescription(field, DescriptionOfLine(line));
            return true;
        }
    }
    return false;
}

// Judges one row and is called on leaving it, after a choice and again from Save, so it must stand
// being repeated. It is more than a test: it sets descriptions, clears rows that no longer fit and
// loads the table lists that the next row needs.
bool TDoener::CheckRow(int field)
{
    const QString text = RowText(field);
    switch (m_code) {
    case 1:
    case 3:
    case 6:
    case 7:
        return CheckTableName(field, m_tables);
    case 2: {
        // Blank is valid here: RunOperation stores it as an empty value for that key.
        if (text.trimmed().isEmpty())
            return true;
        if (RefusedWindowsPath(text))
            return false;
        // A row ending in .MDB names a database file, not a directory, so only the folder holding
        // it has to exist.
        if (text.endsWith(u".MDB"_s, Qt::CaseInsensitive))
            return IsDirectory(QFileInfo(text.trimmed()).absolutePath());
        return IsDirectory(OperationsDialogWithSlash(text.trimmed()));
    }
    case 4:
        if (field == 1) {
            const QString directory = OperationsDialogWithSlash(text.trimmed());
            // The source must be another directory than the open one and must hold a dictionary
            // file. The tests run from cheap to costly, and the refusal message appears before any
            // directory is compared.
            if (directory.isEmpty() || RefusedWindowsPath(directory) || SameDirectory(directory, DataDirectory)
                || !OperationsDialogHoldsDictionary(directory))
                return false;
            // Listing opens the other directory's dictionary, so it is done only when the
            // directory differs from the one last listed; leaving the row again or pressing Ok
            // uses the list already read. Row 2 is checked and searched in this list.
            if (!SameDirectory(directory, m_sourceDirectory)) {
                m_sourceTables.clear();
                TKalvorBusyScope busy(Eignr.data());
                TDbfsMkr maker(TMakerProgram::Tool, this);
                if (!maker.ListDefinedTablesIn(directory, m_sourceTables))
                    return false;
                m_sourceDirectory = directory;
            }
            return true;
        }
        return CheckTableName(field, m_sourceTables);
    case 5: {
        // The target has to exist already and must not be the open definitions directory.
        const QString directory = OperationsDialogWithSlash(text.trimmed());
        return !directory.isEmpty() && !RefusedWindowsPath(directory) && !SameDirectory(directory, DataDirectory)
            && IsDirectory(directory);
    }
    case 8:
        if (field == 1) {
            const QString file = text.trimmed();
            if (file.isEmpty() || RefusedWindowsPath(file) || !QFileInfo(plonix::os::ResolvePath(file)).isFile())
                return false;
            // A .DBF file is itself the one table, so row 2 is emptied and the list dropped.
            if (file.endsWith(u".DBF"_s, Qt::CaseInsensitive)) {
                SetFieldText(2, QString());
                m_accessTables.clear();
                return true;
            }
            if (!file.endsWith(u".MDB"_s, Qt::CaseInsensitive))
                return false;
            // Microsoft Access databases cannot be read here: the maker says
            // so, and nothing can be chosen from the file.
            TKalvorBusyScope busy(Eignr.data());
            TDbfsMkr maker(TMakerProgram::Tool, this);
            const bool listed = maker.ListAccessTables(file, m_accessTables, kAccessNameWidth);
            // A table name left from an earlier file is cleared when the new list lacks it. List
            // entries are compared in upper case padded to 20 characters, the same form used for
            // row 2 below.
            if (!m_accessTables.contains(GetFieldText(2).leftJustified(kAccessNameWidth, u' ').toUpper()))
                SetFieldText(2, QString());
            return listed;
        }
        // Row 2 has no meaning beside a .DBF file: a typed name is wiped with a beep, and the row
        // still counts as valid so that Save can go on.
        if (RowText(1).endsWith(u".DBF"_s, Qt::CaseInsensitive)) {
            if (!RowText(2).isEmpty()) {
                SetFieldText(2, QString());
                QApplication::beep();
            }
            return true;
        }
        return !RowText(2).isEmpty()
            && m_accessTables.contains(RowText(2).toUpper().leftJustified(kAccessNameWidth, u' '));
    case 9:
    case 10:
        if (field == 1)
            return LayoutFileTable(text) != 0;
        return CheckLayoutRow();
    case 11:
        return CheckSelectionRow(field);
    default:
        return !text.isEmpty();
    }
}

// Gives the id of the layout table that the path names, or 0 when there is none. Only the file
// name decides, without regard to case, so the same table in any directory is accepted. It shows
// no message; callers treat 0 as an invalid row.
int TDoener::LayoutFileTable(const QString &path) const
{
    const QString file = path.trimmed();
    if (file.isEmpty() || plonix::os::IsWindowsPath(file) || !QFileInfo(plonix::os::ResolvePath(file)).isFile())
        return 0;
    const QString name = QFileInfo(file).fileName().toUpper();
    for (const int id : { TableIdFORMLR, TableIdETIKS }) {
        if (name == TableNameOf(id).toUpper() + u".DBF"_s)
            return id;
    }
    return 0;
}

// The other directory's table of the file in row 1, opened directly; none
// when it cannot be opened (the table layer says why).
std::unique_ptr<TDbfTb> TDoener::OpenFileTable(int tableId)
{
    bool ok = false;
    // Only the directory of row 1 is used; tableId says which table. Callers therefore establish
    // first that the file's name belongs to that id. The returned pointer owns the table, which
    // closes when the caller lets it go.
    const QFileInfo file(plonix::os::ResolvePath(RowText(1).trimmed()));
    auto table = OpenDictionaryTable(nullptr, file.absolutePath(), tableId, ok);
    return ok ? std::move(table) : nullptr;
}

// Checks that row 2 names an existing layout in the source table and shows its description. Which
// of the two layout tables is meant follows from the file in row 1, so that row is judged first.
bool TDoener::CheckLayoutRow()
{
    SetFieldDescription(2, QString());
    const int tableId = LayoutFileTable(RowText(1));
    const QString typed = GetFieldText(2);
    if (tableId == 0 || IsBlank(typed))
        return false;
    // The layout must be in the source of the copy: the tool's own table
    // going out, the chosen file coming in.
    TDbList own;
    // The plain pointer below borrows from one of the two owners, own or file, which stay alive
    // until the function returns.
    std::unique_ptr<TDbfTb> file;
    TDbfTb *table = nullptr;
    if (m_code == 9) {
        if (OpenDbfTbls(nullptr, { TTableSpec(tableId) }, false, own))
            table = own.GetTable(tableId);
    } else {
        file = OpenFileTable(tableId);
        table = file.get();
    }
    if (table == nullptr)
        return false;
    table->SetIndexNr(1);
    const int width1 = table->FieldSize(1);
    const int width2 = table->FieldSize(2);
    // Splits the row by position: the first width1 characters are the code, what follows is the
    // number, and both are padded to their field widths. With a width of 10, "AB" alone gives "AB"
    // plus 8 spaces and a blank number. ReceiveChoice writes the row in this same padded form.
    const QString key[2] = { typed.left(width1).leftJustified(width1, u' '),
        typed.mid(width1, 12).leftJustified(width2, u' ').left(width2) };
    // The found record's two key fields are compared again with the key, so only an exact match is
    // accepted.
    if (!table->FindKeyFields(key, TKeyFields { 2, 1, 2 }) || table->GetFieldPadded(1) != key[0]
        || table->GetFieldPadded(2) != key[1])
        return false;
    SetFieldDescription(2, table->GetFieldText(3).trimmed());
    return true;
}

// Checks a row of the selection copy: row 1 the file, row 2 the definition in that file, row 3 the
// number it gets in the tool's own table.
bool TDoener::CheckSelectionRow(int field)
{
    const QString text = RowText(field).trimmed();
    if (field == 1) {
        return !text.isEmpty() && !plonix::os::IsWindowsPath(text) && QFileInfo(plonix::os::ResolvePath(text)).isFile()
            && QFileInfo(text).fileName().toUpper() == TableNameOf(TableIdSELDEF).toUpper() + u".DBF"_s;
    }
    SetFieldDescription(field, QString());
    if (text.isEmpty())
        return false;
    TDbList own;
    std::unique_ptr<TDbfTb> file;
    TDbfTb *seldef = nullptr;
    if (field == 2) {
        // Row 2 is looked up in the file of row 1, so that file must pass first; this also ensures
        // OpenFileTable is given the directory of a file with the right name.
        if (!CheckSelectionRow(1))
            return false;
        file = OpenFileTable(TableIdSELDEF);
        seldef = file.get();
    } else if (OpenDbfTbls(nullptr, { TTableSpec(TableIdSELDEF) }, false, own)) {
        seldef = own.GetTable(TableIdSELDEF);
    }
    const bool found = seldef != nullptr && FindSelectionHeader(*seldef, text);
    if (found)
        SetFieldDescription(field, seldef->GetFieldText(kSelName).trimmed());
    // A found source number is proposed as target, but only into a blank row 3: with "12" in row
    // 2, row 3 becomes "12", while a number already typed there stays.
    if (field == 2 && found && RowText(3).trimmed().isEmpty())
        SetFieldText(3, text);
    // The target need not exist yet; the source must.
    return field == 3 || found;
}

// Returns the position to go to after leaving a row. The row is checked even in mode 3, for the
// side effects of CheckRow, though the answer is then 0. Otherwise a valid row at position 1
// proposes 2, and an invalid one proposes 1 again.
int TDoener::FieldExit(int field, int mode)
{
    const bool valid = CheckRow(field);
    if (mode == 3)
        return 0;
    const int position = Model().PositionOf(field);
    bool accepted = valid;
    return NextPosition(field, mode, accepted, {}, valid ? position + 1 : position);
}

QString TDoener::ChooseFile(const TFileRequest &request) { return ChooseKalvorFile(Venster.data(), request); }

// Opens a list under the row and returns at once; the choice arrives later in ReceiveChoice with
// field as its tag. False means no list was opened, because it was empty or the window could not
// be made.
bool TDoener::ChooseFromList(int field, const QString &title, const QStringList &items, const std::vector<int> &widths)
{
    if (items.isEmpty())
        return false;
    const QString typed = RowText(field).toUpper();
    // Counted from 1, with 0 for no starting item. It is the first item not below the typed text:
    // with AAA, KLANT, ZZZ and "K" typed it is 2, and with a blank row it is 1. This supposes a
    // sorted list.
    int startItem = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).toUpper() >= typed) {
            startItem = i + 1;
            break;
        }
    }
    TMutLabel *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const int top = OwnerClientPoint(point).y() + HelperLineHeight();
    TIntList columns;
    int total = 0;
    // One leading "A" and then one "a" for each column, so three columns give "Aaaa"; it must keep
    // step with the widths added beside it.
    QString types = u"A"_s;
    for (int width : widths) {
        columns.Add(width);
        total += width;
        types += u'a';
    }
    const std::array<quint16, 3> switches { 0, 0, 0 };
    TAlgChldVen *window = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, total + 2, title, field,
        QString(), items, columns, types, startItem, std::span<const quint16>(switches), ChoiceCallbackOf(this));
    if (window == nullptr)
        return false;
    Helper = window;
    return true;
}

// Starts the search that fits the row: a list, a file dialog or a record search. True means that a
// window was opened or a chosen path was already put in the row; false means that nothing was
// changed.
bool TDoener::FieldSearch(int field, int)
{
    const QString text = RowText(field);
    if (IsTableRow(field) && m_code <= 7) {
        // For code 4 the list is that of the source directory, which CheckRow fills when row 1 is
        // accepted; until then it is empty and no list opens.
        const QStringList &tables = m_code == 4 ? m_sourceTables : m_tables;
        return ChooseFromList(field, u"Bestanden"_s, tables, { kNameWidth, 3, kDescriptionWidth + 4 });
    }
    TFileRequest request;
    QString chosen;
    switch (m_code) {
    case 2: {
        const bool access = text.endsWith(u".MDB"_s, Qt::CaseInsensitive);
        request.title = u"Kies Directory"_s;
        request.filter = u"Bestanden (*.*)"_s;
        request.save = true;
        request.directory = access ? QFileInfo(text).absolutePath() : text;
        // A directory is chosen through a file dialog: the proposed name is only a filler, and the
        // folder of the answer is what is kept. For an .MDB row the file itself is the answer, so
        // its path stays whole.
        request.fileName = access ? QFileInfo(text).fileName() : u"Bestand.Dir"_s;
        chosen = ChooseFile(request);
        if (chosen.isEmpty())
            return false;
        if (!access)
            chosen = OperationsDialogWithSlash(QFileInfo(chosen).absolutePath());
        break;
    }
    case 4:
    case 5:
        if (field != 1)
            return false;
        request.title = m_code == 4 ? u"Kopie vanuit Directory"_s : u"Kies Directory"_s;
        request.fileName = kOperationsDialogDictionaryFile;
        request.directory = text;
        request.save = m_code == 5;
        request.filter = m_code == 4 ? u"Bestandsdefinities ("_s + kOperationsDialogDictionaryFile + u')' : u"Bestanden (*.*)"_s;
        chosen = ChooseFile(request);
        if (chosen.isEmpty())
            return false;
        chosen = OperationsDialogWithSlash(QFileInfo(chosen).absolutePath());
        // Refused before ReceiveChoice is called, so the row keeps what it held.
        if (SameDirectory(chosen, DataDirectory))
            return false;
        break;
    case 8:
        if (field == 2) {
            QStringList names;
            for (const QString &name : m_accessTables)
                names.append(name);
            return ChooseFromList(field, u"Tabellen"_s, names, { kAccessNameWidth });
        }
        request.title = u"Aanmaken Definitie van Database"_s;
        request.filter = u"Databases (*.DBF *.dbf *.MDB *.mdb)"_s;
        request.directory = text.isEmpty() ? DataDirectory : QFileInfo(text).absolutePath();
        chosen = ChooseFile(request);
        if (chosen.isEmpty())
            return false;
        break;
    case 9:
    case 10:
    case 11: {
        if (field != 1)
            return SearchRecordRow(field);
        const QString directory = text.isEmpty() ? DataDirectory : QFileInfo(text).absolutePath();
        request.title = Model().Row(1).prompt;
        request.directory = directory;
        request.filter = m_code == 11
            ? QString(u"Selectiedefinitie-Bestanden ("_s + TableNameOf(TableIdSELDEF) + u".DBF)"_s)
            : QString(u"LayOut-Bestanden ("_s + TableNameOf(TableIdFORMLR) + u".DBF "_s + TableNameOf(TableIdETIKS)
                + u".DBF)"_s);
        chosen = ChooseFile(request);
        if (chosen.isEmpty())
            return false;
        break;
    }
    default:
        return false;
    }
    // A path takes the same way as a list choice. Without a table and with an empty field text,
    // ReceiveChoice uses the key text as it stands.
    ReceiveChoice(nullptr, nullptr, field, chosen, QString());
    return true;
}

// Opens a record search for row 2 or 3 of the copy operations. Codes 9 and 11 row 3 search the
// tool's own table; code 10 and code 11 row 2 search the file in row 1, which must be valid before
// the search can open.
bool TDoener::SearchRecordRow(int field)
{
    const bool layout = m_code == 9 || m_code == 10;
    int tableId = TableIdSELDEF;
    bool fromFile = m_code == 11 && field == 2;
    if (layout) {
        if (field != 2)
            return false;
        tableId = LayoutFileTable(RowText(1));
        fromFile = m_code == 10;
        if (tableId == 0)
            return false;
    } else if (fromFile && !CheckSelectionRow(1)) {
        return false;
    }
    TMutLabel *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    // The search opens its table by id, as the dictionary places it: for the
    // chosen file the definitions and BestDirs say that file's directory
    // while the window opens, and are put back at once. Nothing is written.
    const QString savedData = DataDirectory;
    const QStringList savedKeys = DirectoryKeys ? DirectoryKeys->ToStringList() : QStringList();
    // Restores both globals on every way out from here, including the early return below and an
    // exception. It refers to the saved copies, so it must stay declared after them.
    const auto restore = qScopeGuard([&] {
        DataDirectory = savedData;
        if (DirectoryKeys)
            DirectoryKeys->Assign(savedKeys);
    });
    if (fromFile) {
        const QString directory = OperationsDialogWithSlash(QFileInfo(plonix::os::ResolvePath(RowText(1).trimmed())).absolutePath());
        QString key;
        // The key is read while both globals still have the tool's own values. A table without a
        // key is found in the definitions directory; one with a key is found in that key's
        // directory, so only the value that applies is changed.
        DictionaryTableRecord(TableNameOf(tableId), key);
        if (key.trimmed().isEmpty())
            DataDirectory = directory;
        else if (DirectoryKeys)
            DirectoryKeys->SetValue(key.trimmed(), directory);
        else
            return false;
    }
    if (layout) {
        // Started on the typed code; the choice gives the whole key.
        const QString code = GetFieldText(2).left(kLayoutCodeWidth).trimmed();
        return OpenRecordSearch(tableId, point, field, code, 0, 1);
    }
    // Only the headers: a definition is chosen by its number.
    const std::array<quint16, 5> switches { 0, 0, 0, 0, 0 };
    return OpenFilteredRecordSearch(tableId, point, field, QString(), kSelCode, 1,
        std::span<const quint16>(switches), u"D"_s, kSelKind);
}

// Puts a choice in the row named by tag, marks the dialog modified and leaves the row as Enter
// would, so the choice is checked at once. It serves record searches, lists and file dialogs, told
// apart by table and fieldText.
void TDoener::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (!Model().IsField(tag))
        return;
    if (table != nullptr && m_code >= 9 && tag >= 2) {
        // A record of the search: a layout's key as the row holds it (code
        // padded, then the number), a definition's number.
        const QString value = m_code == 11
            ? table->GetFieldText(kSelCode).trimmed()
            : table->GetFieldPadded(1) + table->GetFieldPadded(2);
        SetFieldText(tag, value);
        Model().SetModified(true);
        const int p = FieldExit(tag, 1);
        // FieldExit may give a position outside the rows, for instance after the last one; the
        // focus then stays on the row just filled.
        EnterField(Model().IsPosition(p) ? Model().FieldAt(p) : tag);
        return;
    }
    (void)sender;
    // A line of a list: its first column; a file dialog: the path.
    QString value = keyText;
    if (!fieldText.isEmpty()) {
        // A line of the table list is cut to its name column: "KLANT    - Klanten" gives "KLANT".
        value = IsTableRow(tag) && m_code <= 7 ? fieldText.left(kNameWidth).trimmed() : fieldText.trimmed();
    }
    SetFieldText(tag, value);
    Model().SetModified(true);
    const int p = FieldExit(tag, 1);
    EnterField(Model().IsPosition(p) ? Model().FieldAt(p) : tag);
}

// The rows are operation input, not a record to store, so this only clears the modified flag and
// reports success. The operation itself runs from Save.
bool TDoener::WriteRecord()
{
    Model().SetModified(false);
    return true;
}

// Closes from the event loop and not directly, because RunOperation calls this while its busy
// scope and maker are still on the stack. The window pointer is tested again, as the window may be
// gone by then.
void TDoener::CloseDialog()
{
    Model().SetModified(false);
    if (Venster)
        QTimer::singleShot(0, Venster.data(), [window = Venster] {
            if (window)
                window->close();
        });
}

void TDoener::Save()
{
    LeaveField(CurrentField());
    // All rows are checked again, in order: a file may have vanished since its row was left, and a
    // check of row 1 can load the list or clear the text that row 2 is judged by. The first bad
    // row gets the focus and nothing runs.
    for (int p = 1; p <= Model().PositionCount(); ++p) {
        const int field = Model().FieldAt(p);
        if (!CheckRow(field)) {
            QApplication::beep();
            EnterField(field);
            return;
        }
    }
    RunOperation();
}

// Carries out the operation on rows that Save has just checked. Cases that return after
// CloseDialog end the dialog; cases that break, among them a declined confirmation, leave it open
// for another run.
void TDoener::RunOperation()
{
    // The table name stands in row 2 for code 4, where row 1 is the source directory. The codes
    // that have a path in row 1 do not use this value.
    const QString name = RowText(m_code == 4 ? 2 : 1).toUpper();
    switch (m_code) {
    case 1: {
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker(TMakerProgram::Tool, Eignr.data());
        maker.ReindexTable(name);
        CloseDialog();
        return;
    }
    case 2:
        if (DirectoryKeys) {
            for (int i = 0; i < m_directoryKeys.size(); ++i) {
                const QString value = RowText(i + 1).trimmed();
                // A blank row: that key's tables use the definitions directory.
                DirectoryKeys->SetValue(m_directoryKeys.at(i),
                    value.isEmpty() || value.endsWith(u".MDB"_s, Qt::CaseInsensitive) ? value : OperationsDialogWithSlash(value));
            }
        }
        CloseDialog();
        return;
    case 3: {
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker(TMakerProgram::Tool, Eignr.data());
        maker.RestructureTable(name);
        CloseDialog();
        return;
    }
    case 4: {
        if (ConfirmDataCorrect(Venster.data()) != kChoiceFirst)
            break;
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker(TMakerProgram::Tool, Eignr.data());
        maker.CopyDefinition(OperationsDialogWithSlash(RowText(1)), name, true);
        break;
    }
    case 5: {
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker(TMakerProgram::Tool, Eignr.data());
        maker.CreateDictionaryFile(OperationsDialogWithSlash(RowText(1)));
        CloseDialog();
        return;
    }
    case 6:
        // The browser comes in front of the dialog: the dialog keeps the
        // focus no longer, or it would lie over the browser's header.
        if (TAlgChldVen *browser = OpenRecordBrowser()) {
            Model().SetModified(false);
            BringChildWindowToFront(browser);
            // The editor is opened only when the browser's worker really is a table grid; another
            // worker class is left alone.
            if (auto *grid = dynamic_cast<TSpcTbl *>(browser->Werker))
                grid->ShowEditor();
            return;
        }
        break;
    case 7: {
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker(TMakerProgram::Tool, Eignr.data());
        maker.DeleteEmptyRecords(name);
        CloseDialog();
        return;
    }
    case 8: {
        const QString table = RowText(2);
        // A name from the database can have 20 characters, but the dictionary's name holds 8, so 9
        // or more asks first. Only the second button, "Ja", goes on; any other answer clears the
        // row and keeps the dialog open.
        if (table.size() > kNameWidth) {
            const int answer
                = ShowChoiceWindow(Venster.data(), 2, QString(), u"Wilt U Toch Doorgaan ?"_s, u"Nee"_s, u"Ja"_s, 1,
                    { u"De Maximale Lengte van een Tabelnaam in het Definitie Bestand is "_s
                        + QString::number(kNameWidth) + u" tekens,"_s });
            if (answer != kChoiceSecond) {
                SetFieldText(2, QString());
                break;
            }
        }
        if (ConfirmDataCorrect(Venster.data()) != kChoiceFirst)
            break;
        TKalvorBusyScope busy(Eignr.data());
        TDbfsMkr maker(TMakerProgram::Tool, Eignr.data());
        maker.DefinitionFromTable(RowText(1), table);
        break;
    }
    case 9:
    case 10: {
        if (ConfirmDataCorrect(Venster.data()) != kChoiceFirst)
            break;
        // The layout row is passed untrimmed, because its code and number are told apart by
        // position.
        CopyLayout(RowText(1).trimmed(), GetFieldText(2),
            m_code == 9 ? TLayoutCopyDirection::Outward : TLayoutCopyDirection::Inward);
        break;
    }
    case 11:
        // An unmodified dialog copies without asking; the question appears only when something was
        // typed or chosen.
        if (Model().Modified() && ConfirmDataCorrect(Venster.data()) != kChoiceFirst)
            break;
        CopySelectionDefinition(RowText(1).trimmed(), RowText(2), RowText(3));
        CloseDialog();
        return;
    default:
        break;
    }
    Model().SetModified(false);
    // The questions and messages above can let the window close in the meantime, so it is tested
    // before the focus is set. Without a current row the focus goes to the first.
    if (Venster && !Venster->IsClosing())
        EnterField(CurrentField() != 0 ? CurrentField() : 1);
}

// Opens the browser on the table named in row 1 and returns its window, or none after showing a
// message. The caller puts the window in front.
TAlgChldVen *TDoener::OpenRecordBrowser()
{
    const QString name = RowText(1).toUpper();
    // The browser is opened by the id of a shared slot, so the slot must be given the chosen
    // table's name before the browser class is called.
    SetSlotTable(TableIdDBVDB, name);
    const TEditClass browser = EditClassNamed(BrowserClassName());
    TAlgChldVen *opened = nullptr;
    if (browser) {
        QWidget *owner = Eignr ? Eignr.data() : Venster->OwnerWindow();
        auto *window = new TAlgChldVen(owner);
        // The window can be destroyed while the browser class is still building in it. The guard
        // then becomes null, so neither the steps below nor the delete in the handler touch a dead
        // window.
        QPointer<TAlgChldVen> guard(window);
        try {
            TEditClassRequest request;
            request.maker = owner;
            request.tableId = TableIdDBVDB;
            request.openMode = 0;
            // The description was set by CheckTableName during Save's check of row 1, so the
            // caption shows both the name and the description.
            request.caption = name + u" - "_s + GetFieldDescription(1);
            request.kind = 1;
            TAlgWrkr *worker = browser(window, request);
            if (guard && guard->Werker == nullptr)
                guard->Werker = worker;
            // Only a window that is still alive under its owner counts as opened. A missing
            // browser class, an exception and a window that closed itself therefore end in the
            // same message below.
            if (IsLiveWindowOf(owner, guard))
                opened = guard.data();
        } catch (const std::exception &) {
            delete guard.data();
        }
    }
    if (opened == nullptr)
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 5);
    return opened;
}
