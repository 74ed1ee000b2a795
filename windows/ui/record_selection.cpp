#include "windows/ui/record_selection.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/ui/ui_support.h"
#include "windows/record_selection.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list_rows.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_edit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int kSelectArg = 30;

bool SwitchOn(std::span<const quint16> switches, std::size_t index)
{
    return switches.size() > index && switches[index] != 0;
}

}  // namespace

TRcdSlr::TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                 int /*returnFieldNr: a selection reports no field*/, std::span<const QString> keyValues,
                 int indexNr, std::span<const quint16> switches, TChoiceCallback onChosen,
                 TRcSlTb *selectionTable)
    : TChoiceWorkerBase(owner, maker, tag, std::move(onChosen), TRecordSelectionRows::kRowCount)
{
    Open(tableNr, top, startText, keyValues, indexNr, switches, selectionTable, nullptr, 0);
}

TRcdSlr::TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                 std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                 TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField,
                 bool)
    : TChoiceWorkerBase(owner, maker, tag, std::move(onChosen), TRecordSelectionRows::kRowCount)
{
    Open(tableNr, top, startText, keyValues, indexNr, switches, selectionTable, &filterValue, filterField);
}

TRcdSlr::~TRcdSlr() = default;

TRcdFSlr::TRcdFSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                   int, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                   TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField)
    : TRcdSlr(owner, maker, tableNr, top, tag, startText, keyValues, indexNr, switches, std::move(onChosen),
              selectionTable, filterValue, filterField, true)
{
}

void TRcdSlr::Fail(const QString &message)
{
    if (!message.isEmpty()) {
        Interaction().ShowOkBox(TOkBoxKind::Error, message);
    }
    m_closing = true;
    if (Venster) {
        Venster->close();
    }
}

void TRcdSlr::Open(int tableNr, int top, const QString &startText, std::span<const QString> keyValues,
                   int indexNr, std::span<const quint16> switches, TRcSlTb *selectionTable,
                   const QString *filterValue, int filterField)
{
    m_statusLine->setText(QStringLiteral("[Tab] = ") + QStringLiteral("Selecteer Wel / Niet"));
    if (!OpenTables({tableNr})) {
        Fail(QString());  // the table layer has said why
        return;
    }
    TDbfTb *table = Tables().GetTable(tableNr);
    TSelectionDefinition definition;
    QString message;
    if (table == nullptr || !ReadSelectionDefinition(*table, TableNameOf(tableNr), definition, message)) {
        Fail(message);
        return;
    }
    m_rightsLetter = definition.rightsLetter;
    m_selectAllowed = SwitchOn(switches, 2);
    m_editAllowed = SwitchOn(switches, 0) && !HasNoRights();
    m_deleteAllowed = SwitchOn(switches, 1) && MayChange();
    m_tableNr = tableNr;
    bool ok = false;
    m_rows = std::make_unique<TRecordSelectionRows>(nullptr, *table, tableNr, selectionTable, std::move(definition), ok);
    if (!ok) {
        m_rows.reset();
        Fail(QString());  // the selection table has said why
        return;
    }
    if (filterValue != nullptr) {
        m_rows->SetFilter(*filterValue, filterField);
    }
    m_rows->Start(indexNr, startText, keyValues, SwitchOn(switches, 4));

    ColourQuad header = SelectionRowColours;
    header.text = MakeColour(0, 0, 255);
    m_rowsView->SetColours(SelectionRowColours, SelectionRowColours, SelectionMarkedColours, header);
    m_rowsView->SetDottedCurrent(true);
    if (m_selectAllowed) {
        int left = m_button1->geometry().right() + 1;
        m_allButton = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Alles"), m_button1->width(), RowHeight(),
                                left);
        m_allButton->show();
        QObject::connect(m_allButton, &QPushButton::clicked, this, [this] {
            if (!m_busy && !m_closing) {
                ToggleAll();
            }
        });
    }

    if (m_editAllowed || m_deleteAllowed) {
        QPushButton *last = m_allButton != nullptr ? m_allButton : m_button1;
        int left = last->geometry().right() + 1;
        auto addEditButton = [&](const QString &caption, quint16 kind) {
            QPushButton *button = AddButton(Venster.data(), m_buttonBar, caption, m_button1->width(), RowHeight(), left);
            button->show();
            QObject::connect(button, &QPushButton::clicked, this, [this, kind] { OpenEditWindow(kind); });
            return button;
        };
        if (m_editAllowed) {
            m_editButton = addEditButton(QStringLiteral("&Muteer"), 1);
        }
        if (m_deleteAllowed) {
            m_deleteButton = addEditButton(QStringLiteral("Verwijder"), 2);
        }
    }

    if (m_selectAllowed) {
        AddSelectButtons();
    }
    Venster->OnActivate = [this] { FormActivate(); };
    Venster->OnDeactivate = [this] { FormDeactivate(); };
    if (m_rows->FirstIndexNr() < m_rows->LastIndexNr()) {
        AddIndexButtons();
    }
    PlaceAndShow(top, m_rows->Caption(), ColumnsWidth() + 3);
}

