/*
 * Edits one photo record with its picture beside the fields and its sort characteristics in a grid
 * on a tab. Leaving a field runs FieldExit and CheckField, which normalise the text and may load
 * another record; entering one refreshes the picture from the folder of the photo's kind. Saving
 * settles the photo number first, then writes the record, then lets the grid store its rows under
 * that number. The file chooser and the opener are replaceable functions shared by all photo
 * windows.
 */
#include "products/ui/photo_window.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "products/photos.h"
#include "products/sort_characteristics.h"
#include "products/ui/photo_picture.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/open_preview_dialog.h"
#include "windows/ui/table_browse_rows.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

namespace pf = photo_fields;

const QString kKindList = QStringLiteral("FOTO_SRT");
const QString kTypeList = QStringLiteral("FOTO_TYP");

// Returns a reference to one function-local object, built on first use, so that
// SetPhotoFileChooser can swap another chooser in.
TPhotoFileChooser &FileChooser()
{
    static TPhotoFileChooser chooser
        = [](QWidget *parent, const QString &title, const QString &filter, const QString &folder,
              const QString &proposedName) {
              TPBOpenPreviewDialog dialog(parent, title, folder, filter, LoadPhotoImage);
              dialog.ProposeFile(proposedName);
              return dialog.ChooseFile();
          };
    return chooser;
}

TPhotoOpener &Opener()
{
    // A document, never a program: a file name from the table is not run.
    static TPhotoOpener opener
        = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return opener;
}

TSimpleMasterRecipe PhotoRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdFOTO;
    r.tables = { TTableSpec(TableIdFOTO), TTableSpec(TableIdFOTOKM), TTableSpec(TableIdKEUZE),
        TTableSpec(TableIdVBNPROD), TTableSpec(TableIdSRTKMGW), TTableSpec(TableIdSRTKM) };
    r.positions = { pf::kNumber, pf::kKind, pf::kDescription, pf::kFileName, pf::kFree11, pf::kType,
        pf::kVbnProduct, pf::kDate, pf::kFree9, pf::kWebAddress };
    r.fixedHeaderPositions = 3;
    r.descriptionWidths
        = { { pf::kNumber, 80 }, { pf::kKind, 25 }, { pf::kType, 25 }, { pf::kVbnProduct, 35 } };
    r.widthFactors = { { pf::kFileName, 0.4 }, { pf::kKind, 1.2 }, { pf::kType, 1.2 },
        { pf::kFree9, 0.6 }, { pf::kWebAddress, 0.6 } };
    r.searchButtons = { pf::kFileName, pf::kKind, pf::kType, pf::kVbnProduct };
    r.newRecordText = u"(nieuwe foto)"_s;
    r.codeFields = { { pf::kKind, TCodeLookup { TableIdKEUZE, kKindList, 3 } },
        { pf::kType, TCodeLookup { TableIdKEUZE, kTypeList, 3 } } };
    return r;
}

// The log entry depends on a logger being present; the red message window is shown either way.
void LogRed(const QString &text)
{
    if (TheMessageLogger != nullptr) {
        TheMessageLogger->AddMessage(text);
    }
    ShowColouredMessageWindow(text, kMessageRed, 5);
}

// The folder part of a typed path ("" without one) and its bare name.
void SplitTypedPath(const QString &text, QString &folder, QString &name)
{
    // The folder is whatever precedes the bare name, less its closing separators. With "a.jpg" as
    // the name, "D:/Foto//a.jpg" leaves "D:/Foto//" and then "D:/Foto".
    name = PhotoFileNameOf(text);
    folder = text.left(text.size() - name.size());
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        folder.chop(1);
    }
}

// Brings folders to one spelling so that CheckFileField can compare them: "D:\Foto\x\..\" becomes
// "D:/Foto". The loop stops at one character, which keeps a root "/" intact.
QString CleanFolder(const QString &folder)
{
    QString clean = QDir::cleanPath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/'))) {
        clean.chop(1);
    }
    return clean;
}

} // namespace

TPhotoFileChooser SetPhotoFileChooser(TPhotoFileChooser chooser)
{
    // After the swap the parameter holds the former chooser. The caller gets it back and can
    // restore it later.
    std::swap(FileChooser(), chooser);
    return chooser;
}

