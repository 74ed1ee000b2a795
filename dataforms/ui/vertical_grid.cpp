/*
 * Shows named values as a table with one column: the value is in the cell, while the name and
 * caption sit in the row's header item. A row's number is its logical index; moving or hiding rows
 * changes only the header's view of them, so TcxEditorRow can hold on to that number. Layouts are
 * stored by name, because another grid may number its rows differently. Both stores read and check
 * a complete record before they change the control.
 */
#include "dataforms/ui/vertical_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QMetaProperty>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The name has a role of its own on the header item, apart from the caption text, so changing a
// caption never breaks a search by name.
constexpr int kNameRole = Qt::UserRole + 10;

}  // namespace

TcxVerticalGrid::TcxVerticalGrid(QWidget *parent) : QTableView(parent)
{
    m_rows.setColumnCount(1);
    setModel(&m_rows);
    horizontalHeader()->hide();
    // With a single column, this makes the value cell fill all the width beside the captions.
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionsMovable(true);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Users can move rows but not resize them. The height follows the font: a font height of 14
    // gives rows of 20 pixels.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any trigger opens the editor, including a row merely becoming current.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setWordWrap(false);
    SetRowHeaderWidth(95);
}

// Names are not checked for duplicates: a second row with the same name is added, but RowByName
// keeps finding the first.
int TcxVerticalGrid::AddEditorRow(const QString &name, const QString &caption, QAbstractItemDelegate *properties)
{
    // Read before the header item is set, because setting one past the end makes the model grow by
    // a row.
    const int row = m_rows.rowCount();
    auto *header = new QStandardItem(caption);
    header->setData(name, kNameRole);
    m_rows.setVerticalHeaderItem(row, header);
    m_rows.setItem(row, 0, new QStandardItem());
    // The view does not take ownership of the delegate. One delegate may serve several rows, and
    // it must outlive its use here.
    if (properties != nullptr)
        setItemDelegateForRow(row, properties);
    // Added in step with the model, so the position in m_editorRows equals the row number. The
    // grid is the parent and deletes it.
    auto *editorRow = new TcxEditorRow(this, row);
    editorRow->setObjectName(name);
    m_editorRows.push_back(editorRow);
    return row;
}

TcxEditorRow *TcxVerticalGrid::EditorRow(int row) const
{
    // The lower bound is tested before the cast; the -1 of a failed RowByName would otherwise
    // become a huge index.
    return row >= 0 && row < static_cast<int>(m_editorRows.size()) ? m_editorRows[static_cast<size_t>(row)] : nullptr;
}

void TcxVerticalGrid::SetRowCaption(int row, const QString &caption)
{
    if (QStandardItem *header = m_rows.verticalHeaderItem(row))
        header->setText(caption);
}

