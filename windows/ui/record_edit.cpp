/*
 * Runs the form that edits one record: a header, a scroll area and tab pages, laid out from the
 * table's definition. The values live in m_model; labels show them, and each area has one editor
 * that is laid over the label of the current field. A move goes through LeaveField, which copies
 * the editor into the model, FieldExit, which checks the field and may load the record of a typed
 * key, and EnterField, which opens the next field. Save and Delete start the same way. Initialise
 * must succeed before LayoutFields, and tabs must be declared before LayoutFields.
 */
#include "windows/ui/record_edit.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/memo_worker.h"
#include "windows/ui/record_selection.h"
#include "windows/ui/search_worker.h"
#include "core/tables/table_list.h"
#include "core/tables/temp_tables.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <exception>

using namespace record_edit;

namespace {

constexpr int kBrowsePanelWidth = 136;


QStringList KeyList(const TSltlArr &key) { return QStringList(key.begin(), key.end()); }

// The key hook of the control that holds the focus while the user looks at
// another tab page: key presses go to the hook first, a consumed one stops.
class TKeyHookFilter : public QObject {
public:
    TKeyHookFilter(QObject *parent, std::function<bool(QKeyEvent *)> hook)
        : QObject(parent), m_hook(std::move(hook)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && m_hook && m_hook(static_cast<QKeyEvent *>(event))) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent *)> m_hook;
};

// An empty span counts as blank too, so a look-up without key values ends before a table is
// opened.
bool AllBlank(std::span<const QString> values) {
    return std::all_of(values.begin(), values.end(), [](const QString &value) { return value.trimmed().isEmpty(); });
}

}  // namespace

// ---- TMutLabel ----

TMutLabel::TMutLabel(QWidget *parent) : QLabel(parent) { setAutoFillBackground(false); }

