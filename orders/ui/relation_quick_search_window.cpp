/*
 * Lets the user find a relation by typing and reports the chosen number to the requester. Typing
 * runs edtSearchChange, which searches and refills the grid; the arrow keys and the navigator move
 * m_search first and then go through tblRelatieAfterScroll, which copies the key of the new record
 * into the edit. m_skip keeps that copy from starting another search. The grid holds a copied page
 * of rows, so it needs a FillGrid after m_search has moved. Closing ends in Finish, which reports
 * once and then releases the search and its tables.
 */
#include "orders/ui/relation_quick_search_window.h"

#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The grid's own columns: field, title, width in characters.
struct TColumn {
    int field;
    const char *title;
    int width;
};
const TColumn kColumns[] = { { 1, "Nummer", 9 }, { 2, "Zoekcode", 18 }, { 3, "Naam", 39 }, { 4, "Adres", 36 },
    { 5, "Postcode", 15 }, { 6, "Plaats", 25 }, { 7, "Land", 15 }, { 18, "Type", 9 }, { 20, "Admnr. FH", 12 },
    { 48, "Admnr. Plantion", 16 }, { 22, "EAN nr.", 17 }, { 8, "Telefoonnr. 1", 22 }, { 9, "Telefoonnr. 2", 22 },
    { 10, "Faxnr.", 22 }, { 11, "Mobielnr.", 22 }, { 12, "E-mail", 144 }, { 13, "Website", 144 } };

// Rows the grid shows at once, and how far Page Up and Page Down move.
constexpr int kPageRows = 20;

// Accepts an owner that is itself the work area or has one somewhere below it. Null when neither
// holds, and ShowAt then shows the form as a window of its own.
QMdiArea *WorkAreaOf(QWidget *owner)
{
    if (auto *area = qobject_cast<QMdiArea *>(owner)) {
        return area;
    }
    return owner != nullptr ? owner->findChild<QMdiArea *>() : nullptr;
}

} // namespace

TzfrmRelatie::TzfrmRelatie(QWidget *owner, TChosen chosen, QObject *requester, int field)
    : QWidget(nullptr)
    , m_onChosen(std::move(chosen))
    , m_requester(requester)
    , m_field(field)
    , m_owner(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Relaties"_s);
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    panel->setObjectName(u"pnlZoek"_s);
    auto *row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(u"Zoek:"_s, panel));
    edtSearch = new QLineEdit(panel);
    edtSearch->setObjectName(u"edtSearch"_s);
    row->addWidget(edtSearch, 2);
    row->addWidget(new QLabel(u"Zoeken op:"_s, panel));
    cbxZoekenOp = new QComboBox(panel);
    cbxZoekenOp->setObjectName(u"cbxZoekenOp"_s);
    for (const quick_search::TSearchKey &key : quick_search::SearchKeys()) {
        cbxZoekenOp->addItem(QString::fromUtf8(key.text));
    }
    row->addWidget(cbxZoekenOp, 1);
    // The navigator: first, prior, next, last, refresh.
    const std::pair<const char *, int> navigation[] = { { "|<", -1000000 }, { "<", -1 }, { ">", 1 }, { ">|", 1000000 },
        { "R", 0 } };
    // The step doubles as a command: 0 searches again for the text in the edit, -1000000 and
    // 1000000 go to the first and last record, and -1 and 1 are real moves of one record.
    for (const auto &[caption, step] : navigation) {
        auto *button = new QToolButton(panel);
        button->setText(QString::fromUtf8(caption));
        button->setFocusPolicy(Qt::NoFocus);
        const int move = step;
        connect(button, &QToolButton::clicked, this, [this, move] {
            if (!m_search) {
                return;
            }
            if (move == 0) {
                m_search->Search(edtSearch->text());
            } else if (move <= -1000000) {
                m_search->First();
            } else if (move >= 1000000) {
                m_search->Last();
            } else {
                m_search->Move(move);
            }
            tblRelatieAfterScroll();
        });
        row->addWidget(button);
    }
    btnWijzig = new QPushButton(u"Wijzig geselecteerde relatie"_s, panel);
    btnWijzig->setObjectName(u"btnWijzig"_s);
    btnWijzig->setFocusPolicy(Qt::NoFocus);
    row->addWidget(btnWijzig);
    layout->addWidget(panel);

    grdMain = new QTableWidget(this);
    grdMain->setObjectName(u"grdMain"_s);
    grdMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMain->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMain->setFocusPolicy(Qt::NoFocus);
    grdMain->verticalHeader()->hide();
    grdMain->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(grdMain, 1);

    m_tables = std::make_unique<TDbList>();
    // When RELATIE cannot be opened, m_search stays null: IsOpen is then false, the grid gets no
    // columns, and the handlers return without searching.
    if (OpenDbfTbls(this, { TTableSpec(TableIdRELATIE) }, false, *m_tables)) {
        TDbfTb *relations = m_tables->GetTable(TableIdRELATIE);
        m_search = std::make_unique<TRelationQuickSearch>(*relations);
        QStringList titles;
        const int charWidth = fontMetrics().averageCharWidth();
        for (const TColumn &column : kColumns) {
            m_columnFields.push_back(column.field);
            titles.append(QString::fromUtf8(column.title));
        }
        for (int f = 1; f <= relations->FieldCount(); ++f) {
            if (std::find(m_columnFields.begin(), m_columnFields.end(), f) == m_columnFields.end()) {
                m_columnFields.push_back(f);
                titles.append(relations->FieldName(f));
            }
        }
        grdMain->setColumnCount(int(m_columnFields.size()));
        grdMain->setHorizontalHeaderLabels(titles);
        // Only the fixed columns get a width, counted in average characters of the form's font: at
        // 7 pixels a character "Naam" becomes 39 * 7 = 273 pixels wide. The appended fields keep
        // the grid's default.
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            grdMain->setColumnWidth(c, kColumns[c].width * charWidth);
        }
        m_search->SelectSearchKey(quick_search::kName);
        m_search->First();
    }
    // Connected after the controls are filled, so adding the key names above does not run
    // cbxZoekenOpChange.
    connect(cbxZoekenOp, &QComboBox::currentIndexChanged, this, [this] { cbxZoekenOpChange(); });
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { edtSearchChange(); });
    connect(btnWijzig, &QPushButton::clicked, this, [this] { btnWijzigClick(); });
    connect(grdMain, &QTableWidget::cellDoubleClicked, this, [this] { grdMainDblClick(); });
    edtSearch->installEventFilter(this);
    installEventFilter(this);
    resize(900, 420);
}