TPhotoOpener SetPhotoOpener(TPhotoOpener opener)
{
    std::swap(Opener(), opener);
    return opener;
}

// ---- the characteristics grid ----

TFotoKmTbl::TFotoKmTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdFOTOKM, { 2, 0, 3, 0 }, { pf::kNumber }, QString())
{
    // CellExit and LoadRows look codes and values up in these two tables, so they are opened here
    // when either is not yet among the browse tables.
    if (BrowseTables().GetTable(TableIdSRTKM) == nullptr
        || BrowseTables().GetTable(TableIdSRTKMGW) == nullptr) {
        OpenDbfTbls(Venster.data(), { TTableSpec(TableIdSRTKM), TTableSpec(TableIdSRTKMGW) }, false,
            BrowseTables());
    }
}

bool TFotoKmTbl::DefineColumns()
{
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    // Code, description and value are shown. The accepted code, which CellExit compares with,
    // stays out of sight.
    ShownColumns = 3;
    ColumnCaptions.Put(kDescriptionColumn, u"Omschrijving"_s);
    ColumnCaptions.Put(kValueColumn, u"Waarde"_s);
    TDbfTb *codes = BrowseTables().GetTable(TableIdSRTKM);
    // The description is looked up by code and not typed, so its width comes from the code table,
    // or is 40 when that table is not open.
    Grid.SetColumnWidth(kDescriptionColumn, codes != nullptr ? codes->FieldSize(2) : 40);
    Grid.SetColumnEditable(kDescriptionColumn, false);
    ColumnWidthFactor.Put(kCodeColumn, 1.1);
    ColumnWidthFactor.Put(kValueColumn, 2.0);
    const int kind = KindWord();
    // Kinds 1 and 3 get the search buttons and hints; with another kind the shown columns are all
    // closed to editing.
    if (kind == 1 || kind == 3) {
        ColumnHints.Put(kCodeColumn,
            ColumnHints.Get(kCodeColumn) + u" ... "_s + u"[Tab] = Zoeken"_s + u"     "_s
                + u"[Enter] op Leeg = Hele Regel Wissen"_s);
        ColumnHints.Put(kValueColumn,
            ColumnHints.Get(kValueColumn) + u" ... "_s + u"[Tab] = Zoeken"_s
                + u" Regels zonder waarde worden niet bewaard"_s);
        AddColumnButtons({ 2, 3 }, { u"Zoeken"_s, u"Zoeken"_s }, u"ZZ"_s);
    } else {
        for (int column = 0; column < ShownColumns; ++column) {
            Grid.SetColumnEditable(column, false);
        }
    }
    return true;
}

QString TFotoKmTbl::Photo() const { return KeyValues().Get(pf::kNumber); }

void TFotoKmTbl::SetSaveQuestion()
{
    SaveQuestion
        = QString(u"Wijzigingen in Sorteerkenmerken voor foto: "_s + TrimRightSpaces(Photo()))
              .left(120);
}

// Fills the grid for the current photo and resets what the next save compares with. A blank photo
// number gives an empty grid and counts as success, as with a new photo.
bool TFotoKmTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    m_storedCodes.clear();
    if (IsBlank(Photo())) {
        return true;
    }
    // No lock: the photo record's own lock keeps a second workstation off.
    if (!Rows().Load({ Photo() }, false)) {
        return false;
    }
    FetchAllRows();
    TDbfTb *codes = BrowseTables().GetTable(TableIdSRTKM);
    // The scratch row is a work area: a list row is read into it, completed and written back. It
    // has to be cleared afterwards, before the visible rows are filled.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        const QString code = GetCell(kCodeColumn, scratch);
        if (!IsBlank(code)) {
            SetCell(kDescriptionColumn, scratch,
                TrimRightSpaces(GetSortCharacteristicDescription(codes, code)));
            // Marks the stored code as already accepted, so leaving the cell unchanged does not
            // look the description up again or test the value.
            SetCell(kAcceptedColumn, scratch, code);
            WriteRow(n, scratch);
        }
    }
    GridRow(scratch)->Clear();
    FillVisibleRows();
    // Filling in descriptions is not an edit by the user, so the flag is reset after the rows are
    // complete.
    Modified = false;
    // The codes the save deletes when their rows are gone.
    LoadPhotoCharacteristics(BrowseTables().GetTable(TableIdFOTOKM), Photo(), m_storedCodes);
    return true;
}