int TRcdSlr::ColumnsWidth() const
{
    // Selection windows measure their columns in digits, so they are
    // narrower than search windows.
    const QFontMetrics metrics(m_rowsView->font());
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    int widest = 0;
    for (const TSelectionIndex &index : m_rows->Definition().indexes) {
        int sum = 0;
        for (int field : index.columns) {
            const double w = m_rows->Definition().FieldWidth(field);
            sum += Nearest((w + 1 + 1 / w) * digit);
        }
        widest = std::max(widest, sum);
    }
    return widest;
}

void TRcdSlr::PresetSearch(int linkedTableNr, const TKeyFields &linkKeyFields)
{
    if (!m_rows || !OpenDbfTbls(Venster.data(), {linkedTableNr}, false, Tables())) {
        return;
    }
    TDbfTb *linked = Tables().GetTable(linkedTableNr);
    if (linked == nullptr) {
        return;
    }
    m_rows->LinkTable(*linked, TableNameOf(linkedTableNr), linkKeyFields);
    m_shownIndex = 0;  // the columns are built again
    ShowRows();
    m_rowsView->setMinimumSize(m_rowsView->sizeHint());
    const int width = ColumnsWidth() + 15;
    if (Venster && Venster->width() < width) {
        Venster->resize(width, Venster->height());
    }
}

void TRcdSlr::AddSelectButtons()
{
    const QIcon glyph = m_rowButtonColumn->style()->standardIcon(QStyle::SP_DialogApplyButton);
    const int side = m_rowsView->RowHeight();
    const int width = side + 4;
    m_rowButtonColumn->setFixedWidth(width);
    for (int row = 1; row <= m_rows->RowCount(); ++row) {
        auto *button = new QToolButton(m_rowButtonColumn);
        button->setIcon(glyph);
        button->setIconSize(QSize(side - 4, side - 4));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("Selecteer Wel / Niet"));
        button->setGeometry(0, m_rowsView->HeaderHeight() + (row - 1) * side, width, side);
        QObject::connect(button, &QToolButton::clicked, this, [this, row] { SelectButtonClick(row); });
        m_selectButtons.push_back(button);
    }
    m_rowButtonColumn->show();
}

void TRcdSlr::AddIndexButtons()
{
    auto *layout = new QHBoxLayout(m_indexPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto make = [this, layout](QStyle::StandardPixmap glyph, const QString &hint, int direction) {
        auto *button = new QToolButton(m_indexPanel);
        button->setIcon(m_indexPanel->style()->standardIcon(glyph));
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, this, [this, direction] {
            if (!m_closing) {
                SwitchIndex(direction);
                Scrolled(true);
                m_searchBox->setFocus();
            }
        });
        return button;
    };
    m_prevIndexButton = make(QStyle::SP_ArrowLeft, QStringLiteral("Vorige Index"), 1);
    m_nextIndexButton = make(QStyle::SP_ArrowRight, QStringLiteral("Volgende Index"), 2);
    m_indexPanel->show();
}

QToolButton *TRcdSlr::SelectButton(int row) const
{
    return row >= 1 && row <= int(m_selectButtons.size()) ? m_selectButtons[std::size_t(row - 1)] : nullptr;
}

void TRcdSlr::SelectButtonClick(int row)
{
    if (m_closing || !m_rows || row < 1 || row > m_rows->RowCount()) {
        return;
    }
    m_rows->SetCurrentRow(row);
    ToggleCurrent();
    Scrolled(true);
    m_searchBox->setFocus();
}

