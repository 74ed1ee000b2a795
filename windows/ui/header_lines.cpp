/*
 * Keeps a header record and its separate lines window working as a pair. OpenLines checks the
 * fields and calls CreateLinesWindow, whose shared part, OpenLinesWindow, either tells the live
 * browse of the header or opens a new window and stores it in RglTbl. When the lines end after a
 * delete, LinesClosed removes the header record as well. Closing runs in two stages:
 * FormCloseQuery settles the header's own changes and then asks the lines window, and FormClose
 * closes the lines before the base does its part.
 */
#include "windows/ui/header_lines.h"

#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

using namespace header_lines;

TAlgKop::TAlgKop(TAlgChldVen *owner)
    : TAlgMut(owner)
{
    // The record worker built its bar in its own constructor; the lines
    // button takes the place of "Verwijder", which moves one width on.
    const QRect remove = m_button2->geometry();
    int left = remove.x();
    // AddButton moves left on past the new button, and the next step relies on that: with x 200
    // and width 80, m_button2 ends up at 280.
    m_linesButton = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Regels"), remove.width(),
        remove.height(), left);
    m_button2->move(left, remove.y());
    if (m_sparePanel != nullptr)
        m_sparePanel->move(m_button2->geometry().right() + 1 + RowHeight(), m_sparePanel->y());
}

TAlgKop::~TAlgKop() = default;

bool TAlgKop::Initialise(QWidget *maker, int tableId, int openMode, const QString &caption,
    quint16 kindWord, TOnChosen onChosen, bool keyed)
{
    const bool ok = TAlgMut::Initialise(
        maker, tableId, openMode, caption, kindWord, std::move(onChosen), keyed);
    SetBrowsePanelShown(false);
    if (openMode != 0)
        SetMayDelete(false);
    // Besides showing the button, this flag decides whether a keyboard save goes on to the lines.
    m_linesAllowed = openMode == 0;
    return ok;
}

bool TAlgKop::LayoutFields(int top, int left)
{
    const bool ok = TAlgMut::LayoutFields(top, left);
    m_linesButton->setVisible(m_linesAllowed);
    return ok;
}

void TAlgKop::WireEvents()
{
    connect(m_linesButton, &QPushButton::clicked, this, &TAlgKop::LinesButtonClick);
    TAlgMut::WireEvents();
}

void TAlgKop::LinesButtonClick()
{
    // OpenLines can ask questions and open windows, so this window and its button may be gone when
    // it returns. The guarded pointer is tested before the button is enabled again, and disabling
    // it first keeps a second click from starting OpenLines twice.
    QPointer<QPushButton> button = m_linesButton;
    button->setEnabled(false);
    OpenLines(kLinesEdit);
    if (button)
        button->setEnabled(true);
}

// ---- saving and deleting ----

void TAlgKop::Save()
{
    // A window for one record saves, reports and closes like any record
    // window; it has no lines.
    if (OpenMode() != 0) {
        TAlgMut::Save();
        return;
    }
    // The flag is read and cleared at once, so that it counts for this save only and a later
    // keyboard save is not taken for one from the button.
    const bool fromButton = m_saveButtonActive;
    m_saveButtonActive = false;
    int field = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(field);
    // The result is a position: with 5 positions, 6 lets the save go on, while 3 beeps and puts
    // the user back in the field at position 3. In that case answer keeps its starting value and
    // nothing is written.
    const int p = FieldExit(field, 2);
    int answer = kChoiceSecond;
    if (p > Model().PositionCount()) {
        answer = Model().Modified() ? ConfirmDataCorrect(Venster.data()) : kChoiceFirst;
    } else {
        QApplication::beep();
        field = Model().FieldAt(p);
    }
    bool written = false;
    if (answer == kChoiceFirst) {
        Model().BuildKey(Model().BuiltKey());
        written = WriteRecord();
        if (written) {
            // The header stays in the window as the record now stored.
            Model().CurrentKey() = Model().BuiltKey();
            field = Model().FieldAt(1);
        }
    }
    EnterField(field);
    // Comes last, once the record is stored and CurrentKey is up to date, because OpenLines leaves
    // and checks the current field again.
    if (written && m_linesAllowed && !fromButton)
        OpenLines(kLinesEdit);
}