// Paints frame, background and text itself. The rectangle is made one pixel smaller because the
// pen would fall outside the label on the right and bottom. Right-aligned text keeps 4 pixels
// free: in a label of 100 a text of 30 starts at 66. drawText wants the base line, hence the
// ascent.
void TMutLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(QPen(FrameColour, 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(text());
    const int x = RightAligned ? this->width() - width - 4 : 3;
    painter.drawText(x, TextOffset + metrics.ascent(), text());
}

void TMutLabel::mousePressEvent(QMouseEvent *event) {
    if (OnMouseDown) {
        OnMouseDown(FieldNumber);
    }
    QLabel::mousePressEvent(event);
}

// ---- building ----

TAlgMut::TAlgMut(TAlgChldVen *owner) : TAlgWrkr(owner), m_embedded(std::make_unique<TEmbeddedTables>(*this)) {
    BuildWindow();
    QApplication::processEvents();
}

TAlgMut::~TAlgMut() = default;

// Makes the controls that do not depend on a table. Tabs and browse panel stay hidden until
// LayoutFields knows whether there are pages and whether browsing is allowed.
void TAlgMut::BuildWindow() {
    m_scroller = new TMutScroller(m_workPanel);
    m_scrollContent = new QWidget;
    m_scroller->setWidget(m_scrollContent);
    m_tabs = new TTabBladen(m_scrollContent);
    m_tabs->hide();
    int left = ButtonWidth;
    m_button1 = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Bewaar"), ButtonWidth, RowHeight(), left);
    m_button2 = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Verwijder"), ButtonWidth, RowHeight(), left);
    auto *panel = new QFrame(m_buttonBar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(left + RowHeight(), 1, kBrowsePanelWidth, RowHeight() - 2);
    QFont bold(QStringLiteral("MS Sans Serif"), 8);
    bold.setBold(true);
    panel->setFont(bold);
    panel->hide();
    int x = 2;
    // Two buttons share the panel inside a margin of 2 pixels: (136 - 4) / 2 = 66 pixels each.
    const int half = (kBrowsePanelWidth - 4) / 2;
    m_repeatButton1 = AddRepeatButton(Venster.data(), panel, QStringLiteral("Vorige"), half, RowHeight() - 6, x);
    m_repeatButton2 = AddRepeatButton(Venster.data(), panel, QStringLiteral("Volgende"), half, RowHeight() - 6, x);
    m_browsePanel = panel;
    m_sparePanel = panel;
}

bool TAlgMut::AddTab(const QString &caption, const std::vector<int> &fields, QChar letter, int minimumRows) {
    return m_model.AddTab(caption, fields, letter, minimumRows);
}

bool TAlgMut::AddTableTab(const QString &caption, int field, TTblCtrlClass tableClass, int rows) {
    return AddTableTabOfKind(caption, field, std::move(tableClass), 0, rows);
}

// Only declares the table: the class goes to m_embedded and the tab to the model. The control
// itself is made by m_embedded->Create in LayoutFields, so a declaration after that comes too
// late.
bool TAlgMut::AddTableTabOfKind(const QString &caption, int field, TTblCtrlClass tableClass, quint16 kindWord,
                                int rows) {
    m_embedded->Declare(field, std::move(tableClass), kindWord);
    return m_model.AddTableTab(caption, field, kindWord, rows);
}

// Resets the state of the window, chooses colours and rights, and loads the field definition. It
// gives false when the table is not among the open tables or its definition cannot be loaded;
// nothing has been laid out by then. Open mode 0 is the window on its own; other modes use the
// colours of a called window and close it after saving or deleting.
bool TAlgMut::Initialise(QWidget *maker, int tableId, int openMode, const QString &caption, quint16 kindWord,
                         TOnChosen onChosen, bool keyed) {
    Maker = maker;
    Helper = nullptr;
    m_openMode = openMode;
    m_kind = kindWord;
    m_onChosen = std::move(onChosen);
    m_keyed = keyed;
    m_model.SetModified(false);
    m_ready = false;
    m_insertMode = false;
    m_currentField = 0;
    m_currentPosition = 0;
    m_windowColours = openMode == 0 ? WindowColours : CalledWindowColours;
    m_fieldColours = openMode == 0 ? FieldColours : CalledFieldColours;
    // The kind word works as two bits: 1 allows saving, 2 deleting, 3 both. Another value leaves
    // the window with neither.
    m_maySave = kindWord == 1 || kindWord == 3;
    m_mayDelete = kindWord == 2 || kindWord == 3;
    m_browsePanelShown = openMode <= 1 && keyed;
    if (Venster) {
        Venster->setWindowTitle(caption);
        ApplyColours(Venster.data(), m_windowColours);
        if (WindowFont) {
            Venster->setFont(ToQFont(WindowFont));
        }
    }
    // Measured after the window font has been set, as row heights and column widths follow from
    // these numbers.
    const QFontMetrics metrics(Venster ? Venster->font() : QApplication::font());
    m_metrics = MakeLayoutMetrics(metrics.height(), metrics.horizontalAdvance(QLatin1Char('K')),
                                  metrics.horizontalAdvance(QLatin1Char('B')), EditRowHeightCorrection,
                                  EditCaptionTextTop, FlatLook);
    TDbfTb *table = Tables().GetTable(tableId);
    if (table == nullptr || !m_model.LoadDefinition(tableId, *table, keyed)) {
        return false;
    }
    m_rightsLetter = m_model.RightsLetter();
    // The rights come after the definition, which supplies the rights letter. They can only take
    // away what the kind word allowed, never add to it.
    if (!MayChange()) {
        m_maySave = false;
        m_mayDelete = false;
    }
    // Indexed by field number, so entry 0 stays empty. The control pointers start out empty, and
    // the methods below test them before use.
    m_controls.assign(std::size_t(m_model.RowCount()), RowControls{});
    return true;
}

// The width counts characters and is turned into pixels when the rows are made, so it has to be
// set between Initialise and LayoutFields. An unknown field is ignored.
void TAlgMut::SetDescriptionWidth(int field, int characters) {
    if (m_model.IsField(field)) {
        m_model.Row(field).descriptionWidth = characters;
    }
}

QString TAlgMut::MakeCaption(int tableId, quint16 kindWord) {
    // Kind word 2 alone announces deleting; a window that saves and deletes (3) is captioned as
    // editing.
    const QString description = TableDescription(TrimRightSpaces(TableNameOf(tableId)));
    return (kindWord == 2 ? QStringLiteral("Verwijderen  ") : QStringLiteral("Muteren  ")) + description;
}

// Collects the sizes of fields, work area and tab bar, lets ComputeLayout work out the places, and
// then makes the controls there. The order counts: editors and special controls use the rows made
// before them, and the events are wired once the window stands. It gives false when the embedded
// tables cannot be made; the window is then neither shown nor ready.
bool TAlgMut::LayoutFields(int top, int left) {
    const QFontMetrics metrics(Venster->font());
    TLayoutInput input;
    input.metrics = m_metrics;
    // Positions count from 1 in the order on the screen; FieldAt turns a position into the field
    // number by which rows and controls are indexed.
    for (int p = 1; p <= m_model.PositionCount(); ++p) {
        const TMutRow &row = m_model.Row(m_model.FieldAt(p));
        TLayoutField field;
        field.field = row.field;
        field.valueWidth = ValueWidth(row.picture, row.width, row.widthFactor, m_metrics);
        field.descriptionWidth = row.descriptionWidth;
        // Measured with the colon that CreateFieldRow adds, or the prompts would be cut off.
        field.promptWidth = metrics.horizontalAdvance(row.prompt + QStringLiteral(" :"));
        field.rightColumn = m_model.IsRightColumnField(row.field);
        input.positions.push_back(field);
    }
    input.headerPositions = m_model.HeaderPositions();
    input.mainAreaEnd = m_model.MainAreaEnd();
    input.pageBounds = m_model.PageBounds();
    input.minimumTabRows = m_model.MinimumTabRows();
    GetWorkAreaSize(Eignr.data(), false, 0, input.workAreaWidth, input.workAreaHeight);
    input.frameWidth = 0;
    input.frameHeight = m_statusLine->height() + m_buttonBar->height() +
                        (Venster->MainMenu1 && Venster->MainMenu1->isVisible() ? Venster->MainMenu1->height() : 0);
    // The pages must exist before the layout is computed, because the height of the tab bar is one
    // of its inputs.
    for (std::size_t k = 0; k < input.pageBounds.size(); ++k) {
        const TTabDeclaration &tab = m_model.Tabs()[k];
        auto *page = new QWidget;
        m_tabs->addTab(page, tab.caption);
        m_pages.push_back(page);
    }
    if (!m_pages.empty()) {
        input.tabExtraHeight = m_tabs->tabBar()->sizeHint().height() + 4;
        input.tabInset = 2;
    }
    input.scrollAreaLeft = m_scroller->x();
    input.openMode = m_openMode;
    input.top = top;
    input.left = left;
    const QRect frame = Venster->FrameGeometry();
    input.currentTop = frame.top();
    input.currentLeft = frame.left();
    input.browsePanelShown = m_browsePanelShown;
    input.browsePanelRight = m_browsePanel->geometry().right();
    m_layout = ComputeLayout(input);

    // Rows.
    for (int p = 1; p <= m_model.PositionCount(); ++p) {
        const TRowPlace &place = m_layout.places[std::size_t(p - 1)];
        QWidget *parent = place.area == TArea::Header ? static_cast<QWidget *>(m_workPanel)
                          : place.area == TArea::Scroll ? m_scrollContent
                                                        : m_pages[std::size_t(place.page - 1)];
        CreateFieldRow(m_model.FieldAt(p), place, parent, true);
        // Area numbers: 0 is the header, 1 the scroll area, and page k is 1 + k. Page 2 thus has
        // area 3, and area - 2 = 1 is its index in the tab control. The same number picks the
        // editor of the area.
        m_controls[std::size_t(m_model.FieldAt(p))].area =
            place.area == TArea::Header ? 0 : place.area == TArea::Scroll ? 1 : 1 + place.page;
    }
    CreateEditors();
    CreateSpecialControls();
    // Fields without a place on the screen get a hidden row, so they too have labels that can take
    // a value and a description.
    for (int f = 1; f < m_model.RowCount(); ++f) {
        if (m_model.PositionOf(f) > m_model.PositionCount()) {
            TRowPlace hidden;
            hidden.y = m_layout.hiddenRowY;
            hidden.originX = m_layout.inset + input.scrollAreaLeft;
            CreateFieldRow(f, hidden, m_scrollContent, false);
        }
    }
    if (!m_pages.empty()) {
        // No wider than the window shows: the scroll area cuts what lies
        // beyond its width, and with it the last tabs and the tab bar's
        // arrows that lead to them.
        m_tabs->setGeometry(0, m_layout.scrollContentHeight,
                            std::min(m_layout.contentWidth, std::max(m_layout.scrollAreaWidth - 2, 100)),
                            m_layout.tabPageHeight + input.tabExtraHeight);
        m_tabs->setUsesScrollButtons(true);
        m_tabs->setFocusPolicy(Qt::NoFocus);
        m_tabs->show();
        if (!m_embedded->Create(m_pages, m_tabs)) {
            return false;
        }
        // Connected after the pages are filled, so building them does not set off PageChange.
        connect(m_tabs, &QTabWidget::currentChanged, this, [this] { PageChange(); });
    }

    // The window.
    Venster->SetFrameGeometry(m_layout.windowLeft, m_layout.windowTop, m_layout.windowWidth, m_layout.windowHeight);
    m_scroller->SetTopWithOverlap(m_layout.headerHeight + m_layout.scrollNudge);
    m_scroller->SetWidthWithOverlap(m_layout.scrollAreaWidth);
    m_scroller->resize(m_layout.scrollAreaWidth - 2 * m_scroller->x(), std::max(m_layout.scrollAreaHeight, 0));
    m_scrollContent->resize(m_layout.scrollAreaWidth - 2, m_layout.verticalRange);
    m_scroller->verticalScrollBar()->setSingleStep(m_metrics.lineHeight);
    m_currentPosition = 1;
    m_currentField = m_model.FieldAt(1);
    QApplication::processEvents();

    m_escButton->show();
    m_button1->setVisible(m_maySave);
    m_button2->setVisible(m_mayDelete);
    m_browsePanel->setVisible(m_browsePanelShown);
    for (QWidget *button : {static_cast<QWidget *>(m_repeatButton1), static_cast<QWidget *>(m_repeatButton2)}) {
        button->show();
    }
    ShowWorkPanel();
    ShowAsMdiChild();
    m_scroller->verticalScrollBar()->setValue(0);
    WireEvents();
    // Must be set before the call of FormResize below, which returns at once while the window is
    // not ready.
    m_ready = true;
    // The work area may have made the window narrower than its layout:
    // the scroll area and the tab control follow the window as it stands.
    if (!m_pages.empty()) {
        FormResize();
    }
    return true;
}

// Makes the prompt, the value label and the description of one field on the given parent and
// records them in m_controls. Coordinates are relative to that parent. The value label keeps the
// place of the field, since the editor takes over its geometry each time the field is entered.
void TAlgMut::CreateFieldRow(int field, const TRowPlace &place, QWidget *parent, bool visible) {
    TMutRow &row = m_model.Row(field);
    RowControls &controls = m_controls[std::size_t(field)];
    controls.parent = parent;
    const TColumnX &x = m_layout.columnX[place.column];
    const int L = m_metrics.lineHeight;
    const int labelHeight = L + m_metrics.flatAdjustment - m_metrics.lineGap - 3;

    auto *prompt = new QLabel(row.prompt + QStringLiteral(" :"), parent);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setAlignment(Qt::AlignRight | Qt::AlignTop);
    prompt->setGeometry(place.originX + x.prompt, place.y + m_metrics.labelTextOffset,
                        m_layout.promptWidth[place.column], labelHeight);
    ApplyColours(prompt, ColourQuad{m_windowColours.background, m_windowColours.text, 0, 0});
    prompt->setVisible(visible);
    controls.prompt = prompt;

    auto *value = new TMutLabel(parent);
    value->FieldNumber = field;
    value->RightAligned = IsNumericPicture(row.picture);
    value->UpperCase = IsUpperCasePicture(row.picture, row.editable);
    value->FrameColour = FlatLook ? ToQColor(m_windowColours.text) : ToQColor(m_windowColours.background);
    value->TextOffset = m_metrics.labelTextOffset;
    ApplyColours(value, ColourQuad{row.editable ? m_fieldColours.background : m_windowColours.background,
                                   m_windowColours.text, 0, 0});
    // paintEvent fills the box itself.
    value->setAutoFillBackground(false);
    value->setGeometry(place.originX + x.value, place.y, ValueWidth(row.picture, row.width, row.widthFactor, m_metrics),
                       L - m_metrics.lineGap + 1);
    value->OnMouseDown = [this](int f) { FieldClick(f); };
    value->setVisible(visible);
    controls.value = value;

    // A field with letter buttons shows the buttons in place of the value. The label stays with
    // width 0, so the row still has a place and a tool tip for EnterField.
    if (visible && IsLetterButtonPicture(row.picture)) {
        const TLetterButtonDefinition definition = ParseLetterButtonDefinition(row.letterButtons);
        auto *letters = new TCheckButtons(parent, field, m_windowColours, m_fieldColours, definition.items,
                                          definition.defaultNumber, row.editable);
        letters->Place(place.originX + x.value, place.y, L + 1);
        letters->OnMouseDown = [this](TCheckButtons *buttons, QMouseEvent *) { FieldClick(buttons->FieldNumber()); };
        letters->OnClick = [this](TCheckButtons *buttons) {
            QChar chosen;
            // The press has already gone through FieldClick, which may have refused the move. The
            // click therefore counts only when this field has become the current one.
            if (buttons->FieldNumber() == m_currentField && buttons->SelectClicked(chosen)) {
                m_model.SetShownText(m_currentField, QString(chosen));
                // The editor has to get the letter as well, or LeaveField would copy its old text
                // over the choice.
                if (MutItem *editor = ActiveEditor()) {
                    editor->setText(QString(chosen).trimmed());
                }
                m_model.SetModified(true);
            }
        };
        letters->show();
        value->setToolTip(letters->toolTip());
        value->resize(0, value->height());
        controls.letters = letters;
    }

    // Given in characters; a width of 0 keeps the description hidden. The box is set against the
    // right edge of its column.
    const int descriptionWidth = row.descriptionWidth * m_metrics.widthK;
    auto *description = new TKosLabel(parent);
    description->setGeometry(place.originX + x.rightEdge - descriptionWidth, place.y + m_metrics.labelTextOffset + 1,
                             descriptionWidth, labelHeight);
    ApplyColours(description, DescriptionColours);
    description->setVisible(visible && descriptionWidth > 0);
    controls.description = description;
}

// Makes one editor per area, in the order of the area numbers: header, scroll area, then the
// pages. ActiveEditor relies on this order and on there being at least the first two.
void TAlgMut::CreateEditors() {
    std::vector<QWidget *> areas{m_workPanel, m_scrollContent};
    std::vector<int> firstY{m_metrics.topMargin, -m_layout.scrollNudge};
    for (QWidget *page : m_pages) {
        areas.push_back(page);
        firstY.push_back(0);
    }
    const int firstWidth = m_model.PositionCount() > 0 ? m_controls[std::size_t(m_model.FieldAt(1))].value->width() : 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        auto *editor = new MutItem(areas[i]);
        editor->setFrame(false);
        editor->setGeometry(m_layout.columnX[0].value, firstY[i], firstWidth, m_metrics.lineHeight - m_metrics.lineGap + 1);
        ApplyColours(editor, m_fieldColours);
        editor->AreaIndex = int(i);
        editor->Active = false;
        editor->hide();
        editor->KeyHook = [this](QWidget *sender, QKeyEvent *event) {
            return EditorKeyDown(static_cast<MutItem *>(sender), event);
        };
        // A double click in the active editor opens the search, as Tab does. A left click on an
        // editor that is not active enters the current field again; other clicks are left to the
        // editor.
        editor->MouseHook = [this](QWidget *sender, QMouseEvent *event) {
            auto *item = static_cast<MutItem *>(sender);
            if (event->type() == QEvent::MouseButtonDblClick) {
                if (item->Active) {
                    SearchKey();
                }
                return true;
            }
            if (event->button() == Qt::LeftButton && !item->Active) {
                EnterField(m_currentField);
                return true;
            }
            return false;
        };
        m_editors.push_back(editor);
    }
}

void TAlgMut::WireEvents() {
    connect(m_escButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(m_button1, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(m_button2, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    // Direction 1 is the previous record and 2 the next, the numbers BrowseRecord expects.
    connect(m_repeatButton1, &QToolButton::clicked, this, [this] { BrowseRecord(1); });
    connect(m_repeatButton2, &QToolButton::clicked, this, [this] { BrowseRecord(2); });
    Venster->OnActivate = [this] { FormActivate(); };
    Venster->OnDeactivate = [this] { FormDeactivate(); };
    Venster->OnResize = [this] { FormResize(); };
    Venster->OnCloseQuery = [this] { return FormCloseQuery(); };
    Venster->OnClose = [this](TCloseAction &action) { FormClose(action); };
}

// Puts a search button at the right edge of each value label. It needs the rows of LayoutFields; a
// number without a row is passed over, and the result is true all the same.
bool TAlgMut::AddSearchButtons(const std::vector<int> &fields) {
    for (int field : fields) {
        if (field <= 0 || field >= m_model.RowCount() || !m_controls[std::size_t(field)].value) {
            continue;
        }
        RowControls &controls = m_controls[std::size_t(field)];
        TMutLabel *value = controls.value;
        auto *button = new TItemZkButton(controls.parent);
        button->setGeometry(value->x() + value->width() - 1, value->y(), value->height() + 1, value->height());
        button->setToolTip(QStringLiteral("Zoeken"));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, field, button] { ItemButtonClick(field, button); });
        button->setVisible(value->isVisible());
        // EnterField shows this tool tip in the status line, so the user sees the key when
        // entering the field.
        value->setToolTip(QStringLiteral("[Tab] = Zoeken"));
        controls.searchButton = button;
    }
    return true;
}

bool TAlgMut::AddItemButtons(const std::vector<int> &fields, const QStringList &captions) {
    // The width counts characters; a value outside 1 to 100 is replaced by 12.
    if (m_itemButtonWidth < 1 || m_itemButtonWidth > 100) {
        m_itemButtonWidth = 12;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i];
        if (field <= 0 || field >= m_model.RowCount() || !m_controls[std::size_t(field)].value) {
            continue;
        }
        RowControls &controls = m_controls[std::size_t(field)];
        TMutLabel *value = controls.value;
        auto *button = new TItemButton(controls.parent);
        const int width = m_itemButtonWidth * m_metrics.widthK;
        // The description box's right edge; a row without one ends at its
        // value box.
        const QWidget *end = controls.description != nullptr ? static_cast<QWidget *>(controls.description)
                                                             : static_cast<QWidget *>(value);
        // With a description from 200 to 300, a B of 8 pixels and a button of 96, the right edge
        // is 292 and the button starts at 196.
        const int right = end->x() + end->width() - m_metrics.widthB;
        button->setGeometry(right - width, value->y() + 1, width, std::max(value->height() - 1, 1));
        // Fields and captions go together by index; a field beyond the last caption gets a button
        // without text.
        button->setText(i < std::size_t(captions.size()) ? captions.at(qsizetype(i)) : QString());
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, field, button] { ItemButtonClick(field, button); });
        button->setVisible(value->isVisible());
        controls.itemButton = button;
    }
    return true;
}

