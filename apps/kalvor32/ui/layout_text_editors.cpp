#include "apps/kalvor32/ui/layout_text_editors.h"

#include "apps/kalvor32/ui/layout_printers.h"
#include "printing/engine/layout_printer.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

using namespace Qt::StringLiterals;

TMarkerWidths MeasureLayoutMarkers(const QStringList &definitionLines, QStringList *markerLines)
{
    const auto printer = MakeKalvorLayoutPrinter(TKalvorLayout::Form, nullptr);
    const QStringList lines = printer->CheckDefinitions(definitionLines.join(u"\r\n"_s));
    TMarkerWidths widths;
    for (const QString &line : lines)
        widths.push_back(line.right(4).trimmed().toInt());
    if (markerLines != nullptr)
        *markerLines = lines;
    return widths;
}

TLayoRglMmo::TLayoRglMmo(TAlgChldVen *owner, QWidget *maker, const QStringList &definitionLines, TLinesSaved onSaved,
    QObject *listOwner, QStringList *lines, const QString &caption, int columns, int lineCount, int left, int top)
    : TRglMmo(owner, maker, listOwner, lines, std::move(onSaved), u"Courier New,10,Normaal"_s, caption, columns,
        lineCount, left, top, 13, false)
{
    if (!Venster || Venster->IsClosing())
        return;
    Memo()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_widths = MeasureLayoutMarkers(definitionLines, &m_markerLines);
    ReloadText();
}

void TLayoRglMmo::RefreshLayoutText(const QStringList &definitionLines, const QString &caption)
{
    m_widths = MeasureLayoutMarkers(definitionLines, &m_markerLines);
    ReloadText(caption);
}
