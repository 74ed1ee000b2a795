/*
 * Runs the window for the header of a received order: finding it, showing its state, and saving,
 * processing or printing it. A typed or chosen order goes through FieldExit and OrderIdExit to
 * LoadRecord, which also opens the lines window. m_loadedHeader holds the fields as last loaded or
 * saved, and WriteRecord passes it along with the present ones. Plain save, process and print
 * share Save and differ by m_saveKind, which RunWithSaveKind sets for one call. The lines window
 * reports back through LinesClosed, which can update or empty the header.
 */
#include "florecom/ui/received_order_header_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/florecom_order_queries.h"
#include "florecom/received_order_header.h"
#include "florecom/ui/received_order_lines_window.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "orders/ui/received_order_print.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <exception>

using namespace Qt::StringLiterals;
using namespace fe_header;

namespace {

constexpr quint16 kNoSwitches[5] = {0, 0, 0, 0, 0};
constexpr TColor kWarningColour = 7632103; // red 231, green 116, blue 116

void LogShown(const QString &text, double seconds)
{
    // Without a logger the text is dropped, so callers need not test for one.
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    }
}

// A TColor has red in its lowest byte, then green, then blue. The warning colour 7632103 is
// hexadecimal 7474E7, which gives red E7 (231), green 74 (116) and blue 74 (116).
QColor ColourOf(TColor colour) { return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)); }

} // namespace

TFEOrdkMut::TFEOrdkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                       const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgKop(owner)
{
    // An exception from Build ends here as a message, so the constructor completes and the window
    // can be closed in the normal way. When Build returns false the window closes without this
    // message.
    bool ok = false;
    try {
        ok = Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen));
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        ok = false;
    }
    if (!ok && Venster) {
        Venster->close();
    }
}

TFEOrdkMut::~TFEOrdkMut() = default;