// The button is disabled while the search is opened, so a second click cannot start another.
// FieldClick may end on a different field, and then no search is opened. The guard covers a button
// that is destroyed in the meantime.
void TAlgMut::ItemButtonClick(int field, QWidget *button) {
    QPointer<QWidget> guard(button);
    button->setEnabled(false);
    FieldClick(field);
    if (m_currentField == field) {
        SearchKey();
    }
    if (guard) {
        guard->setEnabled(true);
    }
}

void TAlgMut::SetFieldHint(int field, const QString &text) {
    if (field < m_model.RowCount() && field >= 0 && m_controls[std::size_t(field)].value) {
        m_controls[std::size_t(field)].value->setToolTip(text);
    }
}

// ---- field access ----

void TAlgMut::CopyEditorToValue() {
    // An editor that is not active still holds the text of an earlier field, so only an active one
    // is copied.
    MutItem *editor = m_currentField != 0 ? ActiveEditor() : nullptr;
    if (editor != nullptr && editor->Active) {
        m_model.SetShownText(m_currentField, editor->text());
        ShowValue(m_currentField);
    }
}

void TAlgMut::RefuseKey() {
    Beep();
    if (m_model.IsField(m_currentField) && !m_model.Row(m_currentField).editable &&
        !m_model.Row(m_currentField).protectedReason.isEmpty()) {
        m_statusLine->setText(m_model.Row(m_currentField).protectedReason);
    }
}

// Tests the model's value, so the editor must have been copied before, as LeaveField does. When it
// returns true the message has been shown and the field entered again; the caller must stop there.
bool TAlgMut::NumberRefused() {
    if (!m_model.IsField(m_currentField)) {
        return false;
    }
    const TMutRow &row = m_model.Row(m_currentField);
    if (!row.editable || !IsRefusedNumber(row.picture, row.shown)) {
        return false;
    }
    ShowGlyphMessage(2, RefusedNumberMessage(row.shown), QStringList(), 5);
    EnterField(m_currentField);
    return true;
}

// Brings the labels of one field in line with the model. A masked value that is not blank is shown
// as eight stars whatever its length, so the length is not given away. Letter buttons are set to
// the same value.
void TAlgMut::ShowValue(int field) {
    if (!m_model.IsField(field) || std::size_t(field) >= m_controls.size()) {
        return;
    }
    RowControls &controls = m_controls[std::size_t(field)];
    if (controls.value) {
        const TMutRow &row = m_model.Row(field);
        controls.value->setText(row.masked && !row.shown.trimmed().isEmpty() ? QString(8, QLatin1Char('*'))
                                                                             : ShownNumberText(row.picture, row.shown));
    }
    if (controls.description) {
        controls.description->setText(m_model.Row(field).description);
    }
    if (controls.letters) {
        QChar chosen;
        controls.letters->SelectByText(m_model.Row(field).shown, chosen);
    }
}

QString TAlgMut::GetFieldText(int field) {
    // The current field may have been typed in since the last copy, so the editor is taken over
    // before reading.
    if (field == m_currentField) {
        CopyEditorToValue();
    }
    return m_model.FieldText(field);
}

double TAlgMut::GetFieldFloat(int field) { return TextToFloat(GetFieldText(field)); }

// Changes the model, the label and, for the field being edited, the open editor. Without the last
// step the old text in the editor would be copied back over the new value when the field is left.
void TAlgMut::SetFieldText(int field, const QString &text) {
    m_model.SetShownText(field, text);
    ShowValue(field);
    MutItem *editor = field == m_currentField ? ActiveEditor() : nullptr;
    if (editor != nullptr && editor->Active) {
        editor->setText(EditorText(m_model.Row(field).picture, text));
    }
}

void TAlgMut::SetFieldDescription(int field, const QString &text) {
    m_model.SetDescription(field, text);
    ShowValue(field);
}

QString TAlgMut::GetFieldDescription(int field) const { return m_model.Description(field); }

bool TAlgMut::BuildKey(TSltlArr &key) {
    CopyEditorToValue();
    return m_model.BuildKey(key);
}

bool TAlgMut::LocateRecord(std::span<const QString> keyValues) { return m_model.LocateRecord(keyValues); }

bool TAlgMut::LookupDescription(std::span<const QString> keyValues, const TKeyFields &keyFields, int tableId,
                                QLabel *descriptionLabel, int descriptionField) {
    return LookupIn(keyValues, keyFields, tableId, descriptionLabel, descriptionField, nullptr, 0);
}

bool TAlgMut::LookupDescriptionWhere(std::span<const QString> keyValues, const TKeyFields &keyFields, int tableId,
                                     QLabel *descriptionLabel, int descriptionField, const QString &matchText,
                                     int matchField) {
    return LookupIn(keyValues, keyFields, tableId, descriptionLabel, descriptionField, &matchText, matchField);
}

// Finds a code in another table and shows the description that goes with it. The optional match
// adds a condition on one field of the record found. Blank key values, a missing record, a failed
// match and an error in the table layer all give false and an empty description.
bool TAlgMut::LookupIn(std::span<const QString> keyValues, const TKeyFields &keyFields, int tableId,
                       QLabel *descriptionLabel, int descriptionField, const QString *matchText, int matchField) {
    if (AllBlank(keyValues)) {
        ShowLookupDescription(descriptionLabel, QString());
        return false;
    }
    // A list of its own: the look-up must not move the cursor of a table
    // this window (or its browses) stand on.
    bool found = false;
    QString description;
    TDbList list;
    try {
        if (OpenDbfTbls(nullptr, {TTableSpec(tableId)}, false, list)) {
            if (TDbfTb *table = list.GetTable(tableId)) {
                table->SetIndexNr(1);
                found = table->FindKeyFields(keyValues, keyFields);
                // The stored value is compared at its padded width, so matchText must be padded to
                // the same width to match. A field number outside the table counts as no match.
                if (found && matchText != nullptr) {
                    found = matchField > 0 && matchField <= table->FieldCount() &&
                            table->GetFieldPadded(matchField) == *matchText;
                }
                if (found && descriptionField > 0) {
                    description = TrimRightSpaces(table->GetFieldPadded(descriptionField));
                }
            }
        }
    } catch (const std::exception &) {
        // The table layer has reported why; the code counts as not found.
        found = false;
    }
    list.CloseAll();
    if (!found) {
        ShowLookupDescription(descriptionLabel, QString());
    } else if (descriptionField > 0) {
        ShowLookupDescription(descriptionLabel, description);
    }
    return found;
}

// A label that belongs to a row is set through the model. Written directly, the text would be lost
// at the next ShowValue, which puts the model's description back.
void TAlgMut::ShowLookupDescription(QLabel *label, const QString &text) {
    if (label == nullptr) {
        return;
    }
    for (std::size_t field = 1; field < m_controls.size(); ++field) {
        if (m_controls[field].description == label) {
            SetFieldDescription(int(field), text);
            return;
        }
    }
    label->setText(text);
}

TMutLabel *TAlgMut::ValueLabel(int field) const {
    // A negative number becomes a very large one in the conversion to size_t and so fails the
    // bound; entry 0 holds no label.
    return std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].value : nullptr;
}

QLabel *TAlgMut::PromptLabel(int field) const {
    return std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].prompt : nullptr;
}

TCheckButtons *TAlgMut::LetterButtons(int field) const {
    return std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].letters : nullptr;
}

TMmoCtrl *TAlgMut::MemoControl(int field) const {
    return std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].memo : nullptr;
}

TImgCtrl *TAlgMut::ImageControl(int field) const {
    return std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].image : nullptr;
}

