/*
 * Measures how wide each field marker of a layout prints and runs the windows in which layout
 * lines and field definitions are edited. The definition lines go through the layout printer's
 * check, and its result is used twice: the end of each line gives a width, and the lines
 * themselves fill the list of defined fields. A layout window has to measure before it reloads its
 * text, because the shown lines are padded with the widths measured last. Tab opens the field
 * list, whose choice comes back through ReceiveChoice and is inserted as a marker reference.
 */
#include "apps/kalvor32/ui/layout_text_editors.h"

#include "apps/kalvor32/ui/layout_printers.h"
#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "printing/engine/layout_printer.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/file_viewer_memo.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The tool's registry holds its own tables only; a grower's table that a
// DBVELD line names is added once the dictionary knows it, as the run does
// when it opens it, so the check opens it and measures its field instead of
// listing a warning marker.
void RegisterDefinedTables(const QStringList &definitionLines)
{
    if (!TableNames)
        return;
    for (const QString &line : definitionLines) {
        // "12=DBVELD,klant,naam" gives the definition "DBVELD,klant,naam" and from that the table
        // "KLANT". A line without "=" gives an empty definition and is skipped.
        const QString definition = line.section(u'=', 1).trimmed();
        if (!definition.startsWith(u"DBVELD,"_s, Qt::CaseInsensitive))
            continue;
        const QString table = definition.section(u',', 1, 1).trimmed().toUpper();
        QString directoryKey;
        if (!table.isEmpty() && TableIdOf(table) < 0 && DictionaryTableRecord(table, directoryKey))
            TableNames->Add(table);
    }
}

} // namespace

TMarkerWidths MeasureLayoutMarkers(const QStringList &definitionLines, QStringList *markerLines)
{
    RegisterDefinedTables(definitionLines);
    const auto printer = MakeKalvorLayoutPrinter(TKalvorLayout::Form, nullptr);
    const QStringList lines = printer->CheckDefinitions(definitionLines.join(u"\r\n"_s));
    TMarkerWidths widths;
    for (const QString &line : lines)
        widths.push_back(line.right(4).trimmed().toInt());
    if (markerLines != nullptr)
        *markerLines = lines;
    return widths;
}

// The item goes only into an empty menu, so a second call for the same menu adds nothing. The
// connection ends when context is destroyed, which matters when show captures that object.
void AddFieldDefinitionHelpItem(QMenu *help, QObject *context, std::function<void()> show)
{
    if (help == nullptr)
        return;
    help->menuAction()->setVisible(true);
    if (help->actions().isEmpty()) {
        QAction *item = help->addAction(u"Veld Definities"_s);
        QObject::connect(item, &QAction::triggered, context, std::move(show));
    }
}

TAlgChldVen *OpenFieldDefinitionHelp(QWidget *owner, QWidget *maker, const QString &helpFolder)
{
    const QString folder = helpFolder.isEmpty() ? QCoreApplication::applicationDirPath() : helpFolder;
    const QString path = QDir(folder).filePath(u"FORMVELD.HLP"_s);
    if (!QFileInfo::exists(path))
        return nullptr;
    return OpenWorkerWindow<TFilMmo>(owner, maker, path, u"Veld Definities"_s, 80, 20);
}

