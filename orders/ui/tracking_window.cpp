/*
 * Fills a grid from rows that LoadRows keeps in memory, edits those rows in place and writes them
 * back in one go. The constructor fixes the column order, opens the tables, defines the columns
 * and then loads, because DefineColumns needs the order and LoadRows the tables. A hidden column
 * carries each row's index in m_rows, so RowAt can get from a grid cell to its row, and CellExit
 * checks an edit and stores it there. Modified ties the rest together: while it is set, Refresh
 * and PrintStickers return at once, until SaveAll brings m_rows and m_loaded level and clears it.
 */
#include "orders/ui/tracking_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/ui/window_helpers.h"
#include "masters/company_locations.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "orders/trips.h"
#include "orders/ui/colour_legend.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/sticker_print_run.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QDateTime>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tc = tracking_columns;
namespace lf = order_line_fields;

namespace {

// The ORDREG field of each column; 0 for the computed ones.
std::vector<int> TrackingColumnFields()
{
    // Position is the column number of tracking_columns, so this list must keep kCount entries in
    // that same order; DefineColumns and RowTexts index it without a check.
    return {0,  0,  lf::kTrip, 0,  0,  lf::kProductSearchCode, lf::kUnitPrice, lf::kCultivation,
            lf::kCultivationLocation, lf::kLoaded, lf::kDeparted, lf::kDelivered, 0, lf::kKind, 0, 0, 0,
            lf::kPackages, lf::kUnitsPerPackage, lf::kPackaging, lf::kCarts, lf::kLayers, 0, 0,
            lf::kRemark1, lf::kRemark1 + 1, lf::kRemark1 + 2, 0, lf::kOrderNumber, 0, 0};
}

// The columns of tracking_columns that are shown in a grid column.
constexpr int kStickerColumns[3] = {tc::kPickSticker, tc::kDeliverySticker, tc::kCartSticker};

// Looks for a trip by date and number together, so a number that exists on another date does not
// count. A null table gives false, which makes CellExit refuse a trip that is not blank.
bool TripExists(TDbfTb *rit, const QString &dateYmd, const QString &trip)
{
    if (rit == nullptr) {
        return false;
    }
    TIndexScope index(*rit, 1);
    // The key parts must have the full width of their fields: the date is filled on the right, the
    // number on the left. With a number field of 3, "7" is sought as "  7".
    const QString key[2] = {PadRight(dateYmd, std::uint16_t(rit->FieldSize(trip_fields::kDate)), QLatin1Char(' ')),
                            PadLeft(trip.trimmed(), std::uint16_t(rit->FieldSize(trip_fields::kNumber)),
                                    QLatin1Char(' '))};
    return rit->FindKeyFields(key, TKeyFields {2, trip_fields::kDate, trip_fields::kNumber});
}

// Qt numbers the days from 1 for Monday to 7 for Sunday, hence the minus one. The date must be
// valid, as an invalid one gives day 0 and an index before the array.
QString DutchDayName(const QDate &date)
{
    static const char *names[] = {"maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"};
    return QString::fromUtf8(names[date.dayOfWeek() - 1]);
}

} // namespace

// Numbers the grid columns in four runs: the columns up to kKind, the sticker columns switched on,
// kPackages to kLastShown, and the hidden ones. With {true, false, true} the pick sticker gets 14,
// the cart sticker 15, kPackages 16 and kOrderNumber 27; the delivery sticker goes to 28, kColour
// to 29 and kRowIndex to 30. Every number from 0 to 30 is given once, which the reverse table in
// the constructor relies on.
std::array<int, tc::kCount> TrackGridColumns(const std::array<bool, 3> &stickersShown)
{
    std::array<int, tc::kCount> grid {};
    int next = 0;
    for (int column = 0; column <= tc::kKind; ++column) {
        grid[std::size_t(column)] = next++;
    }
    for (int i = 0; i < 3; ++i) {
        if (stickersShown[std::size_t(i)]) {
            grid[std::size_t(kStickerColumns[i])] = next++;
        }
    }
    for (int column = tc::kPackages; column <= tc::kLastShown; ++column) {
        grid[std::size_t(column)] = next++;
    }
    // The sticker columns that are off still get a number, past the last shown column, so their
    // cells can be filled like the others.
    for (int i = 0; i < 3; ++i) {
        if (!stickersShown[std::size_t(i)]) {
            grid[std::size_t(kStickerColumns[i])] = next++;
        }
    }
    grid[tc::kColour] = next++;
    grid[tc::kRowIndex] = next++;
    return grid;
}

