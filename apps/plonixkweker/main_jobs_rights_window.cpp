/*
 * Builds and runs a record window that edits user rights as a tree of tick boxes under three typed
 * fields. Construction opens the table, lays out the fields, then adds the tree and its buttons.
 * Loading a record reads a section of the rights file into the tree model, and a click changes the
 * model. ShowTree copies the model back to the boxes, so the boxes hold no state of their own.
 * Saving merges the ticks into the stored section before the record itself is written.
 */
#include "apps/plonixkweker/main_jobs_rights_window.h"

#include "core/general/text_functions.h"
#include "core/rights_catalogue.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The visible part of the tree in pixels; a longer or wider tree scrolls inside it.
constexpr int kTreeHeight = 360;
constexpr int kTreeWidth = 460;

}  // namespace

TRchtMut::TRchtMut(TAlgChldVen *owner, QWidget *maker, quint16 kindWord, const QString &caption, int tableId,
                   int openMode, const QStringList &keyValues, TOnChosen onClosed, std::vector<TRightsMenuItem> menu)
    : TRchtMut(owner, maker, kindWord, caption, tableId, openMode, keyValues, std::move(onClosed),
               TPresets{RightsFilePath(false), std::move(menu)})
{
}

// Both public ways in end here. The presets are in their members before Build runs, because the
// tree is made from m_menu and a first load already reads m_rightsFile.
TRchtMut::TRchtMut(TAlgChldVen *owner, QWidget *maker, quint16 kindWord, const QString &caption, int tableId,
                   int openMode, const QStringList &keyValues, TOnChosen onClosed, TPresets presets)
    : TAlgMut(owner), m_menu(std::move(presets.menu)), m_rightsFile(std::move(presets.rightsFile)),
      m_onClosed(std::move(onClosed))
{
    m_showHiddenItems = kindWord < 4;
    // Kind words 4, 5 and 6 become 1, 2 and 3: the same window without the hidden entries. So 6
    // opens as kind 3 with m_showHiddenItems false, while 3 itself stays 3 and shows them.
    const quint16 baseKind = kindWord < 4 ? kindWord : quint16(kindWord - 3);
    if (!Build(maker, baseKind, caption, tableId, openMode, keyValues) && Venster)
        Venster->close();
}

TRchtMut::~TRchtMut()
{
    if (m_onClosed) {
        QStringList key;
        key << GetFieldText(1);
        // The callback may look at the main window's state only; this window
        // is on its way out.
        TOnChosen callback = std::move(m_onClosed);
        callback(nullptr, nullptr, key);
    }
}

bool TRchtMut::Build(QWidget *maker, quint16 kindWord, const QString &caption, int tableId, int openMode,
                     const QStringList &keyValues)
{
    if (!OpenTables({TTableSpec(tableId)}) || !Tables().GetTable(tableId))
        return false;
    // All three fields are shown: the group "Volgt rechten van" names the
    // section the rights are read from and written to, so it is typed here.
    SetMainFields({1, 2, 3});
    // The record window gets an empty callback: the result is reported by the destructor alone.
    if (!Initialise(maker, tableId, openMode, caption, kindWord, TOnChosen(), true))
        return false;
    if (!LayoutFields(0, 0))
        return false;
    // Needs the labels placed by LayoutFields, as the tree's position is measured from them, and
    // must come before any load so there are boxes to draw in.
    BuildRightsTree(3);
    AddButtons();
    if (openMode != 0) {
        Venster->setWindowTitle(kindWord == 2 ? QStringLiteral("Verwijderen") : QStringLiteral("Muteren"));
        TSltlArr key;
        // Bounded by both sizes: surplus key values are dropped and missing ones stay empty.
        for (int i = 0; i < std::min<int>(int(keyValues.size()), int(key.size())); ++i)
            key[std::size_t(i)] = keyValues.at(i);
        // When the record is not found the window stays open with nothing loaded.
        if (LocateRecord(key))
            LoadRecord(*Table());
    } else {
        AddSearchButtons({1});
    }
    // Also covers the paths on which no record was loaded, where the boxes have not been drawn
    // yet.
    ShowTree();
    EnterField(CurrentField());
    return true;
}

