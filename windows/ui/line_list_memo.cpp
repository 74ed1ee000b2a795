/*
 * Edits a list of lines as one text: the list is joined with line feeds into the editor, and
 * saving or taking over splits the text and writes it back through the matching conversion.
 * Lines() gives null once the owner object is gone, and then neither direction touches the list.
 * Loading and copying back both end with the document marked unmodified, the flag by which
 * TakeOverText decides.
 */
#include "windows/ui/line_list_memo.h"

#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

TRglMmo::TRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines, TLinesSaved onSaved,
    const QString &font, const QString &caption, int columns, int lineCount, int left, int top, int mode)
    : TRglMmo(
        owner, maker, listOwner, lines, std::move(onSaved), font, caption, columns, lineCount, left, top, mode, true)
{
}

TRglMmo::TRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines, TLinesSaved onSaved,
    const QString &font, const QString &caption, int columns, int lineCount, int left, int top, int mode, bool load)
    : TAlgMmo(owner)
    , m_listOwner(listOwner)
    , m_lines(lines)
    , m_onSaved(std::move(onSaved))
{
    // The font must be set before Initialise, which measures the window's font to turn lines and
    // columns into pixels.
    if (!font.isEmpty()) {
        QFont f = Venster->font();
        TextToFont(font, f);
        Venster->setFont(f);
        Memo()->setFont(f);
    }
    if (!Initialise(maker, top, left, lineCount, columns, caption, mode)) {
        Venster->close();
        return;
    }
    // Without the wiring the window took no keys of its own (Esc, F7, the
    // descendants' Tab) and closed without asking about a changed text.
    WireEvents();
    // Inside this constructor a virtual call reaches this class's ShownLines and not a
    // descendant's.
    if (load)
        ReloadText();
    Memo()->show();
    ShowAsMdiChild();
    Memo()->setFocus();
}

void TRglMmo::ReloadText(const QString &caption)
{
    if (!caption.isEmpty() && Venster)
        Venster->setWindowTitle(caption);
    const QStringList *lines = Lines();
    Memo()->setPlainText(ShownLines(lines != nullptr ? *lines : QStringList()).join(QLatin1Char('\n')));
    Memo()->document()->setModified(false);
    QTextCursor cursor = Memo()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    Memo()->setTextCursor(cursor);
}

void TRglMmo::CopyIntoList()
{
    if (QStringList *lines = Lines()) {
        // A last empty line of the editor is no line of the list.
        QStringList shown = Memo()->toPlainText().split(QLatin1Char('\n'));
        // "a\nb\n" splits into "a", "b" and "" and is kept as two lines; an empty editor splits
        // into one empty string and gives an empty list.
        if (!shown.isEmpty() && shown.last().isEmpty())
            shown.removeLast();
        *lines = StoredLines(shown);
    }
    Memo()->document()->setModified(false);
}

bool TRglMmo::TakeOverText()
{
    if (!Modified())
        return false;
    CopyIntoList();
    return true;
}

bool TRglMmo::StoreText()
{
    CopyIntoList();
    // The callback is skipped once the owner object is gone.
    if (m_onSaved && m_listOwner)
        m_onSaved();
    return true;
}