bool TFEOrdkMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                       const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    std::vector<TTableSpec> tables;
    for (const char *name : {"VALUTA", "ORDER", "ORDREG", "ORDSORT", "FEORDR", "FEORDS", "RELATIE", "RLCONT",
                             "BETWIJZE", "BEDRF", "LOCATIE", "KEUZE", "PROD", "PRDSS", "DCSALDO", "INSTEL", "FUST",
                             "VBNPROD", "FEORD", "AFLOC", "FEORDC", "LAND", "VSTLOC"}) {
        tables.emplace_back(QString::fromLatin1(name));
    }
    // The table this window edits must be among those opened above, because the layout and the key
    // take their field sizes from it.
    if (!OpenTables(tables) || Tables().GetTable(tableId) == nullptr) {
        return false;
    }
    GetCompanyDefaultAuction(Tables().GetTable(TableIdBEDRF), CurrentCompanyNumber, m_auction, m_location);
    const bool handHeld = GetGlobalsQZT().HandHeldMode;
    const bool exportOption = IsPackageSwitchOn(nullptr, 62);
    // The layout is declared before Initialise, while the rows of the model are adjusted only
    // after it.
    DeclareLayout(handHeld, exportOption);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    Model().Row(kOrderId).prompt = u"Afzender - Order ID"_s;
    // Order number and version are shown but cannot be typed.
    for (int field : {kOrderNumber, kVersion}) {
        Model().Row(field).editable = false;
    }
    for (const auto &[field, width] : std::initializer_list<std::pair<int, int>>{
             {2, 20}, {3, 20}, {10, 20}, {23, 20}, {15, 15}, {28, 15}, {6, 35}, {17, 35}, {18, 35}, {27, 35},
             {34, 35}, {35, 35}}) {
        // A field that the chosen layout leaves out has no position and is skipped, so one list
        // serves both the hand-held and the wide layout.
        if (Model().IsPosition(Model().PositionOf(field))) {
            SetDescriptionWidth(field, width);
        }
    }
    for (const auto &[field, factor] : std::initializer_list<std::pair<int, double>>{
             {2, 0.5}, {6, 1.65}, {8, 0.9}, {15, 0.5}, {16, 0.5}, {17, 1.65}, {18, 1.65}, {20, 0.9}, {27, 1.65},
             {37, 0.25}}) {
        if (Model().IsField(field)) {
            Model().Row(field).widthFactor = factor;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    // Moves labels that LayoutFields has placed, so it cannot come earlier.
    ArrangeFields();
    AddBottomButtons();
    SetFieldText(kCompany, CurrentCompanyNumber);
    // Any mode but 0 opens one given record. This branch returns before the search buttons, the
    // hints and the automatic order list are set up.
    if (openMode != 0) {
        if (Venster) {
            Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen Order"_s : u"Muteren Order"_s);
        }
        if (keyValues.size() >= 3) {
            TSltlArr key;
            // Each part is filled with spaces to its field size, because the stored keys have that
            // width. If no record is found, the window still opens, without an order.
            key[0] = PadRight(keyValues.at(0).trimmed(), std::uint16_t(Table()->FieldSize(kCompany)), QLatin1Char(' '));
            key[1] = PadRight(keyValues.at(1), std::uint16_t(Table()->FieldSize(kOrderId)), QLatin1Char(' '));
            key[2] = PadRight(keyValues.at(2), std::uint16_t(Table()->FieldSize(kBuyer)), QLatin1Char(' '));
            if (LocateRecord(key)) {
                LoadRecord(*Table());
            }
        }
        // Loading may have made a field current; only when it did not does the first field get the
        // cursor.
        EnterField(CurrentField() != 0 ? CurrentField() : Model().FieldAt(1));
        return true;
    }
    std::vector<int> searched;
    for (int field : {2, 6, 17, 23, 27, 28}) {
        if (Model().IsPosition(Model().PositionOf(field))) {
            searched.push_back(field);
        }
    }
    AddSearchButtons(searched);
    std::vector<int> viewed;
    QStringList captions;
    // These are the fields for which FieldSearch shows a relation instead of a list, so they get a
    // view button as well.
    for (int field : {6, 17, 27}) {
        if (Model().IsPosition(Model().PositionOf(field))) {
            viewed.push_back(field);
            captions << u"..."_s;
        }
    }
    AddItemButtons(viewed, captions);
    for (int field : viewed) {
        if (TItemButton *button = ItemButton(field)) {
            button->setToolTip(u"Bekijken"_s);
        }
    }
    // No typing hints for kind 2, which the window titles as deleting.
    if (kindWord != 2) {
        const QString search = u"[Tab] = Zoeken"_s + u" ... "_s;
        for (int field : {3, 23, 28}) {
            SetFieldHint(field, search);
        }
        for (int field : {6, 17, 27}) {
            SetFieldHint(field, u"[Tab] = bekijken ... "_s);
        }
        SetFieldHint(kAddToOrder, u"'T'=Toevoegen aan eerdere order   ' '=Niet toevoegen aan eerdere order"_s);
    }
    EnterField(Model().FieldAt(1));
    // The window opens with the list of the company's received orders, once
    // it stands as the main window's child.
    QPointer<TFEOrdkMut> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->Venster && !self->Venster->IsClosing()) {
            // The field is left before the search opens. If the search does not open, the cursor
            // goes back to the order ID, so the window is never without a current field.
            self->LeaveField(self->CurrentField());
            if (!self->FieldSearch(kOrderId, 2)) {
                self->EnterField(kOrderId);
            }
        }
    });
    return true;
}

void TFEOrdkMut::DeclareLayout(bool handHeld, bool exportTab)
{
    if (handHeld) {
        // The hand-held layout keeps seven fields in the main area and moves the others it shows
        // to tabs.
        SetMainFields({2, 10, 7, 23, 16, 28, 40});
        AddTab(u"Afzender"_s, {6, 37}, QLatin1Char(' '), 0);
        AddTab(u"Status"_s, {11, 12, 30, 31}, QLatin1Char(' '), 0);
        AddTab(u"Orderinfo"_s, {3, 4, 8, 24}, QLatin1Char(' '), 0);
        return;
    }
    // The order of this list matters beyond the looks: FieldExit and OrderIdExit move on by a
    // fixed number of positions, so adding or moving a field changes where those steps end. Each
    // field of the right-hand column must also be in this list.
    SetMainFields({2, 3, 4, 17, 10, 8, 24, 16, 11, 12, 30, 31, 23, 28, 40, 15, 36});
    SetRightColumnFields({4, 24, 23, 28, 40, 12, 31, 15, 36});
    AddTab(u"Afzender"_s, {6, 37}, QLatin1Char(' '), 0);
    if (exportTab) {
        AddTab(u"Export"_s, {38}, QLatin1Char(' '), 0);
    }
}