void TAlgKop::Delete() { OpenLines(kLinesDelete); }

// ---- the lines ----

void TAlgKop::OpenLines(int mode)
{
    LeaveField(CurrentField());
    const int p = FieldExit(CurrentField(), 2);
    if (p <= Model().PositionCount()) {
        QApplication::beep();
        EnterField(Model().FieldAt(p));
        return;
    }
    bool goOn = true;
    if (mode == kLinesDelete) {
        TSltlArr &key = Model().CurrentKey();
        // A delete needs a stored record: a key that cannot be built or is not found beeps and
        // stops here. MayDelete is asked only after the record has been located.
        if (BuildKey(key) && LocateRecord(key)) {
            goOn = MayDelete();
        } else {
            QApplication::beep();
            goOn = false;
        }
    } else if (Model().Modified()) {
        goOn = ConfirmDataCorrect(Venster.data()) == kChoiceFirst;
    }
    if (goOn) {
        // OpenLinesWindow looks the header up by this key, so it has to be filled before
        // CreateLinesWindow runs.
        BuildKey(Model().BuiltKey());
        goOn = CreateLinesWindow(mode);
    }
    // Focus returns to the header only when no lines window took over.
    if (!goOn)
        EnterField(CurrentField());
}

bool TAlgKop::CreateLinesWindow(int) { return false; }

TLinesRequest TAlgKop::MakeLinesRequest(int mode, int linesTableId)
{
    TLinesRequest request;
    request.owner = Eignr.data();
    request.maker = Venster.data();
    request.tableId = linesTableId;
    request.colourScheme = OpenMode();
    request.caption = LinesCaption(Venster ? Venster->windowTitle() : QString());
    request.kindWord = quint16(mode);
    TStrList values;
    Model().CollectFields(values);
    // Counting starts at 0 to keep the list's own numbering, so that item N is still field N when
    // the values come back in LinesClosed.
    for (int n = 0; n < values.Count(); ++n)
        request.headerValues.append(values.Get(n));
    // Below the header's second row, so that the header's key stays in view.
    const int positions = Model().PositionCount();
    if (positions > 0 && Venster) {
        // A header with a single position uses that one, hence the minimum. With the frame's top
        // at 100 and the label's bottom 150 below it, the lines window is asked to open at 250; a
        // negative result becomes 0, since negative means no preference.
        if (TMutLabel *label = ValueLabel(Model().FieldAt(std::min(2, positions)))) {
            const QPoint bottom = label->mapTo(Venster->Frame(), QPoint(0, label->height()));
            request.top = std::max(Venster->FrameGeometry().top() + bottom.y(), 0);
        }
    }
    QPointer<TAlgKop> self(this);
    // The lines window may end after this worker is gone; the callback then does nothing.
    request.onClosed = [self](QWidget *sender, const TStrList &keyValues, int how) {
        if (self)
            self->LinesClosed(sender, keyValues, how);
    };
    return request;
}

bool TAlgKop::OpenLinesWindow(
    int mode, int linesTableId, const std::function<TAlgChldVen *(const TLinesRequest &)> &open)
{
    TLinesRequest request = MakeLinesRequest(mode, linesTableId);
    if (TAlgTbl *lines = LinesBrowse()) {
        LocateRecord(Model().BuiltKey());
        lines->HeaderChanged(quint16(mode), Table());
        // A lines window that kept the same header ignores the change; a
        // delete asked for must still start.
        if (TAlgTbl *still = LinesBrowse()) {
            if (mode == kLinesDelete)
                still->Delete();
            else
                BringChildWindowToFront(RglTbl.data());
            return true;
        }
        // It closed on the change: a new one takes the header.
    }
    // Cleared before opening, so that a failed attempt leaves no reference to the earlier window.
    RglTbl = nullptr;
    TAlgChldVen *window = open ? open(request) : nullptr;
    // A window can close itself while its worker is being built, so a pointer alone does not prove
    // success; it must still be a live window of the same owner.
    if (window == nullptr || !IsLiveWindowOf(Eignr.data(), window))
        return false;
    RglTbl = window;
    if (mode == kLinesDelete) {
        if (TAlgTbl *lines = LinesBrowse())
            lines->Delete();
    }
    return true;
}