TTrEnTrTbl::TTrEnTrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &caption,
                       std::unique_ptr<TTrackTimer> timer)
    : TAlgTbl(owner)
{
    // Each of the first three characters switches one sticker column. A string that is too short
    // gives an empty mid(), which is not "J", so that column is hidden.
    const QString preferences = GetStickerPreferenceCodes(nullptr);
    m_gridColumns = TrackGridColumns({preferences.mid(0, 1) == QLatin1String("J"),
                                      preferences.mid(1, 1) == QLatin1String("J"),
                                      preferences.mid(2, 1) == QLatin1String("J")});
    // The inverse of m_gridColumns: CellExit and CellSearch receive a grid column and need its
    // number in tracking_columns.
    for (int column = 0; column < tc::kCount; ++column) {
        m_columnOfGrid[std::size_t(m_gridColumns[std::size_t(column)])] = column;
    }
    // The chain stops at the first step that fails. DefineColumns has to come after Initialise and
    // before ShowWindow, so that the window is shown with its columns in place.
    if (!OpenTables({TTableSpec(TableIdORDREG), TTableSpec(TableIdKEUZE), TTableSpec(TableIdORDER),
                     TTableSpec(TableIdRELATIE), TTableSpec(TableIdAFLOC), TTableSpec(TableIdRIT),
                     TTableSpec(TableIdBEDRFLOC)}) ||
        !Initialise(maker, TableIdORDREG, TBrowseChosen(), {}, 25, 2, 1, caption, 1) || !DefineColumns() ||
        !ShowWindow(top, left)) {
        Fail();
        return;
    }
    // Must exist before LoadRows and EnterCell, which both use it without a null check.
    m_trips = std::make_unique<TTrackTripLoads>(TrackRealTripServices(LockWindowId()));
    // The text colours of the trip colour codes (RowColours).
    const std::pair<const char *, const char *> legend[] = {
        {"Z", "= Geen koppeling met rit"}, {"G", "= Rit niet vol"},
        {"B", "= Rit vol"},                {"R", "= Rit overbeladen"},
        {"O", "= Rit zonder max. aantal karren"}, {"P", "= P-Regel met D-Regels"}};
    // The colours come from TrackColourValue, the function RowColours uses too, so the legend and
    // the rows cannot drift apart.
    std::vector<TLegendEntry> entries;
    for (const auto &[code, text] : legend) {
        entries.push_back({TColor(TrackColourValue(QString::fromUtf8(code))), QString::fromUtf8(text)});
    }
    m_legend = AddLegendBelowGrid(*this, entries, 60);
    // The extra buttons go next to the save button and take their width from it; without a save
    // button they are not made, and their pointers stay null.
    if (SaveButton() != nullptr) {
        m_refreshButton = new QPushButton(u"&NU verversen"_s, SaveButton()->parentWidget());
        m_refreshButton->setFixedWidth(int(SaveButton()->width() * 2.5));
        if (auto *layout = SaveButton()->parentWidget()->layout()) {
            layout->addWidget(m_refreshButton);
        }
        connect(m_refreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
        m_stickerButton = new QPushButton(u"&Karstickers"_s, SaveButton()->parentWidget());
        m_stickerButton->setFixedWidth(int(SaveButton()->width() * 1.5));
        if (auto *layout = SaveButton()->parentWidget()->layout()) {
            layout->addWidget(m_stickerButton);
        }
        connect(m_stickerButton, &QPushButton::clicked, this, [this] { PrintStickers(); });
    }
    const bool timed = IsPackageSwitchOn(nullptr, 2);
    // The callbacks read the window's state when they are called, not now. A missing refresh
    // button counts as enabled, so that its absence does not hold up a reload. A timer passed in
    // by the caller takes the place of the Qt one.
    m_refresh = std::make_unique<TTrackRefresh>(
        timer ? std::move(timer) : NewTrackQtTimer(), timed, [this] { return Modified; },
        [this] { return m_refreshButton == nullptr || m_refreshButton->isEnabled(); }, [this] { Refresh(); });
    if (!LoadRows()) {
        Fail();
        return;
    }
    // Start on the loaded mark of the first row; EnterCell then fills the trip information line
    // for that row.
    CurrentColumn = GridColumn(tc::kLoaded);
    CurrentRow = 1;
    EnterCell();
}

TTrEnTrTbl::~TTrEnTrTbl() = default;

// Shared way out for a constructor step that fails: it closes the tables and the window, and the
// constructor returns right after it.
void TTrEnTrTbl::Fail()
{
    BrowseTables().CloseAll();
    CloseWindow();
}

// Works throughout in column numbers of tracking_columns and turns them into grid columns with
// GridColumn, so m_gridColumns must be filled first. False makes the constructor give up.
bool TTrEnTrTbl::DefineColumns()
{
    const std::vector<int> fields = TrackingColumnFields();
    // SetColumnFields gets its list in grid order, so the fields are first moved from their own
    // order to the grid's.
    std::vector<int> gridFields(fields.size(), 0);
    for (int column = 0; column < tc::kCount; ++column) {
        gridFields[std::size_t(GridColumn(column))] = fields[std::size_t(column)];
    }
    ColumnCount = SetColumnFields(gridFields);
    // Starts at 29 and drops one for each sticker column that was placed behind the last shown
    // one. With one sticker column off, kOrderNumber is at 27 and that sticker at 28, which leaves
    // 28 shown columns, 0 to 27.
    ShownColumns = tc::kLastShown + 1;
    for (int column : kStickerColumns) {
        if (GridColumn(column) > GridColumn(tc::kLastShown)) {
            --ShownColumns;
        }
    }
    FixedColumns = 2;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDREG, descriptions, pictures)) {
        return false;
    }
    struct Computed {
        int column;
        int width;
        const char *caption;
        const char *hint;
    };
    // These are the columns with field 0 in TrackingColumnFields. They have no table field behind
    // them, so width, picture, caption and hint are set by hand.
    const Computed computed[] = {
        {tc::kDate, 8, "Datum", "Aanvoerdatum / Afleverdatum"},
        {tc::kTime, 5, "Tijd", "Aanvoertijd / Aflevertijd"},
        {tc::kTransporter, 10, "Transp.", "Transporteur zoekcode"},
        {tc::kBuyer, 10, "Rel. ", "Relatie zoeknaam"},
        {tc::kLetter, 1, "Bs",
         "Briefstatus (A)=Afgedrukt  (K)=Klaargezet voor verzending  (V)=Verzonden  (B)=GOED Bevestiging van "
         "veiling  (X)=FOUT Bevestiging van veiling  (F)=Andere fout"},
        {tc::kPickSticker, 2, "Rs",
         "Afdrukstatus Raapsticker  \" \"= Niets afgedrukt  \"A\"=Afgedrukt   \"I\"=Incompleet "},
        {tc::kDeliverySticker, 2, "As",
         "Afdrukstatus Afleversticker  \" \"= Niets afgedrukt  \"A\"=Afgedrukt   \"I\"=Incompleet "},
        {tc::kCartSticker, 2, "Ks",
         "Afdrukstatus Karsticker  \" \"= Niets afgedrukt  \"A\"=Afgedrukt   \"I\"=Incompleet "},
        {tc::kCartType, 3, "Kr", "Karsoort"},
        {tc::kDeliveryLocation, 10, "Afl.Locatie", "Afleverlocatie"},
        {tc::kReference, 15, "Referentie", "Referentie"},
        {tc::kColour, 1, "Klr", "Kleur"},
        {tc::kRowIndex, 6, "", ""},
    };
    for (const Computed &c : computed) {
        const int column = GridColumn(c.column);
        Grid.SetColumnWidth(column, c.width);
        SetColumnPicture(column, u"a-"_s);
        // Hidden columns get a width and a picture but no caption or hint.
        if (column < ShownColumns) {
            ColumnCaptions.Put(column, QString::fromUtf8(c.caption));
            ColumnHints.Put(column, QString::fromUtf8(c.hint));
        }
    }
    const std::pair<int, double> factors[] = {
        {tc::kDate, 0.8},       {tc::kTime, 0.8},     {tc::kTrip, 1.1},      {tc::kTransporter, 0.9},
        {tc::kBuyer, 1.1},      {tc::kPrice, 0.8},    {tc::kLocation, 1.2},  {tc::kPackages, 0.75},
        {tc::kLayers, 0.6},     {tc::kCartType, 0.9}, {tc::kDeliveryLocation, 0.8}, {tc::kRemark1, 0.35},
        {tc::kRemark1 + 1, 0.35}, {tc::kRemark1 + 2, 0.35}, {tc::kReference, 0.8}};
    for (const auto &factor : factors) {
        ColumnWidthFactor.Put(GridColumn(factor.first), factor.second);
    }
    // Editing is limited to the five columns CellExit has a branch for, and then only when the
    // user may save.
    for (int column = 0; column < tc::kCount; ++column) {
        const bool editable = column == tc::kTrip || column == tc::kLocation || column == tc::kLoaded ||
                              column == tc::kDeparted || column == tc::kDelivered;
        Grid.SetColumnEditable(GridColumn(column), editable && MaySave);
    }
    // This call takes field numbers, not columns. The two fields are those of the trip and the
    // location, whose searches CellSearch opens and whose answers ReceiveChoice takes.
    AddColumnButtons({lf::kTrip, lf::kCultivationLocation}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
    return true;
}

