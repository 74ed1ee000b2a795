/*
 * Drives the order header window. Build opens the tables, lays out the fields and loads an order;
 * after that TOrderHeaderRules judges the fields and this class moves the cursor to match. Saving,
 * the bottom buttons and the step to the lines follow one pattern: leave the editor, check with
 * FieldExit, store with WriteRecord where needed, and only then run a hook from OrderWindowHooks.
 * RunButton hands its choice to Save through m_buttonKind. Search results come back through
 * ReceiveChoice, and LinesClosed brings the outcome of the lines window into the header.
 */
#include "orders/ui/order_header_window.h"

#include "orders/ui/order_header_invoice.h"
#include "orders/ui/order_lines_window.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "edi/cycle/aperak_export.h"
#include "edi/ui/aperak_window.h"
#include "masters/auctions.h"
#include "masters/ui/order_form_help_window.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "core/trade_rules.h"
#include "core/general/text_functions.h"
#include "orders/order_routines.h"
#include "orders/ui/relation_quick_search_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QColor ToHeaderQColor(TColor colour) { return QColor(RedPart(colour), GreenPart(colour), BluePart(colour)); }

// The tables the window works with; a data directory without TROP has no
// transport orders to look up.
const int *const kOptionalTables[] = { &TableIdTROP };

} // namespace

// One set of hooks shared by all order windows. The Bind functions fill it; a hook left empty
// makes its action answer with a message that it is not available.
TOrderWindowHooks &OrderWindowHooks()
{
    static TOrderWindowHooks hooks;
    return hooks;
}

TOrdkMut::TOrdkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgKop(owner)
{
    // The rules have to exist before Build, which reads the switches from them to choose the
    // layout.
    m_rules = std::make_unique<TOrderHeaderRules>(Venster.data(), *this, Tables());
    m_rules->SetAcknowledgementFinder([](const QString &letter, const QString &version) {
        TAperak found;
        return FindAperakRecord(letter, version, found);
    });
    // A constructor cannot return failure, so a window that could not be built is closed here.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        m_timer.stop();
        if (Venster) {
            Venster->close();
        }
    }
}

TOrdkMut::~TOrdkMut() { m_timer.stop(); }

