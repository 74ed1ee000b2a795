/*
 * Runs the grid in which a user edits the lines of one order, and leaves the meaning of each cell
 * to an order_lines model. A row adapter shows the model the visible rows and the buffered rows
 * around them as one list numbered from 1, so model and grid work on the same texts. Building
 * opens the tables, makes adapter and model, shapes the columns from the model's column set, takes
 * the locks and then loads the lines. From then on cell exits and chosen search records go to the
 * model, and entering a cell refreshes what depends on the current line. Modified tells whether
 * something is unsaved, so code that fills the grid by itself clears it afterwards. Print jobs and
 * helper windows report back through guarded pointers, because this window may be gone by then.
 */
#include "orders/ui/order_lines_window.h"

#include "windows/ui/button_mnemonics.h"

#include "core/app_services.h"
#include "core/globals_qzt.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/ui/auction_window.h"
#include "masters/ui/order_form_help_window.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "core/tables/send_status.h"
#include "masters/delivery_locations.h"
#include "orders/cart_routines.h"
#include "orders/delivery_note_export.h"
#include "orders/line_defaults_hooks.h"
#include "orders/order.h"
#include "orders/order_cleanup.h"
#include "orders/order_lines_save.h"
#include "orders/order_neighbours.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/colour_legend.h"
#include "orders/ui/order_lines_actions_binding.h"
#include "orders/ui/order_sorts_window.h"
#include "orders/ui/photo_finder.h"
#include "orders/ui/sticker_print_run.h"
#include "products/photos.h"
#include "products/product.h"
#include "products/product_load.h"
#include "core/tables/temp_tables.h"
#include "edi/ui/aperak_window.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include "platform/os/process.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;
using order_lines::TColumnKind;
using order_lines::TOrderLine;

// ---- the browse's rows as the model's logical rows ----

class TOrdrTbl::TBrowseRows : public order_lines::TOrderLineRows {
public:
    // The browse owns this adapter through m_rows, so the reference stays good for the adapter's
    // whole life. Until SetColumns has run there is no column set, and Read then gives an empty
    // line while Write does nothing.
    explicit TBrowseRows(TOrdrTbl &browse) : m_browse(browse) { }

    // Keeps a pointer to the set, not a copy: the set belongs to the model and has to stay in
    // place as long as rows are read or written. The fields that have a Copy column are gathered
    // once here, because Read needs to know them for each cell.
    void SetColumns(const order_lines::TColumnSet *columns)
    {
        m_columns = columns;
        m_copies.clear();
        for (const order_lines::TColumn &column : columns->columns) {
            if (column.kind == TColumnKind::Copy) {
                m_copies.insert(column.field);
            }
        }
    }

    int Count() override { return m_browse.ListRowCount(); }

    // Builds a line from the cells of one row. A number outside 1 to Count gives an empty line
    // instead of an error. A row that is scrolled out of view is first loaded into the scratch
    // row, so such a read overwrites whatever the scratch row held.
    TOrderLine Read(int n) override
    {
        TOrderLine line;
        if (m_columns == nullptr || n < 1 || n > Count()) {
            return line;
        }
        const int gridRow = GridRowOf(n, true);
        for (std::size_t j = 0; j < m_columns->columns.size(); ++j) {
            const order_lines::TColumn &column = m_columns->columns[j];
            const QString text = m_browse.GetCell(int(j), gridRow);
            switch (column.kind) {
            case TColumnKind::Field:
                line.Set(column.field, text);
                // A field without a Copy column has no place of its own for the last accepted
                // value, so its shown text counts as accepted. Where there is a Copy column the
                // accepted value comes from that column, and setting it here as well could
                // overwrite it, depending on the column order.
                if (m_copies.count(column.field) == 0) {
                    line.SetAccepted(column.field, text);
                }
                break;
            case TColumnKind::Copy: line.SetAccepted(column.field, text); break;
            case TColumnKind::PickSticker: line.stickers[0] = text; break;
            case TColumnKind::DeliverySticker: line.stickers[1] = text; break;
            case TColumnKind::CartSticker: line.stickers[2] = text; break;
            case TColumnKind::SortSummary: line.summary = text; break;
            case TColumnKind::CartList: line.cartList = text; break;
            }
        }
        return line;
    }

    // Puts a whole line back in its row; a number outside the list is ignored. The old contents
    // need not be read first, since Fill sets a cell for each column of the set.
    void Write(int n, const TOrderLine &line) override
    {
        if (m_columns == nullptr || n < 1 || n > Count()) {
            return;
        }
        const int gridRow = GridRowOf(n, false);
        Fill(gridRow, line);
        // The scratch row is only a work area, so a line outside the view must still be written to
        // its buffer. A visible row is its own storage, but its colours follow from its contents
        // and are worked out again.
        if (gridRow == m_browse.ScratchRow()) {
            m_browse.WriteRow(n, gridRow);
        } else if (TTblRegel *row = m_browse.GridRow(gridRow)) {
            m_browse.RowColours(*row);
            row->ApplyColours();
        }
    }

    // Makes an empty line at position n. With 10 rows above the view, n = 12 is visible row 2 and
    // the browse shifts its own rows. A position outside the view takes the slower way below,
    // which rebuilds the list.
    void Insert(int n) override
    {
        const int visible = n - m_browse.UpperCount();
        if (visible >= 1 && visible <= m_browse.VisibleRows) {
            m_browse.InsertRowAt(visible);
            return;
        }
        // The rows are copied out before Replace, which clears both the buffers and the view they
        // are read from.
        std::vector<TOrderLine> lines;
        for (int i = 1; i <= Count(); ++i) {
            lines.push_back(Read(i));
        }
        // Position 1 puts the new line in front and size + 1 puts it at the end; anything beyond
        // is pulled back to those limits. In a list of 4 lines, n = 9 becomes 5.
        n = std::clamp(n, 1, int(lines.size()) + 1);
        lines.insert(lines.begin() + (n - 1), TOrderLine());
        Replace(std::move(lines));
    }

    // Replaces the complete list, so the view starts again at the first line. SetColumns must have
    // run before, because Fill goes through the column set without testing it.
    void Replace(std::vector<TOrderLine> lines) override
    {
        m_browse.ClearBuffers();
        m_browse.ClearVisibleRows();
        const int scratch = m_browse.ScratchRow();
        // The lines are pushed from last to first, so that the first line is the last one pushed
        // and is the first to come back when the visible rows are filled from the lower buffer.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            Fill(scratch, *it);
            m_browse.BufferFiles->Push(TTblTmpFiles::kLowerFile, *m_browse.GridRow(scratch));
        }
        m_browse.FillVisibleRows();
    }

    // The list number of the cursor's row: with 7 rows above the view and the cursor on visible
    // row 3 this is 10.
    int CurrentRow() override { return m_browse.UpperCount() + m_browse.CurrentRow; }

private:
    // Turns a list number into a grid row: the visible row itself, or the scratch row for a line
    // outside the view. With read set, the scratch row is loaded with that line first; a caller
    // that overwrites the row passes false and saves the loading.
    int GridRowOf(int n, bool read)
    {
        const int visible = n - m_browse.UpperCount();
        if (visible >= 1 && visible <= m_browse.VisibleRows) {
            return visible;
        }
        if (read) {
            m_browse.ReadRow(n, m_browse.ScratchRow());
        }
        return m_browse.ScratchRow();
    }

    // The counterpart of Read: each column kind must take its text from the same member that Read
    // stores it in, or a line would change by being read and written back.
    void Fill(int gridRow, const TOrderLine &line)
    {
        for (std::size_t j = 0; j < m_columns->columns.size(); ++j) {
            const order_lines::TColumn &column = m_columns->columns[j];
            QString text;
            switch (column.kind) {
            case TColumnKind::Field: text = line.Get(column.field); break;
            case TColumnKind::Copy: text = line.Accepted(column.field); break;
            case TColumnKind::PickSticker: text = line.stickers[0]; break;
            case TColumnKind::DeliverySticker: text = line.stickers[1]; break;
            case TColumnKind::CartSticker: text = line.stickers[2]; break;
            case TColumnKind::SortSummary: text = line.summary; break;
            case TColumnKind::CartList: text = line.cartList; break;
            }
            m_browse.SetCell(int(j), gridRow, text);
        }
    }

    TOrdrTbl &m_browse;
    const order_lines::TColumnSet *m_columns = nullptr;
    // The fields whose accepted value has a column of its own.
    std::set<int> m_copies;
};

// ---- building ----