void TFEOrdkMut::ArrangeFields()
{
    // Each pair shares one row: the second stands right of the first's
    // description, unless the layout put it in the right-hand column already.
    for (const auto &[first, second] : {std::pair{3, 4}, std::pair{8, 24}, std::pair{11, 12}, std::pair{30, 31}}) {
        TMutLabel *a = ValueLabel(first);
        TMutLabel *b = ValueLabel(second);
        // Skips a pair when a label is missing, when the two stand on different pages, or when the
        // second is already to the right.
        if (a == nullptr || b == nullptr || a->parentWidget() != b->parentWidget() || b->x() > a->x()) {
            continue;
        }
        QLabel *prompt = PromptLabel(second);
        const int promptX = prompt != nullptr ? prompt->x() : b->x();
        QLabel *description = DescriptionLabel(first);
        // The row moves by an offset, measured from its prompt if it has one. If the first field's
        // texts end at x 300 and the second's prompt is at 20, the move is 300 + 10 - 20 = 290 to
        // the right; with the rows at y 100 and 125 it is 25 up.
        const int right = std::max(a->geometry().right(), description != nullptr ? description->geometry().right() : 0);
        MoveFieldRow(second, right + 10 - promptX, a->y() - b->y());
    }
}

void TFEOrdkMut::AddBottomButtons()
{
    QPushButton *lines = LinesButton();
    // The new buttons take their size and place from these two, so without either of them none are
    // added.
    if (lines == nullptr || DeleteButton() == nullptr) {
        return;
    }
    // The ampersand gives the button its keyboard shortcut; the test prevents a second one, which
    // would show as a plain character.
    if (!lines->text().startsWith(QLatin1Char('&'))) {
        lines->setText(u"&"_s + lines->text());
    }
    const int width = DeleteButton()->width();
    const int height = DeleteButton()->height();
    const int y = lines->y();
    int left = lines->x();
    // From here left runs along the button row: the process button takes the old place of the
    // lines button, which moves behind it, print follows, and delete closes the row.
    m_processButton = AddButton(Venster.data(), ButtonBar(), u"&Verwerken"_s, width, height, left);
    m_processButton->move(m_processButton->x(), y);
    lines->move(left, y);
    left += lines->width();
    m_printButton = AddButton(Venster.data(), ButtonBar(), u"&Afdrukken"_s, width, height, left);
    m_printButton->move(m_printButton->x(), y);
    DeleteButton()->move(left, DeleteButton()->y());
    // With option 62 the received orders are handed to another program:
    // that program answers and converts them, not this window.
    m_processButton->setVisible(!IsPackageSwitchOn(nullptr, 62));
    m_printButton->show();
    connect(m_processButton, &QPushButton::clicked, this, [this] { ProcessButtonClick(); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
}

// ---- the order state ----

TStrList TFEOrdkMut::HeaderList()
{
    // The index in the list is the field number, which WriteRecord relies on when it puts the
    // values back.
    TStrList list;
    Model().CollectFields(list);
    return list;
}

void TFEOrdkMut::CompanyIfBlank()
{
    // The company is the first part of the record key. FieldExit, FieldSearch and WriteRecord call
    // this first, so that a key is not built or stored without it.
    if (IsBlank(GetFieldText(kCompany))) {
        SetFieldText(kCompany, CurrentCompanyNumber);
    }
}

void TFEOrdkMut::ShowOrderState()
{
    // Fills only descriptions and colours, never a field value, so it can be called again at any
    // time without marking the order as changed.
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    SetFieldDescription(kOrderId,
                        GetFieldText(kTestOrder).trimmed() == QLatin1String("J") ? u"Dit is een test-order"_s : QString());
    for (int field : {kSender, kBuyer}) {
        // An empty EAN clears the description, so no name of an earlier order stays behind. The
        // dates below are treated the same way.
        const QString ean = GetFieldText(field).trimmed();
        SetFieldDescription(field, ean.isEmpty() ? QString() : GetRelationNameByEan(relations, ean).trimmed());
    }
    for (int field : {kReactionDate, kDeliveryDate}) {
        const QString date = GetFieldText(field);
        SetFieldDescription(field, IsBlank(date) ? QString() : DayNameText(date.trimmed()));
    }
    SetFieldDescription(kCartCount,
                        GetChoiceText(Tables().GetTable(TableIdKEUZE), u"KARTYPE "_s, GetFieldText(kCartType)).trimmed());
    // A version other than 1 or a cart count: the buyer changed the order.
    const QColor normal = ValueLabel(kResponseMade) != nullptr
                              ? ValueLabel(kResponseMade)->palette().color(QPalette::WindowText)
                              : QColor(Qt::black);
    // The normal colour is taken from the response label, which is not coloured here. Taking it
    // from the label itself would pick up an earlier warning, and the field could not turn back
    // for the next order.
    auto colour = [&](int field, bool warn) {
        if (TMutLabel *label = ValueLabel(field)) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, warn ? ColourOf(kWarningColour) : normal);
            label->setPalette(palette);
        }
    };
    // The values are floating point, so they are compared with a margin: version 2 differs by 1
    // and is coloured, version 1 differs by 0 and is not.
    colour(kVersion, std::abs(GetFieldFloat(kVersion) - 1) > 0.0001);
    colour(kCartCount, std::abs(GetFieldFloat(kCartCount)) > 0.0001);
    // Counts from the date and time in the fields, whereas ShowDeadlineCountdown reads them from
    // the table.
    SetFieldDescription(kReactionTime,
                        FeReactionCountdown(FeReactionDeadline(GetFieldText(kReactionDate), GetFieldText(kReactionTime),
                                                               GetFieldText(kOrderTime)),
                                            Now()));
}