bool TRcdSlr::OwnsTable() const
{
    return m_rows && m_rows->OwnsTable();
}

std::unique_ptr<TRcSlTb> TRcdSlr::ReleaseSelectionTable()
{
    return m_rows ? m_rows->TakeSelectionTable() : nullptr;
}

bool TRcdSlr::LineScroll(int direction)
{
    return m_rows && m_rows->LineScroll(direction);
}

bool TRcdSlr::PageScroll(int direction)
{
    return m_rows && m_rows->PageScroll(direction);
}

bool TRcdSlr::GoToFirstPage()
{
    return m_rows && m_rows->GoToFirstPage();
}

bool TRcdSlr::GoToLastPage()
{
    return m_rows && m_rows->GoToLastPage();
}

bool TRcdSlr::SwitchIndex(int direction)
{
    return m_rows && m_rows->SwitchIndex(direction);
}

bool TRcdSlr::ToggleCurrent()
{
    return m_rows && m_rows->ToggleCurrent();
}

void TRcdSlr::ToggleAll()
{
    if (!m_rows) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_rows->ToggleAll();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    m_searchBox->clear();
    m_textLengthBefore = 0;
    m_searchBox->setFocus();
    ShowRows();
}

void TRcdSlr::SearchTypedText(const QString &text)
{
    if (m_rows) {
        m_rows->SearchTypedText(text);
    }
}

int TRcdSlr::CurrentRow() const
{
    return m_rows ? m_rows->CurrentRow() : 1;
}

void TRcdSlr::SetCurrentRow(int row)
{
    if (m_rows) {
        m_rows->SetCurrentRow(row);
    }
}

void TRcdSlr::ShowRows()
{
    if (!m_rows) {
        return;
    }
    if (m_shownIndex != m_rows->IndexNr()) {
        // Another index shows other columns.
        m_shownIndex = m_rows->IndexNr();
        const QFontMetrics metrics(m_rowsView->font());
        const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
        std::vector<TChoiceRowsView::Column> columns;
        QStringList headers;
        for (int field : m_rows->CurrentColumns()) {
            const double w = m_rows->Definition().FieldWidth(field);
            columns.push_back({Nearest((w + 1 + 1 / w) * digit), m_rows->Definition().FieldType(field) == QLatin1Char('N')});
            headers.append(m_rows->Definition().ColumnHeader(field));
        }
        m_rowsView->SetColumns(columns, headers);
    }
    for (int r = 1; r <= m_rows->RowCount(); ++r) {
        m_rowsView->SetRow(r, m_rows->RowTexts(r), m_rows->Marked(r));
    }
    m_rowsView->SetCurrentRow(m_rows->CurrentRow());
    if (m_prevIndexButton != nullptr) {
        m_prevIndexButton->setEnabled(m_rows->IndexNr() > m_rows->FirstIndexNr());
        m_nextIndexButton->setEnabled(m_rows->IndexNr() < m_rows->LastIndexNr());
    }
}

void TRcdSlr::RowPressed(int row, Qt::KeyboardModifiers modifiers)
{
    if (m_rows && row >= 1 && row <= m_rows->RowCount()) {
        if (modifiers & Qt::ShiftModifier) {
            m_rows->ToggleRun(row);
            Scrolled(true);
            return;
        }
        if (modifiers & Qt::ControlModifier) {
            m_rows->SetCurrentRow(row);
            ToggleCurrent();
            Scrolled(true);
            return;
        }
    }
    TChoiceWorkerBase::RowPressed(row, modifiers);
}

void TRcdSlr::RowDoubleClicked(int row)
{
    // A double click toggles; only Enter and "Ok" close the window.
    if (m_rows && row >= 1 && row <= m_rows->RowCount()) {
        m_rows->SetCurrentRow(row);
        if (!ToggleCurrent()) {
            QApplication::beep();
        }
        Scrolled(true);
    }
}

void TRcdSlr::Choose()
{
    if (!m_rows) {
        return;
    }
    // A choice on an empty row or an empty list still hands over the table.
    m_closing = true;
    Report(&m_rows->SelectionTable(), QString(), QString());
    if (Venster) {
        Venster->close();
    }
}

bool TRcdSlr::KeyDown(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Insert) {
            if (m_editAllowed) {
                OpenEditWindow(1);
            }
            return true;
        }
        if (event->key() == Qt::Key_Delete) {
            if (m_deleteAllowed) {
                OpenEditWindow(2);
            }
            return true;
        }
    }
    return TChoiceWorkerBase::KeyDown(event);
}

