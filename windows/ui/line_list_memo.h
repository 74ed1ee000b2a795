#pragma once

// TRglMmo: the memo window over a list of lines that its owner keeps (the
// definition lines of a layout, the layout lines of a selection). Saving
// copies the text into the list and calls the owner's callback, which
// writes the record the list belongs to; taking over a changed text (the
// owner saves or closes first) copies it without the callback.
//
// ShownLines and StoredLines turn the list into the memo's text and back;
// the base shows the lines as they are, descendants (the layout editors)
// add and remove their padding there.
//
// The list belongs to the owner: the window touches it only while the
// owner object given with it lives. Window thread only.

#include "windows/ui/memo_worker.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class TRglMmo : public TAlgMmo {
    Q_OBJECT
public:
    using TLinesSaved = std::function<void()>;

    // font: a font text such as "Courier New,10,Normaal" (empty: the
    // window's); mode as TAlgMmo's (13: editable, no wrap, vertical bar).
    TRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines, TLinesSaved onSaved,
        const QString &font, const QString &caption, int columns, int lineCount, int left, int top, int mode = 13);

    // The owner's list shown again (another record was loaded); unchanged.
    void ReloadText(const QString &caption = QString());
    // A changed text copied into the list; true when there was one.
    bool TakeOverText();
    bool StoreText() override;

protected:
    // The constructor loads nothing: descendants load through ReloadText
    // once their own members are set.
    TRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines, TLinesSaved onSaved,
        const QString &font, const QString &caption, int columns, int lineCount, int left, int top, int mode,
        bool load);
    virtual QStringList ShownLines(const QStringList &lines) { return lines; }
    virtual QStringList StoredLines(const QStringList &shown) { return shown; }
    QStringList *Lines() const { return m_listOwner ? m_lines : nullptr; }

private:
    void CopyIntoList();

    QPointer<QObject> m_listOwner;
    QStringList *m_lines = nullptr;
    TLinesSaved m_onSaved;
};
