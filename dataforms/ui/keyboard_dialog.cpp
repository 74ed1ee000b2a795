/*
 * Shows a text field above a grid of buttons built from one table, for entering text without a
 * keyboard. A click is turned into a key press and release sent to the field, so the field edits
 * itself as it would for real typing. Each change of its text is copied to the dialog's title, and
 * the "enter" button closes the dialog with mrOk.
 */
#include "dataforms/ui/keyboard_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Places are in half keys, which lets the rows be staggered: Q starts at column 0, A at 1 and Z at
// 2, each 2 wide. The caption is also the text that the key types, and the position in the table
// gives the button's number.
struct TKeyPlace {
    const char *caption;
    int row;
    int column;
    int span;
};

// The keys in button order; "bs" is the 37th.
const TKeyPlace kKeys[] = {
    {"Q", 0, 0, 2},  {"W", 0, 2, 2},  {"E", 0, 4, 2},  {"R", 0, 6, 2},  {"T", 0, 8, 2},  {"Y", 0, 10, 2},
    {"U", 0, 12, 2}, {"I", 0, 14, 2}, {"O", 0, 16, 2}, {"P", 0, 18, 2}, {"A", 1, 1, 2},  {"S", 1, 3, 2},
    {"D", 1, 5, 2},  {"F", 1, 7, 2},  {"G", 1, 9, 2},  {"H", 1, 11, 2}, {"J", 1, 13, 2}, {"K", 1, 15, 2},
    {"L", 1, 17, 2}, {"Z", 2, 2, 2},  {"X", 2, 4, 2},  {"C", 2, 6, 2},  {"V", 2, 8, 2},  {"B", 2, 10, 2},
    {"N", 2, 12, 2}, {"M", 2, 14, 2}, {" ", 3, 4, 12}, {"7", 0, 21, 2}, {"8", 0, 23, 2}, {"9", 0, 25, 2},
    {"4", 1, 21, 2}, {"5", 1, 23, 2}, {"6", 1, 25, 2}, {"1", 2, 21, 2}, {"2", 2, 23, 2}, {"3", 2, 25, 2},
    {"bs", 0, 27, 2}, {"0", 3, 21, 2}, {".", 3, 23, 2}, {",", 3, 25, 2}, {"/", 1, 27, 2}, {"*", 2, 27, 2},
    {"-", 3, 27, 2}, {"+", 3, 17, 2}, {"enter", 4, 21, 8},
};

// Letters and digits are counted from the first of their kind: 'C' gives Key_A + 2. The default
// serves "+", so another sign added to the table needs its own case.
Qt::Key KeyCode(QChar character)
{
    if (character.isLetter())
        return static_cast<Qt::Key>(Qt::Key_A + (character.toUpper().unicode() - 'A'));
    if (character.isDigit())
        return static_cast<Qt::Key>(Qt::Key_0 + (character.unicode() - '0'));
    switch (character.unicode()) {
    case ' ':
        return Qt::Key_Space;
    case '.':
        return Qt::Key_Period;
    case ',':
        return Qt::Key_Comma;
    case '/':
        return Qt::Key_Slash;
    case '*':
        return Qt::Key_Asterisk;
    case '-':
        return Qt::Key_Minus;
    default:
        return Qt::Key_Plus;
    }
}

// A key typed at the end of the text, as the keyboard would type it.
void Type(QLineEdit *edit, Qt::Key key, const QString &text)
{
    // Moves the cursor to the end without marking, which also drops a selection that the key would
    // otherwise replace.
    edit->end(false);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &release);
}

}  // namespace

TdlgKeyboard::TdlgKeyboard(QWidget *parent) : TTaskDialogXP(parent)
{
    setObjectName(QStringLiteral("dlgKeyboard"));
    setWindowTitle(QStringLiteral("Toetsenbord"));
    SetTitle(QString());

    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    MainLayout()->addWidget(edtText);
    connect(edtText, &QLineEdit::textChanged, this, [this] { edtTextPropertiesChange(); });

    auto *keys = new QWidget(this);
    auto *grid = new QGridLayout(keys);
    grid->setSpacing(3);
    int number = 0;
    for (const TKeyPlace &place : kKeys) {
        const QString caption = QString::fromLatin1(place.caption);
        auto *key = new QPushButton(caption, keys);
        key->setObjectName(QStringLiteral("cxButton%1").arg(++number));
        // Enter in the text field would otherwise press one of these buttons, as push buttons in a
        // dialog are auto-default.
        key->setAutoDefault(false);
        key->setFocusPolicy(Qt::NoFocus);  // the text field keeps the focus
        key->setMinimumSize(36, 36);
        grid->addWidget(key, place.row, place.column, 1, place.span);
        Keys.append(key);
        if (caption == QLatin1String("bs")) {
            connect(key, &QPushButton::clicked, this, [this] { cxButton37Click(); });
        } else if (caption == QLatin1String("enter")) {
            connect(key, &QPushButton::clicked, this, [this] { done(mrOk); });
        } else {
            connect(key, &QPushButton::clicked, this, [this, key] { cxButtonClick(key); });
        }
    }
    MainLayout()->addWidget(keys, 1);
    resize(760, 380);
}

QPushButton *TdlgKeyboard::Key(const QString &caption) const
{
    // The caption must match exactly, case included: "Q" finds its key, "q" gives null.
    for (QPushButton *key : Keys) {
        if (key->text() == caption)
            return key;
    }
    return nullptr;
}

void TdlgKeyboard::cxButtonClick(QPushButton *key)
{
    // The caption is typed as it stands, so letters arrive in upper case. Longer captions type
    // nothing.
    const QString text = key->text();
    if (text.size() == 1)
        Type(edtText, KeyCode(text.at(0)), text);
}

void TdlgKeyboard::cxButton37Click()
{
    // Type goes to the end first, so this removes the last character wherever the cursor was.
    if (!edtText->text().isEmpty())
        Type(edtText, Qt::Key_Backspace, QString());
}

void TdlgKeyboard::edtTextPropertiesChange()
{
    SetTitle(edtText->text());
}

#include "moc_keyboard_dialog.cpp"