// Collects code and value from the whole list, not just the visible rows, and passes them on with
// the codes found at load time. Without a photo number there is nothing to store them under, so
// the call succeeds at once.
bool TFotoKmTbl::SaveAll()
{
    if (IsBlank(Photo())) {
        Modified = false;
        return true;
    }
    std::vector<TPhotoCharacteristic> rows;
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back({ GetCell(kCodeColumn, scratch), GetCell(kValueColumn, scratch) });
    }
    GridRow(scratch)->Clear();
    // On failure the reload below is not reached, so the rows typed stay in the grid for another
    // try.
    if (!SavePhotoCharacteristics(Venster.data(), BrowseTables().GetTable(TableIdFOTOKM), Photo(), rows,
            m_storedCodes)) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s,
            QStringList { u"Sorteerkenmerken voor foto: "_s + TrimRightSpaces(Photo()) }, 0);
        return false;
    }
    // Shown again as stored, in code order.
    return LoadRows();
}

// Checks the cell being left and names the next one. False keeps the cursor where it is; in mode 1
// an unknown code, or an unknown value of a listed characteristic, also opens the search.
bool TFotoKmTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TDbfTb *codes = BrowseTables().GetTable(TableIdSRTKM);
    TDbfTb *values = BrowseTables().GetTable(TableIdSRTKMGW);
    const QString code = TrimRightSpaces(GetCell(kCodeColumn, row));
    if (column == kCodeColumn) {
        if (code.isEmpty()) {
            // Leaving an empty code in mode 1 wipes the row, including the hidden accepted code.
            // In other modes the remaining cells keep their text.
            if (mode == 1) {
                for (int c = 0; c <= kAcceptedColumn; ++c) {
                    SetCell(c, row, QString());
                }
            }
            nextColumn = kValueColumn;
            nextRow = row;
            return true;
        }
        if (!SortCharacteristicExists(codes, code)) {
            nextColumn = column;
            nextRow = row;
            if (mode == 1) {
                CellSearch(column, row, mode);
            }
            return false;
        }
        // Runs for a changed code only. The value survives if it also exists under the new code
        // and is emptied otherwise, so a value of the old characteristic does not stay behind
        // under the new one.
        if (code != TrimRightSpaces(GetCell(kAcceptedColumn, row))) {
            SetCell(kDescriptionColumn, row,
                TrimRightSpaces(GetSortCharacteristicDescription(codes, code)));
            const QString value = GetCell(kValueColumn, row);
            if (!IsBlank(value) && !SortValueExists(values, code, value)) {
                SetCell(kValueColumn, row, QString());
            }
            SetCell(kAcceptedColumn, row, code);
        }
        nextColumn = kValueColumn;
        nextRow = row;
        return true;
    }
    if (column == kValueColumn) {
        QString value = TrimRightSpaces(GetCell(kValueColumn, row));
        if (!value.isEmpty()) {
            // A value has no meaning without its characteristic, so it is refused until the row
            // has a code.
            if (code.isEmpty()) {
                nextColumn = column;
                nextRow = row;
                return false;
            }
            // Codes that begin with S take values from the value table, and the normalised form
            // replaces the typed one. With a code such as "V01" the text is kept as typed, without
            // trailing spaces.
            if (code.startsWith(QLatin1Char('S'))) {
                const QString normal = NormalizeSortValueCode(values, code, value);
                if (normal.isEmpty() || !SortValueExists(values, code, normal)) {
                    nextColumn = column;
                    nextRow = row;
                    if (mode == 1) {
                        CellSearch(column, row, mode);
                    }
                    return false;
                }
                value = normal;
            }
            SetCell(kValueColumn, row, value);
        }
        // Moves down a row, to the value when that row already has a code and to the code when it
        // is blank. From row 4 the cursor thus lands in row 5.
        nextRow = row + 1;
        nextColumn = IsBlank(GetCell(kCodeColumn, nextRow)) ? kCodeColumn : kValueColumn;
        return true;
    }
    nextColumn = column + 1;
    nextRow = row;
    return true;
}

