/*
 * Supplies named cell delegates and editors for the grids and forms of a TPlonixDBForm.
 * TPlonixEditRepository creates one TPlonixRepositoryItem for each name in kItemNames, and that
 * name selects the display, the editor widget and the key handling. In a grid, createEditor builds
 * the widget through MakeEditor, setEditorData fills it and setModelData writes the value back if
 * it changed. CreateEditor gives the same widget for use outside a grid, without that data path.
 * Button clicks go to the form, and the keyboard button follows the process-wide
 * OnScreenKeyboardSwitch.
 */
#include "dataforms/ui/edit_repository.h"

#include "core/general/decimal_comma.h"
#include "core/message_windows.h"
#include "dataforms/general_procedures.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/lookup_delegate.h"
#include "dataforms/ui/plonix_db_form.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>

namespace {

// A name added here also needs a branch in MakeEditor; without one it falls through to the weekday
// combo box at the end.
const char *const kItemNames[] = {
    "PlonixEditButton",       "PlonixEditTextReadonly",    "PlonixEditMemoItem",
    "PlonixEditCode",         "PlonixEditMemoLines",       "PlonixEditDigitsOnly",
    "PlonixCheckBox",         "PlonixVVIEditAantalInhoud", "PlonixEditLookupOperator",
    "PlonixEditBedrag",       "PlonixEditColor",           "PlonixEditGreaterZero",
    "PlonixEditButtonNoUpperCase", "PlonixEditPDAKeyboard", "PlonixEditEmail",
    "PlonixEditDate",         "PlonixEditWeekDay",
};

const char *const kWeekDays[] = {"Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag"};

// Upper case as typed: the validator changes the text it is given.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Returns Acceptable for every text, so nothing is refused and only the case changes.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// A mask that beeps at a key it refuses.
QLineEdit *MaskEdit(QWidget *parent, const QString &pattern)
{
    // The validator refuses only text that can no longer become a match. With the pattern
    // \d+(\*\d+)? the unfinished "12*" can still be typed, while "12a" is rejected and beeps.
    auto *edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [] { QApplication::beep(); });
    return edit;
}

bool Is(const QString &name, const char *item)
{
    return name == QLatin1String(item);
}

bool IsButtonEdit(const QString &name)
{
    return Is(name, "PlonixEditButton") || Is(name, "PlonixEditButtonNoUpperCase") || Is(name, "PlonixEditPDAKeyboard");
}

QString ColourName(const QVariant &value)
{
    if (value.isNull() || value.toString().isEmpty())
        return QString();
    return value.toString();
}

}  // namespace

// Off at the start. Editors read it when they are created, so a change shows only in editors made
// afterwards.
bool &OnScreenKeyboardSwitch()
{
    static bool on = false;
    return on;
}

// Formats the absolute value with two decimals and puts the minus behind it, so -12.5 ends in a
// minus sign. The sign is decided on the rounded text: -0.004 rounds to zero and is shown without
// a minus.
QString FormatAmount(double value)
{
    const QString text = ShownDecimalText(QString::number(std::abs(value), 'f', 2));
    return value < 0 && text != QStringLiteral("0") + kShownDecimalSeparator + QStringLiteral("00")
               ? text + QLatin1Char('-')
               : text;
}

// ---- TcxButtonEdit ------------------------------------------------------------------------

TcxButtonEdit::TcxButtonEdit(QWidget *parent) : QLineEdit(parent) {}

// The index is the number of buttons added before this one and is fixed in the connection. Hidden
// buttons count too, so the numbers passed to ButtonClick do not depend on visibility.
QAction *TcxButtonEdit::AddButton(const QIcon &glyph, const QString &hint, bool visible)
{
    QAction *button = addAction(glyph, QLineEdit::TrailingPosition);
    button->setToolTip(hint);
    button->setVisible(visible);
    const int index = static_cast<int>(m_buttons.size());
    connect(button, &QAction::triggered, this, [this, index] { emit ButtonClick(index); });
    m_buttons.append(button);
    return button;
}