// The steps depend on each other: the rules read their switches from the opened tables, the
// switches decide the layout, and the layout has to be declared before Initialise and
// LayoutFields. The order is loaded once the fields stand. False makes the constructor close the
// window.
bool TOrdkMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    std::vector<TTableSpec> tables { TTableSpec(tableId), TTableSpec(TableIdAFLOC), TTableSpec(TableIdBETWIJZE),
        TTableSpec(TableIdBEDRF), TTableSpec(TableIdBRFTYPE), TTableSpec(TableIdKEUZE), TTableSpec(TableIdLAND),
        TTableSpec(TableIdLOCATIE), TTableSpec(TableIdLOCBDRBR), TTableSpec(TableIdMEDE), TTableSpec(TableIdORDREG),
        TTableSpec(TableIdRELATIE), TTableSpec(TableIdRLCONT), TTableSpec(TableIdRIT), TTableSpec(TableIdRELMEMO),
        TTableSpec(TableIdVSTLOC), TTableSpec(TableIdVALUTA), TTableSpec(TableIdBEDRFLOC) };
    for (const int *id : kOptionalTables) {
        QString directoryKey;
        // A table the dictionary does not know is left out of the list, because a failing
        // OpenTables ends the whole build.
        if (DictionaryTableRecord(TableNameOf(*id), directoryKey)) {
            tables.push_back(TTableSpec(*id));
        }
    }
    if (!OpenTables(tables) || Tables().GetTable(tableId) == nullptr) {
        return false;
    }
    m_rules->ReadSwitches();
    const bool handHeld = m_rules->Switches().handHeld;
    DeclareLayout(handHeld);
    // Kinds 4 and 5 open the lines at once; the window itself may save and
    // delete as kind 3 does.
    m_startKind = kindWord;
    // A window asked for with kind 5 works as kind 3, while m_startKind keeps the 5.
    const quint16 workerKind = kindWord == 4 || kindWord == 5 ? 3 : kindWord;
    // Copied before the callback is moved into Initialise, because Save calls it itself.
    m_onChosen = onChosen;
    if (!Initialise(maker, tableId, openMode, caption, workerKind, std::move(onChosen), true)) {
        return false;
    }
    if (kindWord == 2 && openMode != 0 && Venster) {
        Venster->setWindowTitle(u"Verwijderen Order"_s);
    }
    const std::pair<int, int> descriptionWidths[] = { { 2, 35 }, { 3, 40 }, { 4, 27 }, { 5, 27 }, { 6, 27 }, { 7, 27 },
        { 9, 27 }, { 10, 27 }, { 11, 27 }, { 13, 27 }, { 14, 27 }, { 16, 27 }, { 17, 15 }, { 18, 15 }, { 19, 15 },
        { 23, 30 }, { 35, 27 }, { 43, 27 }, { 49, 27 }, { 72, 27 }, { 73, 27 }, { 78, 27 }, { 79, 27 }, { 75, 40 },
        { 83, 40 } };
    for (const auto &[field, width] : descriptionWidths) {
        // The hand-held and the desktop layout hold different fields; numbers without a position
        // in the current one are skipped.
        if (Model().IsPosition(Model().PositionOf(field))) {
            SetDescriptionWidth(field, width);
        }
    }
    for (int field = 50; field <= 64; ++field) {
        if (Model().IsPosition(Model().PositionOf(field))) {
            Model().Row(field).widthFactor = 2;
        }
    }
    if (Model().IsField(4)) {
        Model().Row(4).prompt = u"Veiling  of  "_s + Model().Row(4).prompt;
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    AddBottomButtons(handHeld);
    if (!handHeld) {
        PlaceTimesBesideDates();
    }
    SetFieldText(1, CurrentCompanyNumber);
    if (openMode != 0 && keyValues.size() >= 2) {
        TSltlArr key;
        // The key parts are padded to the table's widths: company "1" becomes two blanks and 1,
        // and the order number is right-aligned to the size of field 2.
        key[0] = keyValues.at(0).left(3).rightJustified(3, QLatin1Char(' '));
        key[1] = keyValues.at(1).trimmed().rightJustified(Table()->FieldSize(2), QLatin1Char(' '));
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        } else {
            // An order that is not found still shows the requested key instead of an empty window.
            SetFieldText(1, key[0]);
            SetFieldText(2, key[1]);
        }
    }
    std::vector<int> searched;
    for (int field : { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 35, 43, 49, 71, 72, 73, 75, 78, 79, 80, 83 }) {
        if (Model().IsPosition(Model().PositionOf(field))) {
            searched.push_back(field);
        }
    }
    AddSearchButtons(searched);
    AddSmallButtons();
    // The order number can always be reached by a click, also past fields
    // still incomplete: the user may want another order.
    if (TMutLabel *number = ValueLabel(2)) {
        number->OnMouseDown = [this](int) {
            if (!Ready()) {
                return;
            }
            if (CurrentField() != 2 && CurrentField() != 0) {
                LeaveField(CurrentField());
                // The returned position is ignored on purpose of the click: an incomplete field
                // cannot hold the cursor back from the order number.
                FieldExit(CurrentField(), order_header::kExitCheck);
            }
            EnterField(2);
        };
    }
    // The window for deleting, kind 2, gets no search hints.
    if (kindWord != 2) {
        const QString tab = u"[Tab] = Zoeken"_s;
        const QString emptySearch = tab + u" ... "_s + u"[Enter] op Leeg = Zoeken"_s;
        SetFieldHint(2, u"[Tab] = Alle verkooporders zoeken / [F2] = Alleen prognose-orders zoeken ... [Enter] op Leeg "
                          "= Nieuwe Order"_s);
        SetFieldHint(4, u"[Tab] / [F2] / [Enter] op leeg = Zoeken, Bij klokverkoop: veilingrelatie, bij "
                          "BB/MVA/Factuur: relatienummer koper"_s);
        for (int field : { 3, 5, 6, 7, 8, 10, 11, 13, 14, 16, 35, 43, 49, 78, 79 }) {
            SetFieldHint(field, emptySearch);
        }
        SetFieldHint(17, tab + u" ... "_s + u"[Enter] op Leeg = Datum van Vandaag (systeemdatum)"_s);
        SetFieldHint(18, tab + u" ... "_s + u"[Enter] op Leeg = Volgende Veildatum"_s);
        SetFieldHint(19, tab + u" ... "_s + u"[Enter] op Leeg = Volgende Veildatum"_s);
        SetFieldHint(75, tab);
    }
    SetFieldDescription(3, GetCompanyName(Tables().GetTable(TableIdBEDRF), CurrentCompanyNumber).trimmed());
    connect(&m_timer, &QTimer::timeout, this, [this] { TimerTick(); });
    // Kinds 4 and 5 go straight to the lines, so neither a field is entered nor the timer started.
    // For the other kinds the timer refreshes the descriptions every 60,000 ms, once a minute.
    if (kindWord == 4 || kindWord == 5) {
        LeaveField(CurrentField());
        CreateLinesWindow(kindWord == 4 ? header_lines::kLinesEdit : 4);
    } else {
        EnterField(CurrentField() != 0 ? CurrentField() : Model().FieldAt(1));
        m_timer.start(60000);
    }
    return true;
}

void TOrdkMut::DeclareLayout(bool handHeld)
{
    // A hand-held gets one list of fields without tabs, with 50 to 64 at the end; the desktop gets
    // a main column, a right-hand column and two tabs. Since neither layout holds every field,
    // code elsewhere has to test IsField or IsPosition before it touches a row.
    if (handHeld) {
        std::vector<int> fields { 2, 3, 9, 4, 8, 13, 14, 35, 18, 24, 19, 25, 5, 7, 15, 16, 33, 10, 17, 23, 43, 6, 11, 49 };
        for (int f = 50; f <= 64; ++f) {
            fields.push_back(f);
        }
        SetMainFields(fields);
        return;
    }
    SetMainFields({ 2, 3, 9, 72, 73, 4, 8, 10, 13, 14, 35, 17, 23, 18, 24, 19, 25, 15, 7 });
    SetRightColumnFields({ 17, 23, 18, 24, 19, 25, 15, 7 });
    AddTab(u"Transport"_s, { 5, 43, 6, 11, 74 }, QLatin1Char(' '), 6);
    AddTab(u"Overig"_s, { 68, 81, 84, 69, 75, 77, 83 }, QLatin1Char(' '), 0);
}