TMarkerRglMmo::TMarkerRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines,
    TLinesSaved onSaved, const QString &caption, int columns, int lineCount, int left, int top, int fieldListLeft)
    : TRglMmo(owner, maker, listOwner, lines, std::move(onSaved), u"Courier New,10,Normaal"_s, caption, columns,
        lineCount, left, top, 13, false)
    , m_fieldListLeft(fieldListLeft)
{
    // The base constructor can end without a usable window, so the memo is touched only when there
    // is one that is not closing.
    if (Venster && !Venster->IsClosing())
        Memo()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TMarkerRglMmo::MeasureMarkers(const QStringList &definitionLines)
{
    m_widths = MeasureLayoutMarkers(definitionLines, &m_markerLines);
}

void TMarkerRglMmo::CloseFieldList()
{
    if (m_fieldList)
        m_fieldList->close();
    m_fieldList = nullptr;
}

bool TMarkerRglMmo::MemoKeyDown(QKeyEvent *event)
{
    // Only Tab without modifiers opens the list. ChooseDefinedField returns true even when there
    // are no markers, so a plain Tab is not passed on to TRglMmo.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier)
        return ChooseDefinedField();
    return TRglMmo::MemoKeyDown(event);
}

bool TMarkerRglMmo::ChooseDefinedField()
{
    // An earlier list goes first, so no more than one is open and m_fieldList refers to the
    // newest.
    CloseFieldList();
    if (m_markerLines.isEmpty())
        return true;
    // The marker lines hold number, name and width in these columns.
    TIntList widths;
    widths.Add(4);
    widths.Add(36);
    widths.Add(4);
    // The place under the caret is turned into the owner's client coordinates and moved down by
    // one line height, so the list leaves the caret's line readable.
    const QPoint caret = Memo()->viewport()->mapToGlobal(Memo()->cursorRect().bottomLeft());
    const int top = OwnerClientPoint(caret).y() + HelperLineHeight();
    const std::array<quint16, 3> switches { 0, 0, 0 };
    m_fieldList = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, m_fieldListLeft,
        u"Gedefiniëerde Velden"_s, 1, QString(), m_markerLines, widths, u"ANaN"_s, 1,
        std::span<const quint16>(switches), ChoiceCallbackOf(this));
    if (m_fieldList)
        Helper = m_fieldList.data();
    return true;
}

void TMarkerRglMmo::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
    const QString &fieldText)
{
    // The field list is filled from text lines and not from a table; a choice that does have a
    // table, or another tag, belongs to the base class.
    if (table != nullptr || tag != 1) {
        TRglMmo::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    InsertDefinedField(fieldText.left(4).trimmed().toInt());
}

void TMarkerRglMmo::InsertDefinedField(int marker)
{
    const QString reference = DefinedFieldReference(marker, m_widths);
    if (reference.isEmpty())
        return;
    Memo()->insertPlainText(reference);
    Memo()->setFocus();
}

TLayoRglMmo::TLayoRglMmo(TAlgChldVen *owner, QWidget *maker, const QStringList &definitionLines, TLinesSaved onSaved,
    QObject *listOwner, QStringList *lines, const QString &caption, int columns, int lineCount, int left, int top)
    : TMarkerRglMmo(owner, maker, listOwner, lines, std::move(onSaved), caption, columns, lineCount, left, top,
        4 + 36 + 4 + 2)
{
    if (!Venster || Venster->IsClosing())
        return;
    // Measured and loaded here because a virtual call made while TRglMmo is being constructed
    // cannot reach the ShownLines override that pads the text.
    MeasureMarkers(definitionLines);
    ReloadText();
}

void TLayoRglMmo::RefreshLayoutText(const QStringList &definitionLines, const QString &caption)
{
    // The open list still shows the previous record's markers, so it is closed before they are
    // replaced.
    CloseFieldList();
    MeasureMarkers(definitionLines);
    ReloadText(caption);
}

TVldnRglMmo::TVldnRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines,
    TLinesSaved onSaved, const QString &caption, int columns, int lineCount, int left, int top,
    const QString &helpFolder)
    : TRglMmo(owner, maker, listOwner, lines, std::move(onSaved), u"Courier New,10,Normaal"_s, caption, columns,
        lineCount, left, top, 13)
    , m_helpFolder(helpFolder.isEmpty() ? QCoreApplication::applicationDirPath() : helpFolder)
{
    // While the base class is constructed a virtual call does not reach this InitMenu, and
    // m_helpFolder is not set yet, so the menu is set up from here.
    if (Venster && !Venster->IsClosing())
        InitMenu();
}

void TVldnRglMmo::InitMenu()
{
    TRglMmo::InitMenu();
    if (!Venster)
        return;
    AddFieldDefinitionHelpItem(Venster->Help1, this, [this] { ShowFieldHelp(); });
}

TAlgChldVen *TVldnRglMmo::ShowFieldHelp()
{
    return OpenFieldDefinitionHelp(Eignr.data(), Venster.data(), m_helpFolder);
}
