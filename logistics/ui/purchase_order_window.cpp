/*
 * Runs the entry window for a purchase-order header: fields are checked as they are left, codes
 * are looked up for their descriptions, and the header is saved, handed to the lines window or
 * printed. FieldExit is the hub that sends a field to CheckNumber, CheckDate or CheckCode; choices
 * from search windows and the print command pass through it too. The model's current key tells
 * which stored order is on screen, so loading, writing and starting a new order have to keep it in
 * step with the fields. The same class also serves as a print form that shows just the order
 * number.
 */
#include "logistics/ui/purchase_order_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "logistics/employees.h"
#include "logistics/purchase_order_lines.h"
#include "logistics/purchase_orders.h"
#include "logistics/ui/purchase_lines_window.h"
#include "logistics/ui/purchase_order_print.h"
#include "windows/record_edit_model.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace h = purchase_order_fields;

namespace {

// With this kind word the form has field 2 alone, hides the lines and delete buttons, and its save
// button prints.
constexpr int kPrintKind = 4;

// The record of the table with the padded key on its first index (exact).
bool FindCode(TDbfTb *table, int indexNr, int keyField, const QString &code)
{
    // A blank code counts as not found, so it cannot match a record with an empty key.
    if (table == nullptr || code.trimmed().isEmpty()) {
        return false;
    }
    TIndexScope index(*table, indexNr);
    const int width = table->FieldSize(keyField);
    QString key = code.leftJustified(width, QLatin1Char(' '), true);
    const std::array<QString, 1> keys { key };
    // The field is compared after the search, because only an exact match may count. In a field of
    // 4 the code "12" is tried as "12  " here and as "  12" below.
    if (table->FindKeyFields(keys, TKeyFields { 1, std::uint16_t(keyField) }) &&
        table->GetFieldPadded(keyField) == key) {
        return true;
    }
    // Numbered codes stand right-aligned.
    key = code.trimmed().rightJustified(width, QLatin1Char(' '), true);
    const std::array<QString, 1> right { key };
    return table->FindKeyFields(right, TKeyFields { 1, std::uint16_t(keyField) }) &&
           table->GetFieldPadded(keyField) == key;
}

} // namespace

TBstkMut::TBstkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgKop(owner)
{
    // A constructor cannot return failure, so a window that could not be built is closed here.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)) && Venster) {
        Venster->close();
    }
}

TBstkMut::~TBstkMut() = default;