// Covers a form that is destroyed without a close event. After a normal close Finish has already
// run and returns at once.
TzfrmRelatie::~TzfrmRelatie()
{
    Finish();
}

bool TzfrmRelatie::IsOpen() const { return m_search != nullptr; }

void TzfrmRelatie::SetRelationTypeFilter(int kind)
{
    if (m_search) {
        m_search->SetTypeFilter(kind);
        m_search->Search(edtSearch->text().isEmpty() ? u" "_s : edtSearch->text());
        if (!m_search->HasCurrent()) {
            m_search->First();
        }
    }
    FillGrid();
}

void TzfrmRelatie::SelectSearchKey(int item)
{
    // QComboBox signals only a changed index, so choosing the item that is already current has to
    // call the handler directly.
    if (item == cbxZoekenOp->currentIndex()) {
        cbxZoekenOpChange();
    } else {
        cbxZoekenOp->setCurrentIndex(item);
    }
}

void TzfrmRelatie::SetSearchText(const QString &text)
{
    m_lastText = text;
    if (!text.trimmed().isEmpty()) {
        edtSearch->setText(text); // searches through edtSearchChange
    }
}

void TzfrmRelatie::ShowAt(QPoint topLeft)
{
    if (QMdiArea *area = WorkAreaOf(m_owner)) {
        QMdiSubWindow *sub = area->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        m_frame = sub;
        sub->move(topLeft);
        sub->show();
    } else {
        move(topLeft);
        show();
    }
}

QString TzfrmRelatie::CurrentNumber() const { return m_search ? m_search->CurrentNumber() : QString(); }

// ---- handlers ----

void TzfrmRelatie::cbxZoekenOpChange()
{
    if (!m_search) {
        return;
    }
    const QString number = m_search->CurrentNumber();
    m_search->SelectSearchKey(cbxZoekenOp->currentIndex());
    // Keep the relation the user stood on under the new key.
    if (!number.isEmpty()) {
        const int previous = m_search->SearchKey();
        m_search->SelectSearchKey(quick_search::kNumber);
        m_search->Search(number.trimmed());
        const QString key = m_search->CurrentKeyText();
        m_search->SelectSearchKey(previous);
        m_search->Search(key);
    }
    if (isVisible()) {
        edtSearch->setFocus();
    }
    // The edit signals its change from within clear, so the flag must be up before the call. It is
    // lowered afterwards as well, because an edit that was already empty sends no signal, and a
    // flag left up would swallow the next typed character.
    m_skip = true;
    edtSearch->clear();
    m_skip = false;
    FillGrid();
}

void TzfrmRelatie::edtSearchChange()
{
    if (m_skip) {
        m_skip = false;
        return;
    }
    if (edtSearch->text().isEmpty() || !m_search) {
        return;
    }
    m_search->Search(edtSearch->text());
    FillGrid();
}

void TzfrmRelatie::tblRelatieAfterScroll()
{
    if (!m_search) {
        return;
    }
    const QString key = m_search->CurrentKeyText();
    if (edtSearch->text() != key) {
        m_skip = true;
        edtSearch->setText(key);
        m_skip = false;
    }
    if (isVisible()) {
        edtSearch->setFocus();
    }
    FillGrid();
}