void TFEOrdkMut::ShowDeadlineCountdown()
{
    // The deadline the order was stored with.
    TSltlArr key = Model().CurrentKey();
    // LocateRecord puts the table on the order shown, so the values read below are the stored ones
    // and typing in the date or time does not move the deadline. Without an order the text is
    // cleared.
    if (IsBlank(key[1]) || !LocateRecord(key)) {
        SetFieldDescription(kReactionTime, QString());
        return;
    }
    TDbfTb *stored = Table();
    SetFieldDescription(kReactionTime,
                        FeReactionCountdownOnLeaving(FeReactionDeadline(stored->GetFieldPadded(kReactionDate),
                                                                        stored->GetFieldPadded(kReactionTime),
                                                                        stored->GetFieldPadded(kOrderTime)),
                                                     Now()));
}

// ---- record operations ----

void TFEOrdkMut::LoadRecord(TDbfTb &table)
{
    TAlgKop::LoadRecord(table);
    // Taken right after the fields are filled and before the user can type, because WriteRecord
    // hands it to the save as the state to compare with.
    m_loadedHeader = HeaderList();
    ShowOrderState();
    // Lets the window paint the order, so that it can be seen during the half second before the
    // lines window opens.
    QCoreApplication::processEvents();
    WaitSeconds(0.5);
    // An order without a sender gets no lines window.
    if (!IsBlank(GetFieldText(kSender))) {
        CreateLinesWindow(header_lines::kLinesEdit);
    }
}

bool TFEOrdkMut::WriteRecord()
{
    CompanyIfBlank();
    TStrList fields = HeaderList();
    // The return value tells whether the save succeeded. On failure the fields and m_loadedHeader
    // stay as they were, so the user can try again.
    if (!SaveFeOrderHeaderChanges(m_loadedHeader, fields)) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList(), 0);
        return false;
    }
    // The save gets the list itself and may have changed values in it, so they are put back into
    // the fields. The loop stops at the shorter of the two.
    for (int field = 1; field < Model().RowCount() && field < fields.Count(); ++field) {
        SetFieldText(field, fields.Get(field));
    }
    // Key, modified flag and snapshot are renewed only after the fields are filled, as setting a
    // field can affect them. The next save then compares with what is stored now.
    Model().BuildKey(Model().CurrentKey());
    Model().SetModified(false);
    m_loadedHeader = HeaderList();
    // An answered order is done with here; its print still wants it.
    if (fields.Get(kResponseMade).trimmed() == QLatin1String("J") && m_saveKind != kPrint) {
        ClearFields(1, Model().RowCount() - 1);
    }
    return true;
}

void TFEOrdkMut::ClearFields(int first, int last)
{
    TAlgKop::ClearFields(first, last);
    // Snapshot and current key go as well. With the old key left in place, OrderIdExit would take
    // the same order ID for the one already shown and not load it.
    m_loadedHeader = TStrList();
    Model().ClearCurrentKey();
    SetFieldText(kCompany, CurrentCompanyNumber);
    SetFieldDescription(kReactionTime, QString());
    SetFieldDescription(kOrderId, QString());
}