// Returns false as soon as a step fails, and the constructor then closes the window. The main
// fields are set before Initialise, and the widths, buttons and hints follow once the model has
// its rows.
bool TBstkMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdBESTEL), TTableSpec(TableIdLEVWYZ), TTableSpec(TableIdBETWIJZE),
                      TTableSpec(TableIdMEDE), TTableSpec(TableIdRELATIE), TTableSpec(TableIdBSTRGL) }) ||
        Tables().GetTable(TableIdBESTEL) == nullptr) {
        return false;
    }
    QString number;
    FindEmployeeNumberByName(NetWerkUserName(), number);
    // Kept for the whole life of the window: it is the employee given to a new order and filled in
    // when that field is left blank.
    m_employee = number.trimmed().left(10);
    if (kindWord == kPrintKind) {
        SetMainFields({ 2 });
    } else {
        SetMainFields({ 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 15 });
    }
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    for (const auto &[field, width] : { std::pair { 2, 20 }, { 3, 12 }, { 4, 28 }, { 10, 20 }, { 11, 12 },
                                        { 12, 20 }, { 13, 20 } }) {
        // The print form has only field 2, so the widths of fields without a position are skipped.
        if (Model().IsPosition(Model().PositionOf(field))) {
            SetDescriptionWidth(field, width);
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (kindWord == kPrintKind) {
        if (LinesButton() != nullptr) {
            LinesButton()->hide();
        }
        if (DeleteButton() != nullptr) {
            DeleteButton()->hide();
        }
        if (SaveButton() != nullptr) {
            SaveButton()->setText(u"Afdrukken"_s);
        }
        if (openMode == 0) {
            AddSearchButtons({ 2 });
        }
    } else {
        std::vector<int> searches { 4, 10, 12, 13 };
        // The order number gets a search button only in open mode 0; in the other modes the order
        // is fixed by the key values, and FieldSearch refuses that search as well.
        if (openMode == 0) {
            searches.insert(searches.begin(), 2);
        }
        AddSearchButtons(searches);
        AddItemButtons({ 15 }, { u"Wijzigen"_s });
        SetFieldHint(15, u"[Tab] = Invoeren / Wijzigen "_s + Model().Row(15).prompt);
    }
    if (openMode != 0 && Venster) {
        Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen Order"_s : u"Muteren Order"_s);
        TSltlArr key;
        // Items 1 and 2 of the key values are company and number. They are brought to the stored
        // width, the company left-aligned and the number right-aligned, since the key is sought in
        // that form.
        key[0] = keyValues.value(1).leftJustified(Table()->FieldSize(h::kCompany), QLatin1Char(' '), true);
        key[1] = keyValues.value(2).trimmed().rightJustified(Table()->FieldSize(h::kNumber), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    }
    EnterField(CurrentField());
    return true;
}

// The company is part of the order key, so this runs before the steps that build or pass on that
// key.
void TBstkMut::CompanyIfBlank()
{
    if (IsBlank(GetFieldText(h::kCompany))) {
        SetFieldText(h::kCompany, CurrentCompanyNumber);
    }
}

// The descriptions beside the fields are not part of the record, so they are worked out again from
// the loaded values; otherwise those of the previous order would stay.
void TBstkMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    SetFieldDescription(h::kNumber, QString());
    for (int field : { 3, 11 }) {
        SetFieldDescription(field, DayNameText(GetFieldText(field)));
    }
    for (int field : { 4, 10, 12, 13 }) {
        CheckCode(field);
    }
}

// Settles which order the form is about. A blank number gets a proposal, except in the print form;
// a stored number loads its order and any other number starts a new one. Returns false only when
// no usable number is left.
bool TBstkMut::CheckNumber(int)
{
    QString text = GetFieldText(h::kNumber);
    if (IsBlank(text) && KindWord() != kPrintKind) {
        text = ProposePurchaseOrderNumber(Venster.data(), GetFieldText(h::kCompany));
        SetFieldText(h::kNumber, text);
    }
    if (record_edit::IsNumericPicture(Model().Row(h::kNumber).picture) && !IsBlank(text) &&
        !StartsLikeNumber(text.trimmed())) {
        text.clear();
        SetFieldText(h::kNumber, text);
    }
    if (IsBlank(text)) {
        return false;
    }
    // Numbers are stored right-aligned, so in a field of 6 "123" becomes "   123" before the key
    // is built.
    SetFieldText(h::kNumber, text.trimmed().rightJustified(Table()->FieldSize(h::kNumber), QLatin1Char(' ')));
    TSltlArr key;
    Model().BuildKey(key);
    if (Model().LocateRecord(key)) {
        // Leaving the number field again on the same order must not reload it, as that would
        // overwrite changes not yet saved.
        if (key[1] != Model().CurrentKey()[1] || key[0] != Model().CurrentKey()[0]) {
            LoadRecord(*Table());
        }
        SetFieldText(h::kNew, u"N"_s);
        SetFieldDescription(h::kNumber, QString());
        return true;
    }
    SetFieldDescription(h::kNumber, u"(nieuwe bestelling)"_s);
    TStrList header;
    Model().CollectFields(header);
    PrepareNewPurchaseOrder(header, WorkingDate, m_employee);
    // Takes the defaults of the new order from the order date onwards. The supplier and its code
    // are skipped, so what the form already holds there stays.
    for (int field = h::kOrderDate; field < Model().RowCount(); ++field) {
        if (field != h::kSupplier && field != h::kSupplierCode) {
            SetFieldText(field, header.Get(field));
        }
    }
    for (int field : { 3, 11 }) {
        SetFieldDescription(field, DayNameText(GetFieldText(field)));
    }
    // The descriptions of the previous order's codes would otherwise remain beside the new values.
    for (int field : { 10, 12 }) {
        SetFieldDescription(field, QString());
    }
    CheckCode(h::kEmployee);
    // With no current key, a stored number entered next differs from it and is loaded.
    Model().ClearCurrentKey();
    return true;
}

// A blank order date becomes the working date, while a blank delivery date is allowed and just
// clears the day name. The check refuses nothing: it returns true on every path.
bool TBstkMut::CheckDate(int field)
{
    QString text = GetFieldText(field);
    if (IsBlank(text)) {
        if (field == h::kOrderDate) {
            text = DateToText(Table()->FieldSize(field), WorkingDate);
        } else {
            SetFieldDescription(field, QString());
            return true;
        }
    }
    if (text.trimmed().size() < text.size()) {
        text = text.trimmed();
    }
    // Short input is filled up to ten characters before it is normalised: "1-2-24" has six and
    // gets four blanks behind it.
    if (Table()->FieldSize(field) >= 10 && text.size() < 10) {
        text = text.leftJustified(10, QLatin1Char(' '));
    }
    NormalizeDateText(text);
    SetFieldText(field, text);
    SetFieldDescription(field, DayNameText(text));
    return true;
}

// Picks the table and key for the field, then shows the description of the record found. Employees
// are sought by field 4 on index 2, the other codes by field 1 on index 1. A field without a table
// here, a blank code and an unknown code all clear the description and return false.
bool TBstkMut::CheckCode(int field)
{
    const QString text = GetFieldText(field);
    TDbfTb *table = nullptr;
    int keyField = 1;
    int indexNr = 1;
    int descriptionField = 2;
    if (field == h::kSupplier) {
        table = Tables().GetTable(TableIdRELATIE);
        descriptionField = 3;
    } else if (field == h::kDeliveryMethod) {
        table = Tables().GetTable(TableIdLEVWYZ);
    } else if (field == h::kPaymentMethod) {
        table = Tables().GetTable(TableIdBETWIJZE);
    } else if (field == h::kEmployee) {
        table = Tables().GetTable(TableIdMEDE);
        keyField = 4;
        indexNr = 2;
    }
    if (!FindCode(table, indexNr, keyField, text)) {
        SetFieldDescription(field, QString());
        return false;
    }
    // The supplier is put back in its stored form, so a number typed without leading blanks
    // matches the key from here on. Its field 2 goes along as the supplier code.
    if (field == h::kSupplier) {
        SetFieldText(h::kSupplierCode, table->GetFieldPadded(2));
        SetFieldText(field, table->GetFieldPadded(1));
    }
    SetFieldDescription(field, table->GetFieldPadded(descriptionField).trimmed());
    return true;
}

// Returns a position in the form, not a field number. A valid field proposes the next position and
// an invalid one its own; NextPosition makes the final choice, with number and supplier passed as
// special fields.
int TBstkMut::FieldExit(int field, int mode)
{
    CompanyIfBlank();
    bool valid = true;
    if (field == h::kNumber) {
        valid = CheckNumber(mode);
    } else if (field == h::kOrderDate || field == h::kDeliveryDate) {
        valid = CheckDate(field);
    } else if (field == h::kEmployee) {
        if (IsBlank(GetFieldText(field))) {
            SetFieldText(field, m_employee);
        }
        valid = CheckCode(field);
    } else if (field == h::kSupplier || field == h::kDeliveryMethod || field == h::kPaymentMethod) {
        valid = CheckCode(field);
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { h::kNumber, h::kSupplier }, valid ? position + 1 : position);
}

// Opens the search that belongs to the field, just below its value. The choice comes back later
// through ReceiveChoice with the field number as tag, so nothing is filled in here.
bool TBstkMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    if (field == h::kNumber) {
        if (OpenMode() != 0) {
            return false;
        }
        // Input that starts like a number searches on index 1, other text on index 2; the list is
        // limited to the company on the form.
        return OpenFilteredRecordSearch(TableIdBESTEL, point, field, text, 2, StartsLikeNumber(text) ? 1 : 2, {},
                                        GetFieldText(h::kCompany), h::kCompany);
    }
    if (field == h::kSupplier) {
        // Mode 2 only shows the menu. Its choice calls this method again with mode 5, and
        // m_supplierSearchMode then tells which list to open.
        if (mode == 2) {
            ShowSupplierMenu(point);
            return true;
        }
        if (mode == 5 && m_supplierSearchMode == 1) {
            // Products marked to be ordered; the chosen one's supplier comes back.
            return OpenFilteredRecordSearch(TableIdPROD, point, field, text, 3, 5, {}, u"J"_s, 24);
        }
        return OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 1, 1, {}, u"J"_s, 32);
    }
    if (field == h::kDeliveryMethod) {
        return OpenRecordSearch(TableIdLEVWYZ, point, field, text, 1, 1);
    }
    if (field == h::kPaymentMethod) {
        return OpenRecordSearch(TableIdBETWIJZE, point, field, text, 1, 1);
    }
    if (field == h::kEmployee) {
        return OpenRecordSearch(TableIdMEDE, point, field, text, 4, 1);
    }
    if (field == h::kNoteMarker) {
        // The note is keyed by company and order number, so the company has to be filled in first.
        CompanyIfBlank();
        TMemoEditorParameters memo;
        memo.caption = u"Notities"_s;
        memo.columns = 50;
        memo.tableId = TableIdBSTMEM;
        memo.keyValues = { PurchaseOrderKey(GetFieldText(h::kCompany), GetFieldText(h::kNumber)) };
        memo.keyFields = TKeyFields { 1, 1 };
        return OpenMemoEditor(point, memo);
    }
    return TAlgMut::FieldSearch(field, mode);
}