QLabel *TAlgMut::DescriptionLabel(int field) const {
    return field > 0 && std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].description : nullptr;
}

TItemButton *TAlgMut::ItemButton(int field) const {
    return std::size_t(field) < m_controls.size() ? m_controls[std::size_t(field)].itemButton : nullptr;
}

// Shifts a finished row. The editor needs no move of its own, as EnterField lays it over the value
// label again; an editor that is open at this moment stays where it is until then.
void TAlgMut::MoveFieldRow(int field, int dx, int dy) {
    if (std::size_t(field) >= m_controls.size()) {
        return;
    }
    const RowControls &controls = m_controls[std::size_t(field)];
    for (QWidget *widget : {static_cast<QWidget *>(controls.prompt), static_cast<QWidget *>(controls.value),
                            static_cast<QWidget *>(controls.description), static_cast<QWidget *>(controls.letters),
                            static_cast<QWidget *>(controls.searchButton), static_cast<QWidget *>(controls.itemButton)}) {
        if (widget != nullptr) {
            widget->move(widget->x() + dx, widget->y() + dy);
        }
    }
}

namespace {

// Keeps a page's memo or image control on the page's lower part from a
// given top: the page gets its size only when the tab control lays it out.
class TPageFiller : public QObject {
public:
    // The filler is a child of the control and goes with it. The page is fitted once now and again
    // at each resize.
    TPageFiller(QWidget *page, QWidget *control, int top) : QObject(control), m_control(control), m_top(top) {
        page->installEventFilter(this);
        Fit(page);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize) {
            Fit(static_cast<QWidget *>(watched));
        }
        // Not consumed, so the page handles its own resize as well.
        return false;
    }

private:
    void Fit(QWidget *page) {
        // With a page 300 high and a top of 40 the control gets 260; at least one pixel is kept
        // while the page is still smaller than the top.
        m_control->setGeometry(0, m_top, page->width(), std::max(page->height() - m_top, 1));
    }
    QWidget *m_control;
    int m_top;
};

}  // namespace

// Replaces the rows of memo and image fields on tab pages by a control of their own and names the
// tab after the field. Such a field in the header or the scroll area keeps its ordinary row.
void TAlgMut::CreateSpecialControls() {
    for (int p = 1; p <= m_model.PositionCount(); ++p) {
        const int field = m_model.FieldAt(p);
        RowControls &controls = m_controls[std::size_t(field)];
        const bool memo = m_model.IsMemoField(field);
        const bool image = m_model.IsImageField(field);
        if ((!memo && !image) || controls.area < 2) {
            continue;
        }
        QWidget *page = controls.parent;
        m_tabs->setTabText(controls.area - 2, m_model.Row(field).prompt);
        // Alone on its page the control takes the page; below other fields it
        // takes what is left under the previous field's row.
        int top = 0;
        // Only the field just before this one can leave rows above it; if that field is on another
        // page, the control starts at the top.
        if (p > 1) {
            const RowControls &previous = m_controls[std::size_t(m_model.FieldAt(p - 1))];
            if (previous.parent == page && previous.value != nullptr) {
                top = previous.value->y() + m_metrics.lineHeight + 1;
            }
        }
        if (memo) {
            auto *control = new TMmoCtrl(page, m_statusLine, m_openMode, 12);
            control->FieldNumber = field;
            new TPageFiller(page, control, top);
            // FieldClick makes the field current, and false lets the control handle the click as
            // well, for instance to set its caret.
            control->MouseHook = [this, field](QWidget *, QMouseEvent *) {
                FieldClick(field);
                return false;
            };
            control->KeyHook = [this](QWidget *, QKeyEvent *event) { return SpecialControlKeyDown(event); };
            connect(control, &QPlainTextEdit::cursorPositionChanged, control, &TMmoCtrl::ShowCaretPosition);
            control->show();
            controls.memo = control;
        } else {
            auto *control = new TImgCtrl(page, m_statusLine, m_openMode, 2);
            control->FieldNumber = field;
            new TPageFiller(page, control, top);
            control->MouseHook = [this, field](QWidget *, QMouseEvent *) {
                FieldClick(field);
                return false;
            };
            control->KeyHook = [this](QWidget *, QKeyEvent *event) { return ImageKeyDown(event); };
            control->show();
            controls.image = control;
        }
        // The label is hidden but kept: EnterField still takes geometry and tool tip from it.
        controls.value->hide();
        controls.prompt->hide();
    }
}

