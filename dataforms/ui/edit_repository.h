#pragma once

// The ready-made cell editors of the data forms (PlonixEditRepository):
// seventeen named items that descendants give to grid columns
// (Item(name) is the column's delegate) or use as editors of their own
// (CreateEditor).
//
//   PlonixEditButton            button edit, upper case; Delete clears; F2
//                               clicks the lookup button (0); button 1 opens
//                               the on-screen keyboard (hidden unless the
//                               process-wide switch is on)
//   PlonixEditTextReadonly      text, read-only
//   PlonixEditMemoItem          memo shown as text in the cell
//   PlonixEditCode              text, upper case
//   PlonixEditMemoLines         memo; Enter ends the edit, adds no line
//   PlonixEditDigitsOnly        digits only
//   PlonixCheckBox              check box, posted at once; null unchecked
//   PlonixVVIEditAantalInhoud   "12" or "12*25", beeps on other input
//   PlonixEditLookupOperator    the filter operators, by their Dutch names
//   PlonixEditBedrag            amount, right-aligned, "0.00;0.00-"
//   PlonixEditColor             colour (the named ones, or any other); Delete
//                               clears
//   PlonixEditGreaterZero       a whole number above 0, beeps otherwise
//   PlonixEditButtonNoUpperCase button edit without upper case, lookup only
//   PlonixEditPDAKeyboard       button edit whose button (hidden unless the
//                               switch is on; F2) opens the keyboard
//   PlonixEditEmail             an address; F2 writes a mail to it
//   PlonixEditDate              date with week numbers in its calendar
//   PlonixEditWeekDay           "Maandag" to "Zondag"
//
// The buttons of the button edits call the owning data form's handlers
// (PlonixEditButtonItemPropertiesButtonClick, ...PDAKeyboard...), which do
// the lookup or show the keyboard.
//
// Window thread only. The repository is a child of its form; its items live
// as long as it.

#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>

#include <map>

class QAction;
class TPlonixDBForm;

// The process-wide on-screen keyboard switch (off in both programs): when
// on, windows made afterwards show the keyboard buttons of their button
// edits.
bool &OnScreenKeyboardSwitch();

// A text editor with buttons at its right (a button edit). Button 0 is the
// default one: F2 clicks it.
class TcxButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TcxButtonEdit(QWidget *parent = nullptr);

    QAction *AddButton(const QIcon &glyph, const QString &hint, bool visible);
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    QAction *Button(int index) const { return m_buttons.value(index); }
    void ClickButton(int index);
    bool UpperCase = false;
    // Delete empties the whole text.
    bool DeleteClears = false;
    // The repository item's name.
    QString ItemName;

signals:
    void ButtonClick(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<QAction *> m_buttons;
};

class TPlonixRepositoryItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPlonixRepositoryItem(const QString &name, TPlonixDBForm *form, QObject *parent);

    QString Name() const { return m_name; }
    // The editor on its own (outside a grid), wired as in a grid.
    QWidget *CreateStandaloneEditor(QWidget *parent) const;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *MakeEditor(QWidget *parent) const;

    QString m_name;
    TPlonixDBForm *m_form;
};

class TPlonixEditRepository : public QObject {
    Q_OBJECT
public:
    explicit TPlonixEditRepository(TPlonixDBForm *form);

    static QStringList ItemNames();
    // The item of the name; null for a name the repository has not.
    TPlonixRepositoryItem *Item(const QString &name) const;
    QWidget *CreateEditor(const QString &name, QWidget *parent) const;

private:
    std::map<QString, TPlonixRepositoryItem *> m_items;
};

// The amount format "0.00;0.00-": two decimals, a minus behind, shown with
// the decimal comma ("12,50-").
QString FormatAmount(double value);
