#pragma once

// The rights window: the user table GBRCHT as a record window whose field 3
// is replaced by the rights catalogue as a tree of boxes, a write box and a
// read box per entry. Saving a user writes the ticked rights into the
// section the user follows (the group of field 2, else the user) of the
// window's rights file; deleting a user erases the user's section.
//
// TRchtMut builds its tree from the menu it is given (the main window has
// no classic menu, so it stays empty there); TPDARchtMut is the window the
// main window's rights actions open: the catalogue of the rights keys over
// the desktop's or the hand-held layout's rights file (kind word 6 or 3).
// Kind words below 4 show the entries that are not visible too; the record
// window itself gets the kind word, less 3 from 4 upwards.
//
// The rules of which box follows which are TRightsTree's
// (core/user_rights.h); this class draws its state. Keys in a stored section
// that the tree does not show are kept on save (MergeRights). When the
// window goes, its result callback is called once with the key. Window thread
// only; owned by its TAlgChldVen.

#include "core/user_rights.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <vector>

class QCheckBox;
class QPushButton;
class QScrollArea;

class TRchtMut : public TAlgMut {
    Q_OBJECT
public:
    TRchtMut(TAlgChldVen *owner, QWidget *maker, quint16 kindWord, const QString &caption, int tableId,
             int openMode, const QStringList &keyValues, TOnChosen onClosed,
             std::vector<TRightsMenuItem> menu = {});
    ~TRchtMut() override;

    bool ShowHiddenItems() const { return m_showHiddenItems; }
    const QString &RightsFile() const { return m_rightsFile; }
    void SetRightsFile(const QString &file) { m_rightsFile = file; }
    const TRightsTree &Tree() const { return m_tree; }
    int BoxCount() const { return int(m_writeBoxes.size()); }
    QCheckBox *WriteBox(int index) const { return m_writeBoxes.at(std::size_t(index)); }
    QCheckBox *ReadBox(int index) const { return m_readBoxes.at(std::size_t(index)); }
    QPushButton *TickAllButton() const { return m_tickAll; }
    QPushButton *ClearAllButton() const { return m_clearAll; }
    // The section the record follows: field 2 when not blank, else field 1.
    QString SectionName();

    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;

protected:
    // For TPDARchtMut: the rights file and menu before the window is built.
    struct TPresets {
        QString rightsFile;
        std::vector<TRightsMenuItem> menu;
    };
    TRchtMut(TAlgChldVen *owner, QWidget *maker, quint16 kindWord, const QString &caption, int tableId,
             int openMode, const QStringList &keyValues, TOnChosen onClosed, TPresets presets);
    // Builds the boxes in the place of the value box of the row's field
    // (from the constructor, so it is not virtual).
    void BuildRightsTree(int row);
    void ShowTree();

    std::vector<TRightsMenuItem> m_menu;

private:
    bool Build(QWidget *maker, quint16 kindWord, const QString &caption, int tableId, int openMode,
               const QStringList &keyValues);
    void AddButtons();
    void BoxClicked(int index, bool write, bool ticked);

    TRightsTree m_tree;
    TStrList m_rights;  // the stored section as read
    QString m_rightsFile;
    bool m_showHiddenItems = false;
    TOnChosen m_onClosed;
    QScrollArea *m_treeArea = nullptr;
    std::vector<QCheckBox *> m_writeBoxes;
    std::vector<QCheckBox *> m_readBoxes;
    QPushButton *m_tickAll = nullptr;
    QPushButton *m_clearAll = nullptr;
};

class TPDARchtMut : public TRchtMut {
    Q_OBJECT
public:
    TPDARchtMut(TAlgChldVen *owner, const QString &rightsFile, std::vector<TRightsMenuItem> menu, QWidget *maker,
                quint16 kindWord, const QString &caption, int tableId, TOnChosen onClosed);
};