// The keys of a memo field. Enter and the plain arrows belong to the text, so moving to another
// field takes Tab, Shift+Tab or Ctrl with an arrow. F7 is used up even when saving is not allowed.
bool TAlgMut::SpecialControlKeyDown(QKeyEvent *event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
        MoveField(2);
        return true;
    case Qt::Key_Backtab:
        MoveField(1);
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
        if (m_maySave) {
            Save();
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (control) {
            MoveField(event->key() == Qt::Key_Up ? 1 : 2);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// A picture has no text to move in, so Enter and the plain arrows go straight to the field moves.
// Page keys are used up even when the window does not browse.
bool TAlgMut::ImageKeyDown(QKeyEvent *event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
        if (m_maySave) {
            Save();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EnterPressed();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (m_browsePanelShown) {
            BrowseRecord(event->key() == Qt::Key_PageUp ? 1 : 2);
        }
        return true;
    case Qt::Key_Up:
        MoveField(1);
        return true;
    case Qt::Key_Down:
        MoveField(2);
        return true;
    default:
        return false;
    }
}

bool TAlgMut::OffPageKeyDown(QKeyEvent *event) {
    // The keys of a picture field, and Ctrl+S saves as well.
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        if (m_maySave) {
            Save();
        }
        return true;
    }
    return ImageKeyDown(event);
}

// Follows a tab the user picks while a field on a page is being edited. Nothing happens for a
// field in the header or the scroll area, or when no editor is active. ShowField blocks the
// signal, so page changes made by the window itself do not come here.
void TAlgMut::PageChange() {
    if (m_currentField == 0 || std::size_t(m_currentField) >= m_controls.size()) {
        return;
    }
    const RowControls &controls = m_controls[std::size_t(m_currentField)];
    MutItem *editor = ActiveEditor();
    if (controls.area < 2 || editor == nullptr || !editor->Active) {
        return;
    }
    // Back on the field's own page, the field is entered again and gets its keys back.
    if (m_tabs->currentIndex() == controls.area - 2) {
        EndOffPage();
        EnterField(m_currentField);
        return;
    }
    if (TTblCtrl *table = m_embedded->Table(m_currentField)) {
        table->HideNavigator();
    }
    // The editor stands on the hidden page: the keys go to the work panel,
    // so Esc, the save key and the moves still reach the window.
    if (m_offPageHook == nullptr) {
        // The filter is installed once and stays; m_offPage decides whether it acts, so ending the
        // state needs no more than clearing that flag.
        m_offPageHook = new TKeyHookFilter(this, [this](QKeyEvent *event) { return m_offPage && OffPageKeyDown(event); });
        m_workPanel->installEventFilter(m_offPageHook);
    }
    m_offPage = true;
    m_workPanel->setFocus();
}

void TAlgMut::EndOffPage() { m_offPage = false; }

MutItem *TAlgMut::Editor(int area) const {
    return std::size_t(area) < m_editors.size() ? m_editors[std::size_t(area)] : nullptr;
}

// ---- record operations ----

void TAlgMut::LoadRecord(TDbfTb &) {
    // The values are read first, because the key to lock is built from them. CurrentKey changes
    // only after the lock is granted; otherwise the fields are emptied and the earlier key stays.
    m_model.LoadRecordValues();
    TSltlArr key;
    m_model.BuildKey(key);
    if (!m_model.LockRecord(key)) {
        // Another window edits this record: it is not shown here.
        ClearFields(1, m_model.RowCount() - 1);
        return;
    }
    m_model.CurrentKey() = key;
    for (int n = 1; n < m_model.RowCount(); ++n) {
        ShowValue(n);
    }
    MutItem *editor = m_currentField != 0 ? ActiveEditor() : nullptr;
    if (editor != nullptr && editor->Active) {
        // An open editor still holds the text from before the loading and would be copied over the
        // loaded value when the field is left.
        editor->setText(EditorText(m_model.Row(m_currentField).picture, m_model.Row(m_currentField).shown));
    }
    m_embedded->LoadRows();
    // Comes last: what was filled in above is not a change by the user.
    m_model.SetModified(false);
}

// The rows of the embedded tables are saved only when the record itself has been written; either
// failure gives false.
bool TAlgMut::WriteRecord() { return m_model.WriteRecord() && m_embedded->SaveAll(); }

void TAlgMut::ClearFields(int first, int last) {
    for (std::size_t i = 0; i < std::min<std::size_t>(2, m_editors.size()); ++i) {
        m_editors[i]->clear();
    }
    m_model.ClearFieldValues(first, last);
    m_embedded->Reset();
    for (int n = first; n <= last; ++n) {
        ShowValue(n);
        // ShowValue has just set the buttons to the emptied text; a new record starts on the
        // default button instead.
        if (TCheckButtons *letters = LetterButtons(n)) {
            QChar chosen;
            letters->SelectIndex(letters->DefaultIndex(), chosen);
        }
    }
}

bool TAlgMut::MayDelete() { return m_model.ReferencesAllow(); }

void TAlgMut::BeforeDelete(std::span<const QString>, const TKeyFields &) {}

bool TAlgMut::DeleteRecordWithKey(std::span<const QString> keyValues) {
    return m_model.DeleteStoredRecord(
        keyValues, [this](std::span<const QString> key, const TKeyFields &fields) { BeforeDelete(key, fields); }, true);
}

// Keeps position and field together. A number that is no position changes nothing, so the current
// field stays valid when a caller passes the place after the last one.
void TAlgMut::SetCurrent(int position) {
    if (m_model.IsPosition(position)) {
        m_currentPosition = position;
        m_currentField = m_model.FieldAt(position);
    }
}

void TAlgMut::Beep() { QApplication::beep(); }

// The close is queued once: m_closing holds back a second request until FormCloseQuery refuses and
// clears it. The pointer is tested again when the timer fires, as the window may be gone by then.
void TAlgMut::CloseWindow() {
    if (!Venster || m_closing) {
        return;
    }
    // A close asked for while the window answers its own close query waits
    // until that query has returned.
    QPointer<TAlgChldVen> window = Venster;
    QTimer::singleShot(0, window.data(), [window] {
        if (window) {
            window->close();
        }
    });
    m_closing = true;
}

void TAlgMut::ReportSaved(const TSltlArr &key) {
    // Cancel and an allowed close clear Maker, after which no choice is reported any more.
    if (m_onChosen && Maker) {
        m_onChosen(Venster.data(), Table(), KeyList(key));
    }
}

// Checks the form, asks for confirmation, writes the record and then empties the form. On a
// refusal, a failed write or a refused check the typed values stay and a field is entered again.
// In open mode 0 the emptied form waits for the next record; in other modes the key is reported
// and the window closes.
void TAlgMut::Save() {
    if (m_currentField == 0) {
        SetCurrent(1);
    }
    LeaveField(m_currentField);
    if (NumberRefused()) {
        return;
    }
    // Mode 2 checks the whole form: a result past the last position means nothing required is
    // missing. Any other result is the position to go back to.
    const int p = FieldExit(m_currentField, 2);
    int answer = kChoiceSecond;
    if (p > LastPosition()) {
        // Without changes there is nothing to confirm and the record is written straight away.
        answer = m_model.Modified() ? ConfirmDataCorrect(Venster.data()) : kChoiceFirst;
    } else {
        Beep();
        SetCurrent(p);
    }
    if (answer == kChoiceFirst) {
        m_model.BuildKey(m_model.BuiltKey());
        bool written = false;
        try {
            written = WriteRecord();
        } catch (const std::exception &error) {
            // A descendant's own writes (a counter, a second table) that
            // another workstation holds past the engine's retry: the save is
            // refused and what was typed stays; it must never end the program.
            ShowGlyphMessage(3, QStringLiteral("Gegevens konden niet bewaard worden"),
                             QStringList{QString::fromUtf8(error.what())}, 0);
        }
        if (written) {
            // Copied before the form is emptied, so the key can still be reported below.
            const TSltlArr built = m_model.BuiltKey();
            ClearFields(1, m_model.RowCount() - 1);
            SetCurrent(1);
            if (m_openMode != 0) {
                ReportSaved(built);
                CloseWindow();
                return;
            }
        }
    }
    EnterField(m_currentField);
}

// Deletes the record under the typed key after the same check as Save. MayDelete runs before the
// user is asked, so a record still referred to gets no question. The form is emptied after a
// deletion, and also when nothing is stored under the key and nothing typed has to be kept.
void TAlgMut::Delete() {
    LeaveField(m_currentField);
    const int p = FieldExit(m_currentField, 2);
    if (p <= LastPosition()) {
        Beep();
        SetCurrent(p);
        EnterField(m_currentField);
        return;
    }
    bool clear = true;
    // A reference: BuildKey writes the typed key straight into the model's current key.
    TSltlArr &key = m_model.CurrentKey();
    if (m_model.BuildKey(key) && m_model.LocateRecord(key)) {
        clear = false;
        if (MayDelete() && ConfirmDeleteData(Venster.data()) == kChoiceFirst) {
            // A copy, because key refers to a member of the model, which is at work on the
            // deletion while it reads the values.
            const TSltlArr deleting = key;
            clear = m_model.DeleteStoredRecord(
                deleting,
                [this](std::span<const QString> values, const TKeyFields &fields) { BeforeDelete(values, fields); },
                false);
        }
    } else if (m_model.Modified() && m_maySave && !m_model.AllFieldsBlank()) {
        // Nothing stored under the key: the window would drop what was
        // typed, so the user is asked first.
        const int answer = AskSaveData(QString(), QStringLiteral("Wijzigingen"), Venster.data());
        if (answer == kChoiceFirst) {
            // Save starts by leaving the current field, so the field is opened again first.
            EnterField(m_currentField);
            Save();
            return;
        }
        // The second answer drops what was typed; Esc keeps it and returns to the field.
        clear = answer == kChoiceSecond;
    }
    if (clear) {
        ClearFields(1, m_model.RowCount() - 1);
        SetCurrent(1);
        if (m_openMode != 0) {
            if (m_onChosen && Maker) {
                // One empty value in place of a key tells the caller that there is no record to
                // show.
                m_onChosen(Venster.data(), Table(), QStringList{QString()});
            }
            CloseWindow();
            return;
        }
    }
    EnterField(m_currentField);
}

// Works in steps. Changed values bring up the question first: the first answer saves, Esc returns
// to the field. A filled form in open mode 0 is only emptied, so a second Esc is needed to close;
// a called window closes at once.
void TAlgMut::Cancel() {
    LeaveField(m_currentField);
    int answer = kChoiceSecond;
    if (m_model.Modified() && m_maySave && !m_model.AllFieldsBlank()) {
        answer = AskSaveData(QString(), QStringLiteral("Wijzigingen"), Venster.data());
    }
    if (answer == kChoiceFirst) {
        EnterField(m_currentField);
        Save();
    } else if (answer == kChoiceEsc) {
        EnterField(m_currentField);
    } else if (m_model.AllFieldsBlank()) {
        m_model.SetModified(false);
        CloseWindow();
    } else {
        ClearFields(1, m_model.RowCount() - 1);
        SetCurrent(1);
        if (m_openMode == 0) {
            EnterField(m_currentField);
        } else {
            // Cleared before closing, so this window reports no choice to its caller.
            Maker = nullptr;
            CloseWindow();
        }
    }
}

void TAlgMut::SaveButtonClick() {
    // Save can bring up questions; the button stays disabled until it returns, so it cannot be
    // clicked a second time meanwhile.
    m_button1->setEnabled(false);
    m_saveButtonActive = true;
    Save();
    m_button1->setEnabled(true);
    m_saveButtonActive = false;
}

void TAlgMut::DeleteButtonClick() {
    m_button2->setEnabled(false);
    Delete();
    m_button2->setEnabled(true);
}

// ---- input and navigation ----

MutItem *TAlgMut::ActiveEditor() {
    // Gives the editor that belongs to the area of the current field, whether it is active or not,
    // so callers test Active themselves. Before CreateEditors has run there is none.
    if (m_editors.empty()) {
        return nullptr;
    }
    if (m_currentPosition >= 1 && m_currentPosition <= m_model.HeaderPositions()) {
        return m_editors[0];
    }
    const int area = std::size_t(m_currentField) < m_controls.size() ? m_controls[std::size_t(m_currentField)].area : 1;
    // Area 3 gives the editor of page 2. The clamp keeps a field outside the header away from the
    // header's editor.
    return m_editors[std::size_t(std::clamp(area, 1, int(m_editors.size()) - 1))];
}

// Opens a field for input: brings its page and row into view, lays the area's editor over the
// value label and fills it from the model. Memo, image and table fields pass the input on to their
// own control. It makes no checks on the field left behind; LeaveField and FieldExit must have
// done that.
void TAlgMut::EnterField(int field) {
    if (!m_model.IsField(field) || !m_controls[std::size_t(field)].value) {
        return;
    }
    // Has to come before m_currentField changes, or the text of the old field would end up in the
    // new one.
    CopyEditorToValue();
    EndOffPage();
    for (MutItem *other : m_editors) {
        other->Active = false;
        other->hide();
    }
    m_currentField = field;
    m_currentPosition = m_model.PositionOf(field);
    ShowField(field);
    const TMutRow &row = m_model.Row(field);
    RowControls &controls = m_controls[std::size_t(field)];
    MutItem *editor = ActiveEditor();
    editor->setMaxLength(std::max(row.width, 1));
    editor->setEchoMode(row.masked ? QLineEdit::Password : QLineEdit::Normal);
    editor->setText(EditorText(row.picture, row.shown));
    editor->setAlignment(Qt::AlignLeft);
    const QRect box = controls.value->geometry();
    // One pixel inside the label on each side, so the painted frame stays visible.
    editor->setGeometry(box.x() + 1, box.y() + 1, std::max(box.width() - 2, 0), std::max(box.height() - 2, 0));
    if (controls.letters) {
        controls.letters->ShowActive();
        // The buttons show the value; the editor is kept one pixel wide just to receive the keys.
        editor->setGeometry(box.x(), box.y(), 1, box.height());
    }
    editor->show();
    editor->raise();
    editor->Active = true;
    editor->setCursorPosition(0);
    editor->setFocus();
    if (row.editable) {
        // In a number the first key replaces the whole value. In other fields one selected
        // character means overwriting, so the first key replaces that character; insert mode has
        // only a caret.
        if (IsNumericPicture(row.picture)) {
            editor->selectAll();
        } else if (!m_insertMode && !editor->text().isEmpty()) {
            editor->setSelection(0, 1);
        }
    }
    // The editor is hidden but stays Active, so PageChange and LeaveField still see the field as
    // entered.
    if (controls.memo != nullptr) {
        editor->hide();
        controls.memo->Activate();
        return;
    }
    if (controls.image != nullptr) {
        editor->hide();
        controls.image->Activate();
        return;
    }
    if (m_embedded->Enter(field)) {
        // The browse buttons step through the records of this window, so they are hidden while an
        // embedded table has the input; LeaveField shows them again.
        m_browsePanel->hide();
        editor->hide();
        return;
    }
    m_statusLine->setText(controls.value->toolTip());
}

// Takes over what was typed and closes the input of the field, without judging the value. A change
// in a memo, an image or an embedded table is noticed here and marks the record as modified. A
// second call for the same field copies nothing, as the editor is no longer active.
void TAlgMut::LeaveField(int field) {
    m_statusLine->clear();
    EndOffPage();
    MutItem *editor = field == m_currentField && field != 0 ? ActiveEditor() : nullptr;
    if (editor != nullptr && editor->Active) {
        m_model.SetShownText(field, editor->text());
        ShowValue(field);
    }
    if (editor != nullptr) {
        editor->Active = false;
        editor->hide();
    }
    if (TCheckButtons *letters = LetterButtons(field)) {
        letters->ShowInactive();
    }
    if (TMmoCtrl *memo = MemoControl(field); memo != nullptr && memo->Active) {
        memo->Deactivate();
        if (memo->Modified()) {
            m_model.SetModified(true);
        }
    }
    if (TImgCtrl *image = ImageControl(field); image != nullptr && image->Active) {
        image->Deactivate();
        if (image->Changed()) {
            m_model.SetModified(true);
        }
    }
    if (field == m_currentField && m_embedded->Table(field) != nullptr) {
        if (m_embedded->Leave(field)) {
            m_model.SetModified(true);
        }
        m_browsePanel->setVisible(m_browsePanelShown);
    }
    // The control that was just hidden or left must not keep the focus; the work panel holds it
    // until the next field is entered.
    m_workPanel->setFocus();
}

void TAlgMut::ShowField(int field) {
    const RowControls &controls = m_controls[std::size_t(field)];
    if (controls.area >= 2 && m_tabs->currentIndex() != controls.area - 2) {
        // Blocked so that this change of page does not run PageChange in the middle of EnterField.
        QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(controls.area - 2);
    }
    if (controls.area == 0) {
        return;
    }
    // The first field after the header scrolls to the very top and the last to the very bottom, so
    // nothing above or below them stays hidden. Other fields are just brought into view with one
    // line to spare.
    if (m_currentPosition == m_model.HeaderPositions() + 1) {
        m_scroller->verticalScrollBar()->setValue(0);
    } else if (m_currentPosition == LastPosition()) {
        m_scroller->verticalScrollBar()->setValue(m_scroller->verticalScrollBar()->maximum());
    } else if (controls.value) {
        m_scroller->ensureWidgetVisible(controls.value, 0, m_metrics.lineHeight);
    }
}

// Overwriting is done with a selection of one character: with "ABC" and the caret before B, B is
// selected, and typing X gives "AXC" with C selected next. A selection of two or more is the
// user's own and is left alone.
void TAlgMut::ResetCaret() {
    MutItem *editor = ActiveEditor();
    if (editor == nullptr || !editor->Active || editor->selectedText().size() >= 2) {
        return;
    }
    const int caret = editor->cursorPosition();
    editor->deselect();
    if (!m_insertMode && m_model.Row(m_currentField).editable && caret < editor->text().size()) {
        editor->setSelection(caret, 1);
    } else {
        editor->setCursorPosition(caret);
    }
}

void TAlgMut::ToggleInsertMode() {
    MutItem *editor = ActiveEditor();
    if (editor == nullptr || !editor->Active) {
        return;
    }
    m_insertMode = !m_insertMode;
    ResetCaret();
}

// Judges one typed character. True means it was refused and is used up; false means the caller
// must insert it. The record is marked as modified before the insertion takes place.
bool TAlgMut::KeyPress(QChar character) {
    if (m_currentField == 0) {
        return false;
    }
    const TMutRow &row = m_model.Row(m_currentField);
    MutItem *editor = ActiveEditor();
    const int caret = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (!AcceptsCharacter(row.picture, row.editable, caret, row.width, character)) {
        RefuseKey();
        ResetCaret();
        return true;
    }
    // In a field of 5 with "ABCDE" and the caret after A, the text becomes "ABCD" and the X typed
    // then gives "AXBCD". Without this the full editor would not take the character.
    if (m_insertMode && editor->text().size() >= row.width) {
        // Room for the new character: the last one goes.
        editor->setText(editor->text().left(row.width - 1));
        editor->setCursorPosition(caret);
    }
    m_model.SetModified(true);
    return false;
}

// Handles the keys of an ordinary field. True means the key is used up, false lets the line edit
// treat it itself, as with the arrows left and right, Home and End. Printable characters are
// inserted here, so that picture, upper case and overwriting apply to them.
bool TAlgMut::EditorKeyDown(MutItem *editor, QKeyEvent *event) {
    int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    int length = editor->selectedText().size();
    // One selected character is just the overwrite mark and not a choice of the user, so the
    // length is set by the mode: 0 when inserting, 1 when overwriting.
    if (length <= 1) {
        length = m_insertMode ? 0 : 1;
    }
    // The mark is lifted first, so that Delete, Backspace and the arrows work from a plain caret.
    editor->deselect();
    editor->setCursorPosition(start);
    if (m_currentField != 0 && IsLetterButtonPicture(m_model.Row(m_currentField).picture)) {
        return KeyDownForLetterButtons(editor, event);
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SearchKey();
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
        // The key does what the window is for: saving when that is allowed, otherwise deleting,
        // otherwise nothing.
        m_maySave ? Save() : (m_mayDelete ? Delete() : void());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EnterPressed();
        return true;
    case Qt::Key_Up:
        MoveField(1);
        return true;
    case Qt::Key_Down:
        MoveField(2);
        return true;
    case Qt::Key_PageUp:
        if (m_browsePanelShown) {
            BrowseRecord(1);
        }
        return true;
    case Qt::Key_PageDown:
        if (m_browsePanelShown) {
            BrowseRecord(2);
        }
        return true;
    case Qt::Key_Insert:
        ToggleInsertMode();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return false;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_model.Row(m_currentField).editable) {
            // Marked here because the line edit removes the character itself and reports nothing
            // back.
            m_model.SetModified(true);
            return false;
        }
        RefuseKey();
        return true;
    default:
        break;
    }
    if (control && event->key() == Qt::Key_S) {
        m_maySave ? Save() : (m_mayDelete ? Delete() : void());
        return true;
    }
    if (control && event->key() == Qt::Key_P) {
        return false;
    }
    // From here on the key may be a character, which has to replace what was selected before the
    // key came in.
    RestoreSelection(editor, start, length);
    if (event->text().isEmpty() || !event->text().at(0).isPrint()) {
        return false;
    }
    QChar character = event->text().at(0);
    if (KeyPress(character)) {
        return true;
    }
    // The picture judges the character as it was typed; it is raised to upper case after that.
    if (m_controls[std::size_t(m_currentField)].value->UpperCase) {
        character = character.toUpper();
    }
    // insert() replaces the selection, which is how a character is overwritten.
    editor->insert(QString(character));
    ResetCaret();
    return true;
}

// The selection is cut off at the end of the text: with 4 characters, start 3 and length 5 one
// character is selected. At or past the end there is nothing to select and only the caret is set.
void TAlgMut::RestoreSelection(MutItem *editor, int start, int length) {
    if (length > 0 && start < editor->text().size()) {
        editor->setSelection(start, std::min(length, int(editor->text().size()) - start));
    } else {
        editor->setCursorPosition(start);
    }
}

// The keys of a field with letter buttons. Window keys work as in an ordinary field; letters, left
// and right and the delete keys choose a button instead of editing text.
bool TAlgMut::KeyDownForLetterButtons(MutItem *editor, QKeyEvent *event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SearchKey();
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
        m_maySave ? Save() : (m_mayDelete ? Delete() : void());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EnterPressed();
        return true;
    case Qt::Key_Up:
        MoveField(1);
        return true;
    case Qt::Key_Down:
        MoveField(2);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (m_browsePanelShown) {
            BrowseRecord(event->key() == Qt::Key_PageUp ? 1 : 2);
        }
        return true;
    case Qt::Key_Insert:
        ToggleInsertMode();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        return false;
    default:
        break;
    }
    if (control && event->key() == Qt::Key_S) {
        m_maySave ? Save() : (m_mayDelete ? Delete() : void());
        return true;
    }
    if (control && event->key() == Qt::Key_P) {
        return false;
    }
    const bool hasCharacter = !event->text().isEmpty() && event->text().at(0).isPrint();
    // Keys outside this set go on to the line edit; those within it are used up from here, also
    // when the choice fails.
    const bool handled = hasCharacter || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                         event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (!handled) {
        return false;
    }
    if (!m_model.Row(m_currentField).editable) {
        RefuseKey();
        return true;
    }
    TCheckButtons *letters = LetterButtons(m_currentField);
    if (letters == nullptr) {
        return true;
    }
    m_model.SetModified(true);
    QChar chosen;
    bool selected = false;
    if (event->key() == Qt::Key_Left) {
        // The arrows go through the same call as a typed letter, as the words LEFT and RIGHT.
        selected = letters->SelectByText(QStringLiteral("LEFT"), chosen);
    } else if (event->key() == Qt::Key_Right) {
        selected = letters->SelectByText(QStringLiteral("RIGHT"), chosen);
    } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        // Erasing clears model and editor here; selected stays false, so the block below does not
        // put a value back.
        letters->SelectByText(QString(), chosen);
        m_model.SetShownText(m_currentField, QString());
        editor->clear();
    } else {
        selected = letters->SelectByText(event->text(), chosen);
    }
    if (selected) {
        // A null character stands for no letter and is kept as an empty text.
        const QString value = chosen.isNull() ? QString() : QString(chosen);
        m_model.SetShownText(m_currentField, value);
        editor->setText(value.trimmed());
    }
    return true;
}

