#include "apps/kalvor32/ui/selection_layout_editor.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/layout_text_editors.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Memo lines as the tables keep them: CR LF between lines.
QStringList SplitMemo(const QString &text)
{
    if (text.isEmpty())
        return {};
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

TSelLayoMmo::TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, const QString &selectionCode,
    const QStringList &definitionLines, const QStringList &layoutLines, const QString &caption)
    : TRglMmo(
        owner, maker, this, &m_layoutLines, [this] { WriteHeader(); }, u"Courier New,10,Normaal"_s, caption, 80, 20, -1,
        -1, 13, false)
    , m_code(selectionCode)
    , m_definitionLines(definitionLines)
    , m_layoutLines(layoutLines)
{
    if (!Venster || Venster->IsClosing())
        return;
    Memo()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Measure();
    ReloadText();
}

TSelLayoMmo::TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *layoutLines,
    const QStringList &definitionLines, TLinesSaved onSaved, const QString &caption, int left, int top)
    : TRglMmo(owner, maker, listOwner, layoutLines, std::move(onSaved), u"Courier New,10,Normaal"_s, caption, 80, 20,
        left, top, 13, false)
    , m_definitionLines(definitionLines)
{
    if (!Venster || Venster->IsClosing())
        return;
    Memo()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    m_definitionLines = definitionLines;
    Measure();
    ReloadText(caption);
}

void TSelLayoMmo::CloseFieldList()
{
    if (m_fieldList)
        m_fieldList->close();
    m_fieldList = nullptr;
}

bool TSelLayoMmo::MemoKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier)
        return ChooseDefinedField();
    return TRglMmo::MemoKeyDown(event);
}

bool TSelLayoMmo::ChooseDefinedField()
{
    CloseFieldList();
    if (m_markerLines.isEmpty())
        return true;
    // The marker lines hold number, name and width in these columns.
    TIntList widths;
    widths.Add(4);
    widths.Add(36);
    widths.Add(4);
    const QPoint caret = Memo()->viewport()->mapToGlobal(Memo()->cursorRect().bottomLeft());
    const int top = OwnerClientPoint(caret).y() + HelperLineHeight();
    const std::array<quint16, 3> switches { 0, 0, 0 };
    m_fieldList = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, 50, u"Gedefiniëerde Velden"_s, 1,
        QString(), m_markerLines, widths, u"ANaN"_s, 1, std::span<const quint16>(switches), ChoiceCallbackOf(this));
    if (m_fieldList)
        Helper = m_fieldList.data();
    return true;
}

void TSelLayoMmo::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
    const QString &fieldText)
{
    if (table != nullptr || tag != 1) {
        TRglMmo::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    InsertDefinedField(fieldText.left(4).trimmed().toInt());
}

void TSelLayoMmo::InsertDefinedField(int marker)
{
    const QString reference = DefinedFieldReference(marker, m_widths);
    if (reference.isEmpty())
        return;
    Memo()->insertPlainText(reference);
    Memo()->setFocus();
}

void TSelLayoMmo::Measure()
{
    // A table a DBVELD line names that cannot be opened gives no markers:
    // the text is then edited without padding.
    m_widths = MeasureLayoutMarkers(m_definitionLines, &m_markerLines);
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
        seldef->SetFieldText(kSelLayout, m_layoutLines.join(u"\r\n"_s) + (m_layoutLines.isEmpty() ? u""_s : u"\r\n"_s));
        seldef->Post();
    } catch (const std::exception &error) {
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