void TOrdkMut::AddBottomButtons(bool handHeld)
{
    QPushButton *lines = LinesButton();
    if (lines != nullptr) {
        lines->setText(u"&Regels"_s);
        // A window of one order still offers its lines (the header is
        // stored first).
        lines->setVisible(true);
    }
    // The new buttons take the size of the Delete button, or 73 by 32 when the window has none.
    const int width = DeleteButton() != nullptr ? DeleteButton()->width() : 73;
    const int height = DeleteButton() != nullptr ? DeleteButton()->height() : 32;
    int left = lines != nullptr ? lines->geometry().right() + 1 : 0;
    QPushButton *cart = AddButton(Venster.data(), m_buttonBar, u"&Belading"_s, width, height, left);
    // Delete moves behind the cart loading button, with a gap of 10 pixels before the document
    // buttons.
    if (DeleteButton() != nullptr) {
        DeleteButton()->move(left, DeleteButton()->y());
        left = DeleteButton()->geometry().right() + 1 + 10;
    }
    QPushButton *docket = AddButton(
        Venster.data(), m_buttonBar, handHeld ? u"Afl.b. Afdr."_s : u"Afleverbon"_s, int(width * 1.2), height, left);
    QPushButton *invoice = nullptr;
    if (m_rules->Switches().invoiceButton) {
        invoice = AddButton(Venster.data(), m_buttonBar, handHeld ? u"Fact. Afdr."_s : u"Factuur Afdrukken"_s,
            int(width * (handHeld ? 2 : 1.3)), height, left);
    }
    QPushButton *forecast
        = AddButton(Venster.data(), m_buttonBar, handHeld ? u"Progn."_s : u"Prognose"_s, width, height, left);
    QPushButton *ekt = AddButton(Venster.data(), m_buttonBar, u"EKT"_s, width, height, left);
    // The invoice entry is null when its switch is off. The loop below skips it, and Button() then
    // returns null for that kind.
    m_buttons = { { kCartLoading, cart }, { kDeliveryDocket, docket }, { kInvoice, invoice }, { kForecast, forecast },
        { kEkt, ekt } };
    for (const auto &[kind, button] : m_buttons) {
        if (button == nullptr) {
            continue;
        }
        button->show();
        const int k = kind;
        connect(button, &QPushButton::clicked, this, [this, k] { RunButton(k); });
    }
}

void TOrdkMut::PlaceTimesBesideDates()
{
    TMutLabel *first = ValueLabel(2);
    TMutLabel *orderDate = ValueLabel(17);
    TMutLabel *orderTime = ValueLabel(23);
    if (first == nullptr || orderDate == nullptr || orderTime == nullptr || orderDate->x() <= first->x() + 10) {
        return;
    }
    // The right-hand column stands beside the main one: each time goes on
    // the line of its date and the rows below close up.
    const int top = orderDate->y();
    // The row height is measured as the distance between field 23 and field 17, so 23 has to
    // follow 17 directly in the right-hand column. With the date at 40 and the time at 60 the step
    // is 20, and fields 17, 18, 19, 15 and 7 go to 40, 60, 80, 100 and 120.
    const int step = orderTime->y() - orderDate->y();
    if (step <= 0) {
        return;
    }
    int row = 0;
    for (int field : { 17, 18, 19, 15, 7 }) {
        // A field that is missing or has another parent takes no row, so no gap is left for it.
        if (TMutLabel *value = ValueLabel(field); value != nullptr && value->parentWidget() == orderDate->parentWidget()) {
            MoveFieldRow(field, 0, top + row * step - value->y());
            ++row;
        }
    }
    // Has to come after the loop above, because each time is placed at the new height of its date.
    for (const auto &[date, time] : { std::pair { 17, 23 }, std::pair { 18, 24 }, std::pair { 19, 25 } }) {
        TMutLabel *dateValue = ValueLabel(date);
        TMutLabel *timeValue = ValueLabel(time);
        if (dateValue == nullptr || timeValue == nullptr) {
            continue;
        }
        // MoveFieldRow takes distances, not positions. QRect::right() is the last pixel inside the
        // box, hence the + 1 before the gap of 7.
        MoveFieldRow(time, dateValue->geometry().right() + 1 + 7 - timeValue->x(), dateValue->y() - timeValue->y());
        if (QLabel *prompt = PromptLabel(time)) {
            prompt->hide();
        }
    }
}

void TOrdkMut::AddSmallButtons()
{
    struct Small {
        int rowField;
        const char *caption;
        const char *hint;
        int field;
        int mode;
    };
    const Small buttons[] = {
        { 4, "N", "Zoeken op relatienaam (F2)", 4, order_header::kSearchName },
        { 4, "F", "Zoeken op administratienummer FloraHolland (F3)", 4, order_header::kSearchFH },
        { 4, "P", "Zoeken op administratienummer Plantion (F4)", 4, order_header::kSearchPlantion },
        { 4, "R", "Zoeken op administratienummer Rhein Maas (F5)", 4, order_header::kSearchRheinMaas },
        { 2, "F", "Controleer de eerst aangetroffen foutbevestiging", 2, order_header::kSearchAcknowledgement },
    };
    int offset = 0;
    int lastRow = 0;
    for (const Small &small : buttons) {
        TMutLabel *value = ValueLabel(small.rowField);
        if (value == nullptr) {
            continue;
        }
        // Counts the buttons within a row and starts again at 0 on another row. With a row height
        // of 20 the third button of field 4 has offset 2 and stands 20 + 6 + 2 * 21 = 68 pixels
        // right of the value box.
        offset = small.rowField == lastRow ? offset + 1 : 0;
        lastRow = small.rowField;
        auto *button = new QPushButton(QString::fromUtf8(small.caption), value->parentWidget());
        const int size = value->height();
        // After the field's own search button, which is as wide as the row is high.
        button->setGeometry(value->geometry().right() + size + 6 + offset * (size + 1), value->y(), size, size);
        button->setToolTip(QString::fromUtf8(small.hint));
        // Without focus of its own the button leaves the keyboard with the editor when it is
        // clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->show();
        const int field = small.field;
        const int mode = small.mode;
        connect(button, &QPushButton::clicked, this, [this, field, mode] { SmallButtonClick(field, mode); });
    }
}

void TOrdkMut::SmallButtonClick(int field, int mode)
{
    // Each acts only while its own field (for the acknowledgement: 2 or 3)
    // is the current one.
    const bool current = field == 2 ? (CurrentField() == 2 || CurrentField() == 3) : CurrentField() == field;
    if (!current) {
        return;
    }
    // The editor is left before the search begins. When no search could be started, a beep follows
    // and the cursor returns to the same field.
    LeaveField(CurrentField());
    if (!FieldSearch(field, mode)) {
        QApplication::beep();
        EnterField(CurrentField());
    }
}