// Moves to a clicked field. The field left behind is taken over and checked first; a refused
// number keeps the user there. Clicking the current field enters it again if its editor was
// closed.
void TAlgMut::FieldClick(int field) {
    if (!m_ready || !m_model.IsField(field)) {
        return;
    }
    if (field != m_currentField) {
        MutItem *editor = ActiveEditor();
        if (editor != nullptr && editor->Active) {
            LeaveField(m_currentField);
        }
        if (NumberRefused()) {
            return;
        }
        const int p = FieldExit(m_currentField, 2);
        // With a blank first field FieldExit gives position 1; a click on position 6 then beeps
        // and goes to the first field. When nothing is missing, the result lies past the last
        // position and the click goes through.
        if (p < m_model.PositionOf(field) && !ClickAlwaysAllowed(field)) {
            Beep();
            SetCurrent(p);
        } else {
            m_currentField = field;
            m_currentPosition = m_model.PositionOf(field);
        }
        EnterField(m_currentField);
    } else if (MutItem *editor = ActiveEditor(); editor != nullptr && !editor->Active) {
        EnterField(m_currentField);
    }
}

// Decides where to go after a field. Mode 1 asks for the next position, mode 2 checks the whole
// form. Leaving the first field with a value also looks up the record of the key. A result equal
// to the field's own position means it was not accepted.
int TAlgMut::FieldExit(int field, int mode) {
    if (field == 1) {
        SetFieldDescription(1, QString());
        const TMutRow &row = m_model.Row(1);
        // The number is brought into its fixed form first, so that the key built from it can match
        // the stored one.
        if (!IsBlankField(1) && IsNumericPicture(row.picture)) {
            SetFieldText(1, NormalisedNumberText(row.shown, row.width));
        }
        TSltlArr key;
        if (!IsBlankField(1) && m_model.BuildKey(key)) {
            if (!m_model.LocateRecord(key)) {
                SetFieldDescription(1, QStringLiteral("(nieuw record)"));
                // A new key must not leave the key of the previous record behind as the current
                // one.
                m_model.ClearCurrentKey();
            } else if (!CompareKeyValues(key, m_model.CurrentKey(), m_model.KeyFields())) {
                // Loaded only when the key differs from the current one. Leaving the first field
                // again with the same key would otherwise read the record anew and wipe out the
                // changes typed in other fields.
                m_model.CurrentKey() = key;
                LoadRecord(*Table());
            }
        }
    }
    // Only the first field can be invalid here, by being blank; it then keeps its own position as
    // the next one.
    bool valid = field != 1 || !IsBlankField(1);
    const int position = m_model.PositionOf(field);
    return NextPosition(field, mode, valid, {1}, valid ? position + 1 : position);
}