void TFEOrdkMut::Save()
{
    // A window opened on one given record leaves a plain save to the base class; processing and
    // printing always take the path below.
    if (OpenMode() != 0 && m_saveKind == kPlainSave) {
        TAlgKop::Save();
        return;
    }
    // Read and cleared at once, so that a save that stops halfway does not pass the flag on to the
    // next one.
    const bool fromButton = m_saveButtonActive;
    m_saveButtonActive = false;
    int field = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(field);
    // Mode 2 checks the fields for a save and gives the position to go to. A position past the
    // last one means that nothing was refused: with 20 positions, 21 goes on and 20 or lower stops
    // at that field.
    const int p = FieldExit(field, 2);
    if (p <= Model().PositionCount()) {
        QApplication::beep();
        EnterField(Model().IsPosition(p) ? Model().FieldAt(p) : field);
        return;
    }
    if (m_saveKind == kProcess) {
        // The lines are saved or dropped first, so the processing answers
        // what the grower decided; the lines window's answer may change the
        // order's flags in this window.
        if (!LinesMayClose()) {
            EnterField(field);
            return;
        }
        CloseLines();
    }
    // Asked only when something changed, and after the lines are closed, as their save can change
    // the header too. Any answer but the first returns to the field.
    if (Model().Modified() && ConfirmDataCorrect(Venster.data()) != kChoiceFirst) {
        EnterField(field);
        return;
    }
    // Copied, and the key built, before the write: WriteRecord empties the window for an answered
    // order unless it is being printed, and the stock booking below still needs these three.
    const QString company = GetFieldText(kCompany);
    const QString orderId = GetFieldText(kOrderId);
    const QString buyer = GetFieldText(kBuyer);
    Model().BuildKey(Model().BuiltKey());
    if (!WriteRecord()) {
        EnterField(field);
        return;
    }
    if (!Model().AllFieldsBlank()) {
        Model().CurrentKey() = Model().BuiltKey();
    }
    EnterField(Model().FieldAt(1));
    switch (m_saveKind) {
    case kProcess: {
        RunFlorEcomProcessing();
        // Stays 0 when the booking throws, so a failure gives one message and not two. Neither
        // kind of failure stops the lines from closing and the window from being emptied.
        int line = 0;
        try {
            line = BookFeOrderStock(Venster.data(), Model().LockWindowId(), company, orderId, buyer);
        } catch (const std::exception &error) {
            LogShown(u"Fout bij het Bijwerken van de Voorraad: "_s + QString::fromUtf8(error.what()), 5);
        }
        if (line > 0) {
            LogShown(FeStockFailureMessage(line), 5);
        }
        CloseLines();
        ClearFields(1, Model().RowCount() - 1);
        EnterField(Model().FieldAt(1));
        break;
    }
    case kPrint:
        // A save for the print leaves the order in the window.
        PrintReceivedOrder();
        break;
    default:
        // After a save that did not come from the button the user goes on to the lines; the button
        // leaves the header in front.
        if (!fromButton && LinesAllowed() && !Model().AllFieldsBlank()) {
            OpenLines(header_lines::kLinesEdit);
        }
        break;
    }
}

void TFEOrdkMut::RunWithSaveKind(QPushButton *button, int kind)
{
    // The button is disabled during the call, so a second click cannot start the same work while
    // Save waits for an answer. The QPointer covers the case that the button is gone when Save
    // returns.
    QPointer<QPushButton> guard(button);
    if (guard) {
        guard->setEnabled(false);
    }
    const int previous = m_saveKind;
    m_saveKind = kind;
    try {
        Save();
    } catch (...) {
        // The kind is put back on this way out too; otherwise a later plain save would run as
        // processing or printing.
        m_saveKind = previous;
        if (guard) {
            guard->setEnabled(true);
        }
        throw;
    }
    m_saveKind = previous;
    if (guard) {
        guard->setEnabled(true);
    }
}

void TFEOrdkMut::ProcessButtonClick() { RunWithSaveKind(m_processButton, kProcess); }

void TFEOrdkMut::PrintButtonClick() { RunWithSaveKind(m_printButton, kPrint); }

bool TFEOrdkMut::RunFlorEcomProcessing()
{
    // The processing is plugged in through a hook. As long as that is empty, the user gets a
    // message and the result is false.
    const TFeOrderProcessing &hook = FeOrderProcessingHook();
    if (!hook) {
        ShowGlyphMessage(2, u"De berichtverwerking is in deze versie nog niet beschikbaar."_s, QStringList(), 5);
        return false;
    }
    try {
        return hook();
    } catch (const std::exception &error) {
        // Turned into a log message and false, so an error in the processing does not break off
        // Save.
        LogShown(QString::fromUtf8(error.what()), 0);
        return false;
    }
}

int TFEOrdkMut::BookOrderStock()
{
    // Works on the order in the fields, so one must be shown. Save does not use it, since the
    // fields may be empty by that time.
    return BookFeOrderStock(Venster.data(), Model().LockWindowId(), GetFieldText(kCompany), GetFieldText(kOrderId),
                            GetFieldText(kBuyer));
}