TOrdrTbl::TOrdrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
                   const QString &caption, quint16 kindWord, const QStringList &headerValues,
                   TBrowseChosen onChosen)
    : TAlgTbl(owner)
{
    (void)tableId;
    // A constructor cannot return a failure, so the result of Build is handled here. An exception
    // is logged and then treated like a refused step: the tables are closed and the window, if
    // there is one by then, is closed too.
    bool ok = false;
    try {
        ok = Build(maker, top, left, headerValues, kindWord, caption, colourScheme, std::move(onChosen));
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Orderregels: "_s + QString::fromLocal8Bit(error.what()), QStringList(),
                                         true, 0);
        }
        ok = false;
    }
    if (!ok) {
        BrowseTables().CloseAll();
        if (Venster) {
            Venster->close();
        }
    }
}

// m_busyWindow empties itself when the job's window is destroyed, so there is something to
// disconnect only while a job window still exists.
TOrdrTbl::~TOrdrTbl()
{
    // A print job still running does not call back into a window that went.
    if (m_busyWindow.isNull()) {
        return;
    }
    auto *busy = qobject_cast<TAlgChldVen *>(m_busyWindow.data());
    // The sticker run is recognised by its worker and drops its callback itself. Another kind of
    // job is reached through the forgetOrderLinesWindow service, when that has been installed.
    if (auto *stickers = busy != nullptr ? dynamic_cast<TRaapAflvKarStickDruk *>(busy->Werker) : nullptr) {
        stickers->ClearOrderLinesCallback();
    } else if (const auto &forget = OrderNeighbourServices().forgetOrderLinesWindow) {
        forget(m_busyWindow.data());
    }
}

void TOrdrTbl::SetBusyWindow(QObject *jobWindow)
{
    m_busyWindow = jobWindow;
}

// Without a job window nothing was started, so the sticker run then counts as not running.
void TOrdrTbl::StickersStarted(QObject *jobWindow)
{
    SetBusyWindow(jobWindow);
    m_stickersRunning = jobWindow != nullptr;
}