// Turns the result of a check into a position. requiredFields are tested in the given order, and
// the first blank one decides. valid is set to false when the user has to go back to it.
int TAlgMut::NextPosition(int field, int mode, bool &valid, const std::vector<int> &requiredFields, int nextPosition) {
    if (valid) {
        // At position 3, mode 1 aims at 4 and mode 2 at one past the last position. A blank
        // required field at position 1 gives 1 in both modes.
        const int target = mode == 1 ? nextPosition : LastPosition() + 1;
        for (int required : requiredFields) {
            if (IsBlankField(required)) {
                const int at = m_model.PositionOf(required);
                if (at < target) {
                    valid = false;
                    return at;
                }
                // A blank field at or beyond the target does not hold up the move, and the fields
                // listed after it are not looked at.
                break;
            }
        }
        // Stepping past the last field counts as wanting to save, so Save asks for confirmation
        // even when nothing was typed.
        if (mode == 1 && target > LastPosition()) {
            m_model.SetModified(true);
        }
        return target;
    }
    // In mode 2 an invalid value is wiped with a beep; in mode 1 it stays, so the caller can still
    // open a search for it.
    if (mode == 2) {
        SetFieldText(field, QString());
        if (TTblCtrl *table = m_embedded->Table(field)) {
            table->ClearCurrentCell();
        }
        Beep();
    }
    return nextPosition;
}

// Refreshes single fields from the stored record and leaves the others as typed. Nothing happens
// when the key is incomplete or not stored; numbers beyond the table's own fields are passed over.
void TAlgMut::ReloadFields(const std::vector<int> &fields) {
    TSltlArr key;
    if (!m_model.BuildKey(key) || !m_model.LocateRecord(key)) {
        return;
    }
    for (int field : fields) {
        if (field > 0 && field <= m_model.TableFieldCount()) {
            SetFieldText(field, Table()->GetFieldText(field));
        }
    }
}

void TAlgMut::EnterPressed() { NextFieldOrSave(); }

// Enter steps to the next field, saves or deletes after the last one, and opens the search when
// the field was not accepted.
void TAlgMut::NextFieldOrSave() {
    LeaveField(m_currentField);
    if (NumberRefused()) {
        return;
    }
    const int current = m_currentPosition;
    const int p = FieldExit(m_currentField, 1);
    if (p != current) {
        SetCurrent(p);
        EnterField(m_currentField);
        // Past the end SetCurrent has left the last field current, so Save or Delete starts from
        // an open field.
        if (p > LastPosition()) {
            if (m_maySave) {
                Save();
            } else if (m_mayDelete) {
                Delete();
            } else {
                Beep();
            }
        }
        return;
    }
    // The position did not change, so the value was not accepted. If no search opens, a beep tells
    // so and the field is entered again.
    if (!FieldSearch(m_currentField, 1)) {
        Beep();
        EnterField(m_currentField);
    }
}

// Steps one position up (1) or down (2) and enters the field there, with a beep where no step is
// possible. A refused number stops the move.
void TAlgMut::MoveField(int direction) {
    LeaveField(m_currentField);
    if (NumberRefused()) {
        return;
    }
    const int current = m_currentPosition;
    if (direction == 1) {
        // Going up is allowed from a field that was not accepted as well; the check then only
        // beeps.
        const int p = FieldExit(m_currentField, 2);
        if (p == current) {
            Beep();
        }
        if (current > 1) {
            SetCurrent(current - 1);
        } else {
            Beep();
        }
    } else {
        const int p = FieldExit(m_currentField, 1);
        if (p > current) {
            if (current < LastPosition()) {
                // One place at a time, even when FieldExit points further ahead.
                SetCurrent(current + 1);
            } else {
                Beep();
            }
        } else if (p < current) {
            // A required field further up is blank, so the move down ends there.
            SetCurrent(p);
            Beep();
        } else {
            Beep();
        }
    }
    EnterField(m_currentField);
}

// Shows the previous or next record in the order that fits the current field. The fields change
// only when a record with a key is found; otherwise there is a beep and the record stays. Errors
// of the table layer count as not found.
void TAlgMut::BrowseRecord(int direction) {
    TDbfTb *table = Table();
    if (m_currentField == 0 || table == nullptr || !table->Active()) {
        return;
    }
    LeaveField(m_currentField);
    // From a key field the records go by the first index. From a later field they go by the
    // second, provided the table has one.
    const bool second = m_currentPosition > m_model.KeyPositions() && table->IndexCount() > 1;
    // With one key position, browsing from position 4 ends on position 2 in the second order and
    // on 1 in the first; from position 1 it stays on 1.
    const int target = second ? m_model.KeyPositions() + 1
                              : (m_currentPosition > m_model.KeyPositions() ? m_model.KeyPositions()
                                                                            : std::max(m_currentPosition, 1));
    bool found = false;
    try {
        // Stand on the record shown, then step in the chosen order.
        const bool onRecord = m_model.LocateRecord(m_model.CurrentKey());
        TIndexScope scope(*table, second ? 2 : 1);
        // When the record shown is not stored there is no place to step from: going back then
        // starts at the last record, going forward at the first.
        if (!onRecord) {
            direction == 1 ? table->Last() : table->First();
        }
        TSltlArr key;
        // Reads the key of the record the table stands on into key and refuses a blank one, so
        // records without a key are stepped over.
        auto keyOfCurrent = [&] {
            return table->ReadKeyValues(m_model.KeyFields(), key) && !KeyValuesBlank(key, m_model.KeyFields());
        };
        // The end record chosen above is itself the answer; stepping on from it would skip it.
        if (!onRecord && !table->Eof() && !table->Bof() && keyOfCurrent()) {
            found = true;
        } else if (direction == 1) {
            table->Prior();
            while (!table->Bof() && !keyOfCurrent()) {
                table->Prior();
            }
            found = !table->Bof() && keyOfCurrent();
        } else {
            table->Next();
            while (!table->Eof() && !keyOfCurrent()) {
                table->Next();
            }
            found = !table->Eof();
        }
        if (found) {
            // key holds the values of the last record tested, the one just found. When LoadRecord
            // cannot lock it, the fields come up empty.
            m_model.CurrentKey() = key;
            LoadRecord(*table);
        }
    } catch (const std::exception &) {
        found = false;
    }
    if (found) {
        SetCurrent(target);
    } else {
        Beep();
    }
    EnterField(m_currentField);
}

// When a search opens, the field stays closed and FormActivate enters it again as the user
// returns; when none opens, it is entered at once.
void TAlgMut::SearchKey() {
    LeaveField(m_currentField);
    if (!FieldSearch(m_currentField, 2)) {
        EnterField(m_currentField);
    }
}

bool TAlgMut::FieldSearch(int field, int mode) {
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(0, 0)) : QPoint();
    // Read before the field is emptied below, so the search still starts at the text that was
    // typed.
    const QString startText = m_model.Row(field).shown;
    // Mode 1 comes from Enter on a value that was not accepted, so the field is emptied; mode 2, a
    // search asked for by the user, keeps the text.
    if (mode == 1) {
        SetFieldText(field, QString());
    }
    // Only the first field of a window on its own has a search here; false tells the caller to
    // enter the field again.
    if (field == 1 && m_openMode == 0) {
        return OpenRecordSearch(m_model.TableId(), point, field, startText, 2, 1);
    }
    return false;
}

bool TAlgMut::OpenRecordSearch(int tableId, QPoint point, int tag, const QString &startText, int returnField,
                               int indexNumber) {
    // Every switch off: the search only chooses.
    return OpenRecordSearchWith(tableId, point, tag, startText, returnField, indexNumber, {});
}

bool TAlgMut::OpenRecordSearchWith(int tableId, QPoint point, int tag, const QString &startText, int returnField,
                                   int indexNumber, std::span<const quint16> switches) {
    return OpenRecordSearchWindow(*this, tableId, point, tag, startText, returnField, indexNumber, switches) !=
           nullptr;
}

bool TAlgMut::OpenFilteredRecordSearch(int tableId, QPoint point, int tag, const QString &startText,
                                       int returnField, int indexNumber, std::span<const quint16> switches,
                                       const QString &filterValue, int filterField) {
    return OpenFilteredRecordSearchWindow(*this, tableId, point, tag, startText, returnField, indexNumber, switches,
                                          filterValue, filterField) != nullptr;
}

bool TAlgMut::OpenFilteredRecordSearchPreset(int tableId, QPoint point, int tag, const QString &startText,
                                             int returnField, int indexNumber, std::span<const quint16> switches,
                                             const QString &filterValue, int filterField, int linkedTableId,
                                             int linkField) {
    return OpenFilteredRecordSearchPresetWindow(*this, tableId, point, tag, startText, returnField, indexNumber,
                                                switches, filterValue, filterField, linkedTableId,
                                                linkField) != nullptr;
}

// Where a helper opens: the screen point in the owner's client area, one
// text line lower; the window made becomes Helper.
template <class Make>
bool TAlgMut::OpenHelper(QPoint point, Make make) {
    QWidget *owner = Eignr.data();
    const QPoint local = OwnerClientPoint(point);
    const int line = HelperLineHeight();
    TAlgChldVen *window = make(owner, local.y() + line, local.x());
    if (window == nullptr) {
        return false;
    }
    // Set only when a window was made; on a failure an earlier helper stays noted.
    Helper = window;
    return true;
}