void TFEOrdkMut::PrintReceivedOrder()
{
    // A print still open is brought forward rather than started twice.
    if (Eignr) {
        // Print windows are recognised by their worker. One that is already closing does not
        // count, so a new print can start beside it.
        for (TAlgChldVen *open : Eignr->findChildren<TAlgChldVen *>()) {
            if (!open->IsClosing() && dynamic_cast<TOrderBonDruk *>(open->Werker) != nullptr) {
                BringChildWindowToFront(open);
                return;
            }
        }
    }
    const QString company = GetFieldText(kCompany);
    const QString orderId = GetFieldText(kOrderId);
    const QString buyer = GetFieldText(kBuyer);
    // No order in the window: a beep, and no print is started.
    if (IsBlank(orderId)) {
        QApplication::beep();
        return;
    }
    if (!StartReceivedOrderPrint(Eignr.data(), company, orderId, buyer, 10)) {
        LogShown(u"Nieuw Venster kon Niet gemaakt worden"_s, 5);
    }
}

// ---- fields ----

int TFEOrdkMut::Steps(int field, int steps) const { return Model().PositionOf(field) + steps; }

QPoint TFEOrdkMut::FieldPoint(int field)
{
    // The lower left corner of the field on the screen, so that a search opens just beneath it. A
    // field that is not in the layout has no label and gives the point (0, 0).
    TMutLabel *label = ValueLabel(field);
    return label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
}

int TFEOrdkMut::OrderIdExit()
{
    // Gives the position to go to, or -1 when the order ID is blank or no such order exists;
    // FieldExit turns -1 into a refusal.
    SetFieldDescription(kOrderId, QString());
    TSltlArr key;
    if (!BuildKey(key) || IsBlank(key[1])) {
        return -1;
    }
    const TSltlArr &shown = Model().CurrentKey();
    // The same order is not read again, as that would overwrite what was typed in the other
    // fields.
    if (key[0] == shown[0] && key[1] == shown[1] && key[2] == shown[2]) {
        ShowOrderState();
        return Steps(kOrderId, 3);
    }
    if (!LocateRecord(key)) {
        return -1;
    }
    TDbfTb *orders = Table();
    // The question comes only while the response is made and the message flag is not yet "J". With
    // both flags "J" the order loads without it.
    if (orders->GetFieldPadded(kResponseMade).trimmed() == QLatin1String("J") &&
        orders->GetFieldPadded(kResponseMessage).trimmed() != QLatin1String("J")) {
        const int answer =
            ShowChoiceWindow(Venster.data(), 2, QString(), u"Wilt u verder gaan ?"_s, u"Ja"_s, u"Nee"_s, 0,
                             {u"Van deze Order is al een Response-bericht Gemaakt"_s,
                              u"evt Wijzigingen zullen Niet meer Bewaard worden"_s});
        if (answer != kChoiceFirst) {
            // The order shown stays; its key goes back into the fields.
            const TSltlArr kept = shown;
            // The table now stands on the order that was turned down, so it has to go back to the
            // shown one before its fields are read.
            if (!IsBlank(kept[1]) && LocateRecord(kept)) {
                SetFieldText(kOrderId, Table()->GetFieldPadded(kOrderId));
                SetFieldText(kBuyer, Table()->GetFieldPadded(kBuyer));
                ShowOrderState();
            } else {
                SetFieldText(kOrderId, QString());
            }
            return Model().PositionOf(kOrderId);
        }
    }
    // The cursor stays on the order ID after loading. Leaving it again with the same key takes the
    // short way above and moves on.
    LoadRecord(*orders);
    return Model().PositionOf(kOrderId);
}

bool TFEOrdkMut::ClickAlwaysAllowed(int field) const
{
    // The order ID stays within reach at all times, so that another order can be picked.
    return field == kOrderId;
}

void TFEOrdkMut::FormActivate()
{
    // An activation that arrives before the window is ready is ignored.
    if (Ready()) {
        TAlgKop::FormActivate();
    }
}