TAlgTbl *TAlgKop::LinesBrowse() const
{
    // This check comes before Werker is touched, as the window may have closed by itself. A worker
    // that is not a TAlgTbl also gives null, so callers need only one test.
    if (!IsOwnHelper(RglTbl))
        return nullptr;
    return dynamic_cast<TAlgTbl *>(RglTbl->Werker);
}

void TAlgKop::LinesClosed(QWidget *, const TStrList &headerValues, int mode)
{
    if (mode != kLinesDelete)
        return;
    TSltlArr deleted;
    // The key is taken from the values the lines window was given, not from the fields on screen,
    // which may have moved on to another header.
    const bool keyed = HeaderKeyFromValues(headerValues, Model().KeyFields(), deleted);
    const THeaderDelete result = DeleteHeaderOfLines(
        Model(), headerValues, [this](std::span<const QString> key, const TKeyFields &fields) {
            BeforeDelete(key, fields);
        });
    if (result == THeaderDelete::Refused) {
        // The reference check said why; the header stays in the window.
        EnterField(CurrentField());
        return;
    }
    // The window may show another header by now, perhaps with unsaved
    // input: only the deleted one (or an empty window) is cleared.
    TSltlArr shown;
    const bool showsHeader = BuildKey(shown);
    // If header 100 was deleted while the window shows 101, the keys differ and the input stays.
    // If no key could be made from the values, a shown header is left alone too.
    if (!showsHeader || (keyed && CompareKeyValues(shown, deleted, Model().KeyFields()))) {
        ClearFields(1, Model().RowCount() - 1);
        EnterField(Model().FieldAt(1));
    }
}

bool TAlgKop::LinesMayClose()
{
    try {
        if (TAlgTbl *lines = LinesBrowse())
            return lines->MayClose();
    } catch (...) {
        // An error counts as consent, and dropping the reference keeps CloseLines from turning to
        // the same window again.
        RglTbl = nullptr;
    }
    return true;
}

void TAlgKop::CloseLines()
{
    try {
        if (TAlgTbl *lines = LinesBrowse()) {
            // The close question was asked through LinesMayClose.
            lines->Modified = false;
            // CloseHelper may already take the window down, so it is followed by a guarded pointer
            // and closed only if it still exists.
            QPointer<TAlgChldVen> window = RglTbl;
            lines->CloseHelper();
            if (window)
                window->close();
        }
    } catch (...) {
        // Another window's trouble does not keep this one open.
    }
    RglTbl = nullptr;
}

// ---- closing ----

bool TAlgKop::FormCloseQuery()
{
    bool mayClose = true;
    if (Ready()) {
        LeaveField(CurrentField());
        // The second choice means closing without saving, and it also stands when there is nothing
        // to ask. The first choice saves but still refuses this close, because mayClose is already
        // false; any other answer just returns to the fields.
        int answer = kChoiceSecond;
        if (Model().Modified() && MaySave()) {
            const QString caption = QApplication::applicationName() + QStringLiteral("-")
                + (Venster ? Venster->windowTitle() : QString());
            answer = AskSaveData(caption, QStringLiteral("Wijzigingen"), Venster.data());
        }
        if (answer != kChoiceSecond) {
            mayClose = false;
            if (Venster)
                BringChildWindowToFront(Venster.data());
            EnterField(CurrentField());
            if (answer == kChoiceFirst)
                Save();
        }
    }
    if (mayClose) {
        Model().SetModified(false);
        mayClose = LinesMayClose();
    }
    if (mayClose) {
        // Locks and maker are given up only after both the header and the lines have agreed; after
        // a refusal the window goes on working with them.
        Model().ReleaseAllLocks();
        Maker = nullptr;
    } else {
        CloseRefused();
    }
    return mayClose;
}

void TAlgKop::FormClose(TCloseAction &action)
{
    // The lines go first, while this worker and RglTbl are still intact.
    CloseLines();
    TAlgMut::FormClose(action);
}
