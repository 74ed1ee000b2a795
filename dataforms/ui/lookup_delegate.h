#pragma once

// A grid column that stores a key and shows the text that a list dataset
// gives for it (a lookup combo): the cell shows the list's display field,
// its editor is a fixed-list combo of the display texts, and the key of the
// chosen entry is what goes into the cell. A key the list does not hold is
// shown as it is.
//
// Window thread only. The delegate does not own the list, which must
// outlive it.

#include <QStyledItemDelegate>

class TGridDataSet;

class TLookupComboDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TLookupComboDelegate(TGridDataSet *list, const QString &keyField, const QString &displayField,
                         QObject *parent = nullptr);

    // The list's display text for the key; the key itself when not listed.
    QString DisplayFor(const QVariant &key) const;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TGridDataSet *m_list;
    QString m_keyField;
    QString m_displayField;
};