namespace {

// A job's notification arrives while the job is being freed: the window
// takes its next step once that is over, and not at all when it went.
void Later(QPointer<TOrdrTbl> window, void (TOrdrTbl::*step)())
{
    // The window is tested twice: now, because the call needs a living object to be posted to, and
    // again when the event loop delivers it, because the window may have been closed in between.
    if (window) {
        QMetaObject::invokeMethod(
            window.data(), [window, step] {
                if (window) {
                    (window.data()->*step)();
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace

// The returned function holds a guarded pointer, so a job may keep it longer than this window
// lives; calling it then does nothing.
std::function<void()> TOrdrTbl::StickersDoneNotification()
{
    return [window = QPointer<TOrdrTbl>(this)] { Later(window, &TOrdrTbl::PrintProductLabels); };
}

// The step after the stickers: starts the product labels when that service is installed, and lets
// their end lead to RefreshAfterPrint. Without the service the refresh follows at once, and the
// user gets a message only when the sticker preference asks for these labels with "J".
void TOrdrTbl::PrintProductLabels()
{
    if (!Venster || Venster->IsClosing()) {
        return;
    }
    const auto &start = OrderNeighbourServices().startOrderProductLabels;
    if (!start) {
        QString mode;
        QString wanted;
        QString onlyRemaining;
        GetStickerPreferenceTexts(nullptr, mode, wanted, onlyRemaining);
        if (wanted.trimmed().toUpper() == QLatin1String("J")) {
            ShowGlyphMessage(2,
                             u"Het afdrukken van order-productetiketten is in deze versie nog niet beschikbaar."_s,
                             QStringList(), 10);
        }
        RefreshAfterPrint();
        return;
    }
    QObject *job = start(Venster.data(), m_model->OrderNumber().trimmed(), Venster->windowTitle(),
                         [window = QPointer<TOrdrTbl>(this)] { Later(window, &TOrdrTbl::RefreshAfterPrint); });
    // The labels' window takes the place of the sticker window as the busy one, so that the
    // destructor disconnects the job that is now running.
    if (job != nullptr) {
        SetBusyWindow(job);
    }
}

// Last step of the print chain. It reads the lines again, since printing can change what is stored
// about them, puts the cursor back and enables the sticker button. A window that is closing only
// has its running mark cleared.
void TOrdrTbl::RefreshAfterPrint()
{
    m_stickersRunning = false;
    if (!Venster || Venster->IsClosing()) {
        return;
    }
    LeaveCell();
    // What was typed while the job ran stays until it is stored.
    if (!Modified) {
        // Reloading fills the grid anew, so the cursor's row is kept here and set again
        // afterwards.
        const int row = CurrentRow;
        if (!m_model->ReloadOrderLines()) {
            // Half a list must never be stored over the order's lines.
            ShowGlyphMessage(3, u"De orderregels konden niet opnieuw worden ingelezen. Het venster wordt gesloten."_s,
                             QStringList(), 10);
            // Both change marks are cleared before closing, so that the incomplete list is not
            // offered for saving on the way out.
            m_model->Modified = false;
            Modified = false;
            Venster->close();
            return;
        }
        m_model->RecomputeOrderLines();
        // The recomputing after a reload is not a change by the user, so the mark is cleared after
        // it and not before.
        Modified = false;
        ShowFooter();
        ShowTripLabel();
        // The cursor may return to the same row number with other contents. The value -1 matches
        // no row and makes EnterCell write the information labels again.
        m_lastInfoRow = -1;
        // The inner max keeps the upper bound at 1 or more, because std::clamp requires a lower
        // bound that does not exceed the upper one.
        CurrentRow = std::clamp(row, 1, std::max(VisibleRows, 1));
    }
    EnterCell();
    if (auto *button = Venster->findChild<QPushButton *>(u"RAK-stickers"_s)) {
        button->setEnabled(true);
    }
}

// One hook shared by all lines windows, made at the first call and returned by reference so that
// the installer can assign to it. It is empty until then, which SaveAll checks.
TOrdrTbl::TStoreLines &TOrdrTbl::OrderLinesStoreHook()
{
    static TStoreLines hook;
    return hook;
}

// Gathers what the model has to know from the tables and the window, so that the model need not
// look it up itself. A table that is not there leaves its settings at their defaults.
order_lines::TOrderLinesSetup TOrdrTbl::ReadSetup(const QStringList &headerValues)
{
    order_lines::TOrderLinesSetup setup;
    setup.header = TStrList(headerValues);
    // Header fields are addressed by their number, so the list is filled up with empty texts until
    // the index kFieldCount exists as well. A caller that passes fewer values therefore gets empty
    // fields.
    while (setup.header.Count() <= of::kFieldCount) {
        setup.header.Add(QString());
    }
    if (TDbfTb *package = Tables().GetTable(TableIdPAKKET)) {
        // A switch is stored under its own field number, so slot 22 holds field 22. Slot 0 is not
        // filled, and the loop stops at field 99 or at the table's last field.
        for (int f = 1; f < 100 && f <= package->FieldCount(); ++f) {
            setup.packageSwitches[std::size_t(f)] = IsPackageSwitchOn(package, f);
        }
    }
    if (TDbfTb *relations = Tables().GetTable(TableIdRELATIE)) {
        setup.decorumBuyer = IsDecorumRelation(relations, setup.header.Get(of::kBuyer));
    }
    if (TDbfTb *labels = Tables().GetTable(TableIdOf(u"ETIKS"_s))) {
        labels->SetIndexNr(0);
        for (labels->First(); !labels->Eof(); labels->Next()) {
            const QString kind = labels->GetFieldPadded(1).trimmed();
            // Each flag keeps its value once it is set, so one matching record anywhere in the
            // table is enough and later records cannot undo it.
            setup.hasProductLabelLayout = setup.hasProductLabelLayout || kind == QLatin1String("PRODETIKET");
            setup.hasProductStickerLayout = setup.hasProductStickerLayout || kind == QLatin1String("PRODSTICKR");
        }
    }
    setup.writable = MaySave;
    setup.companyLocation = CurrentLocationCode;
    setup.lockWindowId = LockWindowId();
    return setup;
}

// Gives the model its access to the tables and to this window. The functions hold this window's
// pointer, and several use m_model, which is assigned only after the model's constructor has
// ended; they are therefore not usable from within that constructor. Tables are looked up at the
// moment of the call.
void TOrdrTbl::InstallTableHooks(order_lines::TOrderLinesHooks &hooks)
{
    hooks.lockItem = [this](const QString &item) { return LockItem(item); };
    hooks.listCartNumbers = [this](const QString &orderKey, const QString &lineNumber) {
        QStringList carts;
        if (TDbfTb *table = Tables().GetTable(TableIdKARBEL)) {
            ListCartNumbers(Venster.data(), table, orderKey, carts, lineNumber);
        }
        return carts;
    };
    hooks.listLettersOfOrder = [this](const QString &orderKey, const QString &lineNumber) {
        QStringList versions;
        QStringList numbers;
        if (TDbfTb *table = Tables().GetTable(TableIdKARBEL)) {
            ListLettersOfOrderLine(table, orderKey, versions, numbers, lineNumber);
        }
        return numbers;
    };
    hooks.createDeleteMessage = [this](const QStringList &letters, const QString &orderKey) {
        return CreateOrderLineDeleteMessage(Venster.data(), letters.join(QLatin1Char(',')), orderKey);
    };
    hooks.storeCartLoading = [this](const QStringList &lineNumbers, bool store, const QString &lineNumber) {
        StoreCartLoading(Venster.data(), Tables().GetTable(TableIdKARBEL), m_model->OrderKey(), lineNumbers, store,
                         lineNumber);
    };
    // The same removal as the import's delete of an order.
    hooks.deleteDocketHistory = [this](const QString &company, const QString &orderNumber) {
        DeleteOrderDocketHistory(Venster.data(), Tables().GetTable(TableIdARCBON), company, orderNumber);
    };
    hooks.writeDeliveryNoteDeleteRecord = [this](const QString &company, const QString &orderNumber,
                                                 const QString &lineNumber) {
        WriteDeliveryNoteDeleteRecord(Venster.data(), company, orderNumber, lineNumber);
    };
    // The sent status touches the order, its lines and its cart records together, so nothing is
    // written unless all three tables are available.
    hooks.setDeliveryNoteSent = [this](const QString &time, const QString &file, const QString &letter) {
        TDbfTb *orders = Tables().GetTable(TableIdORDER);
        TDbfTb *lines = Tables().GetTable(TableIdORDREG);
        TDbfTb *carts = Tables().GetTable(TableIdKARBEL);
        if (orders != nullptr && lines != nullptr && carts != nullptr) {
            SetDeliveryNoteStatus(*orders, *lines, *carts, letter, u"V"_s, file, time, QString());
        }
    };
    // The order key that is passed in is not used: company and order number come from the model,
    // so the status goes to the order shown in this window.
    hooks.setCartSendStatus = [this](const QString &, const QString &status) {
        if (TDbfTb *table = Tables().GetTable(TableIdKARBEL)) {
            SetCartSendStatus(table, m_model->Company(), m_model->OrderNumber(), status);
        }
    };
    hooks.deliveryLocationIncoterm = [this](const QString &location) {
        TDbfTb *locations = Tables().GetTable(TableIdAFLOC);
        return locations != nullptr
                   ? GetDeliveryLocationField13(locations, m_model->HeaderField(of::kBuyer), location)
                   : QString();
    };
    hooks.supplierGrowerNumber = [this](const QString &relation, QString &grower) {
        TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
        if (relations == nullptr) {
            return false;
        }
        // Relation numbers are right-aligned in their key field, so the text is padded on the left
        // to the field's size. With a field of 6 positions, "123" is looked up as three spaces
        // followed by 123.
        const QString padded = relation.trimmed().rightJustified(relations->FieldSize(1), QLatin1Char(' '));
        const bool isGrower = IsRelationGrowerAtAuction(relations, padded, m_model->HeaderField(of::kConsignor),
                                                        m_model->AuctionCode());
        // The grower number is filled in whatever the answer is; the return value tells only
        // whether the relation is a grower at this auction for this consignor.
        grower = GetRelationGrowerNumber(relations, padded);
        return isGrower;
    };
    hooks.relationHasEan = [this](const QString &relation) {
        TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
        return relations != nullptr
               && !GetRelationEan(relations, relation.trimmed().rightJustified(relations->FieldSize(1), QLatin1Char(' ')))
                       .trimmed()
                       .isEmpty();
    };
    // Walks through the layouts until kind and layout name match in the same record. The kind is
    // compared as passed, so it must come without surrounding spaces, while the layout is trimmed
    // here.
    hooks.labelLayoutExists = [this](const QString &kind, const QString &layout) {
        TDbfTb *labels = Tables().GetTable(TableIdOf(u"ETIKS"_s));
        if (labels == nullptr) {
            return false;
        }
        labels->SetIndexNr(0);
        for (labels->First(); !labels->Eof(); labels->Next()) {
            if (labels->GetFieldPadded(1).trimmed() == kind && labels->GetFieldPadded(2).trimmed() == layout.trimmed()) {
                return true;
            }
        }
        return false;
    };
    // Looks up the load figures for product and packaging, together with the line's first two sort
    // values. When nothing is found the three results keep the values the caller gave them.
    hooks.packagingLoad = [this](const TOrderLine &line, const QString &cartType, double &units, double &perLayer,
                                 double &layers) {
        TProductLoadFigures figures;
        if (!GetLoadForProductAndFust(Tables().GetTable(TableIdPRODBEL), Tables().GetTable(TableIdFUSTBEL),
                                      Tables().GetTable(TableIdFUST), cartType,
                                      StoredProductNumber(line.Get(lf::kProduct)),
                                      line.Get(lf::kPackaging), line.Get(lf::kSortValue1), line.Get(lf::kSortValue1 + 1),
                                      figures)) {
            return false;
        }
        units = TextToFloat(figures.piecesPerPackage);
        perLayer = TextToFloat(figures.packagesPerLayer);
        layers = TextToFloat(figures.layersPerCart);
        return true;
    };
}

// Prepares the window step by step and stops with false at the first step that fails; the
// constructor then closes tables and window. The steps lean on each other, so their order matters:
// columns need the model, the information panel needs the shown window, and the first EnterCell
// needs loaded lines.
bool TOrdrTbl::Build(QWidget *maker, int top, int left, const QStringList &headerValues, quint16 kindWord,
                     const QString &caption, int colourScheme, TBrowseChosen onChosen)
{
    std::vector<TTableSpec> tables;
    for (int id : { TableIdBRFTYPE, TableIdFUST, TableIdFUSTBEL, TableIdINSTEL, TableIdKARBEL, TableIdLOCATIE,
                    TableIdORDER, TableIdORDSORT, TableIdPROD, TableIdPRDSRT, TableIdPRDSS, TableIdPRODBEL,
                    TableIdPRDTLT, TableIdVBNPROD, TableIdRELATIE, TableIdRELPROD, TableIdSRTKM, TableIdSRTKMGW,
                    TableIdSBLNRSEL, TableIdTEELT, TableIdVBNSCD, TableIdBEDRF, TableIdORDREG, TableIdPAKKET,
                    TableIdPRODVG, TableIdKWAL, TableIdVEILGRP, TableIdRIT, TableIdBTWTRF, TableIdINCOTERM, TableIdREGCD,
                    TableIdAFLOC, TableIdLOCBDRBR }) {
        tables.emplace_back(id);
    }
    tables.emplace_back(u"ETIKS"_s);
    // A hand-held station keeps 5 rows. Elsewhere the setting decides within 5 to 20, so a stored
    // 3 gives 5 rows and a stored 40 gives 20.
    int rows = 5;
    if (!OpenTables(tables)) {
        return false;
    }
    if (TDbfTb *settings = Tables().GetTable(TableIdINSTEL); settings != nullptr && !GetGlobalsQZT().HandHeldMode) {
        rows = std::clamp(GetOrderWindowRowCount(settings), 5, 20);
    }
    if (!Initialise(maker, TableIdORDREG, std::move(onChosen), headerValues, rows, 3, kindWord,
                    caption.left(120), colourScheme)) {
        return false;
    }
    // The adapter comes first because the model is built on it. Its columns can be set only after
    // that, since the model determines them.
    m_rows = std::make_unique<TBrowseRows>(*this);
    order_lines::TOrderLinesHooks hooks;
    InstallTableHooks(hooks);
    m_model = std::make_unique<order_lines::TOrderLinesModel>(Venster.data(), BrowseTables(), *m_rows,
                                                              ReadSetup(headerValues), std::move(hooks));
    InstallLineDefaultHooks(*m_model);
    const order_lines::TColumnSet &set = m_model->Columns();
    m_rows->SetColumns(&set);

    std::vector<int> fields;
    for (const order_lines::TColumn &column : set.columns) {
        fields.push_back(column.field);
    }
    fields.push_back(0); // the placeholder
    ColumnCount = SetColumnFields(fields);
    ShownColumns = set.shown;
    FixedColumns = 1;
    TStrList descriptions;
    TStrList pictures;
    if (!InitTblArrays(TableIdORDREG, descriptions, pictures)) {
        return false;
    }
    // A column with field 0 belongs to no table field, so picture, width and caption are set by
    // hand. Its picture gets a minus when the column lies beyond the shown ones, and it can be
    // edited only when shown in a window that may save.
    for (int j = 0; j < int(set.columns.size()); ++j) {
        const order_lines::TColumn &column = set.columns[std::size_t(j)];
        if (column.field == 0) {
            SetColumnPicture(j, j < set.shown ? u"A"_s : u"A-"_s);
            Grid.SetColumnEditable(j, j < set.shown && MaySave);
            Grid.SetColumnWidth(j, column.width);
            if (j < ColumnCaptions.Count()) {
                ColumnCaptions.Put(j, column.caption);
            }
        }
    }
    // A column without a table field takes its description as hint. The others keep the hint they
    // have, and the model's text is added after " ... ".
    for (int j = 0; j < set.shown && j < ColumnHints.Count(); ++j) {
        const order_lines::TColumn &column = set.columns[std::size_t(j)];
        if (column.field == 0) {
            ColumnHints.Put(j, column.description);
            continue;
        }
        const auto hint = set.hints.find(column.field);
        if (hint != set.hints.end()) {
            ColumnHints.Put(j, ColumnHints.Get(j) + u" ... "_s + hint->second);
        }
    }
    // A minus in the picture marks a column as read-only. It is added only when it is not there
    // yet, and the grid's own editable switch is turned off to agree with it.
    for (int j : set.readOnly) {
        const QString picture = GetColumnPicture(j);
        if (!picture.contains(QLatin1Char('-'))) {
            SetColumnPicture(j, picture + QLatin1Char('-'));
        }
        Grid.SetColumnEditable(j, false);
    }
    // Fields, hints and letters belong together by position, so the three lists are filtered in
    // one pass. If the second of three buttons has a hidden column, the letters "abc" become "ac"
    // and the hints lose their second entry too.
    if (MaySave && !set.buttonFields.empty()) {
        std::vector<int> shownButtons;
        QStringList hints;
        QString letters;
        for (std::size_t i = 0; i < set.buttonFields.size(); ++i) {
            const int column = set.FirstColumnOf(set.buttonFields[i]);
            if (column >= 0 && column < set.shown) {
                shownButtons.push_back(set.buttonFields[i]);
                hints << set.buttonHints.value(int(i));
                letters += set.buttonLetters.mid(int(i), 1);
            }
        }
        AddColumnButtons(shownButtons, hints, letters);
    }
    if (!ShowWindow(top, left)) {
        return false;
    }
    // The hints are copied before the first line is shown. ShowLineHints replaces the live ones
    // for each line and starts from this copy every time.
    m_ownHints = m_columnHints;
    // The line-information labels: two lines below the grid and its legend
    // (PlaceInfoPanel), never over the heading labels or the column captions.
    for (int i = 0; i < 2; ++i) {
        auto *label = new TLftRgtLabel(MainPanel());
        label->setGeometry(HeadingIndent + 6, Scroller->geometry().bottom() + 4 + i * GridRowHeight(),
                           std::max(MainPanel()->width() - 2 * (HeadingIndent + 6), 10), GridRowHeight() - 1);
        label->hide();
        m_infoLabels[std::size_t(i)] = label;
    }
    if (!GetGlobalsQZT().HandHeldMode) {
        m_photo = new QLabel(MainPanel());
        // The photo starts at seven tenths of the panel's width less 8: a panel 1008 wide puts it
        // at x = 700.
        const int x = int(std::lround((MainPanel()->width() - 8) * 0.7));
        m_photo->setGeometry(x, 2, 80, 50);
        m_photo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_photo->setAlignment(Qt::AlignCenter);
        // A label has no signal for a double click, so this object watches its events and opens
        // the picture from eventFilter.
        m_photo->installEventFilter(this);
        m_photo->show();
    }
    m_mandatoryColours.CellColour = m_mandatoryColours.EditableColour = 0x6C6CFF;
    m_optionalColours.CellColour = m_optionalColours.EditableColour = 0x88FF88;
    m_mandatoryColours.TextColour = m_optionalColours.TextColour = Colours.cells.text;
    m_mandatoryColours.LineColour = m_optionalColours.LineColour = Colours.cells.secondText;
    // The locks come before the reading, so that the lines are loaded while the order is already
    // held. A refused lock ends the building.
    if (!m_model->TakeOrderLocks()) {
        return false;
    }
    ShowHeaderLegend();
    PlaceInfoPanel();
    MoveWindowUp();
    if (!m_model->LoadOrderLines()) {
        return false;
    }
    m_model->RecomputeOrderLines();
    // Loading and recomputing fill rows without the user having changed anything, so the window
    // starts as unchanged.
    Modified = false;
    ShowFooter();
    ShowTripLabel();
    if (kindWord == 4 && ColumnOf(lf::kPhoto) >= 0) {
        CurrentColumn = ColumnOf(lf::kPhoto);
    }
    // The buttons are made before the first EnterCell, which looks up "Herzenden" by name to set
    // whether it can be pressed.
    AddOrderLinesActionButtons(*this);
    // Alt+V presses "Afdruk&voorbeeld", not the main window's "&Verkoop".
    if (Venster) {
        new TButtonMnemonicsFirst(Venster.data());
    }
    EnterCell();
    return true;
}

// Sets the two information labels under the grid, or under the legend when that reaches lower, and
// makes the window taller when they do not fit. It therefore runs after ShowHeaderLegend, which
// creates the legend.
void TOrdrTbl::PlaceInfoPanel()
{
    if (!Venster || m_infoLabels[0] == nullptr || m_infoLabels[1] == nullptr) {
        return;
    }
    const int left = HeadingIndent + 6;
    int top = Scroller->geometry().bottom() + 4;
    if (m_legend != nullptr) {
        top = std::max(top, m_legend->geometry().bottom() + 2);
    }
    const int width = std::max(MainPanel()->width() - 2 * left, 10);
    for (int i = 0; i < 2; ++i) {
        m_infoLabels[std::size_t(i)]->setGeometry(left, top + i * GridRowHeight(), width, GridRowHeight() - 1);
    }
    // The window grows by the panel, as far as the work area allows; the
    // labels follow the panel's width when the window is resized.
    const int needed = m_infoLabels[1]->geometry().bottom() + 4;
    // With the second label ending at 420 the panel needs 424; if it is 400 high, the window has
    // to grow by 24.
    const int missing = needed - MainPanel()->height();
    if (missing > 0) {
        int areaWidth = 0;
        int areaHeight = 0;
        GetWorkAreaSize(Eignr.data(), false, 0, areaWidth, areaHeight);
        const QRect frame = Venster->FrameGeometry();
        // Growth stops at the work area, but the window is not made smaller than it was. A frame
        // of 600 that misses 40 in an area of 620 becomes 620 high, and its top then moves to 0 so
        // that the lower edge stays in view.
        const int height = std::min(frame.height() + missing, std::max(areaHeight, frame.height()));
        Venster->SetFrameGeometry(frame.x(), std::max(std::min(frame.y(), areaHeight - height), 0), frame.width(),
                                  height);
    }
}

// Only the labels' width follows the window; their place and height stay as PlaceInfoPanel set
// them. A resize can arrive while the window is still being built, hence the tests for labels that
// do not exist yet.
void TOrdrTbl::FormResize()
{
    TAlgTbl::FormResize();
    const int left = HeadingIndent + 6;
    for (TLftRgtLabel *label : m_infoLabels) {
        if (label != nullptr && MainPanel() != nullptr) {
            label->resize(std::max(MainPanel()->width() - 2 * left, 10), label->height());
        }
    }
}

// Moves the top up by the information panel's height plus 2, and further if the lower edge would
// come within 5 of the area's end. For height 500, panel 40 and area 700, a top of 200 becomes
// 158, while 300 gives 258 and is pulled back to 195. The result is not negative, even for a
// window taller than the area.
int LinesWindowTopAfterMoveUp(int top, int height, int infoPanelHeight, int areaHeight)
{
    int moved = top - infoPanelHeight - 2;
    if (moved + height > areaHeight - 5) {
        moved = areaHeight - 5 - height;
    }
    return std::max(moved, 0);
}

void TOrdrTbl::MoveWindowUp()
{
    if (!Venster || m_infoLabels[0] == nullptr || m_infoLabels[1] == nullptr) {
        return;
    }
    // The distance covers both labels and the space between them. The extra 1 is needed because
    // bottom() of a QRect is its last row and not the one after it. PlaceInfoPanel has to run
    // first, as it settles the labels and the frame height used here.
    const int infoHeight = m_infoLabels[1]->geometry().bottom() - m_infoLabels[0]->geometry().top() + 1;
    int areaWidth = 0;
    int areaHeight = 0;
    GetWorkAreaSize(Eignr.data(), false, 0, areaWidth, areaHeight);
    const QRect frame = Venster->FrameGeometry();
    Venster->SetFrameGeometry(frame.x(), LinesWindowTopAfterMoveUp(frame.y(), frame.height(), infoHeight, areaHeight),
                              frame.width(), frame.height());
}

// Gives the column of a field only while that column is shown. A hidden column yields -1, just
// like a field without a column, so callers need one test before they touch a cell.
int TOrdrTbl::ColumnOf(int field) const
{
    const int column = m_model->Columns().FirstColumnOf(field);
    return column < ShownColumns ? column : -1;
}

void TOrdrTbl::ShowHeaderLegend()
{
    const QString order = m_model->OrderNumber().trimmed();
    if (Venster) {
        Venster->setWindowTitle(QString(u"Wijzigingen in Orders "_s + order).left(120));
    }
    QString buyer;
    if (TDbfTb *relations = Tables().GetTable(TableIdRELATIE)) {
        buyer = GetRelationName(relations, m_model->HeaderField(of::kBuyer));
    }
    HeadingLabels[0]->SetLeftText(u"Order Nr.: "_s + order + u"   Relatie: "_s + buyer);
    const QString time = m_model->HeaderField(of::kDeliveryTime).trimmed();
    HeadingLabels[0]->SetRightText(
        time.isEmpty() ? QString(u"Aanvoerdatum / Afleverdatum: "_s + m_model->HeaderField(of::kDeliveryDate))
                       : QString(u"Aanvoerdatum / Afleverdatum & tijd: "_s + m_model->HeaderField(of::kDeliveryDate)
                                 + u"  "_s + time));
    HeadingLabels[0]->show();
    // The legend is made once; a later call refreshes only the title and the heading texts.
    if (m_legend == nullptr) {
        // The text colours of the rows (RowColours).
        const std::vector<TLegendEntry> entries = m_model->IsInvoice()
            ? std::vector<TLegendEntry> { { TColor(0xFF0000), u"= Factuur niet Afgedrukt"_s },
                                          { TColor(0x000000), u"= Factuur Afgedrukt"_s } }
            : std::vector<TLegendEntry> { { TColor(0x535353), u"= Deelregel"_s },
                                          { TColor(0x000080), u"= Avbrf niet afgedrukt"_s },
                                          { TColor(0xFF0000), u"= Avbrf niet verzonden"_s },
                                          { TColor(0x000000), u"= Avbrf verzonden"_s } };
        m_legend = AddLegendBelowGrid(*this, entries, TColourLegend::kEntryGap, true);
    }
}

// Writes the model's totals below their columns and skips those whose column is hidden. The
// remainder is shown beside the legend, so without a legend it is left out.
void TOrdrTbl::ShowFooter()
{
    const int footer = FooterRow();
    for (const auto &[field, text] : m_model->FooterTexts()) {
        const int column = ColumnOf(field);
        if (column >= 0) {
            SetCell(column, footer, text);
        }
    }
    const order_lines::TOrderLinesModel::TRemainder &remainder = m_model->Remainder();
    if (m_legend == nullptr) {
        return;
    }
    if (remainder.visible) {
        m_legend->ShowExtra(remainder.text, remainder.green ? TColor(0x008000) : TColor(0x0000FF));
    } else {
        m_legend->HideExtra();
    }
}

void TOrdrTbl::ShowTripLabel()
{
    bool red = false;
    m_tripText = m_model->TripLabel(red);
    HeadingLabels[1]->SetLeftText(m_tripText);
    HeadingLabels[1]->setStyleSheet(red ? u"color: red;"_s : QString());
    HeadingLabels[1]->show();
}

// ---- cells ----

bool TOrdrTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base class handles the exit first. Cells outside the shown rows and columns, and columns
    // without a table field, mean nothing to the model, so leaving them is accepted at once.
    TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    if (!m_model || column < 0 || column >= ShownColumns || (row < 1 || row > VisibleRows)) {
        return true;
    }
    const int field = ColumnField.Get(column);
    if (field <= 0) {
        return true;
    }
    const int logical = UpperCount() + row;
    const auto way = mode == 1 ? order_lines::TExitWay::Enter : order_lines::TExitWay::Move;
    // Only a change made by this exit marks the window changed: the save
    // leaves the current cell after it has cleared the mark.
    const TOrderLine before = m_rows->Read(logical);
    // The model checks the value and may also fill other fields of the line. That is why the whole
    // line is read before and after the call, and not just the cell that was left.
    const order_lines::TCellExitResult result = m_model->CellExit(field, logical, way);
    if (!Modified) {
        const TOrderLine after = m_rows->Read(logical);
        Modified = before.f != after.f;
    }
    ShowFooter();
    // A refused value keeps the cursor in its cell, so the next position is not set.
    if (!result.accepted) {
        return false;
    }
    // The model can send the cursor to a certain field and answers with a list row, which becomes
    // a grid row again: with 10 rows above the view, row 12 is grid row 2. If that field's column
    // is hidden the cursor goes to column 0.
    if (result.nextField >= 0) {
        nextColumn = std::max(ColumnOf(result.nextField), 0);
        nextRow = result.nextRow > 0 ? result.nextRow - UpperCount() : row;
    } else if (result.advance != 1) {
        // An advance of 1 is the normal step and leaves the next position untouched. From column 3
        // an advance of 2 gives column 5; in a grid with 5 shown columns that lies past the last
        // one, so the cursor goes to column 0 of the next row.
        nextColumn = column + result.advance;
        nextRow = row;
        if (nextColumn >= ShownColumns) {
            nextColumn = 0;
            nextRow = row + 1;
        }
    }
    // The exit may have changed texts that the information labels show, so they are written again
    // even when the cursor stays on the same line.
    m_lastInfoRow = -1;
    return true;
}

// The model decides what kind of search belongs to the field; this method opens the matching
// window just below the cell. A record search gives its result later through ReceiveChoice, under
// the tag passed here. False means that nothing was opened for this cell.
bool TOrdrTbl::CellSearch(int column, int row, int mode)
{
    (void)mode;
    if (!m_model || column < 0 || column >= ShownColumns) {
        return false;
    }
    const int field = ColumnField.Get(column);
    const order_lines::TOrderLineSearch search = m_model->CellSearch(field, UpperCount() + row);
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    using Kind = order_lines::TOrderLineSearch::Kind;
    switch (search.kind) {
    case Kind::Record: {
        TBrowseSearchArguments arguments;
        arguments.indexNr = search.indexNumber;
        // With a filter field the list is limited to the records that have the filter value in it;
        // otherwise the whole table can be searched.
        if (search.filterField > 0) {
            return OpenFilteredRecordSearch(search.tableId, point, arguments, search.startText, search.tag,
                                            search.filterValue, search.filterField);
        }
        return OpenRecordSearch(search.tableId, point, arguments, search.startText, search.tag);
    }
    case Kind::NewPhoto: {
        try {
            QString ean;
            if (TDbfTb *company = Tables().GetTable(TableIdBEDRF)) {
                ean = GetCompanyEan(company, m_model->Company()).trimmed();
            }
            // Tab asks the image server to make a new photo (mode 1); F2 looks
            // up the existing one (mode 0).
            const int number = RequestPhotoInfo(ean, 1);
            // A number of 0 or less changes nothing in the cell. A positive one is written at the
            // column's width, or 13 positions wide when the column has no picture.
            if (number > 0) {
                SetCell(column, row, FormatFixed(number, GetColumnPicture(column).size() > 0 ? ColumnWidth(column) : 13, 0));
                Modified = true;
            }
        } catch (const EImageServerUnavailable &error) {
            // Without the image server the photos of the line's product are
            // offered instead; the finder re-enters the cell when it closes.
            if (OpenPhotoFinder()) {
                return true;
            }
            ShowGlyphMessage(2, error.Message(), QStringList(), 10);
        }
        EnterCell();
        return true;
    }
    case Kind::SortWindow: OpenSortCharacteristics(UpperCount() + row); return true;
    case Kind::TemplatePicker: return PickTemplateLines(column, row);
    case Kind::LetterSettings: return OpenAuctionLetterWindow(m_model->AuctionCode(), m_model->AuctionLocation());
    case Kind::Acknowledgement: return ShowLineAcknowledgement(UpperCount() + row);
    case Kind::None: break;
    }
    return false;
}

bool TOrdrTbl::OpenAuctionLetterWindow(const QString &auctionCode, const QString &location)
{
    const QCursor previous = SetHourglassCursor();
    TAlgChldVen *window = OpenWorkerWindow<TVeilMut>(Eignr.data(), Venster.data(), 0, 0, int(TableIdVEILING), 0,
                                                     u"Veilingbrief muteren"_s, QStringList { auctionCode, location },
                                                     quint16(10), TOnChosen());
    RestoreCursor(previous);
    if (window == nullptr) {
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 10);
        return false;
    }
    return true;
}

// Counts as handled even when no acknowledgement exists, because the user has then been told so by
// the message.
bool TOrdrTbl::ShowLineAcknowledgement(int logicalRow)
{
    const TOrderLine line = m_rows->Read(logicalRow);
    if (!ShowAperakForReference(Venster.data(), Eignr.data(), line.Get(lf::kLetterNumber),
                                line.Get(lf::kLetterVersion))) {
        ShowGlyphMessage(2, u"Foutbevestiging is niet aangetroffen"_s, QStringList(), 5);
    }
    return true;
}

// Receives the record chosen in a search. The tag tells what was asked for: 123 is the template
// pick of PickTemplateLines, 998 and 999 are the printer selections, and any other tag is the
// number of the field that gets the value.
void TOrdrTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    (void)sender;
    (void)fieldText;
    if (!m_model) {
        return;
    }
    if (tag == 123) {
        InsertChosenTemplateLines(table);
        return;
    }
    int printer = -1;
    const int logical = UpperCount() + CurrentRow;
    if ((tag == kPrinterSelectionDeliveryNotes || tag == kPrinterSelectionPickList)) {
        m_model->ReceiveChoice(tag, logical, table, keyText, printer);
        // The printer starts at -1 and counts as chosen only when the model has set it. Zero is a
        // valid answer and stands for no selection, so the test includes it.
        if (printer >= 0) {
            // The print may close the window.
            const QPointer<TAlgChldVen> window = Venster;
            PrintWithPrinterSelection(*this, tag, printer);
            if (!window || window->IsClosing()) {
                return;
            }
        }
        EnterCell();
        return;
    }
    // After the model has taken the value, the cell is left on the user's behalf, so a chosen
    // value goes through the same checks and follow-up as a typed one. A product uses its own way
    // of leaving.
    if (m_model->ReceiveChoice(tag, logical, table, keyText, printer)) {
        Modified = true;
        const auto way = tag == lf::kProductSearchCode ? order_lines::TExitWay::Chosen : order_lines::TExitWay::Move;
        const order_lines::TCellExitResult result = m_model->CellExit(tag, logical, way);
        ShowFooter();
        const int column = ColumnOf(tag);
        if (result.accepted && column >= 0) {
            // The cursor moves on by one column or more but stops at the last shown one. From
            // column 4 an advance of 0 gives column 5, and with 5 shown columns it stays at 4.
            CurrentColumn = std::min(column + std::max(result.advance, 1), ShownColumns - 1);
        }
    }
    m_lastInfoRow = -1;
    EnterCell();
}

// The search code travels as the tag, so the choice comes back in ReceiveChoice under the same
// number. Field 2 is the one returned, as that holds the number of the printer selection.
bool TOrdrTbl::OpenPrinterSelection(int searchCode)
{
    TTblLabel *label = Label(CurrentColumn, CurrentRow);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 2;
    arguments.indexNr = 1;
    return OpenRecordSearch(TableIdDRKSEL, point, arguments, QString(), searchCode);
}

void TOrdrTbl::RowColours(TTblRegel &row)
{
    TAlgTbl::RowColours(row);
    if (!m_model || !m_rows) {
        return;
    }
    // The row number is taken from the row's first cell. Heading, footer and scratch row fall
    // outside 1 to VisibleRows and keep the base colours. For a visible row Read does not use the
    // scratch row, so colouring cannot disturb a line that is being worked on there.
    const TTblCell *first = row.Cells(0);
    const int r = first != nullptr ? first->Row : 0;
    if (r < 1 || r > VisibleRows) {
        return;
    }
    const TOrderLine line = m_rows->Read(UpperCount() + r);
    const order_lines::TRowColours colours
        = order_lines::RowColoursOf(line, m_model->SalesMethod(), m_model->HeaderField(of::kInvoiceNumber));
    if (colours.faulty) {
        row.CellColour = 0x0000F0;
        row.EditableColour = 0x0000F0;
    }
    row.TextColour = TColor(colours.textColour);
}

// Brings everything that depends on the current line up to date, then lets the base class enter
// the cell. That order matters because the columns' editable state is changed here and must be
// right when the cell is entered.
void TOrdrTbl::EnterCell()
{
    if (m_model && m_rows && CurrentRow >= 1 && CurrentRow <= VisibleRows) {
        const int logical = UpperCount() + CurrentRow;
        const TOrderLine line = m_rows->Read(logical);
        ShowLineHints(line);
        // The labels are written only when the cursor comes to another line, which saves work
        // while moving within a row. Code that changes a line's contents sets m_lastInfoRow to -1
        // to have them written again.
        if (logical != m_lastInfoRow) {
            m_lastInfoRow = logical;
            const order_lines::TOrderLinesModel::TLineInfo info = m_model->LineInfo(line);
            m_infoLabels[0]->SetLeftText(info.description);
            m_infoLabels[0]->SetRightText(info.sortSummary);
            m_infoLabels[0]->setStyleSheet(info.sortSummaryRed ? u"color: red;"_s : QString());
            m_infoLabels[1]->SetLeftText(info.stockWarning);
            m_infoLabels[1]->SetRightText(info.cartCaption);
            m_infoLabels[0]->show();
            m_infoLabels[1]->show();
        }
        // The footer names the supplier of the line the cursor is on.
        if (const int description = ColumnOf(lf::kDescription); description >= 0) {
            SetCell(description, FooterRow(), m_model->SupplierSearchCode(line));
        }
        if (m_photo != nullptr) {
            const QString path = m_model->GetPhotoPath(line.Get(lf::kPhoto));
            // The file is loaded only when the path differs from the last one, so moving along a
            // row does not read the picture again for each cell.
            if (path != m_photoPath) {
                ShowPhoto(path);
            }
        }
        ColourSortValueCells();
        // "Herzenden" only while the delivery note was changed after sending.
        if (!m_resendButton && Venster) {
            m_resendButton = Venster->findChild<QPushButton *>(u"Herzenden"_s);
        }
        if (m_resendButton) {
            m_resendButton->setEnabled(m_model->ResendEnabled());
        }
        // Carts and layers belong to the product line of a partial line; the
        // delivery-note columns of a printed and stored line stay as printed.
        const bool partial = line.Kind() == QLatin1String("D");
        // Both conditions must hold: a line with "A" as printed mark but no position yet can still
        // be edited in its delivery-note columns. The columns are switched for the whole grid, so
        // they are set both ways at each entry and follow the current line.
        const bool printedAndStored
            = line.Trimmed(lf::kLetterPrinted) == QLatin1String("A") && !line.Trimmed(lf::kPosition).isEmpty();
        for (int field : { lf::kLayers, lf::kCarts }) {
            const int column = ColumnOf(field);
            // In a window that may not save, these columns are left alone, so that a normal line
            // does not make them editable there.
            if (column >= 0 && MaySave) {
                Grid.SetColumnEditable(column, !partial);
            }
        }
        for (int field : { lf::kLetterNumber, lf::kLetterField, lf::kLetterVersion }) {
            const int column = ColumnOf(field);
            if (column >= 0 && MaySave) {
                Grid.SetColumnEditable(column, !printedAndStored);
            }
        }
    }
    TAlgTbl::EnterCell();
}

// Each hint is worked out from the window's own text and not from the hint now showing; otherwise
// the additions of one line would pile up on those of the next. A hint that stays the same is
// skipped.
void TOrdrTbl::ShowLineHints(const TOrderLine &line)
{
    for (int j = 0; j < ShownColumns && j < m_ownHints.size() && j < m_columnHints.size(); ++j) {
        const QString hint = m_model->ColumnHintFor(j, m_ownHints.at(j), line);
        if (hint == m_columnHints.at(j)) {
            continue;
        }
        m_columnHints[j] = hint;
        if (TTblLabel *heading = Label(j, 0)) {
            heading->setToolTip(hint);
        }
    }
}

// Opens the window for the sort characteristics of one line. An empty line, or one without a
// product, has none to fill in, so the cursor just returns to the cell.
void TOrdrTbl::OpenSortCharacteristics(int logicalRow)
{
    if (!m_rows->Read(logicalRow).IsFilled() || m_rows->Read(logicalRow).Trimmed(lf::kProduct).isEmpty()) {
        EnterCell();
        return;
    }
    // The characteristics hang on the stored line (its number), so the lines
    // are saved first, without the check of the mandatory characteristics
    // that this window is about to fill in.
    {
        const QCursor previous = SetHourglassCursor();
        bool stored = false;
        try {
            stored = order_lines::CheckAndSaveLines(*m_model, &Tables(), 2);
        } catch (...) {
            RestoreCursor(QCursor(Qt::ArrowCursor));
            throw;
        }
        RestoreCursor(previous);
        if (!stored) {
            EnterCell();
            return;
        }
        Modified = false;
    }
    // The line is read again because storing can have given it its line number. Without a number
    // there is nothing to attach the characteristics to, and the window is not opened.
    const TOrderLine line = m_rows->Read(logicalRow);
    if (line.Trimmed(lf::kLineNumber).isEmpty()) {
        EnterCell();
        return;
    }
    QStringList header;
    for (int i = 0; i < m_model->Header().Count(); ++i) {
        header << m_model->Header().Get(i);
    }
    QStringList values;
    for (int f = 0; f <= lf::kSortCount; ++f) {
        // The position in the list is the field number. Fields 1 and 2 are taken from the model
        // instead of the row, so that company and order number are those of this order.
        values << (f == 1 ? m_model->Company() : f == 2 ? m_model->OrderNumber() : line.Get(f));
    }
    const QString lineNumber = line.Get(lf::kLineNumber);
    QPointer<TOrdrTbl> self(this);
    LeaveCell();
    Helper = OpenOrderSortCharacteristics(Eignr.data(), Venster.data(), header, values, MaySave ? 1 : 0, -1, -1,
                                          [self, lineNumber](QWidget *, const TStrList &list, int mode) {
                                              // The result may arrive after this window has gone,
                                              // hence the guarded pointer. Modes other than 1 and
                                              // 3 bring nothing to take over. The line is passed
                                              // by its number, since its row may have shifted in
                                              // the meantime.
                                              if (!self || (mode != 1 && mode != 3)) {
                                                  return;
                                              }
                                              self->SortCharacteristicsStored(lineNumber, list.Get(lf::kSortCount));
                                          });
    if (!Helper) {
        EnterCell();
    }
}

// Finds the row again by its line number and lets the model take over the stored characteristics.
// If the line is no longer in the list no row changes, and the cursor still goes back to its cell.
void TOrdrTbl::SortCharacteristicsStored(const QString &lineNumber, const QString &count)
{
    // The row takes the codes, values and summary that were stored; the
    // next save of the lines writes the row's values into ORDSORT again.
    for (int n = 1; n <= m_rows->Count(); ++n) {
        if (m_rows->Read(n).Get(lf::kLineNumber) == lineNumber) {
            m_model->SortCharacteristicsChosen(n, count);
            break;
        }
    }
    m_lastInfoRow = -1;
    EnterCell();
}

// Fills the pick table with template lines and opens a selector on it; the chosen lines come back
// in ReceiveChoice under tag 123. A window that may not save offers no pick.
bool TOrdrTbl::PickTemplateLines(int column, int row)
{
    if (!MaySave) {
        return false;
    }
    TOrderLineContext context = OrderLineContextOf(*m_model);
    // The previous selection is released before the pick table is filled again and a new selection
    // is made.
    m_templateSelection.reset();
    const QCursor previous = SetHourglassCursor();
    bool prepared = false;
    try {
        int written = 0;
        prepared = PrepareTemplatePick(context, written);
    } catch (const std::exception &error) {
        // A pick that could not be filled shows what it has.
        LogOrderMessage(u"Sjabloonregels: "_s + QString::fromLocal8Bit(error.what()));
        prepared = true;
    }
    RestoreCursor(previous);
    if (!prepared) {
        return false;
    }
    bool made = false;
    auto selection = std::make_unique<TRcSlTb>(Venster.data(), made, TableIdSBLNRSEL);
    if (!made) {
        return false;
    }
    // The selector works with a plain pointer to this object, so it is kept as a member and lives
    // on after this method returns.
    m_templateSelection = std::move(selection);
    TDbfTb *picks = Tables().GetTable(TableIdSBLNRSEL);
    // The station number is formatted to the size of the table's first field, so that the filter
    // compares equal and shows only the picks of this station. The width 6 serves when the table
    // is not available.
    const QString station = FormatFixed(context.workstation, picks != nullptr ? picks->FieldSize(1) : 6, 0);
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.indexNr = 2;
    arguments.switches = { 0, 0, 1, 0, 0 };
    return OpenFilteredRecordSelector(TableIdSBLNRSEL, point, m_templateSelection.get(), arguments, QString(), 123,
                                      station, 1);
}

void TOrdrTbl::InsertChosenTemplateLines(TDbfTb *selection)
{
    // The chosen template lines in the order they were chosen: the
    // selection's second index, its key the pick's station and line number.
    QStringList positions;
    TDbfTb *picks = Tables().GetTable(TableIdSBLNRSEL);
    if (selection != nullptr && picks != nullptr) {
        TIndexScope order(*selection, 2);
        TIndexScope pickIndex(*picks, 1);
        for (selection->First(); !selection->Eof(); selection->Next()) {
            // Each selected record refers to a pick by station and line number. An entirely blank
            // key refers to nothing and is skipped, and so is a key that is no longer found among
            // the picks.
            const QString key[2] = { selection->GetFieldPadded(1), selection->GetFieldPadded(2) };
            if (key[0].trimmed().isEmpty() && key[1].trimmed().isEmpty()) {
                continue;
            }
            if (picks->FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
                positions << picks->GetFieldPadded(3);
            }
        }
    }
    if (positions.isEmpty()) {
        EnterCell();
        return;
    }
    LeaveCell();
    TOrderLineContext context = OrderLineContextOf(*m_model);
    TModelLineRows rows(*m_rows);
    // The leading :: calls the free function; without it the name would mean this method itself.
    const std::vector<TInsertedTemplateLine> inserted
        = ::InsertChosenTemplateLines(context, rows, UpperCount() + CurrentRow, positions);
    if (!inserted.empty()) {
        Modified = true;
        // Stored at once: the sort characteristics of a copied line hang on
        // the line number it gets when it is stored.
        if (order_lines::CheckAndSaveLines(*m_model, &Tables(), 3)) {
            FinishInsertedTemplateLines(context, rows, inserted);
            if (order_lines::CheckAndSaveLines(*m_model, &Tables(), 3)) {
                Modified = false;
            }
        }
        ShowFooter();
    }
    m_lastInfoRow = -1;
    EnterCell();
}

// Colours the four sort value cells of the visible rows after the letters in the line's summary:
// "J" means mandatory, anything else optional. The summary is filled up with "N" to four letters,
// so "JN" becomes "JNNN" and only the first cell is mandatory. Cells that already have the right
// colours are not painted again.
void TOrdrTbl::ColourSortValueCells()
{
    for (int r = 1; r <= VisibleRows; ++r) {
        const TOrderLine line = m_rows->Read(UpperCount() + r);
        const QString flags = line.summary.leftJustified(4, QLatin1Char('N'));
        for (int i = 0; i < 4; ++i) {
            const int column = ColumnOf(lf::kSortValue1 + i);
            TTblCell *cell = column >= 0 ? Cell(column, r) : nullptr;
            if (cell == nullptr) {
                continue;
            }
            TTblRegel *colours = flags.at(i) == QLatin1Char('J') ? &m_mandatoryColours : &m_optionalColours;
            if (cell->Colours != colours) {
                cell->Colours = colours;
                cell->Repaint();
            }
        }
    }
}

void TOrdrTbl::ShowPhoto(const QString &path)
{
    // The path is kept even when no picture can be shown, so that EnterCell does not try the same
    // file again at each cell.
    m_photoPath = path;
    if (m_photo == nullptr) {
        return;
    }
    // The old picture is removed first; if the new file is missing or cannot be read, the frame
    // stays empty and does not show the photo of another line.
    m_photo->clear();
    const QString file = order_lines::ExistingImageFile(path);
    QPixmap picture;
    if (file.isEmpty() || !picture.load(file)) {
        return;
    }
    // The picture keeps its proportions inside the frame: a label of 80 by 50 leaves 78 by 48, so
    // a photo of 400 by 300 is shown as 64 by 48.
    m_photo->setPixmap(picture.scaled(m_photo->width() - 2, m_photo->height() - 2, Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
}

// Offers the photos that are recorded with the line's product. It returns false when there is
// nothing to offer or nowhere to put a choice, and the caller then shows its own message instead.
bool TOrdrTbl::OpenPhotoFinder()
{
    if (!m_model || !m_rows || !MaySave || CurrentRow < 1 || CurrentRow > VisibleRows || ColumnOf(lf::kPhoto) < 0) {
        return false;
    }
    const TOrderLine line = m_rows->Read(UpperCount() + CurrentRow);
    if (line.Trimmed(lf::kProduct).isEmpty()) {
        return false;
    }
    std::array<QString, 6> codes;
    if (!ReadProductPhotoCodes(Tables().GetTable(TableIdPROD), StoredProductNumber(line.Get(lf::kProduct)), codes)) {
        return false;
    }
    std::array<TPhotoFinderEntry, TFotoZoeker::kPanelCount> photos;
    bool any = false;
    // There are six codes, so kPanelCount may not be larger than that. An empty code leaves its
    // panel empty without moving the ones after it.
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (!codes[i].isEmpty()) {
            photos[i].number = codes[i];
            photos[i].path = GetPhotoFilePath(Tables().GetTable(TableIdINSTEL), nullptr, codes[i]);
            any = true;
        }
    }
    if (!any) {
        return false;
    }
    if (m_photoFinder) {
        m_photoFinder->close();
    }
    QPointer<TOrdrTbl> self(this);
    auto *finder = new TFotoZoeker(Venster.data(), photos, [self](const QString &number) {
        if (self) {
            self->SetPhotoNumber(number);
        }
    });
    // Only a finder that is closed without a choice needs this; a chosen photo goes through
    // SetPhotoNumber, which enters the cell itself. open() returns at once, so either outcome
    // arrives after this method has ended.
    connect(finder, &QDialog::rejected, this, [this] { EnterCell(); });
    finder->setWindowModality(Qt::WindowModal);
    finder->open();
    m_photoFinder = finder;
    return true;
}

TFotoZoeker *TOrdrTbl::PhotoFinder() const { return m_photoFinder.data(); }

void TOrdrTbl::SetPhotoNumber(const QString &number)
{
    const int column = ColumnOf(lf::kPhoto);
    if (column < 0 || CurrentRow < 1 || CurrentRow > VisibleRows) {
        return;
    }
    LeaveCell();
    // The number is filled with spaces on the right, or cut off, to fit the column exactly: at
    // width 5, "42" is followed by three spaces.
    SetCell(column, CurrentRow, number.trimmed().leftJustified(ColumnWidth(column), QLatin1Char(' '), true));
    Modified = true;
    EnterCell();
}

void TOrdrTbl::OpenShownPhoto()
{
    const QString file = order_lines::ExistingImageFile(m_photoPath);
    if (!file.isEmpty()) {
        plonix::os::ShellOpen(file);
    }
}

bool TOrdrTbl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_photo && m_photo != nullptr && event->type() == QEvent::MouseButtonDblClick) {
        OpenShownPhoto();
        return true;
    }
    return TAlgTbl::eventFilter(watched, event);
}

// ---- saving and deleting ----

bool TOrdrTbl::SaveAll()
{

    // Storing is installed from outside through BindOrderLinesWindow. As long as that has not
    // happened, nothing is stored and the result is false, so the window does not take its lines
    // as saved.
    const TStoreLines &store = OrderLinesStoreHook();
    if (!store) {
        ShowGlyphMessage(2, u"Het bewaren van de orderregels is in deze versie nog niet beschikbaar. Er is niets "
                              "gewijzigd."_s,
                         QStringList(), 10);
        return false;
    }
    return store(*this);
}

void TOrdrTbl::DeleteAll()
{
    if (m_model) {
        m_model->DeleteAll();
    }
}

// Without a model the building did not get far enough to know an order, so the base class handles
// the request. Otherwise the whole order goes, and not just the current line.
void TOrdrTbl::Delete()
{
    if (!m_model) {
        TAlgTbl::Delete();
        return;
    }
    DeleteOrderOfLinesWindow(*this);
}

void TOrdrTbl::Save(int mode)
{
    if (!m_model) {
        TAlgTbl::Save(mode);
        return;
    }
    // The letter status of the order is stored apart from the lines, here as well as in Cancel, so
    // it is kept whether or not the lines are saved.
    m_model->StoreOrderLetterStatus();
    const bool wasModified = Modified;
    // Cleared beforehand because the saving leaves the current cell, and CellExit sets the mark
    // again if that exit changes something. After CloseWindow nothing of this object is used any
    // more.
    Modified = false;
    if (SaveAndReport(mode)) {
        CloseWindow();
        return;
    }
    // A refused save keeps every change, and the question on closing.
    Modified = wasModified;
}

void TOrdrTbl::Cancel()
{
    if (m_model) {
        m_model->StoreOrderLetterStatus();
    }
    TAlgTbl::Cancel();
}

// Shows where a column's value ends up on the auction form. Invoices have no such form, and for a
// field outside the list below a message says that it does not directly affect the letter.
void TOrdrTbl::ShowColumnHelp(int field)
{
    StopAutoScroll();
    if (m_model->IsInvoice()) {
        ShowGlyphMessage(2, u"Er is geen invoerhulp beschikbaar bij het maken van een factuur."_s, QStringList(), 10);
        return;
    }
    static const std::set<int> kHelped = { 7, 9, 10, 11, 12, 14, 15, 20, 21, 22, 29, 34, 36, 37, 39,
                                           71, 72, 73, 74, 75, 76, 77, 78 };
    if (kHelped.count(field) == 0) {
        ShowGlyphMessage(3, u"De informatie uit deze kolom heeft niet direct invloed op de aanvoerbrief."_s,
                         QStringList(), 10);
        return;
    }
    std::array<bool, 4> switches { false, false, false, false };
    GetAuctionOrderHelpSwitches(nullptr, m_model->AuctionCode(), switches);
    // The first switch of the auction says whether its form is the VBA one;
    // the lines' fields have their places on it from item 100 on.
    TOrdHlpVen help(Venster.data(), switches[0], 100 + field);
    help.exec();
}

// Handles the window's own keys and passes the rest to the base class; true means that the key has
// been dealt with. Enter with Ctrl and Shift is tested before Enter with Ctrl alone, and the
// latter also requires that Shift is up.
bool TOrdrTbl::EditorKeyDown(QKeyEvent *event)
{
    if (m_model && event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        // Beyond the shown columns there is no field to explain; the 0 used then is not among the
        // helped fields and leads to the general message.
        ShowColumnHelp(CurrentColumn < ShownColumns ? ColumnField.Get(CurrentColumn) : 0);
        return true;
    }
    if (m_model && event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier
        && CurrentColumn == ColumnOf(lf::kPhoto)) {
        try {
            QString ean;
            if (TDbfTb *company = Tables().GetTable(TableIdBEDRF)) {
                ean = GetCompanyEan(company, m_model->Company()).trimmed();
            }
            const int number = RequestPhotoInfo(ean, 0);
            if (number > 0) {
                SetCell(CurrentColumn, CurrentRow, FormatFixed(number, ColumnWidth(CurrentColumn), 0));
                Modified = true;
            }
        } catch (const EImageServerUnavailable &error) {
            ShowGlyphMessage(2, error.Message(), QStringList(), 10);
        }
        return true;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (m_model && enter && control && shift) {
        // The cell to the left into an empty editable cell.
        if (CurrentColumn < 2) {
            Beep();
            return true;
        }
        if (GetCell(CurrentColumn, CurrentRow).trimmed().isEmpty() && ColumnEditable(CurrentColumn)) {
            SetCell(CurrentColumn, CurrentRow, GetCell(CurrentColumn - 1, CurrentRow));
            Modified = true;
        }
        return true;
    }
    if (m_model && enter && control && !shift && MaySave) {
        InsertRow();
        if (order_lines::IsDirectSale(m_model->SalesMethod())) {
            // Direct sales come in pairs by position: sample lot on an odd
            // position, delivery lot on an even one.
            for (int n : { UpperCount() + CurrentRow, UpperCount() + CurrentRow + 1 }) {
                TOrderLine line = m_rows->Read(n);
                if (n <= m_rows->Count() && (line.IsFilled() || n == UpperCount() + CurrentRow)) {
                    line.Set(lf::kKind, n % 2 == 1 ? u"P"_s : u"L"_s);
                    m_rows->Write(n, line);
                }
            }
        }
        Modified = true;
        EnterCell();
        return true;
    }
    if (m_model && event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        OpenSortCharacteristics(UpperCount() + CurrentRow);
        return true;
    }
    return TAlgTbl::EditorKeyDown(event);
}

// An open window with sort characteristics is asked first, as closing this one takes it along. If
// it refuses, for instance over its own unsaved input, this window stays open too.
bool TOrdrTbl::FormCloseQuery()
{
    if (IsOwnHelper(Helper)) {
        if (auto *sorts = dynamic_cast<TOrdsTbl *>(Helper->Werker)) {
            try {
                if (!sorts->MayClose()) {
                    return false;
                }
            } catch (const std::exception &) {
                // A window that cannot answer does not keep this one open.
            }
        }
    }
    return TAlgTbl::FormCloseQuery();
}

void TOrdrTbl::FormClose(TCloseAction &action)
{
    if (IsOwnHelper(Helper)) {
        if (auto *sorts = dynamic_cast<TOrdsTbl *>(Helper->Werker)) {
            try {
                // FormCloseQuery has already asked, so the change mark is cleared and the helper
                // closes without asking again. Its own helper goes first, and the pointer is
                // emptied so that the base class does not deal with a helper that was closed here.
                sorts->Modified = false;
                sorts->CloseHelper();
                Helper->close();
            } catch (const std::exception &) {
            }
            Helper = nullptr;
        }
    }
    TAlgTbl::FormClose(action);
}

// Connects this window to the order window: installs the storing and tells the order window how to
// open its lines. Call it before the first lines window is used, because SaveAll refuses without
// the hook.
void BindOrderLinesWindow()
{
    InstallOrderLinesStore();
    OrderWindowHooks().openLines = [](TOrdkMut &worker, const TStrList &header, int mode) {
        // The header is captured by reference, so the inner function may run only while openLines
        // itself is still running. Its values are copied into a list that goes to the new window.
        return worker.OpenLinesWindowWith(mode, [&header](const TLinesRequest &request) {
            QStringList values;
            for (int i = 0; i < header.Count(); ++i) {
                values << header.Get(i);
            }
            return OpenWorkerWindow<TOrdrTbl>(request.owner, request.maker, request.top, request.left,
                                              request.tableId, request.colourScheme, request.caption,
                                              request.kindWord, values, request.onClosed);
        });
    };
}