QPushButton *TOrdkMut::Button(int kind) const
{
    for (const auto &[k, button] : m_buttons) {
        if (k == kind) {
            return button;
        }
    }
    return nullptr;
}

void TOrdkMut::RunButton(int kind)
{
    // The guarded pointer matters after Save, which can run windows and messages in which the
    // button disappears. Disabling it stops a second click from starting the same action
    // meanwhile.
    QPointer<QPushButton> button = Button(kind);
    LeaveField(CurrentField());
    if (button) {
        button->setEnabled(false);
    }
    // Save reads the kind from this member. It is reset afterwards, or the next plain save would
    // repeat the button's action.
    m_buttonKind = kind;
    Save();
    m_buttonKind = kNoButton;
    if (button) {
        button->setEnabled(true);
    }
}

// ---- the view of the rules ----

QString TOrdkMut::FieldText(int field) const
{
    // A field outside the layout reads as empty, and the setters below ignore it, so the rules can
    // name any field without knowing the layout. The cast is needed because GetFieldText is not
    // const.
    return Model().IsField(field) ? const_cast<TOrdkMut *>(this)->GetFieldText(field) : QString();
}

void TOrdkMut::SetFieldText(int field, const QString &text)
{
    if (Model().IsField(field)) {
        TAlgMut::SetFieldText(field, text);
    }
}

QString TOrdkMut::FieldDescription(int field) const
{
    return Model().IsField(field) ? GetFieldDescription(field) : QString();
}

void TOrdkMut::SetFieldDescription(int field, const QString &text)
{
    if (Model().IsField(field)) {
        TAlgMut::SetFieldDescription(field, text);
    }
}

void TOrdkMut::SetDescriptionColour(int field, TColor colour)
{
    // The colour of the order number's description is remembered even when no label is found to
    // show it.
    if (field == 2) {
        m_statusColour = colour;
    }
    // The description stands right of the value box in the same row.
    TMutLabel *value = ValueLabel(field);
    if (value == nullptr || value->parentWidget() == nullptr) {
        return;
    }
    // The label is recognised by its place alone: the first direct child at the same height and
    // further right. Shifting a description to another height would break this.
    for (auto *label : value->parentWidget()->findChildren<TKosLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->y() == value->y() && label->x() > value->x()) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ToHeaderQColor(colour));
            label->setPalette(palette);
            break;
        }
    }
}

void TOrdkMut::LoadOrder(TDbfTb &orders) { LoadRecord(orders); }

void TOrdkMut::ShowBuyerMemo(const QString &memo)
{
    m_buyerHint = memo;
    TMutLabel *buyer = ValueLabel(4);
    if (buyer == nullptr) {
        return;
    }
    QPalette palette = buyer->palette();
    // An empty memo puts back the normal background and removes the tool tip, so nothing of the
    // previous buyer stays visible.
    if (memo.isEmpty()) {
        buyer->setToolTip(QString());
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
    } else {
        buyer->setToolTip(memo + u"|"_s + u"[Tab] / [F2] / [Enter] op leeg = Zoeken"_s);
        palette.setColor(QPalette::Window, QColor(253, 255, 232));
    }
    // The label paints its Window colour only while it fills its own background, so this flag goes
    // on and off with the memo.
    buyer->setAutoFillBackground(!memo.isEmpty());
    buyer->setPalette(palette);
}

TzfrmRelatie *TOrdkMut::QuickSearch() const { return m_quickSearch.data(); }

TStrList TOrdkMut::HeaderList()
{
    TStrList list;
    Model().CollectFields(list);
    return list;
}

// ---- record operations ----

void TOrdkMut::LoadRecord(TDbfTb &table)
{
    TAlgKop::LoadRecord(table);
    // Comes after the base class has filled the fields; earlier it would remember the values of
    // the previous order.
    m_rules->RememberLoadedValues();
    m_rules->SetLoadedOrder(GetFieldText(1), GetFieldText(2));
    if (TMutLabel *number = ValueLabel(2)) {
        QPalette palette = number->palette();
        const bool forecast = GetFieldText(81).trimmed() == u"J"_s;
        const bool templateOrder = GetFieldText(68).trimmed() == u"J"_s;
        number->setAutoFillBackground(forecast || templateOrder);
        // An order that is both forecast and template shows magenta: the forecast colour goes
        // first.
        palette.setColor(QPalette::Window, forecast ? QColor(Qt::magenta) : templateOrder ? QColor(Qt::yellow)
                                                                                           : QApplication::palette().color(QPalette::Base));
        number->setPalette(palette);
    }
    TDbfTb *memos = Tables().GetTable(TableIdRELMEMO);
    QString memo;
    if (memos != nullptr && !GetFieldText(4).trimmed().isEmpty()) {
        // The memo table's index is borrowed for this search and put back, so that other code
        // using the table keeps its own order.
        const int previous = memos->SetIndexNr(1);
        const QString key[1] = { GetFieldText(4) };
        // The found record is compared with the buyer once more, so a memo of another relation
        // cannot be shown.
        if (memos->FindKeyFields(key, TKeyFields { 1, 1 }) && memos->GetFieldPadded(1) == key[0]) {
            memo = memos->GetFieldText(2).trimmed();
        }
        memos->SetIndexNr(previous);
    }
    ShowBuyerMemo(memo);
    m_rules->RefreshHeaderDescriptions();
}