void TRchtMut::BuildRightsTree(int row)
{
    m_tree.Build(m_menu, m_showHiddenItems);
    TMutLabel *place = ValueLabel(row);
    QWidget *parent = place ? place->parentWidget() : Venster.data();
    const int rowHeight = std::max(RowHeight(), 16);
    // The tree starts below the last field row, in the column of the
    // editors: over a row it would hide that row's caption and editor (the
    // description, and "Volgt rechten van" below it), and all three are
    // typed in.
    QPoint origin = place ? place->pos() + QPoint(0, 3) : QPoint(4, 4);
    if (place) {
        int bottom = place->geometry().bottom();
        for (int field = 1; field <= 3; ++field) {
            for (QWidget *label : {static_cast<QWidget *>(ValueLabel(field)), static_cast<QWidget *>(PromptLabel(field))}) {
                // Positions are only comparable within one parent, so labels placed elsewhere are
                // left out.
                if (label != nullptr && label->parentWidget() == parent)
                    bottom = std::max(bottom, label->geometry().bottom());
            }
        }
        origin.setY(bottom + 6);
    }

    m_treeArea = new QScrollArea(parent);
    m_treeArea->setObjectName(QStringLiteral("RightsTree"));
    auto *content = new QWidget(m_treeArea);
    int top = 0;
    int widest = 0;
    for (int i = 0; i < m_tree.Count(); ++i) {
        const TRightsTree::Entry &entry = m_tree.Entries().at(std::size_t(i));
        // With a row height of 16, level 0 starts at 0, level 1 at 46 and level 2 at 92.
        const int indent = entry.level * (rowHeight + 30);
        auto *write = new QCheckBox(content);
        write->setGeometry(indent, top, rowHeight - 3 + 4, rowHeight - 3);
        write->setToolTip(QStringLiteral("Wijzigen"));
        auto *read = new QCheckBox(entry.caption, content);
        read->setToolTip(QStringLiteral("Gebruiken"));
        const int readWidth = 40 * read->fontMetrics().horizontalAdvance(QLatin1Char('K'));
        read->setGeometry(indent + rowHeight, top, readWidth, rowHeight - 3);
        widest = std::max(widest, indent + rowHeight + readWidth);
        // The signal is clicked, not toggled, so only the user's action gets here and not the
        // setChecked calls of ShowTree. The captured index is the entry's place in the tree and in
        // both box lists, which must therefore stay in the same order.
        connect(write, &QCheckBox::clicked, this, [this, i](bool ticked) { BoxClicked(i, true, ticked); });
        connect(read, &QCheckBox::clicked, this, [this, i](bool ticked) { BoxClicked(i, false, ticked); });
        m_writeBoxes.push_back(write);
        m_readBoxes.push_back(read);
        top += rowHeight;
    }
    content->resize(widest, top + 2 * rowHeight);
    m_treeArea->setWidget(content);
    m_treeArea->setGeometry(origin.x(), origin.y(), kTreeWidth, kTreeHeight);
    m_treeArea->show();

    // Room for the tree in its parent and in the window.
    if (parent && parent != Venster.data()) {
        const QSize needed(origin.x() + kTreeWidth + 4, origin.y() + kTreeHeight + 4);
        parent->setMinimumSize(parent->minimumSize().expandedTo(needed));
        parent->resize(parent->size().expandedTo(needed));
    }
    const QRect frame = Venster->FrameGeometry();
    const int placeTop = place ? place->y() : 0;
    // The window grows by the tree and by the distance the tree was moved down. With the value
    // label at 50 and the tree at 126, that is 360 + 76 = 436 pixels.
    Venster->SetFrameGeometry(frame.left(), frame.top(), std::max(frame.width(), origin.x() + kTreeWidth + 40),
                              frame.height() + kTreeHeight + std::max(origin.y() - placeTop, 0));
}

void TRchtMut::AddButtons()
{
    QWidget *bar = ButtonBar();
    if (!bar)
        return;
    int left = 0;
    for (QWidget *child : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden rather than isVisible: children of a window that is not on screen yet are not
        // visible, but still take up room.
        if (!child->isHidden())
            left = std::max(left, child->geometry().right() + 1);
    }
    const int height = std::max(bar->height() - 2, 22);
    m_tickAll = AddButton(Venster, bar, QStringLiteral("&Alles Aanvinken"), 110, height, left);
    m_clearAll = AddButton(Venster, bar, QStringLiteral("&Alles Uitvinken"), 110, height, left);
    for (QPushButton *button : {m_tickAll, m_clearAll})
        button->show();
    connect(m_tickAll, &QPushButton::clicked, this, [this] {
        m_tree.TickAll(true);
        ShowTree();
        SetChanged(true);
    });
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        m_tree.TickAll(false);
        ShowTree();
        SetChanged(true);
    });
}