// The texts are in the order of tracking_columns, not of the grid; the caller places them with
// GridColumn. kRowIndex stays empty here because a row does not know its own index.
std::vector<QString> TTrEnTrTbl::RowTexts(const TTrackRow &row) const
{
    std::vector<QString> texts(std::size_t(tc::kCount));
    const auto put = [&texts](int column, const QString &text) { texts[std::size_t(column)] = text; };
    put(tc::kDate, row.deliveryDate);
    put(tc::kTime, row.deliveryTime);
    put(tc::kTrip, row.trip);
    put(tc::kTransporter, row.transporter);
    put(tc::kBuyer, row.buyer);
    put(tc::kLocation, row.cultivationLocation);
    put(tc::kLoaded, row.loaded);
    put(tc::kDeparted, row.departed);
    put(tc::kDelivered, row.delivered);
    put(tc::kLetter, row.letterStatus);
    put(tc::kKind, row.lineKind);
    put(tc::kPickSticker, row.pickSticker);
    put(tc::kDeliverySticker, row.deliverySticker);
    put(tc::kCartSticker, row.cartSticker);
    put(tc::kCarts, QString::number(row.carts));
    put(tc::kCartType, row.cartType);
    put(tc::kDeliveryLocation, row.deliveryLocation);
    put(tc::kReference, row.reference);
    put(tc::kOrderNumber, row.orderNumber);
    put(tc::kColour, row.colour);
    const std::vector<int> fields = TrackingColumnFields();
    // Columns without a put above, such as kProduct and kPackages, get their text here by matching
    // field numbers. As this runs last, a value in shownFields replaces a text put earlier for the
    // same field.
    for (const auto &[field, value] : row.shownFields) {
        for (int column = 0; column < tc::kCount; ++column) {
            if (fields[std::size_t(column)] == field) {
                texts[std::size_t(column)] = value;
            }
        }
    }
    return texts;
}

