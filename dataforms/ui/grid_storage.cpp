/*
 * Keeps and restores the layout of grids through streams, and turns colours into settings text and
 * back. Each storage class lets the base class write or read its part first and then handles its
 * own bytes, so loading has to follow the same sequence as saving. The two column loaders set
 * visibility and width column by column, but gather the places and leave them to ApplyOrder, which
 * needs the complete list. Registration hands the classes and the colour converter to the settings
 * store, and a process-wide flag keeps it from running twice.
 */
#include "dataforms/ui/grid_storage.h"

#include "dataforms/form_saver.h"
#include "dataforms/general_procedures.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/pivot_grid.h"
#include "dataforms/ui/vertical_grid.h"
#include "platform/os/system_info.h"

#include <QApplication>
#include <QColor>
#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QPalette>
#include <QTableView>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// Checked before the column list is allocated, so a damaged count cannot ask for a huge block of
// memory.
constexpr qint32 kMaxColumns = 4096;

// One column as read from the stream; the records are all read before the first one is applied, so
// a layout cut short moves no columns.
struct StoredColumn {
    QString field;
    qint32 visual = 0;
    qint32 width = 0;
    bool hidden = false;
};

// Moves the stored columns to their stored places, the others keeping theirs
// relative to each other.
void ApplyOrder(QHeaderView *header, std::vector<std::pair<int, int>> logicalToVisual)
{
    // Lowest place first: a later move then goes to a higher place and leaves the columns already
    // placed where they are. With A B C and stored places C=0, A=1, B=2, moving C to 0 gives C A
    // B, and A and B need no move any more.
    std::sort(logicalToVisual.begin(), logicalToVisual.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &[logical, visual] : logicalToVisual) {
        // A place beyond the last column, from a layout with more columns, becomes the last place.
        // The callers only pass columns the header has, so the upper bound is never below 0.
        const int target = std::clamp(visual, 0, header->count() - 1);
        // Asked anew in each round, because every earlier move may have shifted this column.
        const int from = header->visualIndex(logical);
        if (from >= 0 && from != target) {
            header->moveSection(from, target);
        }
    }
}

struct NamedColour {
    const char *name;
    QRgb rgb;
};
// The values are red, green, blue without alpha, so a colour has to lose its alpha byte before it
// is compared with them.
constexpr NamedColour kColours[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000}, {"clGreen", 0x008000},      {"clOlive", 0x808000},
    {"clNavy", 0x000080},   {"clPurple", 0x800080}, {"clTeal", 0x008080},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},    {"clLime", 0x00FF00},       {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},      {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4},
};

}  // namespace

// ---- Pivot grid -------------------------------------------------------------------------

const QMetaObject *TcxCustomPivotGridStorage::HandledClass() const
{
    return &TcxCustomPivotGrid::staticMetaObject;
}

// The grid's bytes go last and without a length, because loading takes everything up to the end of
// the stream. Nothing may be written after them.
void TcxCustomPivotGridStorage::SaveToStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::SaveToStream(control, stream);
    auto *grid = qobject_cast<TcxCustomPivotGrid *>(control);
    // The cast gives null for a control of another class; then only the base part is written.
    if (grid == nullptr)
        return;
    const QByteArray bytes = grid->StoreLayout();
    // A device may take fewer bytes than offered or return -1, and either would leave a layout
    // that cannot be restored.
    if (stream.write(bytes) != bytes.size())
        throw std::runtime_error("De indeling van het draaitabelraster kon niet worden geschreven.");
}

void TcxCustomPivotGridStorage::LoadFromStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::LoadFromStream(control, stream);
    auto *grid = qobject_cast<TcxCustomPivotGrid *>(control);
    if (grid == nullptr)
        return;
    grid->RestoreLayout(stream.readAll());
}

// ---- Grid view --------------------------------------------------------------------------

const QMetaObject *TcxCustomGridViewStorage::HandledClass() const
{
    return &TcxGridDBTableView::staticMetaObject;
}

void TcxCustomGridViewStorage::SaveToStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::SaveToStream(control, stream);
    auto *view = static_cast<TcxGridDBTableView *>(control);
    QDataStream out(&stream);
    // Pinned so that another Qt release writes the same bytes; the loader must set the same
    // version.
    out.setVersion(QDataStream::Qt_6_4);
    const QHeaderView *header = view->horizontalHeader();
    out << QByteArray("PLXGRIDVIEW") << qint32(1) << qint32(view->ColumnCount());
    for (int column = 0; column < view->ColumnCount(); ++column) {
        // The place is written per field in logical order. A hidden section reports size 0, so the
        // width of a hidden column is not kept.
        out << view->ColumnFieldName(column) << qint32(header->visualIndex(column))
            << qint32(header->sectionSize(column)) << header->isSectionHidden(column);
    }
}