void TOrdkMut::ClearFields(int first, int last)
{
    // Whatever range is cleared, the window goes back to a new order of the current company: memo,
    // colour, remembered values and loaded key are dropped, and the company number and name are
    // filled in again.
    TAlgKop::ClearFields(first, last);
    ShowBuyerMemo(QString());
    if (TMutLabel *number = ValueLabel(2)) {
        number->setAutoFillBackground(false);
    }
    m_rules->ForgetRememberedValues();
    m_rules->SetLoadedOrder(QString(), QString());
    SetFieldText(1, CurrentCompanyNumber);
    SetFieldDescription(3, GetCompanyName(Tables().GetTable(TableIdBEDRF), CurrentCompanyNumber).trimmed());
}

bool TOrdkMut::WriteRecord()
{
    // Works on a copy of the fields. When the store refuses, the window keeps its values and stays
    // modified.
    TStrList fields = HeaderList();
    if (fields.Get(1).trimmed().isEmpty()) {
        fields.Put(1, CurrentCompanyNumber);
    }
    // A header never stored carries a blank record status: the store then
    // numbers it. Whether the number is in ORDER decides, not the
    // description text beside it.
    if (!m_rules->OrderIsStored()) {
        fields.Put(39, u" "_s);
    }
    if (!WriteOrderRecord(Venster.data(), Model().LockWindowId(), fields)) {
        return false;
    }
    // The store can change the list, for example by giving a new order its number. These fields
    // are copied back so that the next save starts from what was stored.
    SetFieldText(2, fields.Get(2));
    SetFieldText(39, fields.Get(39));
    for (int f : { 41, 70, 76, 82 }) {
        SetFieldText(f, fields.Get(f));
    }
    // Field 2 has to hold its final number before the loaded order and the current key are renewed
    // from it.
    m_rules->SetLoadedOrder(GetFieldText(1), GetFieldText(2));
    Model().BuildKey(Model().CurrentKey());
    Model().SetModified(false);
    return true;
}

void TOrdkMut::Save()
{
    // Read and reset at once, so that an early return below does not leave it set for the next
    // save.
    const bool saveOnly = m_saveButtonActive;
    m_saveButtonActive = false;
    int field = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(field);
    if (NumberRefused()) {
        return;
    }
    // FieldExit answers with a position. With 30 positions, 31 means that nothing holds the save
    // back, while 7 sends the cursor to the field at position 7.
    const int p = FieldExit(field, order_header::kExitCheck);
    if (p <= Model().PositionCount()) {
        QApplication::beep();
        EnterField(Model().IsPosition(p) ? Model().FieldAt(p) : field);
        SayMissingField(p);
        return;
    }
    // An EKT message gets a date and time of now where they are blank. This precedes WriteRecord,
    // so the stored order and the list given to the hook both carry them.
    if (m_buttonKind == kEkt) {
        if (GetFieldText(18).trimmed().isEmpty()) {
            SetFieldText(18, TodayText(1));
            SetFieldText(21, TodayText(3));
        }
        if (GetFieldText(24).trimmed().isEmpty()) {
            SetFieldText(24, NormalizeTimeText(NowTimeText(2)).trimmed());
        }
    }
    if (!WriteRecord()) {
        EnterField(field);
        return;
    }
    field = Model().FieldAt(1);
    const int kind = m_buttonKind;
    // An open mode other than 0 is a window for one order: after a successful save it reports back
    // and closes. Cart loading is the exception and leaves it open.
    if (OpenMode() != 0) {
        if (kind == kCartLoading) {
            EnterField(field);
            FollowUp(kind);
            return;
        }
        // The window of one order does the button's work before it closes;
        // an action that cannot run keeps the window open.
        if (kind != kNoButton && !saveOnly && !RunFollowUp(kind)) {
            EnterField(field);
            return;
        }
        // The caller is told the key of the stored order, and only while the widget that opened
        // this window still exists.
        if (m_onChosen && Maker) {
            TSltlArr key;
            Model().BuildKey(key);
            QStringList values;
            for (const QString &part : key) {
                values.append(part);
            }
            m_onChosen(Venster.data(), Table(), values);
        }
        CloseSoon();
        return;
    }
    EnterField(field);
    // Without a button, kNoButton reaches the default of RunFollowUp, so a save that is not marked
    // as save only moves on to the lines.
    if (!saveOnly) {
        FollowUp(kind);
    }
}

void TOrdkMut::FollowUp(int kind) { RunFollowUp(kind); }

bool TOrdkMut::RunFollowUp(int kind)
{
    const TOrderWindowHooks &hooks = OrderWindowHooks();
    // The last argument is the mode handed to the hook. The default branch reports true whether or
    // not the lines window opened.
    switch (kind) {
    case kCartLoading:
        return RunHook(hooks.openCartLoading, u"De belading"_s, 1);
    case kDeliveryDocket:
        return RunHook(hooks.printDeliveryDocket, u"Het afdrukken van de afleverbon"_s, 10);
    case kInvoice:
        return RunHook(hooks.printInvoice, u"Het afdrukken van de factuur"_s, 1);
    case kForecast:
        return RunHook(hooks.showSalesForecast, u"De verkoopprognose"_s, 0);
    case kEkt:
        return RunHook(hooks.createEktMessage, u"Het EKT-bericht"_s, 0);
    default:
        OpenLines(header_lines::kLinesEdit);
        return true;
    }
}

bool TOrdkMut::RunHook(const TOrderWindowHooks::THook &hook, const QString &what, int mode)
{
    // There are three ways to fail: an empty hook gives a message, an exception is logged with its
    // text, and a refusal is logged as not started. All return false, which lets Save keep a
    // one-order window open.
    if (!hook) {
        ShowGlyphMessage(2, what + QString::fromUtf8(kActionNotAvailable), QStringList(), 5);
        return false;
    }
    try {
        if (hook(*this, HeaderList(), mode)) {
            return true;
        }
    } catch (const std::exception &error) {
        // The print windows report their own trouble; what escapes them is
        // logged, never swallowed.
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(what + u": "_s + QString::fromLocal8Bit(error.what()), QStringList(), true, 0);
        }
        return false;
    }
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(what + u" kon niet worden gestart."_s, QStringList(), true, 0);
    }
    return false;
}