// Opens the search for a code, or for the values of the row's code. Mode 1 empties the cell first,
// so the search then starts without a text. A value cell in a row without a code opens nothing.
bool TFotoKmTbl::CellSearch(int column, int row, int mode)
{
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Parent ? Parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 2;
    if (column == kCodeColumn) {
        return OpenRecordSearch(TableIdSRTKM, point, arguments, text, column);
    }
    if (column == kValueColumn && !IsBlank(GetCell(kCodeColumn, row))) {
        TDbfTb *values = BrowseTables().GetTable(TableIdSRTKMGW);
        // The filter gets the code at the full width of the table's first field: at width 4, "S01"
        // becomes "S01 ". Without the table the cell text is used as it stands.
        const QString code = values != nullptr
            ? PadRight(TrimRightSpaces(GetCell(kCodeColumn, row)),
                std::uint16_t(values->FieldSize(1)), QLatin1Char(' '))
            : GetCell(kCodeColumn, row);
        arguments.returnField = 3;
        return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, text, column, code, 1);
    }
    return false;
}

void TFotoKmTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // The searches pass the column number as tag, so the tag tells which cell the choice is for.
    // Other tags go to the base class.
    if (tag != kCodeColumn && tag != kValueColumn) {
        TDetailTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    const QString chosen = table == nullptr ? keyText
        : tag == kCodeColumn                ? table->GetFieldPadded(1)
                                            : table->GetFieldPadded(2);
    SetCell(tag, CurrentRow, chosen);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // Mode 2 runs the normal checks, which fill in the description and the accepted code, without
    // the wiping and searching of mode 1. The next position is discarded, so the cursor stays.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

// ---- the photo window ----

TFotoMut::TFotoMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    // The picture paths are built on this folder, so without it the window says so and closes
    // before any fields are built.
    m_photoDir = TrimRightSpaces(GetPhotoDir(nullptr));
    if (m_photoDir.isEmpty()) {
        const QString text = PhotoFolderMissingText();
        if (TheMessageLogger != nullptr) {
            TheMessageLogger->AddMessage(text, QStringList(), true, 5);
        } else {
            ShowColouredMessageWindow(text, kMessageGreen, 5);
        }
        Venster->close();
        return;
    }
    if (!Build(PhotoRecipe(), maker, top, left, openMode, caption, keyValues, kindWord,
            std::move(onChosen))) {
        Venster->close();
        return;
    }
    // The order matters: BuildFrame needs the page that Build made, and m_ready must be set before
    // EnterField, which otherwise skips the picture.
    AddItemButtons({ pf::kDescription, pf::kWebAddress }, { u"Foto openen"_s, u"Bekijken"_s });
    BuildFrame();
    m_ready = true;
    EnterField(CurrentField());
}

void TFotoMut::DeclareTabs()
{
    AddTableTab(u"Kenmerken"_s, pf::kCharacteristicsTab, TblCtrlClass<TFotoKmTbl>(), 6);
}

// Places the frame on the page that holds the file name box. Without that box or its page m_frame
// is left unset, and ShowPicture allows for that.
void TFotoMut::BuildFrame()
{
    TMutLabel *fileBox = ValueLabel(pf::kFileName);
    QWidget *page = fileBox != nullptr ? fileBox->parentWidget() : nullptr;
    if (page == nullptr) {
        return;
    }
    // A square beside the fields, as high as the page allows.
    const int letter = QFontMetrics(page->font()).horizontalAdvance(QLatin1Char('B'));
    // A page 400 high and 800 wide gives a side of 364 and, with a letter width of 8, a left edge
    // of 416. The side is at least 120 and the left edge at least 0, so on a small page the frame
    // may cover fields.
    const int side = std::max(120, page->height() - 24 - 12);
    m_frame = new TPhotoFrame(page);
    m_frame->setGeometry(std::max(0, page->width() - side - 12 - letter), 8, side, side);
    m_frame->OnDoubleClick = [this] { PictureDoubleClicked(); };
    m_frame->show();
}

// Depends on the kind now in the field, so a changed kind moves the folder at once. Callers append
// the file name directly to the result.
QString TFotoMut::PhotoFolder() { return PhotoKindFolder(m_photoDir, GetFieldText(pf::kKind)); }