void TcxCustomGridViewStorage::LoadFromStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::LoadFromStream(control, stream);
    auto *view = static_cast<TcxGridDBTableView *>(control);
    QDataStream in(&stream);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    // The count is only trusted after the stream status, the mark and the version have been
    // checked, since it sizes the list below.
    if (in.status() != QDataStream::Ok || magic != "PLXGRIDVIEW" || version != 1 || count < 0 ||
        count > kMaxColumns) {
        throw std::runtime_error("not a grid view layout");
    }
    std::vector<StoredColumn> stored(static_cast<size_t>(count));
    for (StoredColumn &column : stored) {
        in >> column.field >> column.visual >> column.width >> column.hidden;
    }
    // A stream error stays set until it is reset, so one check after the loop covers every column
    // read.
    if (in.status() != QDataStream::Ok) {
        throw std::runtime_error("grid view layout cut short");
    }
    QHeaderView *header = view->horizontalHeader();
    std::vector<std::pair<int, int>> order;
    for (const StoredColumn &column : stored) {
        // Columns are matched by field name and not by number, so a layout still fits after the
        // dataset's fields have changed order.
        const int logical = view->ColumnByFieldName(column.field);
        if (logical < 0 || logical >= header->count()) {
            continue;
        }
        header->setSectionHidden(logical, column.hidden);
        // Width 0 comes from a column that was hidden when saved; it keeps the width it has now.
        if (column.width > 0) {
            header->resizeSection(logical, column.width);
        }
        order.emplace_back(logical, column.visual);
    }
    ApplyOrder(header, std::move(order));
    // Captions always come from the dataset's current display labels.
    for (int column = 0; column < view->ColumnCount(); ++column) {
        view->SetColumnCaption(column, QString());
    }
}

// ---- Table grid -------------------------------------------------------------------------

const QMetaObject *TUltimDBGridStorage::HandledClass() const
{
    return &QTableView::staticMetaObject;
}

void TUltimDBGridStorage::SaveToStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::SaveToStream(control, stream);
    auto *grid = static_cast<QTableView *>(control);
    const QHeaderView *header = grid->horizontalHeader();
    QStringList lines{QStringLiteral("[Layout]"), QStringLiteral("Count=%1").arg(header->count())};
    for (int column = 0; column < header->count(); ++column) {
        // For example "Column2=0,120,0": logical column 2 stands first, is 120 pixels wide and is
        // visible.
        lines.append(QStringLiteral("Column%1=%2,%3,%4")
                         .arg(column)
                         .arg(header->visualIndex(column))
                         .arg(header->sectionSize(column))
                         .arg(header->isSectionHidden(column) ? 1 : 0));
    }
    lines.append(QStringLiteral("SortColumn=%1").arg(header->sortIndicatorSection()));
    lines.append(QStringLiteral("SortOrder=%1").arg(header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0));
    stream.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

