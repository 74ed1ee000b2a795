#pragma once

// TAlgKop: the record window of a header (a sales order, an offer, a
// purchase order, a goods receipt, a received electronic order) whose lines
// are edited in a second window, the lines window, that the header window
// opens and keeps as RglTbl.
//
// What it adds to TAlgMut (windows/ui/record_edit.h): a "Regels" button
// between "Bewaar" and "Verwijder" (the bar reads Esc, "Bewaar", "Regels",
// "Verwijder"); a save from the keyboard (F7, Ctrl+S, Enter on the last
// field) keeps the header in the window and opens its lines, a save from
// "Bewaar" only stores it; a header is deleted only through its lines
// window, which deletes the lines first and reports back (LinesClosed); the
// header window does not close while its lines window refuses to. No browse
// panel. A window for one record (open mode not 0) has neither "Regels" nor
// "Verwijder" and saves and closes as every record window does.
//
// The lines window is a table browse (TAlgTbl, windows/ui/table_browse.h)
// of the lines table. A subclass creates it in CreateLinesWindow, normally
// with OpenLinesWindowOf<W> for its TAlgTbl descendant W, whose constructor
// takes the browse family's arguments: the header window as maker, a top
// below the header's second row, the lines table, the header window's open
// mode as colour scheme, the caption + " - Regels", the mode as kind word
// (1 edit: it may save; 2 delete: it may delete), the header's field values
// as key values (item N = header field N) and LinesClosed as its callback.
// A lines window already open is told of the header instead
// (TAlgTbl::HeaderChanged with the mode and the header record); TAlgTbl's
// own HeaderChanged cancels and closes the browse, so a lines browse that
// is to follow the header overrides it and reloads when the key changed.
//
// A header deleted through its lines window goes through the record
// window's one delete routine (TRecordEditModel::DeleteStoredRecord, through
// header_lines::DeleteHeaderOfLines): the reference check runs again and
// BeforeDelete removes what depends on the header; a header that another
// table came to refer to meanwhile stays, with the reference message.
//
// Window thread only. The worker is owned by its window; RglTbl is a
// reference to another window, checked with IsOwnHelper before every use.

#include "core/lists.h"
#include "windows/header_lines.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/table_browse.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QPushButton;

// What the lines window reports when it ends: the lines window, the key
// values it was given (the header's field values), and how it ended (1
// saved, 2 deleted, 3 saved after its closing question).
using TLinesClosed = TBrowseChosen;

// The arguments a header window gives a new lines window.
struct TLinesRequest {
    QWidget *owner = nullptr; // the header window's owner, the main window
    QWidget *maker = nullptr; // the header window
    int top = -1; // negative: no preference
    int left = -1;
    int tableId = 0; // the lines table
    int colourScheme = 0; // the header window's open mode
    QString caption; // header caption + " - Regels"
    quint16 kindWord = header_lines::kLinesEdit; // the mode
    QStringList headerValues; // item N = header field N, item 0 empty
    TLinesClosed onClosed;
};

class TAlgKop : public TAlgMut {
    Q_OBJECT

public:
    // The record worker's construction, then the "Regels" button on the bar
    // and "Verwijder" one button width to the right of it.
    explicit TAlgKop(TAlgChldVen *owner);
    ~TAlgKop() override;

    // The lines window; none when none is open.
    QPointer<TAlgChldVen> RglTbl;

    // ---- building ----
    // The inherited one; no browse panel; a window for one record neither
    // deletes nor offers the lines.
    bool Initialise(QWidget *maker, int tableId, int openMode, const QString &caption,
        quint16 kindWord, TOnChosen onChosen, bool keyed) override;
    // The inherited one, then the lines button when offered.
    bool LayoutFields(int top, int left) override;

    // ---- record operations ----
    void Save() override;
    // Deleting a header goes through its lines window: OpenLines(2).
    void Delete() override;

    // ---- the lines ----
    // 1 opens the lines for editing, 2 for deleting the whole order.
    virtual void OpenLines(int mode);
    // Creates the lines window or hands the header to an open one; the base
    // opens nothing and answers false (every header window overrides it).
    virtual bool CreateLinesWindow(int mode);
    // The lines window's callback when it ends; only mode 2 (the lines
    // deleted) does something here: the header is deleted too.
    virtual void LinesClosed(QWidget *sender, const TStrList &headerValues, int mode);
    // The live lines window's answer whether it may close; true without one
    // and on any error.
    virtual bool LinesMayClose();
    // Closes the live lines window without questions; RglTbl is cleared.
    void CloseLines();

    // ---- window events ----
    bool FormCloseQuery() override;
    void FormClose(TCloseAction &action) override;

    // ---- state ----
    bool LinesAllowed() const { return m_linesAllowed; }
    QPushButton *LinesButton() const { return m_linesButton; }
    // The browse of the live lines window; none when there is none.
    TAlgTbl *LinesBrowse() const;

protected:
    void WireEvents() override;

    // The request for a new lines window of the lines table in the mode.
    TLinesRequest MakeLinesRequest(int mode, int linesTableId);
    // The shared part of CreateLinesWindow: an open lines window is told
    // that the header changed (and starts its delete in mode 2); otherwise
    // open(request) creates a new one, which becomes RglTbl, and in mode 2
    // its delete starts at once. True when a lines window took the header.
    // The header record is looked up by the built key first, so the browse
    // is told of it positioned on it.
    bool OpenLinesWindow(int mode, int linesTableId,
        const std::function<TAlgChldVen *(const TLinesRequest &)> &open);
    template <class W> bool OpenLinesWindowOf(int mode, int linesTableId)
    {
        return OpenLinesWindow(mode, linesTableId, [](const TLinesRequest &r) {
            return OpenWorkerWindow<W>(r.owner, r.maker, r.top, r.left, r.tableId, r.colourScheme,
                r.caption, r.kindWord, r.headerValues, r.onClosed);
        });
    }

private:
    void LinesButtonClick();

    QPushButton *m_linesButton = nullptr;
    bool m_linesAllowed = false;
};