// Reads the index from the hidden cell instead of computing it from the grid row, which need not
// equal the position in m_rows. A blank cell, as below the last row, or an index out of range
// gives null, so callers must test the result. The pointer holds until m_rows is next replaced.
TTrackRow *TTrEnTrTbl::RowAt(int gridRow)
{
    bool ok = false;
    const int index = GetCell(GridColumn(tc::kRowIndex), gridRow).trimmed().toInt(&ok);
    return ok && index >= 0 && index < int(m_rows.size()) ? &m_rows[std::size_t(index)] : nullptr;
}

// Reads the rows anew and sets up the source that feeds them to the grid. Unsaved edits in m_rows
// are lost, so Refresh tests Modified before it calls this.
bool TTrEnTrTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    TTrackLoadSettings settings;
    settings.company = CurrentCompanyNumber;
    settings.workstationLocation = CurrentLocationCode;
    settings.productionLocation =
        IsProductionLocation(BrowseTables().GetTable(TableIdBEDRFLOC), CurrentCompanyNumber, CurrentLocationCode);
    const bool loaded = TrackLoadRows(this, settings, *m_trips, m_rows, m_tripTexts);
    // The cursor is put back before the result is tested, so a failed load does not leave the
    // hourglass.
    RestoreCursor(previous);
    if (!loaded) {
        return false;
    }
    // The copy as loaded, against which CellExit compares edits and which TrackSaveRows gets next
    // to the edited rows.
    m_loaded = m_rows;
    m_remark = TrackCapRemark(int(m_rows.size()));
    const QDateTime now = QDateTime::currentDateTime();
    m_loadedAt = DutchDayName(now.date()) + now.toString(u" dd-MM-yyyy  hh:mm"_s);
    if (BufferFiles) {
        // The position is held in a shared pointer, so copies of the callback go on from the same
        // row. Each call delivers one row, and false tells that the rows are used up.
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([this, next](TTblTmpFiles &files) {
            if (*next >= m_rows.size()) {
                return false;
            }
            std::vector<QString> texts = RowTexts(m_rows[*next]);
            // Stores the row's place in m_rows in the hidden column; RowAt depends on it.
            texts[tc::kRowIndex] = QString::number(*next);
            ++*next;
            files.ClearBuffer();
            for (int column = 0; column < tc::kCount; ++column) {
                files.SetBufferColumn(GridColumn(column), texts[std::size_t(column)]);
            }
            return true;
        });
    }
    FillVisibleRows();
    ShowLabels();
    SetModifiedState(false);
    return true;
}