// Offers the two ways to find a supplier. A menu still open is closed first, and the search mode
// goes back to suppliers until an entry is chosen.
void TBstkMut::ShowSupplierMenu(const QPoint &point)
{
    if (m_supplierMenu) {
        m_supplierMenu->close();
        m_supplierMenu->deleteLater();
    }
    m_supplierSearchMode = 0;
    auto *menu = new QMenu(Venster.data());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_supplierMenu = menu;
    QAction *suppliers = menu->addAction(u"Zoeken Leverancier"_s);
    suppliers->setData(0);
    QAction *products = menu->addAction(u"Leverancier via Producten (te bestellen)"_s);
    products->setData(1);
    // An order that is already stored, marked "N", cannot take its supplier from a product.
    products->setEnabled(GetFieldText(h::kNew).trimmed() != QLatin1String("N"));
    // The menu belongs to the window and not to this object, so the handler checks that the object
    // still exists before using it.
    QPointer<TBstkMut> self(this);
    QObject::connect(menu, &QMenu::triggered, menu, [self](QAction *action) {
        if (self) {
            self->SearchSupplierBy(action->data().toInt());
        }
    });
    menu->popup(point);
    // The first entry is highlighted, as the Down key would.
    menu->setActiveAction(suppliers);
}

bool TBstkMut::SearchSupplierBy(int tag)
{
    m_supplierSearchMode = tag;
    // The field is left while the search is open, and entered again when the search could not be
    // opened.
    LeaveField(h::kSupplier);
    if (!FieldSearch(h::kSupplier, 5)) {
        EnterField(h::kSupplier);
        return false;
    }
    return true;
}