// Emits the same signal as a mouse click; an index without a button is ignored.
void TcxButtonEdit::ClickButton(int index)
{
    if (index >= 0 && index < m_buttons.size())
        emit ButtonClick(index);
}

void TcxButtonEdit::keyPressEvent(QKeyEvent *event)
{
    // F2 stands for the first button, so the order of the AddButton calls decides what the key
    // does.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F2 && !m_buttons.isEmpty()) {
        ClickButton(0);
        event->accept();
        return;
    }
    // Delete empties the whole field instead of removing one character. With a modifier, as in
    // Shift+Delete, the key keeps its normal meaning in QLineEdit.
    if (DeleteClears && event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Delete) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- Items ------------------------------------------------------------------------------------

TPlonixRepositoryItem::TPlonixRepositoryItem(const QString &name, TPlonixDBForm *form, QObject *parent)
    : QStyledItemDelegate(parent), m_name(name), m_form(form)
{
}

// Turns the stored value into cell text without changing the model. A null or non-numeric amount
// is shown as an empty cell and not as zero.
QString TPlonixRepositoryItem::displayText(const QVariant &value, const QLocale &locale) const
{
    if (Is(m_name, "PlonixEditBedrag")) {
        bool number = false;
        const double amount = value.toDouble(&number);
        return value.isNull() || !number ? QString() : FormatAmount(amount);
    }
    if (Is(m_name, "PlonixEditLookupOperator") && m_form != nullptr)
        return TLookupComboDelegate(m_form->cdsOperator, QStringLiteral("OPERATOR"), QStringLiteral("DISPLAYNAME"))
            .DisplayFor(value);
    // The state is drawn as a check indicator by initStyleOption, so text such as "true" must not
    // appear beside it.
    if (Is(m_name, "PlonixCheckBox"))
        return QString();
    // Only the first line fits in a cell: "a\nb" is shown as "a".
    if (Is(m_name, "PlonixEditMemoItem") || Is(m_name, "PlonixEditMemoLines"))
        return value.toString().section(QLatin1Char('\n'), 0, 0);
    if (Is(m_name, "PlonixEditColor"))
        return ColourName(value);
    return QStyledItemDelegate::displayText(value, locale);
}