void TTrEnTrTbl::ShowLabels()
{
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(u"Ingelezen op: "_s + m_loadedAt);
        HeadingLabels[0]->SetRightText(m_remark);
        HeadingLabels[0]->show();
    }
}

// Sets Modified and the refresh button together, so the button is disabled exactly while changes
// are unsaved.
void TTrEnTrTbl::SetModifiedState(bool modified)
{
    Modified = modified;
    if (m_refreshButton != nullptr) {
        m_refreshButton->setEnabled(!modified);
    }
}

// The test is repeated here because a call need not come from the button, which is disabled while
// there are changes. Afterwards the cursor returns to the starting cell, as the old row may be
// gone.
void TTrEnTrTbl::Refresh()
{
    if (Modified) {
        return;
    }
    LoadRows();
    CurrentRow = 1;
    CurrentColumn = GridColumn(tc::kLoaded);
    EnterCell();
}

// The base class colours the row first and only the text colour is then replaced. A row outside 1
// to VisibleRows, such as the heading, keeps the base colours.
void TTrEnTrTbl::RowColours(TTblRegel &row)
{
    TAlgTbl::RowColours(row);
    const TTblCell *first = row.Cells(0);
    const int r = first != nullptr ? first->Row : 0;
    if (r < 1 || r > VisibleRows) {
        return;
    }
    row.TextColour = TColor(TrackColourValue(GetCell(GridColumn(tc::kColour), r).trimmed()));
}

// Builds the trip information for the row entered. It is cleared first, so a grid row without a
// line shows an empty text and not that of the row before.
void TTrEnTrTbl::EnterCell()
{
    m_info.clear();
    if (const TTrackRow *row = RowAt(CurrentRow)) {
        const QString date = row->deliveryStamp.left(8);
        // The texts are keyed by the eight characters of the date followed directly by the trip,
        // so the trip must have the same padding here as in m_tripTexts.
        const auto text = m_tripTexts.find(date + row->trip);
        m_info = TrackInfoText(row->deliveryDate, row->trip, m_trips->Load(date, row->trip),
                               m_trips->Limit(date, row->trip), text != m_tripTexts.end() ? text->second : QString());
    }
    if (HeadingLabels[1] != nullptr) {
        HeadingLabels[1]->SetLeftText(m_info);
        HeadingLabels[1]->show();
    }
    TAlgTbl::EnterCell();
}

