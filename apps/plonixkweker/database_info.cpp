/*
 * A modal dialog that shows the records of one database table in a grid and can fill one field of
 * the selected rows with a typed value. TfrmDatabaseInfo owns the data object, and
 * TDatabaseInfoModel passes the view's questions on to it without keeping a copy. Whatever changes
 * the data, opening a table or filling a field, therefore has to stand between BeginChange and
 * EndChange of the model. RebuildGrid comes after a table was opened, when the header knows the
 * new columns. Failures end in a message box and leave the dialog open.
 */
#include "apps/plonixkweker/database_info.h"

#include "core/interaction.h"
#include "core/message_windows.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

// The grid's rows: the records of the table shown, read when they come into
// view.
class TDatabaseInfoModel : public QAbstractTableModel {
public:
    TDatabaseInfoModel(TDatabaseInfoData &data, QObject *parent)
        : QAbstractTableModel(parent)
        , m_data(data)
    {
    }

    // A valid parent means the view asks for children of a cell; a flat table has none, so the
    // answer is 0.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_data.RowCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_data.ColumnCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return QVariant();
        }
        // Read from the data at each request, so there is nothing here to refresh apart from the
        // reset.
        return m_data.Cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
            return QVariant();
        }
        return m_data.ColumnName(section);
    }
    // Call this before the data changes and EndChange afterwards, on every way out. The reset
    // makes the view drop its old indexes, selection and row count, which may no longer fit.
    void BeginChange() { beginResetModel(); }
    void EndChange() { endResetModel(); }

private:
    TDatabaseInfoData &m_data;
};

namespace {

// The hourglass for the length of a scope.
class TWaitCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore; that is why copying is
    // forbidden.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Tables with fewer columns than this are stretched over the full width: 6 columns stretch, 7 get
// widths of their own.
constexpr int kFitColumnLimit = 7;

} // namespace