// Returns the path a double click may open. A file that exists but cannot be decoded gives an
// empty path; a missing file empties the frame but its path is returned unchanged.
QString TFotoMut::ShowPicture(const QString &path)
{
    if (m_frame == nullptr) {
        return path;
    }
    if (IsBlank(path) || !QFileInfo(path).isFile()) {
        m_frame->Clear();
        return path;
    }
    const QImage image = LoadPhotoImage(path);
    m_frame->ShowImage(image);
    return image.isNull() ? QString() : path;
}

void TFotoMut::PictureDoubleClicked()
{
    if (m_ready && !IsBlank(m_shownPath)) {
        Opener()(m_shownPath);
    }
}

// Reads the picture again whenever a field is entered, so a new kind or file name shows without
// saving. The path for the double click changes on entering the file name field. If the path
// cannot be resolved, the unresolved one is tried.
void TFotoMut::EnterField(int field)
{
    if (m_ready && field != 0) {
        const QString name = GetFieldText(pf::kFileName).trimmed();
        QString path = PhotoFolder() + name;
        try {
            path = name.isEmpty() ? path : plonix::os::ResolvePath(path);
        } catch (const std::exception &) {
        }
        const QString shown = ShowPicture(name.isEmpty() ? QString() : path);
        if (field == pf::kFileName) {
            m_shownPath = shown;
        }
    }
    TSimpleMasterMut::EnterField(field);
}

// Reduces the field to a bare name and checks that the file exists in the photo folder. An empty
// name passes here; FieldExit lists the field as required.
bool TFotoMut::CheckFileField()
{
    const QString text = GetFieldText(pf::kFileName).trimmed();
    SetFieldText(pf::kFileName, text);
    if (text.isEmpty()) {
        return true;
    }
    QString folder, name;
    SplitTypedPath(text, folder, name);
    const QString photoFolder = PhotoFolder();
    // A typed folder is accepted when it is the photo folder itself, ignoring case and slash
    // direction. With "D:/Foto/A/" as photo folder, "d:\foto\a\x.jpg" is stored as "x.jpg". A path
    // in another folder stays in the field and is reported.
    bool valid = folder.isEmpty()
        || CleanFolder(folder).compare(CleanFolder(photoFolder), Qt::CaseInsensitive) == 0;
    if (valid) {
        SetFieldText(pf::kFileName, name);
        QString path = photoFolder + name;
        try {
            path = plonix::os::ResolvePath(path);
        } catch (const std::exception &) {
        }
        valid = QFileInfo(path).isFile();
    }
    if (!valid) {
        QString shownFolder = photoFolder;
        if (shownFolder.endsWith(QLatin1Char('/'))) {
            shownFolder.chop(1);
        }
        LogRed(u"Bestand "_s + name + u" In Map "_s + shownFolder + u" Niet Gevonden"_s);
    }
    return valid;
}

