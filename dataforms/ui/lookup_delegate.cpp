/*
 * Shows and edits a key column through a list dataset, matching keys by their text. Painting goes
 * from displayText to DisplayFor, which scans the list. Editing runs in three steps: createEditor
 * fills a combo with pairs of text and key, setEditorData selects the pair for the cell's key, and
 * setModelData writes the chosen key back if it changed. The combo carries the keys itself, so the
 * last two steps do not touch the list.
 */
#include "dataforms/ui/lookup_delegate.h"

#include "dataforms/grid_dataset.h"

#include <QComboBox>

TLookupComboDelegate::TLookupComboDelegate(TGridDataSet *list, const QString &keyField, const QString &displayField,
                                           QObject *parent)
    : QStyledItemDelegate(parent), m_list(list), m_keyField(keyField), m_displayField(displayField)
{
}

QString TLookupComboDelegate::DisplayFor(const QVariant &key) const
{
    if (m_list == nullptr || key.isNull())
        return key.toString();
    const int keyField = m_list->FieldIndex(m_keyField);
    const int displayField = m_list->FieldIndex(m_displayField);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Comparing as text lets the number 5 match the string "5"; the first matching row wins.
        if (m_list->Value(row, keyField).toString() == key.toString())
            return m_list->Value(row, displayField).toString();
    }
    return key.toString();
}

QString TLookupComboDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return DisplayFor(value);
}

QWidget *TLookupComboDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItem(QString(), QVariant());  // no choice
    if (m_list != nullptr) {
        const int keyField = m_list->FieldIndex(m_keyField);
        const int displayField = m_list->FieldIndex(m_displayField);
        for (int row = 0; row < m_list->rowCount(); ++row)
            combo->addItem(m_list->Value(row, displayField).toString(), m_list->Value(row, keyField));
    }
    return combo;
}

void TLookupComboDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QVariant key = index.data(Qt::EditRole);
    int found = 0;
    // Entry 0 is the empty choice, so the search starts at 1 and a null key stays at 0.
    for (int i = 1; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == key.toString() && !key.isNull()) {
            found = i;
            break;
        }
    }
    combo->setCurrentIndex(found);
}

void TLookupComboDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QVariant key = combo->currentData();
    const QVariant before = index.data(Qt::EditRole);
    // Null and an empty string have the same text, so nullness is compared too.
    if (key.toString() != before.toString() || key.isNull() != before.isNull())
        model->setData(index, key, Qt::EditRole);
}

#include "moc_lookup_delegate.cpp"