bool TAlgMut::OpenFilteredRecordSearchAt(int tableId, QPoint point, int tag, const QString &startText,
                                         int returnField, int indexNumber, std::span<const quint16> switches,
                                         const QString &filterValue, int filterField,
                                         std::span<const QString> keyValues) {
    // The search starts on the record only when it is one the filter lets
    // through; a key outside the filter would show a record the user may
    // not choose.
    std::vector<QString> startKey(1);
    {
        // A list of its own, closed before the search opens, keeps the cursor of this window's
        // tables where it is.
        TDbList list;
        if (OpenDbfTbls(nullptr, {TTableSpec(tableId)}, false, list)) {
            if (TDbfTb *table = list.GetTable(tableId)) {
                table->SetIndexNr(1);
                // The filter is compared at the padded width of the field. When the record is
                // missing or falls outside the filter, startKey stays one blank value and the
                // search does not start on a record.
                if (table->FindKeyValues(keyValues) && filterField > 0 &&
                    table->GetFieldPadded(filterField) == filterValue) {
                    startKey.assign(keyValues.begin(), keyValues.end());
                }
            }
        }
        list.CloseAll();
    }
    return OpenHelper(point, [&](QWidget *owner, int top, int) {
        return OpenWorkerWindow<TRcdFZkr>(owner, Venster.data(), tableId, top, tag, startText, returnField,
                                          std::span<const QString>(startKey), indexNumber, switches,
                                          ChoiceCallbackOf(this), filterValue, filterField);
    });
}

namespace {

// The first selected key of a selection table, or one blank value.
std::vector<QString> SelectorStartKey(TRcSlTb *selectionTable) {
    std::vector<QString> key(1);
    if (selectionTable != nullptr) {
        // The first number of OwnKey gives the count of key values; at least one is kept, so
        // FirstSelection gets room to write in.
        std::vector<QString> selected(std::max<std::size_t>(std::size_t(selectionTable->OwnKey()[0]), 1));
        if (selectionTable->FirstSelection(std::span<QString>(selected))) {
            key = std::move(selected);
        }
    }
    return key;
}

}  // namespace

bool TAlgMut::OpenRecordSelector(int tableId, QPoint point, TRcSlTb *selectionTable, int tag,
                                 const QString &startText, int returnField, int indexNumber,
                                 std::span<const quint16> switches) {
    const std::vector<QString> startKey = SelectorStartKey(selectionTable);
    return OpenHelper(point, [&](QWidget *owner, int top, int) {
        return OpenWorkerWindow<TRcdSlr>(owner, Venster.data(), tableId, top, tag, startText, returnField,
                                         std::span<const QString>(startKey), indexNumber, switches,
                                         ChoiceCallbackOf(this), selectionTable);
    });
}

bool TAlgMut::OpenFilteredRecordSelector(int tableId, QPoint point, TRcSlTb *selectionTable, int tag,
                                         const QString &startText, int returnField, int indexNumber,
                                         std::span<const quint16> switches, const QString &filterValue,
                                         int filterField) {
    const std::vector<QString> startKey = SelectorStartKey(selectionTable);
    return OpenHelper(point, [&](QWidget *owner, int top, int) {
        return OpenWorkerWindow<TRcdFSlr>(owner, Venster.data(), tableId, top, tag, startText, returnField,
                                          std::span<const QString>(startKey), indexNumber, switches,
                                          ChoiceCallbackOf(this), selectionTable, filterValue, filterField);
    });
}

bool TAlgMut::OpenFilteredRecordSelectorPreset(int tableId, QPoint point, TRcSlTb *selectionTable, int tag,
                                               const QString &startText, int returnField, int indexNumber,
                                               std::span<const quint16> switches, const QString &filterValue,
                                               int filterField, int linkedTableId, int linkField) {
    // The selector has to be open before its search can be preset, as the preset goes to the
    // worker behind Helper.
    if (!OpenFilteredRecordSelector(tableId, point, selectionTable, tag, startText, returnField, indexNumber,
                                    switches, filterValue, filterField)) {
        return false;
    }
    if (auto *selector = dynamic_cast<TRcdSlr *>(Helper->Werker)) {
        selector->PresetSearch(linkedTableId, TKeyFields{1, std::uint16_t(linkField)});
    }
    return true;
}

bool TAlgMut::OpenMemoEditor(QPoint point, const TMemoEditorParameters &parameters) {
    return OpenHelper(point, [&](QWidget *owner, int top, int left) {
        return OpenWorkerWindow<TStdMmo>(owner, Venster.data(), top, left, parameters.lines, parameters.columns,
                                         parameters.caption, parameters.tableId,
                                         std::span<const QString>(parameters.keyValues.constData(),
                                                                  std::size_t(parameters.keyValues.size())),
                                         parameters.keyFields, parameters.mode);
    });
}

// Takes the choice of a search window. tag is the field number that was given when the search was
// opened; a choice for an unknown or protected field is dropped.
void TAlgMut::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &fieldText) {
    const int field = tag;
    if (!m_model.IsField(field) || !m_model.Row(field).editable) {
        return;
    }
    SetFieldText(field, keyText);
    m_model.SetModified(true);
    // The description of the first field is left to FieldExit below, which clears it and marks a
    // new record.
    if (field != 1) {
        SetFieldDescription(field, fieldText);
    }
    // Treated as if the value had been typed and left with Enter: checks run, and the next field
    // is entered. Past the last field the current one stays.
    const int p = FieldExit(field, 1);
    if (m_model.IsPosition(p)) {
        SetCurrent(p);
    }
    EnterField(m_currentField);
}

void TAlgMut::CloseHelper() {
    // Only a search window of this window is closed, and its own helper goes before it. Other side
    // windows are merely forgotten here.
    if (IsOwnHelper(Helper) && Helper->Werker != nullptr && Helper->Werker->IsSearchWorker()) {
        try {
            Helper->Werker->CloseHelper();
            Helper->close();
        } catch (...) {
            // A helper that fails to close is no longer ours either way.
        }
    }
    Helper = nullptr;
}

// ---- window events ----

void TAlgMut::FormActivate() {
    if (!m_ready) {
        return;
    }
    // The user is back in the form, so an open search is over.
    CloseHelper();
    MutItem *editor = m_currentField != 0 ? ActiveEditor() : nullptr;
    // A field that was left to open a search is entered again; an editor that is still active is
    // not touched, so its text and caret stay.
    if (editor != nullptr && !editor->Active) {
        EnterField(m_currentField);
    } else {
        m_embedded->OwnerActivated(m_currentField);
    }
    m_buttonBar->show();
}

void TAlgMut::FormDeactivate() {
    if (!m_ready) {
        return;
    }
    m_embedded->OwnerDeactivated(m_currentField);
    m_buttonBar->hide();
    m_statusLine->clear();
}

// Fits scroll area, contents and tabs to the new size of the work panel. Until the layout is done
// it does nothing, since resizes also occur while the window is being built.
void TAlgMut::FormResize() {
    if (!m_ready || m_currentField == 0 || m_scroller == nullptr) {
        return;
    }
    const int width = m_workPanel->width();
    m_scroller->SetWidthWithOverlap(width);
    m_scrollContent->resize(std::max(width - 2, 0), m_scrollContent->height());
    if (!m_pages.empty()) {
        // The tab control spans the window, so every tab can be reached.
        m_tabs->resize(std::max(m_scrollContent->width() - m_tabs->x(), 100), m_tabs->height());
    }
    m_scroller->resize(m_scroller->width(), std::max(m_workPanel->height() - m_scroller->y() - m_scroller->x(), 0));
    MutItem *editor = ActiveEditor();
    const RowControls &controls = m_controls[std::size_t(m_currentField)];
    // A header field does not scroll. For a field on a page the tab control as a whole is brought
    // into view, as the page lies inside it.
    if (editor != nullptr && editor->Active && controls.area >= 1 && controls.value != nullptr) {
        m_scroller->ensureWidgetVisible(controls.area == 1 ? static_cast<QWidget *>(controls.value) : m_tabs, 0,
                                        m_metrics.lineHeight);
    }
}

// Answers whether the window may close. Changed values that may be saved bring up the question; a
// window that never became ready closes without one.
bool TAlgMut::FormCloseQuery() {
    bool mayClose = true;
    if (m_ready) {
        LeaveField(m_currentField);
        int answer = kChoiceSecond;
        if (m_model.Modified() && m_maySave) {
            const QString caption = QApplication::applicationName() + QStringLiteral("-") +
                                    (Venster ? Venster->windowTitle() : QString());
            answer = AskSaveData(caption, QStringLiteral("Wijzigingen"), Venster.data());
        }
        // This is also the answer when there was nothing to ask.
        if (answer == kChoiceSecond) {
            Maker = nullptr;
        } else {
            mayClose = false;
            // Cleared before Save runs, because Save asks for the close itself once the record is
            // written and CloseWindow would otherwise ignore it.
            m_closing = false;
            if (Venster) {
                BringChildWindowToFront(Venster.data());
            }
            // The field is opened again before saving, so a refused save leaves the user in a
            // working form.
            EnterField(m_currentField);
            if (answer == kChoiceFirst) {
                Save();
            }
        }
    }
    // The locks go only with the window; after a refusal the record stays locked for further
    // editing.
    if (mayClose) {
        m_model.ReleaseAllLocks();
    }
    return mayClose;
}

void TAlgMut::FormClose(TCloseAction &) {
    // A search window opened from this window would otherwise outlive it and
    // hand its choice to a window that is gone. Only the framework's own
    // search window: side windows of a subclass ask their own questions.
    TAlgMut::CloseHelper();
    CloseHandlanger();
    // The progress window goes too when it is this window's own, and the pointer is cleared even
    // when closing fails.
    if (IsOwnHelper(Bzgven)) {
        try {
            Bzgven->close();
        } catch (...) {
        }
    }
    Bzgven = nullptr;
}

// ---- a plain table ----

TStdRecordMut::TStdRecordMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                             const QString &caption, const QStringList &keyValues, quint16 kindWord,
                             TOnChosen onChosen)
    : TAlgMut(owner) {
    // Each step needs the one before it, so the chain stops at the first failure.
    bool ok = OpenTables({TTableSpec(tableId)}) &&
              Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true) &&
              LayoutFields(top, left);
    if (ok && openMode != 0) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // Copies as many values as both sides have: missing ones stay blank and surplus ones are
        // ignored.
        for (int i = 0; i < std::min<int>(int(key.size()), int(keyValues.size())); ++i) {
            key[std::size_t(i)] = keyValues.at(i);
        }
        // Without a stored record under the key the form opens empty.
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    }
    // The window is not ready and has no close handler yet, so it goes without a question.
    if (!ok) {
        Venster->close();
        return;
    }
    EnterField(CurrentField());
}