// A tag that is a field of the form gets the chosen value, and other tags go to the base class.
// The value is then checked by FieldExit as if it had been typed, and the cursor moves to the
// position that returns.
void TBstkMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    if (!Model().IsField(tag)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if (tag == h::kSupplier && table != nullptr &&
        table->BaseTableName().compare(QLatin1String("PROD"), Qt::CaseInsensitive) == 0) {
        // A product chosen in the products to be ordered: its supplier.
        SetFieldText(tag, table->GetFieldPadded(21));
    } else {
        SetFieldText(tag, fieldText.isEmpty() ? keyText : fieldText);
    }
    Model().SetModified(true);
    const int next = FieldExit(tag, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

void TBstkMut::ShowAll(const TStrList &header)
{
    for (int field = 1; field < Model().RowCount(); ++field) {
        SetFieldText(field, header.Get(field));
    }
    SetFieldDescription(h::kNumber, QString());
}

// Writes the header and shows it again as it came back, since the write may issue the number.
// False means nothing more is done: the message has been shown, and the fields and the modified
// flag stay as they were.
bool TBstkMut::WriteRecord()
{
    CompanyIfBlank();
    TStrList header;
    Model().CollectFields(header);
    // This field is company and supplier joined, so it is rebuilt from the two parts before each
    // write.
    header.Put(h::kCompanySupplier, header.Get(h::kCompany) + header.Get(h::kSupplier));
    bool written = false;
    try {
        written = WritePurchaseOrderHeader(Venster.data(), Table(), header, u"K"_s);
    } catch (const std::exception &error) {
        // The company's counter or the order held by another workstation.
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, { QString::fromLocal8Bit(error.what()) }, 0);
        return false;
    }
    if (!written) {
        ShowGlyphMessage(3, u"Opslaan niet gelukt, er kon geen inkoopordernummer worden uitgegeven."_s, {}, 0);
        return false;
    }
    ShowAll(header);
    // Makes the written order the current one. Otherwise CheckNumber would take its number for
    // another order and load it again.
    TSltlArr key;
    Model().BuildKey(key);
    Model().LocateRecord(key);
    Model().CurrentKey() = key;
    Model().SetModified(false);
    return true;
}

// The lines window receives the header as key values, so the company and the joined
// company-supplier field are brought up to date first.
bool TBstkMut::CreateLinesWindow(int mode)
{
    CompanyIfBlank();
    SetFieldText(h::kCompanySupplier, GetFieldText(h::kCompany) + GetFieldText(h::kSupplier));
    return OpenLinesWindow(mode, TableIdBSTRGL, [](const TLinesRequest &r) {
        return OpenPurchaseLinesWindow(r.owner, r.maker, r.top, r.left, r.headerValues, r.kindWord, r.caption,
                                       r.onClosed);
    });
}

void TBstkMut::LinesClosed(QWidget *sender, const TStrList &headerValues, int mode)
{
    if (mode == 2) {
        TAlgKop::LinesClosed(sender, headerValues, mode);
        return;
    }
    // The lines may have issued the number and changed the total: the
    // header shown follows, when it is still this order.
    const bool sameCompany = headerValues.Get(h::kCompany).trimmed() == GetFieldText(h::kCompany).trimmed();
    // An order still marked new may have received its number while the lines were open, so a
    // different number is accepted for it. For a stored order the numbers have to be equal, or the
    // form has moved on and is left alone.
    const bool sameOrder = headerValues.Get(h::kNumber).trimmed() == GetFieldText(h::kNumber).trimmed() ||
                           GetFieldText(h::kNew).trimmed() == QLatin1String("J");
    if (!sameCompany || !sameOrder) {
        return;
    }
    ShowAll(headerValues);
    TSltlArr key;
    Model().BuildKey(key);
    if (Model().LocateRecord(key)) {
        Model().CurrentKey() = key;
    }
    Model().SetModified(false);
}

void TBstkMut::Save()
{
    // Only the print form in open mode 0 prints on save; the other combinations save in the usual
    // way.
    if (KindWord() != kPrintKind || OpenMode() != 0) {
        TAlgKop::Save();
        return;
    }
    PrintOrder(Venster ? Venster->windowTitle() : QString(), false);
}

void TBstkMut::Print(const QString &caption, int)
{
    PrintOrder(caption, true);
}

// Checks the form, writes the header where needed and starts one print job for it. With ask the
// user confirms changes first and an unchanged order is not written; without ask the header is
// written in either case.
void TBstkMut::PrintOrder(const QString &caption, bool ask)
{
    int field = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(field);
    // Mode 2 checks the form as a whole: a position within the form is a field that still needs
    // attention, and only one past the last lets printing go on.
    const int p = FieldExit(field, 2);
    if (p <= Model().PositionCount()) {
        QApplication::beep();
        EnterField(Model().FieldAt(p));
        return;
    }
    if (KindWord() == kPrintKind && GetFieldText(h::kNew).trimmed() == QLatin1String("J")) {
        // Printing never creates an order: only a stored one prints.
        QApplication::beep();
        EnterField(h::kNumber);
        return;
    }
    if (Model().Modified() || !ask) {
        if (Model().Modified() && ask && ConfirmDataCorrect(Venster.data()) != kChoiceFirst) {
            EnterField(field);
            return;
        }
        Model().BuildKey(Model().BuiltKey());
        if (!WriteRecord()) {
            EnterField(field);
            return;
        }
    }
    EnterField(Model().FieldAt(1));
    // One print window per form: a second request brings the open one forward. The header has
    // already been written by then, if it needed to be.
    if (m_printWindow) {
        BringChildWindowToFront(m_printWindow.data());
        return;
    }
    TStrList header;
    Model().CollectFields(header);
    QStringList answers;
    // Item N has to be field N, so item 0 is included although the fields start at 1.
    for (int i = 0; i <= h::kLast; ++i) {
        answers << header.Get(i);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget *opener = Venster.data();
    QWidget *main = Eignr ? Eignr.data() : opener;
    // Just above this window's bottom bar.
    const int top = opener != nullptr ? opener->y() + opener->height() * 2 / 3 : -1;
    auto *window = new TAlgChldVen(main);
    // Start can end with the window already destroyed, so only the guarded pointer is looked at
    // afterwards.
    QPointer<TAlgChldVen> guard(window);
    auto *job = new TBestDruk(window, opener, top, caption, answers);
    window->Werker = job;
    m_printWindow = window;
    QApplication::restoreOverrideCursor();
    job->Start();
    if (!guard) {
        m_printWindow.clear();
    }
}

// A print job started from here changes the print marks on the stored record, so they are read
// again when the form becomes active. A later save then collects the current marks.
void TBstkMut::FormActivate()
{
    TAlgKop::FormActivate();
    if (!Ready()) {
        return;
    }
    TSltlArr key;
    Model().BuildKey(key);
    if (GetFieldText(h::kNew).trimmed() != QLatin1String("J") && Model().LocateRecord(key)) {
        // Filling in the marks is no change by the user, so the modified flag is put back to what
        // it was.
        const bool modified = Model().Modified();
        SetFieldText(h::kPrintMarks, Table()->GetFieldPadded(h::kPrintMarks));
        Model().SetModified(modified);
    }
}

// Has to run before the window is requested by its class name, since the binding is what links
// that name to the constructor.
void BindPurchaseOrderWindowClasses()
{
    BindEditClass(u"TBstkMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TBstkMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