void TOrdkMut::CloseSoon()
{
    m_timer.stop();
    QPointer<TAlgChldVen> window = Venster;
    // Closing waits until control is back in the event loop, because it may take this worker along
    // while one of its methods is still running. A window destroyed before then cancels the call.
    QTimer::singleShot(0, window.data(), [window] {
        if (window) {
            window->close();
        }
    });
}

void TOrdkMut::Delete()
{
    // Nothing is deleted here: with a complete key the lines window opens in its delete mode, and
    // LinesClosed deals with the result.
    if (GetFieldText(1).trimmed().isEmpty() || GetFieldText(2).trimmed().isEmpty()) {
        EnterField(CurrentField());
        return;
    }
    OpenLines(header_lines::kLinesDelete);
}

// ---- the lines ----

void TOrdkMut::OpenLines(int mode)
{
    LeaveField(CurrentField());
    // The checks are those of Save: a field that still needs input gets the cursor, and the lines
    // stay closed.
    if (NumberRefused()) {
        return;
    }
    const int p = FieldExit(CurrentField(), order_header::kExitCheck);
    if (p <= Model().PositionCount()) {
        QApplication::beep();
        EnterField(Model().IsPosition(p) ? Model().FieldAt(p) : CurrentField());
        SayMissingField(p);
        return;
    }
    if (mode == header_lines::kLinesDelete) {
        TSltlArr key;
        // Deleting never stores the header first. The order has to be found in the table and
        // MayDelete has to agree.
        if (!BuildKey(key) || !LocateRecord(key) || !MayDelete()) {
            QApplication::beep();
            EnterField(CurrentField());
            return;
        }
    } else if (Model().Modified() || !m_rules->OrderIsStored()) {
        // Moving on to the lines stores the header without a question.
        if (!WriteRecord()) {
            EnterField(CurrentField());
            return;
        }
        // Called for what the rules do with the order just stored; the position it returns is not
        // used.
        FieldExit(2, order_header::kExitCheck);
    }
    BuildKey(Model().BuiltKey());
    if (!CreateLinesWindow(mode)) {
        EnterField(CurrentField());
    }
}

bool TOrdkMut::CreateLinesWindow(int mode)
{
    TStrList header = HeaderList();
    // The lines window receives field 27, the invoice number, as it is stored and not as the
    // window shows it.
    if (m_rules->OrderIsStored()) {
        header.Put(27, m_rules->StoredField(27));
    }
    const TOrderWindowHooks::THook &hook = OrderWindowHooks().openLines;
    if (!hook) {
        ShowGlyphMessage(2, QString::fromUtf8(kLinesNotAvailable), QStringList(), 5);
        return false;
    }
    try {
        // An exception while the lines window is being opened is logged and counts as not opened,
        // so OpenLines puts the cursor back.
        return hook(*this, header, mode);
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Orderregels: "_s + QString::fromLocal8Bit(error.what()), QStringList(), true, 0);
        }
        return false;
    }
}

bool TOrdkMut::OpenLinesWindowWith(int mode, const std::function<TAlgChldVen *(const TLinesRequest &)> &open)
{
    return OpenLinesWindow(mode, TableIdORDREG, open);
}

void TOrdkMut::LinesClosed(QWidget *sender, const TStrList &headerValues, int mode)
{
    // After a delete the base class does the work, and a window for one order then closes because
    // its order has been dealt with.
    if (mode == header_lines::kLinesDelete) {
        TAlgKop::LinesClosed(sender, headerValues, mode);
        if (OpenMode() != 0) {
            CloseSoon();
        }
        return;
    }
    // The window may show another order by the time the lines close. Values that do not match on
    // fields 1, 2 and 3, or that come with a mode other than 1, 3 or 10, are ignored.
    const bool same = headerValues.Get(1) == GetFieldText(1) && headerValues.Get(2) == GetFieldText(2)
        && headerValues.Get(3) == GetFieldText(3);
    if (!same || (mode != 1 && mode != 3 && mode != 10)) {
        return;
    }
    Model().SetModified(false);
    TStrList list = headerValues;
    // The header's trip: the one every line with a trip shares, blank when
    // the lines lie on different trips.
    if (TDbfTb *lines = Tables().GetTable(TableIdORDREG)) {
        // Lines are keyed by the company in three places followed by the order number, so company
        // "1" gives two blanks, 1 and then the number.
        const QString orderKey = GetFieldText(1).left(3).rightJustified(3) + GetFieldText(2);
        const int previous = lines->SetIndexNr(1);
        const QString key[1] = { orderKey };
        lines->FindKeyFields(key, TKeyFields { 1, 1 });
        QString trip;
        bool differ = false;
        for (; !lines->Eof() && lines->GetFieldPadded(1) == orderKey; lines->Next()) {
            const QString lineTrip = lines->GetFieldPadded(65);
            // Lines without a trip do not count: trips 12, blank and 12 give 12 for the header,
            // while 12 and 15 give blanks.
            if (lineTrip.trimmed().isEmpty()) {
                continue;
            }
            if (trip.isEmpty()) {
                trip = lineTrip;
            } else if (trip != lineTrip) {
                differ = true;
            }
        }
        lines->SetIndexNr(previous);
        const QString headerTrip = differ ? QString(lines->FieldSize(65), QLatin1Char(' ')) : trip;
        // When no line has a trip, the header keeps the one it has. A changed trip marks the
        // header as modified so that it gets stored later.
        if (!trip.isEmpty() && headerTrip != list.Get(71)) {
            list.Put(71, headerTrip);
            SetFieldText(71, headerTrip);
            Model().SetModified(true);
        }
    }
    if (mode == 1 || mode == 10) {
        // After modes 1 and 10 the switch decides whether the window is emptied or keeps the
        // order, with field 40 read again from the stored record.
        if (IsSystemSwitch36(nullptr)) {
            ClearFields(1, Model().RowCount() - 1);
        } else {
            SetFieldText(40, m_rules->StoredField(40));
        }
    } else {
        for (int f = 1; f < Model().RowCount() && f < list.Count(); ++f) {
            // Taken from the corrected list and not from headerValues, or the trip worked out
            // above would be overwritten. The loop stops at the shorter of the two field counts.
            SetFieldText(f, list.Get(f));
        }
    }
    m_rules->RefreshHeaderDescriptions();
    EnterField(Model().FieldAt(1));
}