// Checks the cell being left, stores its value in m_rows and settles where the cursor goes.
// Returning false before the base class is called refuses the value. Nothing is written to the
// tables here; that waits for SaveAll.
bool TTrEnTrTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TTrackRow *line = RowAt(row);
    if (line == nullptr) {
        return TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    }
    // m_loaded is a copy of m_rows in the same order, so one index finds the row in both.
    const std::size_t index = std::size_t(line - m_rows.data());
    const QString text = GetCell(column, row);
    const int shown = m_columnOfGrid[std::size_t(std::clamp(column, 0, tc::kCount - 1))];
    // Any text that is not blank becomes the column's own letter: typing "x" under kLoaded gives
    // "G". Modified is combined with its old value, so an edit that matches the loaded value
    // cannot hide an earlier change elsewhere.
    const auto mark = [&](QString &value, const QString &loadedValue, const char *letter) {
        if (IsBlank(text)) {
            value.clear();
        } else {
            value = QString::fromUtf8(letter);
            SetCell(column, row, value);
            SetModifiedState(Modified || value.trimmed() != loadedValue.trimmed());
        }
    };
    if (shown == tc::kLoaded) {
        mark(line->loaded, m_loaded[index].loaded, "G");
    } else if (shown == tc::kDeparted) {
        mark(line->departed, m_loaded[index].departed, "V");
    } else if (shown == tc::kDelivered) {
        // Compared with an empty text instead of the loaded value, so setting this mark counts as
        // a change each time.
        mark(line->delivered, QString(), "A");
    } else if (shown == tc::kTrip) {
        const QString date = line->deliveryStamp.left(8);
        // Brought to three characters, "7" becoming "  7", and a blank becomes three spaces, which
        // takes the line off its trip and skips the existence test.
        const QString trip = IsBlank(text) ? QString(3, QLatin1Char(' '))
                                           : PadLeft(text.trimmed(), 3, QLatin1Char(' '));
        if (!IsBlank(trip) && !TripExists(BrowseTables().GetTable(TableIdRIT), date, trip)) {
            return false; // only a trip of the line's date
        }
        // Carts move between trips only for a line that counts for the load and whose trip really
        // changes; leaving the cell with the same trip must not move them again.
        if (TrackCountsForLoad(*line) && trip.trimmed() != line->trip.trimmed()) {
            QString warning;
            const auto result = m_trips->Move(date, line->trip, trip, line->carts, line->cartTypeCode, &warning);
            if (result != TTrackTripLoads::MoveResult::Moved) {
                // The move was refused, so the old trip goes back into the cell; line->trip has
                // not been touched yet and still agrees with it.
                SetCell(column, row, line->trip);
                return false;
            }
            // The move has gone through at this point; the warning informs the user and does not
            // undo it.
            if (!warning.isEmpty()) {
                ShowGlyphMessage(2, warning, QStringList(), 30);
            }
        }
        line->trip = trip;
        SetCell(column, row, trip);
        SetModifiedState(Modified || trip.trimmed() != line->storedTrip.trimmed());
    } else if (shown == tc::kLocation) {
        if (!IsBlank(text) &&
            GetNearestCompanyLocation(BrowseTables().GetTable(TableIdBEDRFLOC), CurrentCompanyNumber, text).isEmpty()) {
            return false;
        }
        line->cultivationLocation = text;
        SetModifiedState(Modified || text.trimmed() != m_loaded[index].cultivationLocation.trimmed());
    }
    const bool moved = TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    // Going on from kDeparted skips kDelivered, so that mark is not reached by simply stepping
    // through the row.
    if (shown == tc::kDeparted && nextColumn == GridColumn(tc::kDelivered)) {
        nextColumn = GridColumn(tc::kDelivered) + 1;
    }
    // Past the last shown column lie the hidden ones, so the cursor goes to the first column of
    // the next row instead.
    if (nextColumn >= ShownColumns) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return moved;
}