bool TzfrmRelatie::edtSearchKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Taking characters away does not move the highlight.
        if (!edtSearch->text().isEmpty()) {
            // Set before the edit changes its text; edtSearchChange then finds the flag, lowers it
            // and returns without a search. An empty edit would send no such change, hence the
            // test. Returning false lets the edit still delete the character.
            m_skip = true;
        }
        return false;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (m_search) {
            const int step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : key == Qt::Key_PageDown ? kPageRows
                                                                                                          : -kPageRows;
            m_search->Move(step);
            tblRelatieAfterScroll();
        }
        return true;
    default:
        return false;
    }
}

bool TzfrmRelatie::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        // The choice must be settled before close, because close leads through closeEvent to
        // Finish, which reports m_chosen. Escape therefore reports an empty number, and Enter the
        // current one.
        m_chosen.clear();
        close();
        return true;
    case Qt::Key_Insert:
        OpenRelationWindow();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_chosen = CurrentNumber();
        close();
        return true;
    default:
        return false;
    }
}

void TzfrmRelatie::btnWijzigClick() { OpenRelationWindow(); }

void TzfrmRelatie::grdMainDblClick() { OpenRelationWindow(); }

void TzfrmRelatie::FormShow()
{
    edtSearch->setFocus();
    m_skip = false;
    FillGrid();
}

void TzfrmRelatie::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TzfrmRelatie::closeEvent(QCloseEvent *event)
{
    Finish();
    QWidget::closeEvent(event);
    if (m_frame != nullptr) {
        m_frame->close();
    }
}

bool TzfrmRelatie::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (FormKeyDown(key->key())) {
            return true;
        }
        if (watched == edtSearch && edtSearchKeyDown(key->key())) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- helpers ----

void TzfrmRelatie::FillGrid()
{
    grdMain->clearContents();
    if (!m_search || !m_search->HasCurrent()) {
        grdMain->setRowCount(0);
        return;
    }
    TDbfTb *relations = m_tables->GetTable(TableIdRELATIE);
    const QString current = m_search->CurrentNumber();
    // One relation before the current one, so the highlight is not always
    // on the top row; then a page after it.
    const QString currentKey = relations->GetFieldPadded(quick_search::SearchKeys()[std::size_t(m_search->SearchKey())].field);
    // With the current relation well inside the table this gives 21 rows: the one before it,
    // itself and 19 after it, with currentRow at 1. Near the start there may be no earlier row, so
    // the highlighted row is found by comparing numbers instead of being assumed.
    m_search->Move(-1);
    std::vector<QStringList> rows;
    int currentRow = 0;
    for (int n = 0; n < kPageRows + 1; ++n) {
        QStringList cells;
        for (int f : m_columnFields) {
            cells.append(relations->GetFieldPadded(f).trimmed());
        }
        if (m_search->CurrentNumber() == current) {
            currentRow = int(rows.size());
        }
        rows.push_back(cells);
        const QString here = m_search->CurrentNumber();
        // A move that leaves the number unchanged also ends the page, so the last relation is not
        // listed again.
        if (!m_search->Move(1) || m_search->CurrentNumber() == here) {
            break;
        }
    }
    // Back onto the current relation, in the key's own order so that the
    // next move continues from it.
    const int item = m_search->SearchKey();
    const quick_search::TSearchKey &key = quick_search::SearchKeys()[std::size_t(item)];
    // Several relations can share one key text, such as the same name, so the search alone need
    // not land on the right one. The loop steps on until the number matches, for at most kPageRows
    // + 2 = 22 moves.
    m_search->Search(key.padLeft ? currentKey.trimmed() : currentKey);
    for (int guard = 0; guard < kPageRows + 2 && m_search->CurrentNumber() != current; ++guard) {
        if (!m_search->Move(1)) {
            break;
        }
    }
    grdMain->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < rows[std::size_t(r)].size(); ++c) {
            grdMain->setItem(r, c, new QTableWidgetItem(rows[std::size_t(r)].at(c)));
        }
    }
    grdMain->selectRow(currentRow);
}

void TzfrmRelatie::OpenRelationWindow()
{
    const QString number = CurrentNumber();
    if (number.isEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A null result and a caught exception both end in a logged message and neither leaves the
        // function early, so the wait cursor set above is taken off again in both cases.
        if (OpenEditClassWindow(m_owner, this, TableIdRELATIE, 0, 0, { number }, 3, TEditClassChosen()) == nullptr) {
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), true, 0);
            }
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(
                QString::fromLocal8Bit(error.what()) + u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), true, 0);
        }
    }
    QApplication::restoreOverrideCursor();
}

void TzfrmRelatie::Finish()
{
    if (m_reported) {
        return;
    }
    // Raised before the callback, since the callback may close this form and lead back here; the
    // requester would otherwise be told twice.
    m_reported = true;
    if (m_onChosen) {
        // The callback may close the requester's helpers; keep a copy.
        const TChosen chosen = m_onChosen;
        chosen(m_requester.data(), this, nullptr, QString(), m_chosen, m_field);
    }
    // The search works on a table held by m_tables, so it is released first. With m_search null,
    // later handler calls return early.
    m_search.reset();
    if (m_tables) {
        m_tables->CloseAll();
    }
}