// ---- fields ----

int TOrdkMut::PositionAfter(int field, const TFieldExitResult &result, int mode)
{
    const int position = Model().PositionOf(field);
    bool valid = result.accepted;
    // A refused field keeps its own position. An accepted one at position 5 with advance 2 goes to
    // 7 and so passes over position 6.
    int next = result.accepted ? position + result.advance : position;
    // A skipped field that is not in this layout does not hold the cursor.
    if (result.accepted && next > Model().PositionCount() + 1) {
        next = Model().PositionCount() + 1;
    }
    return NextPosition(field, mode, valid, m_rules->RequiredFields(), next);
}

void TOrdkMut::SayMissingField(int p)
{
    if (!Model().IsPosition(p)) {
        return;
    }
    const int field = Model().FieldAt(p);
    const std::vector<int> required = m_rules->RequiredFields();
    // Speaks only when the field is both required and blank. For a field refused for another
    // reason the caller's beep is the only signal from here.
    if (std::find(required.begin(), required.end(), field) == required.end() || !Model().FieldBlank(field)) {
        return;
    }
    ShowGlyphMessage(2, u"Het veld \"%1\" moet ingevuld worden."_s.arg(Model().Row(field).prompt.trimmed()),
                     QStringList(), 5);
}

int TOrdkMut::FieldExit(int field, int mode)
{
    // Zero means that no field is current; the first position then stands in. The result is a
    // position, which callers turn into a field with FieldAt.
    if (field == 0) {
        field = Model().FieldAt(1);
    }
    const TFieldExitResult result = m_rules->FieldExit(field, mode);
    return PositionAfter(field, result, mode);
}

bool TOrdkMut::FieldSearch(int field, int mode)
{
    const TOrderSearch search = m_rules->FieldSearch(field, mode, OpenMode() != 0);
    return StartSearch(search, field);
}

bool TOrdkMut::StartSearch(const TOrderSearch &search, int field)
{
    // True means that the request has been dealt with, not that a window opened: an
    // acknowledgement that does not exist gives a message and still returns true, so
    // SmallButtonClick does not beep.
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(value->width() + 4, 0)) : QPoint();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    auto indexPosition = [&](int tableId, int number) {
        TDbfTb *table = Tables().GetTable(tableId);
        if (table == nullptr) {
            return 1;
        }
        const QString prefix = TableNameOf(tableId).trimmed();
        // Indexes are found by tag, the table name plus a number, such as RELATIE31. The engine
        // counts from 0 and the search windows from 1, so a tag found at 4 gives 5.
        const int at = table->Engine().FindIndex(prefix + QString::number(number));
        if (at >= 0) {
            return at + 1;
        }
        // The tag is not in this data dictionary: by number or by name.
        if (tableId == TableIdRELATIE) {
            const int byName = table->Engine().FindIndex(u"RELATIE31"_s);
            // Relations are searched by index 1 when the text looks like a number or the name
            // index is absent, otherwise by name. For other tables the number itself is used if
            // there are that many indexes.
            return StartsLikeNumber(search.startText) || byName < 0 ? 1 : byName + 1;
        }
        return number <= table->IndexCount() ? number : 1;
    };
    switch (search.kind) {
    case TOrderSearch::Kind::None:
        return false;
    case TOrderSearch::Kind::Record:
    case TOrderSearch::Kind::OrderWithLines: {
        const int index = indexPosition(search.tableId, search.indexNumber);
        // The order search with the lines below it belongs to the logistics
        // windows; without them the plain filtered search takes its place.
        if (search.kind == TOrderSearch::Kind::OrderWithLines) {
            if (const auto &withLines = OrderWindowHooks().openOrderSearchWithLines) {
                return withLines(*this, search, point, field, index);
            }
        }
        if (search.filterField > 0) {
            return OpenFilteredRecordSearch(search.tableId, point, field, search.startText, search.descriptionField,
                index, none, search.filterValue, search.filterField);
        }
        return OpenRecordSearch(search.tableId, point, field, search.startText, search.descriptionField, index);
    }
    case TOrderSearch::Kind::QuickSearch: {
        QPointer<TOrdkMut> self(this);
        auto *form = new TzfrmRelatie(Eignr.data(),
            [self](QObject *, TzfrmRelatie *, TDbfTb *table, const QString &description, const QString &number,
                int asked) {
                if (self) {
                    // Adding 1000 marks the answer as coming from the quick search: field 4
                    // returns as tag 1004. The guarded pointer covers a form that outlives this
                    // window.
                    self->ReceiveChoice(nullptr, table, asked + 1000, number, description);
                }
            },
            this, field);
        form->SetRelationTypeFilter(search.quickKind);
        form->SelectSearchKey(search.quickKey);
        form->SetSearchText(search.startText);
        QPoint at(10, 100);
        if (Venster) {
            at += Venster->FrameGeometry().topLeft();
        }
        form->ShowAt(at);
        m_quickSearch = form;
        return true;
    }
    case TOrderSearch::Kind::Calendar: {
        QPointer<TOrdkMut> self(this);
        return OpenCalendar(this, point, field, search.calendarStart,
            [self](QObject *sender, TDbfTb *table, int tag, const QString &date, const QString &text) {
                if (self) {
                    self->ReceiveChoice(sender, table, tag, date, text);
                }
            });
    }
    case TOrderSearch::Kind::Acknowledgement:
        if (!search.acknowledgementFound) {
            // An order without an acknowledgement is a normal answer, not a failed search.
            ShowGlyphMessage(1, u"Order is niet bevestigd"_s, QStringList(), 5);
            return true;
        }
        if (!ShowAperakForReference(Venster.data(), Eignr.data(), search.letterNumber, search.letterVersion)) {
            ShowGlyphMessage(2, u"Foutbevestiging is niet aangetroffen"_s, QStringList(), 5);
        }
        return true;
    }
    return false;
}

void TOrdkMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // Tags above 1000 come from the quick search, so 1004 is field 4; tag 102 stands for field 2.
    // Tags that then name no field of this layout go to the base class unchanged.
    const bool quick = tag > 1000;
    int field = quick ? tag - 1000 : tag;
    if (field == 102) {
        field = 2;
    }
    if (!Model().IsField(field)) {
        TAlgKop::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    m_quickSearch = nullptr;
    if (quick && keyText.trimmed().isEmpty()) {
        // Escape in the quick search: the field stays as it was.
        EnterField(field);
        return;
    }
    // The header counts as modified only when the rules say that the choice changed something.
    if (m_rules->ReceiveChoice(field, table, fieldText, keyText, quick)) {
        Model().SetModified(true);
    }
    // A quick-search choice for field 73 is checked as if it had been made in field 72, and the
    // cursor goes on from there.
    if (quick && field == 73) {
        field = 72;
    }
    const int p = FieldExit(field, order_header::kExitEnter);
    EnterField(Model().IsPosition(p) ? Model().FieldAt(p) : field);
}

bool TOrdkMut::EditorKeyDown(MutItem *editor, QKeyEvent *event)
{
    const int field = CurrentField();
    switch (event->key()) {
    case Qt::Key_F1:
        ShowOrderFieldHelp(field);
        return true;
    case Qt::Key_F2:
        // Uses the same route as the small buttons. On field 2 this search mode lists forecast
        // orders, as the hint of that field tells the user.
        if (field == 2 || field == 4) {
            SmallButtonClick(field, order_header::kSearchName);
            return true;
        }
        break;
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F5:
        if (field == 4) {
            const int mode = event->key() == Qt::Key_F3 ? order_header::kSearchFH
                : event->key() == Qt::Key_F4            ? order_header::kSearchPlantion
                                                        : order_header::kSearchRheinMaas;
            SmallButtonClick(4, mode);
            return true;
        }
        break;
    case Qt::Key_F11:
        // Without an order number there is nothing to delete, and the key goes on to the base
        // class.
        if (!GetFieldText(2).trimmed().isEmpty()) {
            Delete();
            return true;
        }
        break;
    default:
        break;
    }
    return TAlgKop::EditorKeyDown(editor, event);
}

void TOrdkMut::FormActivate()
{
    // Activation can arrive before the window is ready for input; the base class then does not get
    // to enter a field.
    if (Ready()) {
        TAlgKop::FormActivate();
    }
}

void TOrdkMut::TimerTick()
{
    // Renews the descriptions beside the fields without touching what the user is typing in them.
    if (Venster && Ready()) {
        m_rules->RefreshHeaderDescriptions();
    }
}

void TOrdkMut::ShowOrderFieldHelp(int field)
{
    // The help form applies neither to invoice sales methods nor to fields outside the list below;
    // both cases end with a message instead.
    if (IsFacSalesMethod(GetFieldText(14))) {
        ShowGlyphMessage(2, u"Er is geen invoerhulp beschikbaar bij het maken van een factuur."_s, QStringList(), 5);
        return;
    }
    static const int kHelped[] = { 1, 4, 5, 6, 7, 8, 14, 19, 25 };
    if (std::find(std::begin(kHelped), std::end(kHelped), field) == std::end(kHelped)) {
        ShowGlyphMessage(
            2, u"De informatie uit deze kolom heeft niet direct invloed op de aanvoerbrief."_s, QStringList(), 5);
        return;
    }
    std::array<bool, 4> switches { false, false, false, false };
    GetAuctionOrderHelpSwitches(nullptr, m_rules->Auction(), switches);
    // The four switches of the auction choose its form; the first says
    // whether that is the VBA form.
    TOrdHlpVen help(Venster.data(), switches[0], field);
    help.exec();
}

// ---- binding ----

void CloseWithOrderWindow(TOrdkMut &worker, QWidget *documentWindow)
{
    // Only for open mode 0. A window for one order closes itself right after the button's work in
    // Save, and would take the document it has just started along with it.
    if (worker.OpenMode() != 0 || !worker.Venster || documentWindow == nullptr) {
        return;
    }
    QPointer<QWidget> document = documentWindow;
    // The document window is the context of the connection, so closing it first also ends the
    // connection.
    QObject::connect(worker.Venster.data(), &QObject::destroyed, documentWindow, [document] {
        if (document) {
            document->close();
        }
    });
}

void BindOrderWindowClasses()
{
    // Fills the hooks for the lines and the invoice, then registers the class by name, so that
    // code asking for "TOrdkMut" gets this window without including its header.
    BindOrderLinesWindow();
    BindOrderHeaderInvoice();
    BindEditClass(u"TOrdkMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TOrdkMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
