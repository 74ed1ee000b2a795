/*
 * Shows the layout memo of a selection definition as text and stores it back in the SELDEF header.
 * The window edits one list of lines, either its own copy or the caller's. With its own copy the
 * store step is WriteHeader, which opens SELDEF again and looks the header up by code; with the
 * caller's list it is the callback passed in. The marker definitions must be in place and measured
 * before the text is loaded.
 */
#include "apps/kalvor32/ui/selection_layout_editor.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/layout_text_editors.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "windows/ui/child_window.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Memo lines as the tables keep them: CR LF between lines.
QStringList SplitMemo(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Memo text of "a" and "b", each closed by a line end, splits into "a", "b" and an empty item;
    // only that last item is dropped, so further blank lines at the end are kept.
    QStringList lines = text.split(QRegularExpression(u"\r\n|\n"_s));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool OpenSeldef(TDbList &tables, TDbfTb *&seldef)
{
    seldef = nullptr;
    if (OpenDbfTbls(nullptr, { TTableSpec(TableIdSELDEF) }, false, tables))
        seldef = tables.GetTable(TableIdSELDEF);
    return seldef != nullptr;
}

} // namespace

// The base receives the address of m_layoutLines before that member is built, so the list may not
// be read until the member list has run; the text is loaded in the constructor body for that
// reason.
TSelLayoMmo::TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, const QString &selectionCode,
    const QStringList &definitionLines, const QStringList &layoutLines, const QString &caption)
    : TMarkerRglMmo(owner, maker, this, &m_layoutLines, [this] { WriteHeader(); }, caption, 80, 20, -1, -1, 50)
    , m_code(selectionCode)
    , m_definitionLines(definitionLines)
    , m_layoutLines(layoutLines)
{
    if (!Venster || Venster->IsClosing())
        return;
    Measure();
    ReloadText();
}

TSelLayoMmo::TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *layoutLines,
    const QStringList &definitionLines, TLinesSaved onSaved, const QString &caption, int left, int top)
    : TMarkerRglMmo(owner, maker, listOwner, layoutLines, std::move(onSaved), caption, 80, 20, left, top, 50)
    , m_definitionLines(definitionLines)
{
    if (!Venster || Venster->IsClosing())
        return;
    Measure();
    ReloadText();
}

const QStringList &TSelLayoMmo::LayoutLines() const
{
    const QStringList *lines = Lines();
    return lines != nullptr ? *lines : m_layoutLines;
}

void TSelLayoMmo::RefreshLayoutText(const QStringList &definitionLines, const QString &caption)
{
    CloseFieldList();
    // The new definitions go in first because Measure reads them; the text is reloaded last so
    // that it is shown with the new widths.
    m_definitionLines = definitionLines;
    Measure();
    ReloadText(caption);
}

void TSelLayoMmo::Measure()
{
    MeasureMarkers(m_definitionLines);
}

void TSelLayoMmo::WriteHeader()
{
    TDbList tables;
    TDbfTb *seldef = nullptr;
    try {
        if (!OpenSeldef(tables, seldef))
            return;
        if (!FindSelectionHeader(*seldef, m_code)) {
            ShowMessageWindow(u"Selectie-Definitie "_s + m_code.trimmed() + u" Niet Gevonden"_s, 0);
            return;
        }
        seldef->EditWithRetry(3000);
        // The last line is closed by CR LF too, which SplitMemo takes off again on reading; an
        // empty list is stored as empty text.
        seldef->SetFieldText(kSelLayout, m_layoutLines.join(u"\r\n"_s) + (m_layoutLines.isEmpty() ? u""_s : u"\r\n"_s));
        seldef->Post();
    } catch (const std::exception &error) {
        // The inner try keeps a failing Cancel from replacing the first error, which is the one
        // shown.
        if (seldef != nullptr) {
            try {
                seldef->Cancel();
            } catch (const std::exception &) {
            }
        }
        ShowGlyphMessage(
            3, u"Het bewaren van de LayOut is niet gelukt."_s, QStringList { QString::fromUtf8(error.what()) }, 0);
    }
}

void OpenSelectionLayoutEditor(QWidget *owner, const QString &selectionCode)
{
    QStringList definitions;
    QStringList layout;
    QString description;
    {
        TDbList tables;
        TDbfTb *seldef = nullptr;
        if (!OpenSeldef(tables, seldef))
            return;
        if (!FindSelectionHeader(*seldef, selectionCode)) {
            ShowMessageWindow(u"Selectie-Definitie "_s + selectionCode.trimmed() + u" Niet Gevonden"_s, 0);
            return;
        }
        description = seldef->GetFieldText(kSelName).trimmed();
        layout = SplitMemo(seldef->GetFieldText(kSelLayout));
        definitions = SelectionDefinitionLines(*seldef, selectionCode);
    }
    OpenWorkerWindow<TSelLayoMmo>(
        owner, owner, selectionCode, definitions, layout, u"LayOut voor Selectie:  "_s + description);
}