int TFEOrdkMut::FieldExit(int field, int mode)
{
    if (field == 0) {
        field = Model().FieldAt(1);
    }
    CompanyIfBlank();
    bool valid = true;
    // The steps count positions in the layout, not field numbers; the cases below overrule this
    // one where fields are to be passed over.
    int next = Steps(field, 1);
    switch (field) {
    case kOrderId: {
        const int position = OrderIdExit();
        valid = position >= 0;
        next = valid ? position : Model().PositionOf(field);
        break;
    }
    case kReactionTime:
        ShowDeadlineCountdown();
        next = Steps(field, 3);
        break;
    case kRemark: next = Steps(field, 3); break;
    case kHandled:
        valid = FeHandledStatusAccepted(GetFieldText(field));
        break;
    // With the line parties flag on "J" the cursor jumps nine positions instead of one.
    case kBuyer: next = Steps(field, GetFieldText(kLineParties).trimmed() == QLatin1String("J") ? 9 : 1); break;
    case kCarrier: {
        const QString value = GetFieldText(field);
        if (!IsBlank(value)) {
            TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
            // Relation numbers are stored right-aligned: in a field of 6, typed "12" becomes four
            // spaces and "12". Without the table the text is used as typed.
            const QString padded = relations != nullptr
                                       ? PadLeft(value.trimmed(), std::uint16_t(relations->FieldSize(1)), QLatin1Char(' '))
                                       : value;
            const std::array<QString, 1> key{padded};
            // The relation must also have "J" in field 33, the same condition that FieldSearch
            // lists carriers by, so a choice from that list fits here.
            valid = LookupDescriptionWhere(key, TKeyFields{1, 1}, TableIdRELATIE, DescriptionLabel(field), 2, u"J"_s, 33);
        } else {
            // A blank carrier is accepted; only the name of the previous one has to go.
            SetFieldDescription(field, QString());
        }
        break;
    }
    case kEmployee: {
        const QString value = GetFieldText(field);
        if (!IsBlank(value)) {
            const std::array<QString, 1> key{value};
            valid = LookupDescription(key, TKeyFields{1, 1}, TableIdMEDE, DescriptionLabel(field), 2);
        } else {
            SetFieldDescription(field, QString());
        }
        next = Steps(field, 2);
        break;
    }
    default: break;
    }
    // A refused field gets its own position, whatever step its case had set.
    return NextPosition(field, mode, valid, {}, valid ? next : Model().PositionOf(field));
}

bool TFEOrdkMut::FieldSearch(int field, int mode)
{
    // Mode 1 empties the field before searching. The order ID is spared, as it is part of the key
    // the order list starts from.
    if (mode == 1 && field != kOrderId) {
        SetFieldText(field, QString());
    }
    CompanyIfBlank();
    const QPoint point = FieldPoint(field);
    const QString text = GetFieldText(field).trimmed();
    switch (field) {
    case kOrderId: {
        const QString company = PadRight(GetFieldText(kCompany).trimmed(), std::uint16_t(Table()->FieldSize(kCompany)),
                                         QLatin1Char(' '));
        const std::array<QString, 3> key{company, GetFieldText(kOrderId), GetFieldText(kBuyer)};
        // Lists only the orders of this company and starts at the order in the fields.
        return OpenFilteredRecordSearchAt(TableIdFEORD, point, field, text, kOrderId, 1, kNoSwitches, company,
                                          kCompany, key);
    }
    // These fields have no list to choose from; the search key shows the relation behind the EAN,
    // and the result is true even when none is found.
    case kSender:
    case kBuyer:
    case 27: ShowRelation(field); return true;
    case kCarrier:
        // Text that starts like a number selects 13, other text 14.
        return OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 1, StartsLikeNumber(text) ? 13 : 14,
                                        kNoSwitches, u"J"_s, 33);
    case kEmployee: return OpenRecordSearch(TableIdMEDE, point, field, text, 1, 1);
    case 44:
    case 45:
    case 46:
    case 47:
    case 48:
    case 49:
        // Six fields share one list, the FEDOCTYP group of the choice table.
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 2, 1, kNoSwitches, u"FEDOCTYP"_s, 1);
    default: return TAlgMut::FieldSearch(field, mode);
    }
}

void TFEOrdkMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                               const QString &fieldText)
{
    // The tag is the number of the field the search was opened for; anything else belongs to the
    // base class.
    if (!Model().IsField(tag)) {
        TAlgKop::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if (tag == kOrderId && table != nullptr) {
        // The buyer is part of the order's key, so it is taken from the record together with the
        // order ID; the ID alone could lead to another buyer's order.
        SetFieldText(kOrderId, table->GetFieldPadded(kOrderId));
        SetFieldText(kBuyer, table->GetFieldPadded(kBuyer));
        Model().SetModified(true);
    } else if (tag == kOrderNumber && table != nullptr) {
        for (int field : {kCompany, kOrderNumber, kVersion}) {
            SetFieldText(field, table->GetFieldPadded(field));
        }
        Model().SetModified(true);
    } else {
        SetFieldText(tag, keyText);
        SetFieldDescription(tag, fieldText);
    }
    // A choice is handled like typed input, so choosing an order also loads it.
    const int next = FieldExit(tag, 1);
    // Only a next field in the main area gets the cursor. If the step leads beyond that, the
    // cursor stays on the chosen field.
    if (Model().IsPosition(next) && next <= Model().MainAreaEnd()) {
        EnterField(Model().FieldAt(next));
    } else {
        EnterField(tag);
    }
}

void TFEOrdkMut::ShowRelation(int field)
{
    const QString ean = GetFieldText(field).trimmed();
    const QString relation = FindRelationByEan(Tables().GetTable(TableIdRELATIE), ean);
    if (IsBlank(relation)) {
        QApplication::beep();
        EnterField(CurrentField());
        return;
    }
    // Closes a relation window that is still open, so there is one at a time.
    CloseHelper();
    m_relationWindow =
        OpenEditClassWindow(Eignr.data(), Venster.data(), TableIdRELATIE, 0, 0, {relation}, 4, TEditClassChosen());
    if (!m_relationWindow) {
        LogShown(u"Nieuw Venster kon Niet gemaakt worden"_s, 5);
        EnterField(CurrentField());
    }
}

void TFEOrdkMut::CloseHelper()
{
    TAlgKop::CloseHelper();
    // The user may have closed the window already, so the pointer is used only when it still
    // belongs to a live window of this owner.
    if (IsLiveWindowOf(Eignr.data(), m_relationWindow)) {
        if (auto *worker = m_relationWindow->Werker) {
            // The relation window's own helper goes first, and the window is marked unchanged, so
            // that nothing is left to save when it closes.
            worker->CloseHelper();
            worker->SetChanged(false);
        }
        m_relationWindow->close();
    }
    m_relationWindow = nullptr;
}

// ---- the lines ----

bool TFEOrdkMut::CreateLinesWindow(int mode)
{
    if (mode != header_lines::kLinesDelete) {
        // A lines window of another order is done with first (its question
        // asked); it must not take this order's header.
        if (TAlgTbl *lines = LinesBrowse()) {
            const TStrList &shown = lines->KeyValues();
            // All three key parts are compared. The lines window of the same order stays open.
            if (shown.Get(kCompany) != GetFieldText(kCompany) || shown.Get(kOrderId) != GetFieldText(kOrderId) ||
                shown.Get(kBuyer) != GetFieldText(kBuyer)) {
                if (!LinesMayClose()) {
                    return false;
                }
                CloseLines();
            }
        }
    }
    // Built from the fields as they are now, so that no key of an earlier save is left when the
    // lines open.
    Model().BuildKey(Model().BuiltKey());
    return OpenLinesWindowOf<TFEOrdrTbl>(mode, TableIdFEORDR);
}

void TFEOrdkMut::LinesClosed(QWidget *sender, const TStrList &headerValues, int mode)
{
    if (mode == header_lines::kLinesDelete) {
        TAlgKop::LinesClosed(sender, headerValues, mode);
        return;
    }
    // Only modes 1 and 3 concern the header: 3 brings new values, 1 empties the window.
    if (mode != 1 && mode != 3) {
        return;
    }
    for (int field : {kCompany, kOrderId, kOrderNumber}) {
        // The notice can be about an order that is no longer shown; its values must not get into
        // this one.
        if (headerValues.Get(field) != GetFieldText(field)) {
            return;
        }
    }
    if (mode == 3) {
        // What the lines' save wrote into the header is shown; the rest of
        // the window's typing stays.
        Model().SetModified(false);
        bool changed = false;
        for (int field = 1; field < Model().RowCount() && field < headerValues.Count(); ++field) {
            // These five fields keep what the window holds, even when the lines window sends
            // something else.
            if (field == 7 || field == 15 || field == 23 || field == 28 || field == 51) {
                continue;
            }
            if (headerValues.Get(field) != GetFieldText(field)) {
                SetFieldText(field, headerValues.Get(field));
                changed = true;
            }
        }
        // Ends as true only when the lines window brought a different value, and that makes Save
        // ask for confirmation.
        Model().SetModified(changed);
        return;
    }
    // The order is finished in this case, so the window is made ready for the next one.
    ClearFields(1, Model().RowCount() - 1);
    EnterField(Model().FieldAt(1));
}

void BindReceivedOrderWindowClasses()
{
    // The window is created by name through the edit class registry. Top goes before left here;
    // both are plain numbers, so an exchange would compile and only misplace the window.
    BindEditClass(u"TFEOrdkMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TFEOrdkMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                              request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