TfrmDatabaseInfo::TfrmDatabaseInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDatabaseInfo"));
    setWindowTitle(QStringLiteral("Database-informatie"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(QStringLiteral("Database-informatie"), this);
    title->setObjectName(QStringLiteral("pnlGridTitel"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *selection = new QWidget(this);
    selection->setObjectName(QStringLiteral("pnlSelection"));
    auto *row = new QHBoxLayout(selection);
    row->setContentsMargins(0, 0, 0, 0);
    cbxTabelNaam = new QComboBox(selection);
    cbxTabelNaam->setObjectName(QStringLiteral("cbxTabelNaam"));
    cbxTabelNaam->setMinimumContentsLength(12);
    cbxVeldNaam = new QComboBox(selection);
    cbxVeldNaam->setObjectName(QStringLiteral("cbxVeldNaam"));
    cbxVeldNaam->setMinimumContentsLength(12);
    edtWaarde = new QLineEdit(selection);
    edtWaarde->setObjectName(QStringLiteral("edtWaarde"));
    row->addWidget(new QLabel(QStringLiteral("Tabelnaam:"), selection));
    row->addWidget(cbxTabelNaam);
    row->addWidget(new QLabel(QStringLiteral("Veldnaam:"), selection));
    row->addWidget(cbxVeldNaam);
    row->addWidget(new QLabel(QStringLiteral("Waarde:"), selection));
    row->addWidget(edtWaarde, 1);
    layout->addWidget(selection);

    m_model = new TDatabaseInfoModel(m_data, this);
    grdMain = new QTableView(this);
    grdMain->setObjectName(QStringLiteral("grdMain"));
    grdMain->setModel(m_model);
    grdMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMain->verticalHeader()->setDefaultSectionSize(grdMain->fontMetrics().height() + 6);
    grdMain->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grdMain, 1);

    aBestFit = new QAction(QStringLiteral("Kolombreedte gelijk aan data"), this);
    aBestFit->setObjectName(QStringLiteral("aBestFit"));
    connect(aBestFit, &QAction::triggered, this, &TfrmDatabaseInfo::aBestFitExecute);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuGrid"));
    menu->addSeparator();
    menu->addAction(aBestFit);
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // through the grid itself.
    connect(grdMain, &QWidget::customContextMenuRequested, this,
        [this, menu](const QPoint &at) { menu->popup(grdMain->viewport()->mapToGlobal(at)); });

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    btnVeldVullen = new QPushButton(QStringLiteral("Veld vullen"), bottom);
    btnVeldVullen->setObjectName(QStringLiteral("btnVeldVullen"));
    // In a dialog a push button is auto-default, and Enter in the value field would then press it.
    // Switched off here and for the close button, so Enter does not start filling or close the
    // window.
    btnVeldVullen->setAutoDefault(false);
    connect(btnVeldVullen, &QPushButton::clicked, this, &TfrmDatabaseInfo::btnVeldVullenClick);
    buttons->addWidget(btnVeldVullen);
    btnClose = new QPushButton(QStringLiteral("Sluiten"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnClose);
    layout->addWidget(bottom);

    // `activated` comes only from a choice by the user, so filling the list in FormShow does not
    // open a table. It also comes when the same entry is chosen again, which reads that table
    // anew.
    connect(cbxTabelNaam, &QComboBox::activated, this, [this](int) { cbxTabelNaamCloseUp(); });
}

TfrmDatabaseInfo::~TfrmDatabaseInfo() = default;

void TfrmDatabaseInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event can come more than once for the same window; the first table and the list of
    // names are loaded only at the first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmDatabaseInfo::FormShow()
{
    TWaitCursor wait;
    QString error;
    m_model->BeginChange();
    const bool opened = m_data.OpenTable(QStringLiteral("DBFS"), &error);
    m_model->EndChange();
    // Must follow EndChange: before the reset the header still has the sections of the previous
    // table, and the widths would go to those.
    RebuildGrid();
    if (!opened) {
        Interaction().ShowOkBox(TOkBoxKind::Error, error);
    }
    try {
        const QStringList names = m_data.TableNames();
        cbxTabelNaam->clear();
        // The blank first entry keeps the list from naming a table before the user has chosen one;
        // choosing it does nothing in cbxTabelNaamCloseUp.
        cbxTabelNaam->addItem(QString());
        cbxTabelNaam->addItems(names);
        cbxTabelNaam->setCurrentIndex(0);
    } catch (const std::exception &failure) {
        Interaction().ShowOkBox(TOkBoxKind::Error, DatabaseErrorText(failure));
    }
}

void TfrmDatabaseInfo::cbxTabelNaamCloseUp()
{
    const QString name = cbxTabelNaam->currentText().trimmed();
    if (name.isEmpty()) {
        return;
    }
    {
        TWaitCursor wait;
        QString error;
        m_model->BeginChange();
        const bool opened = m_data.OpenTable(name, &error);
        m_model->EndChange();
        if (!opened) {
            Interaction().ShowOkBox(TOkBoxKind::Error, error);
        }
        RebuildGrid();
    }
    // Emptied before the new names are read, so that a failure leaves no fields of the previous
    // table to choose from.
    cbxVeldNaam->clear();
    try {
        cbxVeldNaam->addItems(m_data.FieldNames(name));
    } catch (const std::exception &failure) {
        ShowGlyphMessage(3, DatabaseErrorText(failure), QStringList(), 0);
    }
}

void TfrmDatabaseInfo::RebuildGrid()
{
    QHeaderView *header = grdMain->horizontalHeader();
    const int columns = m_data.ColumnCount();
    // In stretch mode the header divides the width itself and ignores set widths, so there is
    // nothing more to do.
    if (columns < kFitColumnLimit) {
        header->setSectionResizeMode(QHeaderView::Stretch);
        return;
    }
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A column is as wide as its field holds characters (within reason),
    // and never narrower than its name.
    const QFontMetrics metrics = grdMain->fontMetrics();
    const int character = metrics.horizontalAdvance(QLatin1Char('0'));
    for (int column = 0; column < columns; ++column) {
        // Example with a digit 8 pixels wide and a name of 50 pixels: a field of 60 characters is
        // cut to 40 and gives 320 + 12 = 332 pixels; a field of 3 gives 24, so the name wins and
        // the column becomes 62. The 12 is room around the text.
        const int fieldWidth = std::clamp(m_data.ColumnWidth(column), 1, 40);
        grdMain->setColumnWidth(column,
            std::max(fieldWidth * character, metrics.horizontalAdvance(m_data.ColumnName(column)))
                + 12);
    }
}

void TfrmDatabaseInfo::btnVeldVullenClick()
{
    QModelIndexList selected = grdMain->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        ShowGlyphMessage(
            2, QStringLiteral("Selecteer eerst 1 of meerdere regels."), QStringList(), 0);
        return;
    }
    const QString table = cbxTabelNaam->currentText();
    const QString field = cbxVeldNaam->currentText();
    // Needed although the grid has rows: FormShow opens a table while the table list still stands
    // on its blank entry.
    if (table.trimmed().isEmpty() || field.trimmed().isEmpty()) {
        ShowGlyphMessage(2, QStringLiteral("Kies eerst een tabel en een veld."), QStringList(), 0);
        return;
    }
    // Only the first choice goes on; any other answer leaves the data untouched.
    if (AskYesNo(this, 2, QString(),
            QStringLiteral(
                "Wilt u het gekozen veld uit de gekozen tabel vullen met de ingevoerde waarde?"),
            0)
        != kChoiceFirst) {
        return;
    }
    // The row numbers are copied out before BeginChange, because model indexes may not be used
    // across a reset.
    std::vector<int> rows;
    for (const QModelIndex &index : selected) {
        rows.push_back(index.row());
    }
    grdMain->setUpdatesEnabled(false);
    m_model->BeginChange();
    try {
        m_data.FillField(rows, field.trimmed(), edtWaarde->text());
    } catch (const std::exception &failure) {
        // The reset is closed and painting switched on again before the message appears, since the
        // message box runs its own event loop and the grid behind it must be able to paint. The
        // normal path below undoes the same two steps.
        m_model->EndChange();
        grdMain->setUpdatesEnabled(true);
        ShowGlyphMessage(3, QStringLiteral("Veld vullen is afgebroken."),
            QStringList { DatabaseErrorText(failure) }, 0);
        return;
    }
    m_model->EndChange();
    grdMain->setUpdatesEnabled(true);
}

void TfrmDatabaseInfo::aBestFitExecute() { grdMain->resizeColumnsToContents(); }

void TfrmDatabaseInfo::keyPressEvent(QKeyEvent *event)
{
    // Gets the key only when the focused widget has not used it; in the value field Ctrl+A selects
    // the text there. The modifiers must match exactly, so Ctrl+Shift+A is passed on.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        grdMain->selectAll();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns only after the dialog is closed; the window and its data live on the stack for that
// time.
void ShowDatabaseInfo(QWidget *owner)
{
    TfrmDatabaseInfo window(owner);
    window.exec();
}