int TcxVerticalGrid::RowByName(const QString &name) const
{
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        if (RowName(row).compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

// The model has no header item for a row out of range, so such a row gives an empty name.
QString TcxVerticalGrid::RowName(int row) const
{
    const QStandardItem *header = m_rows.verticalHeaderItem(row);
    return header != nullptr ? header->data(kNameRole).toString() : QString();
}

QString TcxVerticalGrid::RowCaption(int row) const
{
    const QStandardItem *header = m_rows.verticalHeaderItem(row);
    return header != nullptr ? header->text() : QString();
}

// A row out of range gives an invalid QVariant. ShownEditorText relies on this when no row is
// focused and it passes -1.
QVariant TcxVerticalGrid::Value(int row) const
{
    return m_rows.index(row, 0).data(Qt::EditRole);
}

// A row out of range is ignored without an error. Writing through the model makes the view repaint
// the cell.
void TcxVerticalGrid::SetValue(int row, const QVariant &value)
{
    if (row >= 0 && row < m_rows.rowCount())
        m_rows.setData(m_rows.index(row, 0), value, Qt::EditRole);
}

int TcxVerticalGrid::FocusedRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TcxVerticalGrid::SetFocusedRow(int row)
{
    if (row >= 0 && row < m_rows.rowCount())
        setCurrentIndex(m_rows.index(row, 0));
}

QWidget *TcxVerticalGrid::ShownEditor() const
{
    if (state() != QAbstractItemView::EditingState || !currentIndex().isValid())
        return nullptr;
    // The view makes its cell editors as children of its viewport.
    const QRect cell = visualRect(currentIndex());
    // Only direct children count, so a button inside an editor is not taken for the editor itself.
    // Hidden ones are skipped, as a closed editor can linger until Qt deletes it, and the overlap
    // test rules out widgets over other rows.
    for (QWidget *child : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && child->geometry().intersects(cell))
            return child;
    }
    return nullptr;
}

QString TcxVerticalGrid::ShownEditorText() const
{
    if (QWidget *editor = ShownEditor()) {
        // The user property is the one Qt marks as a widget's main value, such as the text of a
        // QLineEdit. An editor without one falls back to the row's stored value.
        const QByteArray property = editor->metaObject()->userProperty().name();
        if (!property.isEmpty())
            return editor->property(property.constData()).toString();
    }
    return Value(FocusedRow()).toString();
}

void TcxVerticalGrid::PostEditValue(QWidget *editor)
{
    if (editor == nullptr)
        editor = ShownEditor();
    // Goes through the delegate, as a normal commit does, and leaves the editor open.
    if (editor != nullptr)
        commitData(editor);
}

int TcxVerticalGrid::RowHeaderWidth() const
{
    return verticalHeader()->width();
}

void TcxVerticalGrid::SetRowHeaderWidth(int width)
{
    // QTableView sizes this header by its hint, within the minimum and maximum width. Fixing both
    // keeps long captions from widening it.
    verticalHeader()->setFixedWidth(width);
}

// Starts at the object itself and climbs its parents, so the nearest grid wins. Null gives null.
TcxVerticalGrid *VerticalGridOf(QObject *object)
{
    for (QObject *o = object; o != nullptr; o = o->parent()) {
        if (auto *grid = qobject_cast<TcxVerticalGrid *>(o))
            return grid;
    }
    return nullptr;
}

bool VerticalGridIsFocused(const TcxVerticalGrid *grid)
{
    // Null when no window of the application is active, so no grid counts as focused then.
    QWidget *focus = QApplication::focusWidget();
    if (grid == nullptr || focus == nullptr)
        return false;
    if (focus == grid)
        return true;
    // A cell editor lives in the grid's viewport; a check box placed on the
    // grid itself counts too.
    if (focus->parentWidget() == grid->viewport() || VerticalGridOf(focus) == grid)
        return true;
    return qobject_cast<QAbstractButton *>(focus) != nullptr && focus->parentWidget() == grid;
}

const QMetaObject *TcxCustomVerticalGridStorage::HandledClass() const
{
    return &TcxVerticalGrid::staticMetaObject;
}

void TcxCustomVerticalGridStorage::SaveToStream(QObject *control, QIODevice &stream)
{
    auto *grid = qobject_cast<TcxVerticalGrid *>(control);
    if (grid == nullptr)
        return;
    QDataStream out(&stream);
    // Fixes the encoding, so the bytes stay the same when the program runs with a later Qt.
    out.setVersion(QDataStream::Qt_6_4);
    const QHeaderView *header = grid->verticalHeader();
    out << QByteArray("PLXVGRID") << qint32(1) << qint32(grid->RowHeaderWidth()) << qint32(grid->RowCount());
    // Rows are written in logical order with their place on screen beside them, so the two can be
    // restored separately.
    for (int row = 0; row < grid->RowCount(); ++row)
        out << grid->RowName(row) << grid->RowCaption(row) << qint32(header->visualIndex(row))
            << header->isSectionHidden(row);
    // A stream keeps its first error, so one check after all the writes is enough.
    if (out.status() != QDataStream::Ok)
        throw std::runtime_error("De indeling van het raster kon niet worden geschreven.");
}

void TcxCustomVerticalGridStorage::LoadFromStream(QObject *control, QIODevice &stream)
{
    auto *grid = qobject_cast<TcxVerticalGrid *>(control);
    if (grid == nullptr)
        return;
    QDataStream in(&stream);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    qint32 version = 0, width = 0, count = 0;
    in >> magic >> version >> width >> count;
    // The count is bounded before it is cast and used to allocate: a negative one would become
    // enormous.
    if (in.status() != QDataStream::Ok || magic != "PLXVGRID" || version != 1 || count < 0 || count > 4096 ||
        width < 0 || width > 10000)
        throw std::runtime_error("De opgeslagen indeling hoort niet bij dit raster.");
    struct TRow {
        QString name, caption;
        qint32 visual = 0;
        bool hidden = false;
    };
    std::vector<TRow> rows(static_cast<size_t>(count));
    for (TRow &row : rows)
        in >> row.name >> row.caption >> row.visual >> row.hidden;
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("De opgeslagen indeling van het raster is beschadigd.");

    // Read whole before anything changes, so a damaged stream leaves the
    // grid as it was.
    grid->SetRowHeaderWidth(width);
    QHeaderView *header = grid->verticalHeader();
    // All missing rows are made in this first pass, so the section count is final before any row
    // is moved. Rows that the stream does not name keep their visibility.
    for (const TRow &stored : rows) {
        int row = grid->RowByName(stored.name);
        if (row < 0)
            row = grid->AddEditorRow(stored.name, stored.caption);
        header->setSectionHidden(row, stored.hidden);
    }
    // Places in ascending order, so each move lands where it was stored.
    std::vector<const TRow *> byPlace;
    for (const TRow &stored : rows)
        byPlace.push_back(&stored);
    std::sort(byPlace.begin(), byPlace.end(), [](const TRow *a, const TRow *b) { return a->visual < b->visual; });
    // Say the grid shows B A C and the stream says C 0, A 1, B 2. Moving C to 0 gives C B A,
    // moving A to 1 gives C A B, and B is already at 2. Each move touches only places from its
    // target onwards, so rows already placed stay put.
    for (const TRow *stored : byPlace) {
        const int row = grid->RowByName(stored->name);
        // A place outside the grid's sections is skipped, and that row stays where the other moves
        // leave it.
        if (stored->visual >= 0 && stored->visual < header->count())
            header->moveSection(header->visualIndex(row), stored->visual);
    }
}

// ---- Editor rows ------------------------------------------------------------------------

TcxEditorRow::TcxEditorRow(TcxVerticalGrid *grid, int row) : QObject(grid), m_grid(grid), m_row(row) {}

// Nothing is cached: each property reads and writes the grid directly, so the two cannot disagree.
QString TcxEditorRow::Caption() const
{
    return m_grid->RowCaption(m_row);
}

void TcxEditorRow::SetCaption(const QString &caption)
{
    m_grid->SetRowCaption(m_row, caption);
}

QVariant TcxEditorRow::Value() const
{
    return m_grid->Value(m_row);
}

void TcxEditorRow::SetValue(const QVariant &value)
{
    m_grid->SetValue(m_row, value);
}

// This is the same header flag that the grid's layout store restores, so whichever store loads
// last decides.
bool TcxEditorRow::Visible() const
{
    return !m_grid->verticalHeader()->isSectionHidden(m_row);
}

void TcxEditorRow::SetVisible(bool visible)
{
    m_grid->verticalHeader()->setSectionHidden(m_row, !visible);
}

namespace {

constexpr qint32 kMaxRowProperties = 64;

// The row's own properties, as a component writer would write them: those
// that can be read back.
std::vector<QMetaProperty> RowProperties(const QObject *row)
{
    std::vector<QMetaProperty> properties;
    const QMetaObject *meta = row->metaObject();
    // Inherited properties come first in the index, so starting past QObject's own leaves out
    // objectName. For a TcxEditorRow that leaves Caption, Value, Visible and Tag.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isReadable() && property.isWritable() && property.isStored())
            properties.push_back(property);
    }
    return properties;
}

}  // namespace