void TUltimDBGridStorage::LoadFromStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::LoadFromStream(control, stream);
    auto *grid = static_cast<QTableView *>(control);
    QHeaderView *header = grid->horizontalHeader();
    const QStringList lines = QString::fromUtf8(stream.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // An empty stream gives an empty list, for which value(0) is an empty string, so it ends here
    // as well.
    if (lines.value(0) != QLatin1String("[Layout]")) {
        throw std::runtime_error("not a table grid layout");
    }
    std::vector<std::pair<int, int>> order;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (const QString &line : lines.mid(1)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        // "SortColumn" does not begin with "Column" and so reaches its own branch below.
        if (key.startsWith(QLatin1String("Column"))) {
            bool ok = false;
            const int logical = key.mid(6).toInt(&ok);
            const QStringList parts = value.split(QLatin1Char(','));
            // A malformed line or a column the grid no longer has is passed over, and the other
            // lines still count.
            if (!ok || parts.size() != 3 || logical < 0 || logical >= header->count()) {
                continue;
            }
            header->setSectionHidden(logical, parts[2] == QLatin1String("1"));
            const int width = parts[1].toInt();
            if (width > 0) {
                header->resizeSection(logical, width);
            }
            order.emplace_back(logical, parts[0].toInt());
        } else if (key == QLatin1String("SortColumn")) {
            sortColumn = value.toInt();
        } else if (key == QLatin1String("SortOrder")) {
            sortOrder = value == QLatin1String("1") ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
    }
    ApplyOrder(header, std::move(order));
    // Without a usable sort column the header keeps the sort indicator it has.
    if (sortColumn >= 0 && sortColumn < header->count()) {
        header->setSortIndicator(sortColumn, sortOrder);
    }
}

QString UltimDbGridIniFileName()
{
    // Without a private folder the general temporary folder is used; no slash is added there, so
    // GetTempDir has to end in one.
    const QString own = plonix::os::PrivateTempDirectory();
    return (own.isEmpty() ? GetTempDir() : own + QLatin1Char('/')) + plonix::os::UserName() +
           QStringLiteral("_UB.INI");
}

// ---- Registration -----------------------------------------------------------------------

QString ColourToText(const QColor &colour)
{
    // Drops the alpha byte, so a translucent colour is stored as its opaque form.
    const QRgb rgb = colour.rgb() & 0xFFFFFF;
    for (const NamedColour &named : kColours) {
        if (named.rgb == rgb) {
            return QString::fromLatin1(named.name);
        }
    }
    // The Windows colour number: red in the low byte.
    const quint32 number = quint32(qRed(rgb)) | (quint32(qGreen(rgb)) << 8) | (quint32(qBlue(rgb)) << 16);
    // Red 1, green 2, blue 3 gives 1 + 512 + 196608 = 197121.
    return QString::number(number);
}

QColor ColourFromText(const QString &text)
{
    for (const NamedColour &named : kColours) {
        if (text.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            return QColor(named.rgb);
        }
    }
    // These two names follow the palette in use when the text is read. ColourToText does not write
    // them; it stores the fixed colour instead.
    if (text.compare(QLatin1String("clWindow"), Qt::CaseInsensitive) == 0) {
        return QApplication::palette().color(QPalette::Base);
    }
    if (text.compare(QLatin1String("clBtnFace"), Qt::CaseInsensitive) == 0) {
        return QApplication::palette().color(QPalette::Button);
    }
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // More than three bytes is no colour: 16777215 is still white, 16777216 is refused.
    if (!ok || number < 0 || number > 0xFFFFFF) {
        return QColor();
    }
    // The reverse of ColourToText: 197121 gives red 1, green 2, blue 3 again.
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

namespace {
// Cleared by UnregisterFrameworkStorageClasses, after which the classes can be registered again.
bool g_registered = false;
}  // namespace

void RegisterFrameworkStorageClasses()
{
    bool &registered = g_registered;
    if (registered) {
        return;
    }
    registered = true;
    StorageManager()->RegisterClass<TcxCustomGridViewStorage>(QStringLiteral("TcxCustomGridViewStorage"));
    StorageManager()->RegisterClass<TcxCustomVerticalGridStorage>(QStringLiteral("TcxCustomVerticalGridStorage"));
    StorageManager()->RegisterClass<TUltimDBGridStorage>(QStringLiteral("TUltimDBGridStorage"));
    // (No window of the suite has a navigation bar.)
    StorageManager()->RegisterClass<TcxCustomPivotGridStorage>(QStringLiteral("TcxCustomPivotGridStorage"));
    StorageManager()->RegisterClass<TcxRowEditorStorage>(QStringLiteral("TcxRowEditorStorage"));
    RegisterPropertyTextConverter(QMetaType::QColor,
                                  {[](const QVariant &value) { return ColourToText(value.value<QColor>()); },
                                   [](const QString &text) {
                                       // Text that is no colour becomes an empty variant, so the
                                       // caller does not receive an invalid colour wrapped as a
                                       // value.
                                       const QColor colour = ColourFromText(text);
                                       return colour.isValid() ? QVariant(colour) : QVariant();
                                   }});
}

void UnregisterFrameworkStorageClasses()
{
    g_registered = false;
    // Without a manager there is nothing to take back. The colour converter is not withdrawn here.
    if (TWqkStorageManager *manager = TWqkStorageManager::AccessInstance(0)) {
        manager->UnregisterClass(QStringLiteral("TcxCustomGridViewStorage"));
        manager->UnregisterClass(QStringLiteral("TcxCustomVerticalGridStorage"));
        manager->UnregisterClass(QStringLiteral("TUltimDBGridStorage"));
        manager->UnregisterClass(QStringLiteral("TcxCustomPivotGridStorage"));
        manager->UnregisterClass(QStringLiteral("TcxRowEditorStorage"));
    }
}
