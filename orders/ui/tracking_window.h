#pragma once

// TTrEnTrTbl: the tracking-and-tracing list, a grid over the undelivered
// order lines of the current company (orders/tracking.h holds the rules):
// trip, cultivation location and the loaded / departed / delivered marks are
// edited here; a trip change moves the line's carts between the trips under
// both "RIT:" locks. "&NU verversen" and the minute timer (package switch 2)
// reload the list while nothing is unsaved. "&Karstickers" prints the
// stickers of the current row's order (orders/ui/sticker_print_run.h).
//
// Owned by its child window. Window thread only.

#include "orders/tracking.h"
#include "windows/ui/table_browse.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QPushButton;
class TColourLegend;

namespace tracking_columns {
inline constexpr int kDate = 0;
inline constexpr int kTime = 1;
inline constexpr int kTrip = 2;
inline constexpr int kTransporter = 3;
inline constexpr int kBuyer = 4;
inline constexpr int kProduct = 5;
inline constexpr int kPrice = 6;
inline constexpr int kCultivation = 7;
inline constexpr int kLocation = 8;
inline constexpr int kLoaded = 9;
inline constexpr int kDeparted = 10;
inline constexpr int kDelivered = 11;
inline constexpr int kLetter = 12;
inline constexpr int kKind = 13;
inline constexpr int kPickSticker = 14;
inline constexpr int kDeliverySticker = 15;
inline constexpr int kCartSticker = 16;
inline constexpr int kPackages = 17;
inline constexpr int kUnitsPerPackage = 18;
inline constexpr int kPackaging = 19;
inline constexpr int kCarts = 20;
inline constexpr int kLayers = 21;
inline constexpr int kCartType = 22;
inline constexpr int kDeliveryLocation = 23;
inline constexpr int kRemark1 = 24; // three columns
inline constexpr int kReference = 27;
inline constexpr int kOrderNumber = 28;
inline constexpr int kLastShown = 28;
inline constexpr int kColour = 29; // "Klr"
inline constexpr int kRowIndex = 30; // index into the loaded rows
inline constexpr int kCount = 31;
} // namespace tracking_columns

// The grid column of each column above. The three sticker columns ("Rs",
// "As", "Ks") are shown after the line kind only when sticker preference 1,
// 2 or 3 is "J"; a switched-off one goes among the hidden columns, before
// "Klr". With all three on every column is its own number.
std::array<int, tracking_columns::kCount> TrackGridColumns(const std::array<bool, 3> &stickersShown);

class TTrEnTrTbl : public TAlgTbl {
    Q_OBJECT
public:
    // `timer` none: a QTimer.
    TTrEnTrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &caption,
               std::unique_ptr<TTrackTimer> timer = nullptr);
    ~TTrEnTrTbl() override;

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void EnterCell() override;
    void RowColours(TTblRegel &row) override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;

    // The reload of "&NU verversen": nothing while unsaved changes are held.
    void Refresh();
    QPushButton *RefreshButton() const { return m_refreshButton; }
    // "&Karstickers": the sticker run over the current row's order, not
    // while changes are unsaved; a run still open comes to the front.
    void PrintStickers();
    QPushButton *StickerButton() const { return m_stickerButton; }
    TAlgChldVen *StickerWindow() const { return m_stickerWindow.data(); }
    const std::vector<TTrackRow> &Rows() const { return m_rows; }
    const TTrackTripLoads &Trips() const { return *m_trips; }
    QString InfoText() const { return m_info; }
    // The grid column of a column of tracking_columns.
    int GridColumn(int column) const { return m_gridColumns[std::size_t(column)]; }
    // The legend of the trip colours below the grid.
    TColourLegend *Legend() const { return m_legend; }
    QString LoadRemark() const { return m_remark; }

private:
    bool DefineColumns();
    bool LoadRows();
    std::vector<QString> RowTexts(const TTrackRow &row) const;
    TTrackRow *RowAt(int gridRow);
    void ShowLabels();
    void SetModifiedState(bool modified);
    void Fail();

    std::unique_ptr<TTrackTripLoads> m_trips;
    std::unique_ptr<TTrackRefresh> m_refresh;
    std::vector<TTrackRow> m_rows;
    std::vector<TTrackRow> m_loaded;
    std::map<QString, QString> m_tripTexts;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_stickerButton = nullptr;
    QPointer<TAlgChldVen> m_stickerWindow;
    std::array<int, tracking_columns::kCount> m_gridColumns {};
    // The column of tracking_columns shown in each grid column.
    std::array<int, tracking_columns::kCount> m_columnOfGrid {};
    TColourLegend *m_legend = nullptr;
    QString m_info;
    QString m_remark;
    QString m_loadedAt;
};

// Opens the window; none when it could not be opened.
TAlgChldVen *OpenTrackingWindow(QWidget *owner, QWidget *maker, int top, int left, const QString &caption);