// The base class fills the option first; the alignment, check state and colour set below would be
// overwritten if it ran later.
void TPlonixRepositoryItem::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    ApplyViewItemStyle(option);
    if (Is(m_name, "PlonixEditBedrag"))
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (Is(m_name, "PlonixCheckBox")) {
        // Null is shown unchecked.
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        // The state is taken from the edit role, so the model needs no separate check state role.
        option->checkState = index.data(Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (Is(m_name, "PlonixEditColor")) {
        const QColor colour = ColourFromText(index.data(Qt::EditRole).toString());
        // Text that is not a colour, empty text included, leaves the normal background.
        if (colour.isValid())
            option->backgroundBrush = colour;
    }
}

// Creates the bare widget for this name, without data and without the connection that createEditor
// adds for check boxes. The method is const, so installing this object as event filter needs a
// const_cast. A view installs its delegate as filter by itself, but a standalone editor depends on
// the explicit calls here.
QWidget *TPlonixRepositoryItem::MakeEditor(QWidget *parent) const
{
    const QStyle *style = QApplication::style();
    if (IsButtonEdit(m_name)) {
        auto *edit = new TcxButtonEdit(parent);
        edit->ItemName = m_name;
        if (Is(m_name, "PlonixEditPDAKeyboard")) {
            edit->AddButton(style->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("Toetsenbord"),
                            OnScreenKeyboardSwitch());
            // The editor is the context object, so the connection ends when the editor is
            // destroyed.
            connect(edit, &TcxButtonEdit::ButtonClick, edit, [this, edit](int) {
                if (m_form != nullptr)
                    TPlonixForm::RunReported([&] { m_form->PlonixEditPDAKeyboardPropertiesButtonClick(edit); });
            });
            return edit;
        }
        edit->DeleteClears = true;
        // Only PlonixEditButton forces upper case and gets the keyboard button.
        // PlonixEditButtonNoUpperCase keeps the text as typed and has just the search button.
        edit->UpperCase = Is(m_name, "PlonixEditButton");
        if (edit->UpperCase)
            edit->setValidator(new TUpperCaseValidator(edit));
        // Search is added first and therefore has index 0, which is also what F2 triggers. The
        // keyboard button gets index 1, and the form tells the two apart by that number.
        edit->AddButton(style->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Zoeken"), true);
        if (Is(m_name, "PlonixEditButton"))
            edit->AddButton(style->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("Toetsenbord"),
                            OnScreenKeyboardSwitch());
        connect(edit, &TcxButtonEdit::ButtonClick, edit, [this, edit](int button) {
            if (m_form != nullptr)
                TPlonixForm::RunReported(
                    [&] { m_form->PlonixEditButtonItemPropertiesButtonClick(edit, button); });
        });
        return edit;
    }
    if (Is(m_name, "PlonixEditTextReadonly")) {
        auto *edit = new QLineEdit(parent);
        edit->setReadOnly(true);
        return edit;
    }
    if (Is(m_name, "PlonixEditCode")) {
        auto *edit = new QLineEdit(parent);
        edit->setValidator(new TUpperCaseValidator(edit));
        return edit;
    }
    if (Is(m_name, "PlonixEditMemoItem") || Is(m_name, "PlonixEditMemoLines")) {
        auto *memo = new QPlainTextEdit(parent);
        memo->setTabChangesFocus(true);
        if (Is(m_name, "PlonixEditMemoLines"))
            memo->installEventFilter(const_cast<TPlonixRepositoryItem *>(this));
        return memo;
    }
    if (Is(m_name, "PlonixEditDigitsOnly"))
        return MaskEdit(parent, QStringLiteral("\\d+"));
    if (Is(m_name, "PlonixVVIEditAantalInhoud"))
        return MaskEdit(parent, QStringLiteral("\\d+(\\*\\d+)?"));
    if (Is(m_name, "PlonixEditGreaterZero"))
        return MaskEdit(parent, QStringLiteral("[1-9][0-9]*"));
    if (Is(m_name, "PlonixCheckBox"))
        return new QCheckBox(parent);
    if (Is(m_name, "PlonixEditLookupOperator")) {
        auto *combo = new QComboBox(parent);
        // The empty entry carries an invalid QVariant, so choosing it stores null.
        combo->addItem(QString(), QVariant());
        if (m_form != nullptr) {
            // Column 1 is shown and column 0 is kept as item data, which setModelData stores. The
            // rows are copied when the editor is made, so later changes in cdsOperator do not
            // reach an open list.
            for (int row = 0; row < m_form->cdsOperator->rowCount(); ++row)
                combo->addItem(m_form->cdsOperator->Value(row, 1).toString(), m_form->cdsOperator->Value(row, 0));
        }
        return combo;
    }
    if (Is(m_name, "PlonixEditBedrag")) {
        // Both point and comma are accepted, with at most two decimals and a minus only in front.
        // The mask also accepts a lone "-", so setModelData still checks whether the text is a
        // number.
        auto *edit = MaskEdit(parent, QStringLiteral("-?\\d*([.,]\\d{0,2})?"));
        edit->setAlignment(Qt::AlignRight);
        return edit;
    }
    if (Is(m_name, "PlonixEditColor")) {
        auto *combo = new QComboBox(parent);
        combo->addItem(QString(), QVariant());
        for (const char *name : {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
                                 "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite"})
            combo->addItem(QString::fromLatin1(name), QString::fromLatin1(name));
        // The "?" only marks the entry that opens the colour dialog. It has to stay last, because
        // setEditorData inserts unlisted colours just before the end.
        combo->addItem(QStringLiteral("Andere kleur..."), QStringLiteral("?"));
        // activated is emitted only for a choice by the user, so setCurrentIndex in setEditorData
        // does not open the dialog.
        connect(combo, &QComboBox::activated, combo, [combo](int index) {
            if (combo->itemData(index).toString() != QLatin1String("?"))
                return;
            const QColor colour = QColorDialog::getColor(Qt::white, combo);
            if (!colour.isValid()) {
                // Cancelling selects the empty entry, because the current entry would otherwise
                // remain the "?" mark.
                combo->setCurrentIndex(0);
                return;
            }
            const QString text = ColourToText(colour);
            // The new colour takes the place of the "?" entry, which moves down one. In a fresh
            // list that entry is at 17, so the colour becomes 17 and "?" becomes 18.
            combo->insertItem(index, text, text);
            combo->setCurrentIndex(index);
        });
        combo->installEventFilter(const_cast<TPlonixRepositoryItem *>(this));
        return combo;
    }
    if (Is(m_name, "PlonixEditEmail")) {
        auto *edit = new QLineEdit(parent);
        edit->installEventFilter(const_cast<TPlonixRepositoryItem *>(this));
        return edit;
    }
    if (Is(m_name, "PlonixEditDate")) {
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        date->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        return date;
    }
    // Display text and stored data are the same Dutch day name.
    auto *combo = new QComboBox(parent);  // PlonixEditWeekDay
    for (const char *day : kWeekDays)
        combo->addItem(QString::fromLatin1(day), QString::fromLatin1(day));
    return combo;
}

QWidget *TPlonixRepositoryItem::CreateStandaloneEditor(QWidget *parent) const
{
    return MakeEditor(parent);
}

QWidget *TPlonixRepositoryItem::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QWidget *editor = MakeEditor(parent);
    if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        // A check box posts as soon as it is clicked.
        connect(check, &QCheckBox::toggled, this, [this, check] {
            // commitData makes the view call setModelData, so the new value is in the model before
            // PostOrCancel posts the record. The reverse order would post the old value.
            emit const_cast<TPlonixRepositoryItem *>(this)->commitData(check);
            if (m_form != nullptr)
                TPlonixForm::RunReported([this] { m_form->PostOrCancel(true); });
        });
    }
    return editor;
}