bool TFotoMut::CheckField(int field)
{
    const QString text = GetFieldText(field);
    switch (field) {
    case pf::kNumber: {
        SetFieldDescription(pf::kNumber, QString());
        const int width = Table()->FieldSize(pf::kNumber);
        if (IsBlank(text)) {
            // The argument false asks for a proposal; WriteRecord asks again with true when the
            // photo is saved.
            m_proposedNumber = NextPhotoNumber(Venster.data(), Table(), false);
            SetFieldText(pf::kNumber, m_proposedNumber);
        } else {
            SetFieldText(pf::kNumber, PhotoNumberFromText(text, width));
        }
        TSltlArr key;
        // An unknown number starts a new photo, and the cleared current key is what WriteRecord
        // later recognises it by. A known number loads its record unless it is already the current
        // one, since reloading would discard the edits.
        if (Model().BuildKey(key)) {
            if (!Model().LocateRecord(key)) {
                SetFieldDescription(pf::kNumber, Recipe().newRecordText);
                Model().ClearCurrentKey();
            } else if (key != Model().CurrentKey()) {
                Model().CurrentKey() = key;
                LoadRecord(*Table());
            }
        }
        return true;
    }
    case pf::kDescription:
        return !IsBlank(text);
    case pf::kFileName:
        return CheckFileField();
    case pf::kKind:
    case pf::kType:
        return ExitCodeField(field);
    case pf::kVbnProduct: {
        TDbfTb *vbn = Tables().GetTable(TableIdVBNPROD);
        if (IsBlank(text) || vbn == nullptr) {
            SetFieldDescription(field, QString());
            return false;
        }
        // Numbers are right-aligned to the key width before the lookup: at width 6, "123" gets
        // three leading spaces.
        const QString number
            = PadLeft(text.trimmed(), std::uint16_t(vbn->FieldSize(1)), QLatin1Char(' '));
        const QString description = TrimRightSpaces(GetVbnProductDescription(vbn, number));
        SetFieldDescription(field, description);
        // An empty description alone does not prove that the product is missing, so its existence
        // is tested separately.
        if (description.isEmpty() && !VbnProductExists(vbn, number)) {
            return false;
        }
        SetFieldText(field, number);
        return true;
    }
    case pf::kDate: {
        QString date = text;
        if (IsBlank(date)) {
            // A blank date becomes today, in format 2 when the field has room for 10 characters
            // and in format 1 otherwise. A date that cannot be read is emptied and refused.
            date = TodayText(Table()->FieldSize(pf::kDate) >= 10 ? 2 : 1);
        }
        const bool valid = NormalizeDateText(date);
        SetFieldText(field, valid ? date : QString());
        SetFieldDescription(field, valid ? DayNameText(date) : QString());
        return valid;
    }
    // The tab may be left once the grid accepts its current cell; without a grid there is nothing
    // to hold it back.
    case pf::kCharacteristicsTab: {
        TTblCtrl *tab = EmbeddedTable(pf::kCharacteristicsTab);
        return tab == nullptr || tab->ValidateCurrentCell();
    }
    default:
        return true;
    }
}

int TFotoMut::FieldExit(int field, int mode)
{
    bool valid = CheckField(field);
    const int position = Model().PositionOf(field);
    // Kind and type are required only once their choice list holds codes.
    std::vector<int> required { pf::kNumber, pf::kDescription, pf::kFileName };
    for (const int code : { pf::kKind, pf::kType }) {
        if (!CodeMayStayBlank(code)) {
            required.push_back(code);
        }
    }
    // A valid field proposes the next position, an invalid one its own: from position 4 that is 5
    // or 4.
    return NextPosition(field, mode, valid, required, valid ? position + 1 : position);
}

bool TFotoMut::FieldSearch(int field, int mode)
{
    const QString text = GetFieldText(field).trimmed();
    switch (field) {
    // The button on the description opens the photo file itself; with no file name nothing
    // happens.
    case pf::kDescription: {
        const QString name = GetFieldText(pf::kFileName).trimmed();
        if (!name.isEmpty()) {
            QString path = PhotoFolder() + name;
            try {
                path = plonix::os::ResolvePath(path);
            } catch (const std::exception &) {
            }
            Opener()(path);
        }
        return false;
    }
    case pf::kFileName: {
        // The text was read before this clearing, so the chooser still proposes the old file name.
        if (mode == 1) {
            SetFieldText(field, QString());
        }
        QString folder = PhotoFolder();
        try {
            folder = plonix::os::ResolvePath(folder);
        } catch (const std::exception &) {
        }
        const QString chosen = FileChooser()(Venster.data(), u"Kies Afbeelding"_s,
            u"Afbeeldingen (*.jpg *.jpeg *.JPG *.JPEG)"_s, folder, PhotoFileNameOf(text));
        if (!chosen.isEmpty()) {
            // The field takes the chooser's result as it is; CheckFileField strips the folder when
            // the field is left.
            SetFieldText(field, chosen);
            Model().SetModified(true);
        }
        return false;
    }
    case pf::kVbnProduct:
        if (mode == 1) {
            SetFieldText(field, QString());
        }
        return OpenRecordSearch(TableIdVBNPROD, SearchPoint(field), field, text, 3, 1);
    case pf::kDate:
        // The calendar starts at the date in the field, or at the program's today when it is
        // blank. The chosen date comes back through the callback, not through ReceiveChoice.
        return OpenCalendar(this, SearchPoint(field), field,
            IsBlank(text) ? DateToText(10, QDateToDateTime(ProgramToday())) : text,
            [this, field](QObject *, TDbfTb *, int, const QString &date, const QString &) {
                TakeChoice(field, date, QString(), true);
            });
    case pf::kWebAddress:
        if (!text.isEmpty()) {
            OpenWebAddress(this, text);
        }
        return false;
    default:
        return TSimpleMasterMut::FieldSearch(field, mode);
    }
}

