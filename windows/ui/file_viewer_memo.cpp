/*
 * Loads a text file into a memo window entirely within the constructor: open, build, decode, fill,
 * show. A failure in the first two closes the window and skips the rest.
 */
#include "windows/ui/file_viewer_memo.h"

#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString DecodeText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error too: a final lone byte E9
    // sends the whole text to Windows-1252, where it reads é.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? QString(ansi(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

TFilMmo::TFilMmo(TAlgChldVen *owner, QWidget *maker, const QString &filePath, const QString &caption, int columns,
    int lineCount, int left, int top)
    : TAlgMmo(owner)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || !Initialise(maker, top, left, lineCount, columns, caption, 1)) {
        Venster->close();
        return;
    }
    QString text = DecodeText(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Memo()->setPlainText(text);
    Memo()->document()->setModified(false);
    Memo()->show();
    ShowAsMdiChild();
    Memo()->setFocus();
}