// Fills the editor from the edit role, choosing the branch by widget class, so items that share a
// widget share the code.
void TPlonixRepositoryItem::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        // Without the blocker, loading a checked value would emit toggled, and the handler from
        // createEditor would commit and post the record merely because the editor opened.
        const QSignalBlocker quiet(check);
        check->setChecked(value.toBool());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int found = combo->findData(value.toString());
        if (found < 0 && !value.isNull() && Is(m_name, "PlonixEditColor")) {
            // A stored colour outside the fixed list gets its own entry just before "?". With 18
            // entries it is inserted at 17, the count becomes 19, and found is 19 - 2 = 17.
            // Without this entry, closing the editor would replace the colour.
            combo->insertItem(combo->count() - 1, value.toString(), value.toString());
            found = combo->count() - 2;
        }
        combo->setCurrentIndex(value.isNull() ? 0 : std::max(found, 0));
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        // A QDateEdit cannot be empty, so a null or invalid date opens on today.
        date->setDate(value.toDate().isValid() ? value.toDate() : QDate::currentDate());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(value.toString());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // The minus stays in front here, unlike in FormatAmount, because the mask of this editor
        // accepts it only there.
        edit->setText(Is(m_name, "PlonixEditBedrag") && !value.isNull()
                          ? ShownDecimalText(QString::number(value.toDouble(), 'f', 2))
                          : value.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

// Reads the value by widget class and writes it only when it differs from the stored one.
// Returning early leaves the model as it was.
void TPlonixRepositoryItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QVariant value;
    if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        value = check->isChecked();
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        value = combo->currentData();
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        value = date->date();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        value = memo->toPlainText();
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (edit->isReadOnly())
            return;
        if (Is(m_name, "PlonixEditBedrag")) {
            const QString text = edit->text();
            if (!text.trimmed().isEmpty() && !IsTypedNumber(text)) {
                // The amount stays as it was; the message waits until the
                // editor has closed.
                QTimer::singleShot(0, [text] {
                    ShowGlyphMessage(2, QStringLiteral("\"") + text.trimmed() +
                                            QStringLiteral("\" is geen getal (bijvoorbeeld 0,45)."),
                                     QStringList(), 5);
                });
                return;
            }
            bool number = false;
            // Empty text passes the check above and fails the conversion here, so clearing the
            // field stores null and not 0.
            const double amount = StoredDecimalText(text).trimmed().toDouble(&number);
            value = number ? QVariant(amount) : QVariant();
        } else {
            value = edit->text();
        }
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // An unchanged value is not written, so merely opening and closing an editor does not mark the
    // record as edited. Null is compared separately because a null and an empty or false value may
    // compare as equal.
    const QVariant before = index.data(Qt::EditRole);
    if (value != before || value.isNull() != before.isNull())
        model->setData(index, value, Qt::EditRole);
}