void TFotoMut::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // The product number is taken from the chosen record's first field, and the text sent along
    // becomes the description.
    if (tag == pf::kVbnProduct && table != nullptr) {
        TakeChoice(tag, table->GetFieldPadded(1), TrimRightSpaces(fieldText), true);
        return;
    }
    TSimpleMasterMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

void TFotoMut::LoadRecord(TDbfTb &table)
{
    // When the characteristics tab may not be left, the shown photo stays and nothing below runs,
    // so fields and grid keep belonging to the same photo.
    if (m_shownRecord.KeepWhileTabsStay(*this, { pf::kCharacteristicsTab })) {
        return;
    }
    TSimpleMasterMut::LoadRecord(table);
    m_shownPath.clear();
    // A loaded photo has its own number, so an earlier proposal must not make WriteRecord draw a
    // new one.
    m_proposedNumber.clear();
    TDbfTb *choices = Tables().GetTable(TableIdKEUZE);
    SetFieldDescription(
        pf::kKind, TrimRightSpaces(GetChoiceText(choices, kKindList, GetFieldText(pf::kKind))));
    SetFieldDescription(
        pf::kType, TrimRightSpaces(GetChoiceText(choices, kTypeList, GetFieldText(pf::kType))));
    SetFieldDescription(pf::kVbnProduct,
        TrimRightSpaces(GetVbnProductDescription(
            Tables().GetTable(TableIdVBNPROD), GetFieldText(pf::kVbnProduct))));
    if (!IsBlank(GetFieldText(pf::kNumber))) {
        m_shownRecord.Remember(*this);
    }
    // Comes last, because setting up the fields is not a change by the user.
    Model().SetModified(false);
}

bool TFotoMut::WriteRecord()
{
    // A new photo under the number it was offered takes that number from
    // the counter now; another workstation may have taken it meanwhile.
    // (The offered number stands for a new photo as long as no stored photo
    // was loaded; one stored under it by now must not be overwritten.)
    if (!m_proposedNumber.isEmpty() && GetFieldText(pf::kNumber) == m_proposedNumber
        && Model().CurrentKey() == TSltlArr()) {
        const QString number = NextPhotoNumber(Venster.data(), Table(), true);
        if (number.isEmpty()) {
            return false;
        }
        SetFieldText(pf::kNumber, number);
        // The grid reads the photo number from its key values. Without this refresh its rows would
        // be stored under the number first proposed.
        EmbeddedTables().RefreshKeyValues();
    }
    if (!Model().WriteRecord()) {
        return false;
    }
    // The record is stored from here on. Dropping the proposal makes a retry after a failed grid
    // save use the same number instead of drawing another.
    m_proposedNumber.clear();
    m_shownRecord.Remember(*this);
    if (!EmbeddedTables().SaveAll()) {
        return false;
    }
    Model().SetModified(false);
    return true;
}

void TFotoMut::ClearFields(int first, int last)
{
    TSimpleMasterMut::ClearFields(first, last);
    // Without this a double click could still open the photo shown before.
    m_shownPath.clear();
    m_shownRecord.FieldsCleared(first);
}

void TFotoMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    TSimpleMasterMut::BeforeDelete(keyValues, keyFields);
    if (!keyValues.empty()) {
        // The characteristics are stored by photo number, the first key value, and go along with
        // the photo. With no key values nothing is deleted.
        DeletePhotoCharacteristics(Tables().GetTable(TableIdFOTOKM), keyValues.front());
    }
}

void BindPhotoWindowClasses()
{
    // Lets the registry create the window by name. The constructor ignores the table id passed
    // here, as PhotoRecipe fixes the table.
    BindEditClass(u"TFotoMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TFotoMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption,
            r.keyValues, r.kind, r.onChosen);
    });
}