// Opens the search that fits the column and returns false where there is none. The date and trip
// searches need a line under the cursor; the location search does not, as it filters on the
// company number alone.
bool TTrEnTrTbl::CellSearch(int column, int row, int)
{
    TTblLabel *label = Label(column, row);
    // The search opens just under the cell, at the lower left corner of its label.
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const TTrackRow *line = RowAt(row);
    const int shown = m_columnOfGrid[std::size_t(std::clamp(column, 0, tc::kCount - 1))];
    if (shown == tc::kDate && line != nullptr) {
        // The line's order in the order window, for that one order.
        const QStringList keys = {QString(), line->orderKey.left(order_fields::kCompanyWidth),
                                  line->orderKey.mid(order_fields::kCompanyWidth)};
        return OpenWorkerWindow<TOrdkMut>(Eignr.data(), Venster.data(), 0, 0, int(TableIdORDER), 3, Venster->windowTitle(), keys,
                                          quint16(3), TOnChosen()) != nullptr;
    }
    if (shown == tc::kTrip && line != nullptr) {
        // The date of the line is the filter, so the list offers trips that TripExists can accept.
        // The grid column goes along and comes back as the tag in ReceiveChoice.
        return OpenFilteredRecordSearch(TableIdRIT, point, TBrowseSearchArguments {2, 1, {}},
                                        GetCell(column, row).trimmed(), column, line->deliveryStamp.left(8), 1);
    }
    if (shown == tc::kLocation) {
        return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, TBrowseSearchArguments {2, 1, {}},
                                        GetCell(column, row).trimmed(), column, CurrentCompanyNumber, 1);
    }
    return false;
}

// Takes the record chosen in a search window and puts it in the current row. The tag tells which
// grid column asked; other tags are ignored.
void TTrEnTrTbl::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &fieldText)
{
    if (tag != GridColumn(tc::kTrip) && tag != GridColumn(tc::kLocation)) {
        return;
    }
    SetCell(tag, CurrentRow, fieldText.isEmpty() ? keyText : fieldText);
    SetModifiedState(true);
    int nextColumn = 0;
    int nextRow = 0;
    // Leaving the cell in code sends the choice through the same checks and cart move as typed
    // text. The next position it works out is not used.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

// Empty because rows are not saved one by one: edits stay in m_rows until SaveAll writes them
// together.
void TTrEnTrTbl::SaveRow(int, int) {}

// Saves the rows first and the trip loads only when that succeeded. On failure it shows a message
// and leaves Modified and m_loaded as they were, so the edits stay in the window and saving can be
// tried again.
bool TTrEnTrTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    const bool rowsSaved = TrackSaveRows(this, m_rows, m_loaded);
    const bool tripsSaved = rowsSaved && m_trips->Save();
    RestoreCursor(previous);
    if (!rowsSaved || !tripsSaved) {
        ShowGlyphMessage(3, u"Opslaan niet gelukt."_s, QStringList(), 0);
        return false;
    }
    m_loaded = m_rows;
    // The saved trip becomes the stored one, as CellExit measures later trip changes against
    // storedTrip. Both lists then hold the same rows in the same order, so the indexes in the
    // hidden column remain valid.
    for (TTrackRow &row : m_loaded) {
        row.storedTrip = row.trip;
    }
    m_rows = m_loaded;
    SetModifiedState(false);
    return true;
}

void TTrEnTrTbl::PrintStickers()
{
    if (Modified) {
        return;
    }
    // The pause covers the time that `line` is in use, because it points into m_rows, which a
    // reload replaces. Every path below comes out at Resume.
    m_refresh->Pause();
    // The pointer becomes null by itself when the sticker window is destroyed; one that is already
    // closing is not brought forward, and a new run is started instead.
    if (m_stickerWindow != nullptr && !m_stickerWindow->IsClosing()) {
        m_stickerWindow->raise();
        m_stickerWindow->activateWindow();
    } else if (const TTrackRow *line = RowAt(CurrentRow)) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(this, ok, TableIdORDER);
        if (ok) {
            // The order key is one string, company first and order number behind it, and is cut
            // into the two key parts by their widths.
            const QString key[2] = {line->orderKey.left(order_fields::kCompanyWidth),
                                    line->orderKey.mid(order_fields::kCompanyWidth, order_fields::kOrderNumberWidth)};
            selection->ToggleSelection(key);
            const QStringList answers
                = stickers::StickerAnswersFromPreferences(GetStickerPreferenceCodes(nullptr), u"N"_s);
            // The selection is handed over to the print run and must not be used here afterwards.
            m_stickerWindow = StartStickerPrintRun(this, Venster->windowTitle(), answers, std::move(selection));
        }
    }
    m_refresh->Resume();
}

// The empty timer pointer makes the constructor create the Qt timer itself.
TAlgChldVen *OpenTrackingWindow(QWidget *owner, QWidget *maker, int top, int left, const QString &caption)
{
    return OpenWorkerWindow<TTrEnTrTbl>(owner, maker, top, left, caption, std::unique_ptr<TTrackTimer>());
}