// Handles the special keys of three items and returns true to keep a handled key from the editor.
// Other events go to the base class, which deals with the usual Tab, Enter and Escape.
bool TPlonixRepositoryItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (Is(m_name, "PlonixEditMemoLines") && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter ends the edit; the memo gets no new line.
            emit commitData(widget);
            // The commit has to come first, because closing ends the editor whose text is read.
            // EditNextItem asks the view to go on to the next cell.
            emit closeEditor(widget, QAbstractItemDelegate::EditNextItem);
            return true;
        }
        // Selects the empty entry; the model gets null only when the editor commits.
        if (Is(m_name, "PlonixEditColor") && key->key() == Qt::Key_Delete) {
            if (auto *combo = qobject_cast<QComboBox *>(watched))
                combo->setCurrentIndex(0);
            return true;
        }
        // F2 is consumed even when the field is empty, so it has no other effect in this editor.
        if (Is(m_name, "PlonixEditEmail") && key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            // The mail program gets the address; the stored value stays bare.
            if (auto *edit = qobject_cast<QLineEdit *>(watched); edit != nullptr && !edit->text().trimmed().isEmpty())
                ShellOpen(edit, QStringLiteral("mailto:") + edit->text().trimmed(), QString());
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- Repository -------------------------------------------------------------------------------

TPlonixEditRepository::TPlonixEditRepository(TPlonixDBForm *form) : QObject(form)
{
    setObjectName(QStringLiteral("PlonixEditRepository"));
    for (const char *name : kItemNames) {
        const QString itemName = QString::fromLatin1(name);
        auto *item = new TPlonixRepositoryItem(itemName, form, this);
        item->setObjectName(itemName);
        m_items.emplace(itemName, item);
    }
}

QStringList TPlonixEditRepository::ItemNames()
{
    QStringList names;
    for (const char *name : kItemNames)
        names << QString::fromLatin1(name);
    return names;
}

// The result stays owned by the repository and must not be deleted by the caller. Names are
// matched exactly, and an unknown one gives null.
TPlonixRepositoryItem *TPlonixEditRepository::Item(const QString &name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

// Gives null for an unknown name. The widget belongs to the given parent, and the caller has to
// load and store its value.
QWidget *TPlonixEditRepository::CreateEditor(const QString &name, QWidget *parent) const
{
    TPlonixRepositoryItem *item = Item(name);
    return item != nullptr ? item->CreateStandaloneEditor(parent) : nullptr;
}

#include "moc_edit_repository.cpp"