void TRcdSlr::OpenEditWindow(quint16 kind)
{
    if (!m_rows || m_closing || m_busy) {
        return;
    }
    const std::optional<QStringList> chosen = m_rows->PrepareEdit(kind);
    if (!chosen) {
        QApplication::beep();
        return;
    }
    if (!GetEditClass(m_tableNr)) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    const QRect frame = Venster->FrameGeometry();
    const int top = frame.top() + 3 * RowHeight();
    const int left = frame.left() - 10 * QFontMetrics(Venster->font()).horizontalAdvance(QLatin1Char('0'));
    QPointer<TRcdSlr> self(this);
    Helper = OpenEditClassWindow(Eignr.data(), Venster.data(), m_tableNr, top, left, *chosen, kind,
                                 [self](QWidget *sender, TDbfTb *table, const QStringList &keyValues) {
                                     if (self) {
                                         self->EditWindowDone(sender, table, keyValues);
                                     }
                                 });
}

void TRcdSlr::EditWindowDone(QWidget *, TDbfTb *, const QStringList &keyValues)
{
    if (m_closing || !m_rows) {
        return;
    }
    // The record window wrote through a handle of its own.
    if (TDbfTb *table = Tables().GetTable(m_tableNr)) {
        table->Engine().Refresh();
    }
    std::vector<QString> values(keyValues.begin(), keyValues.end());
    m_rows->EditWindowDone(values);
    ShowRows();
}

// ---- openers ---------------------------------------------------------------------------------

namespace {

std::vector<QString> FirstSelectedKey(TRcSlTb *selectionTable)
{
    std::vector<QString> key(kEditClassKeyCount);
    if (selectionTable == nullptr || !selectionTable->FirstSelection(std::span<QString>(key))) {
        std::fill(key.begin(), key.end(), QString());
    }
    return key;
}

template <class Make>
TAlgChldVen *OpenSelector(TAlgWrkr &requester, QPoint screenPoint, Make make)
{
    QWidget *owner = requester.Eignr.data();
    const QPoint point = requester.OwnerClientPoint(screenPoint);
    const int line = requester.HelperLineHeight();
    TAlgChldVen *window = make(owner, requester.Venster.data(), point.y() + line, ChoiceCallbackOf(&requester));
    if (window != nullptr) {
        requester.Helper = window;
    }
    return window;
}

}  // namespace

TAlgChldVen *OpenRecordSelectorWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                      const QString &startText, int returnField, int indexNr,
                                      std::span<const quint16> switches, TRcSlTb *selectionTable,
                                      std::vector<QString> *startKey)
{
    const std::vector<QString> key = FirstSelectedKey(selectionTable);
    if (startKey != nullptr) {
        *startKey = key;
    }
    return OpenSelector(requester, screenPoint, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
        return OpenWorkerWindow<TRcdSlr>(owner, maker, tableId, top, tag, startText, returnField,
                                         std::span<const QString>(key), indexNr, switches, std::move(callback),
                                         selectionTable);
    });
}

TAlgChldVen *OpenFilteredRecordSelectorWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                              const QString &startText, int returnField, int indexNr,
                                              std::span<const quint16> switches, TRcSlTb *selectionTable,
                                              const QString &filterValue, int filterField,
                                              std::vector<QString> *startKey)
{
    const std::vector<QString> key = FirstSelectedKey(selectionTable);
    if (startKey != nullptr) {
        *startKey = key;
    }
    return OpenSelector(requester, screenPoint, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
        return OpenWorkerWindow<TRcdFSlr>(owner, maker, tableId, top, tag, startText, returnField,
                                          std::span<const QString>(key), indexNr, switches, std::move(callback),
                                          selectionTable, filterValue, filterField);
    });
}

void TRcdSlr::CloseHelper()
{
    CloseHelperDroppingChanges();
}

void TRcdSlr::FormActivate()
{
    if (!m_built || m_closing) {
        return;
    }
    CloseHelper();
    m_buttonBar->show();
    m_searchBox->setFocus();
}

void TRcdSlr::FormDeactivate()
{
    if (!m_built || m_closing) {
        return;
    }
    m_buttonBar->hide();
}