const QMetaObject *TcxRowEditorStorage::HandledClass() const
{
    return &TcxEditorRow::staticMetaObject;
}

void TcxRowEditorStorage::SaveToStream(QObject *control, QIODevice &stream)
{
    // The base class uses the same stream first. Loading must call it at the same point, or the
    // record would be read from the wrong position.
    TWqkStorageClass::SaveToStream(control, stream);
    auto *row = qobject_cast<TcxEditorRow *>(control);
    if (row == nullptr)
        return;
    const std::vector<QMetaProperty> properties = RowProperties(row);
    QDataStream out(&stream);
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray("PLXEDITROW") << qint32(1) << qint32(properties.size());
    for (const QMetaProperty &property : properties)
        out << QByteArray(property.name()) << property.read(row);
    if (out.status() != QDataStream::Ok)
        throw std::runtime_error("De instellingen van de rij konden niet worden geschreven.");
}

void TcxRowEditorStorage::LoadFromStream(QObject *control, QIODevice &stream)
{
    TWqkStorageClass::LoadFromStream(control, stream);
    auto *row = qobject_cast<TcxEditorRow *>(control);
    if (row == nullptr)
        return;
    QDataStream in(&stream);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    qint32 version = 0, count = 0;
    in >> magic >> version >> count;
    // Checked before the vector is sized, so a bad count cannot cause a huge allocation.
    if (in.status() != QDataStream::Ok || magic != "PLXEDITROW" || version != 1 || count < 0 ||
        count > kMaxRowProperties)
        throw std::runtime_error("De opgeslagen instellingen horen niet bij deze rij.");
    std::vector<std::pair<QByteArray, QVariant>> stored(static_cast<size_t>(count));
    for (auto &[name, value] : stored)
        in >> name >> value;
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("De opgeslagen instellingen van de rij zijn beschadigd.");
    // Read whole before anything changes; a property the row no longer has
    // is passed over.
    const QMetaObject *meta = row->metaObject();
    for (const auto &[name, value] : stored) {
        const int index = meta->indexOfProperty(name.constData());
        // An unknown name gives -1 and QObject's own properties have lower indexes, so both are
        // skipped. A stored objectName can therefore never rename a row.
        if (index >= QObject::staticMetaObject.propertyCount())
            meta->property(index).write(row, value);
    }
}