void TRchtMut::BoxClicked(int index, bool write, bool ticked)
{
    if (write)
        m_tree.WriteBoxClicked(index, ticked);
    else
        m_tree.ReadBoxClicked(index, ticked);
    // Redraws every box, since one click can change other entries as well.
    ShowTree();
    SetChanged(true);
}

void TRchtMut::ShowTree()
{
    // The second bound keeps a redraw within the boxes made so far.
    for (int i = 0; i < m_tree.Count() && i < BoxCount(); ++i) {
        const TRightsTree::Entry &entry = m_tree.Entries().at(std::size_t(i));
        const QSignalBlocker writeBlocker(WriteBox(i));
        const QSignalBlocker readBlocker(ReadBox(i));
        WriteBox(i)->setEnabled(entry.writeEnabled);
        WriteBox(i)->setChecked(entry.writeTicked);
        ReadBox(i)->setEnabled(entry.readEnabled);
        ReadBox(i)->setChecked(entry.readTicked);
    }
}

QString TRchtMut::SectionName()
{
    // A table with fewer than two fields has no group, so the user's own name is used. With
    // "USER1" in field 1 and "OFFICE" in field 2 the section is "OFFICE"; with field 2 blank it is
    // "USER1".
    const QString group = Table() && Table()->FieldCount() >= 2 ? GetFieldText(2) : QString();
    return IsBlank(group) ? GetFieldText(1) : group;
}

void TRchtMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    // The number selects the action: 1 reads the section, 2 writes it and 3 erases it.
    ReadWriteRightsFile(SectionName(), m_rights, 1, m_rightsFile);
    m_tree.ShowRights(m_rights);
    ShowTree();
    // Comes last, so that filling the fields and boxes does not count as an edit.
    SetChanged(false);
}

bool TRchtMut::WriteRecord()
{
    const QString section = SectionName();
    // The section as it stands now: keys the tree does not show stay, also
    // when the record was not loaded (a user new to the table).
    TStrList stored;
    ReadWriteRightsFile(section, stored, 1, m_rightsFile);
    TStrList rights = MergeRights(m_tree.CollectRights(), stored);
    // The rights go first: if they cannot be stored, the record is not written either.
    if (!ReadWriteRightsFile(section, rights, 2, m_rightsFile))
        return false;
    m_rights = rights;
    const QString user = GetFieldText(1);
    // Case and outer spaces are ignored, so "user1 " and "USER1" count as the same section and the
    // one just written is not taken for a leftover.
    if (section.trimmed().compare(user.trimmed(), Qt::CaseInsensitive) != 0) {
        TStrList own;
        RightsFileForUser(user, own, 3);
    }
    return TAlgMut::WriteRecord();
}

void TRchtMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    // The rights are emptied as a whole, whatever range of fields is cleared.
    m_rights = TStrList();
    m_tree.ShowRights(m_rights);
    ShowTree();
    SetChanged(false);
}

void TRchtMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    TAlgMut::BeforeDelete(keyValues, keyFields);
    TStrList erased;
    // Erases by field 1 and not by SectionName, so deleting a user who follows a group leaves the
    // group's section to its other users.
    ReadWriteRightsFile(GetFieldText(1), erased, 3, m_rightsFile);
}

// Opens in mode 0 without key values, so no record is loaded at the start and the search button is
// added.
TPDARchtMut::TPDARchtMut(TAlgChldVen *owner, const QString &rightsFile, std::vector<TRightsMenuItem> menu,
                         QWidget *maker, quint16 kindWord, const QString &caption, int tableId, TOnChosen onClosed)
    : TRchtMut(owner, maker, kindWord, caption, tableId, 0, QStringList(), std::move(onClosed),
               TPresets{rightsFile, std::move(menu)})
{
    // A failed build has already closed the window in the base constructor, so it is only enlarged
    // while it is there and not closing.
    if (Venster && !Venster->IsClosing()) {
        const QRect frame = Venster->FrameGeometry();
        Venster->SetFrameGeometry(frame.left(), frame.top(), frame.width(), frame.height() + 50);
    }
}
