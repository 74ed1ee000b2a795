/*
 * Helpers that the registered starts share: reading answers and order keys, asking a Nee/Ja
 * question, and remembering child windows that a job opened. The remembered windows sit in a small
 * QObject under the host's window, so that memory ends with the window. RememberWindow creates the
 * object on first use, while RememberedWindow just looks it up and returns null for a window that
 * is gone or closing.
 */
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/temp_tables.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_p.h"
#include "windows/ui/child_window.h"

#include <QObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace question_starts {

namespace {

// The answers every function may hand on: VRAGEN's fields 1 to 136.
constexpr int kAnswerFields = 136;

// The windows the jobs of one question window opened, kept as a child of
// that window so they go with it.
class TRememberedWindows : public QObject {
public:
    using QObject::QObject;
    QPointer<TAlgChldVen> relationProducts;
    QPointer<TAlgChldVen> shared;

    QPointer<TAlgChldVen> &Slot(TRememberedSlot slot)
    {
        return slot == TRememberedSlot::RelationProducts ? relationProducts : shared;
    }
};

TRememberedWindows *Remembered(TQuestionHost &host, bool create)
{
    QWidget *window = host.Window();
    if (window == nullptr) {
        return nullptr;
    }
    // TRememberedWindows has no Q_OBJECT macro, so qobject_cast cannot single it out among the
    // children; dynamic_cast can.
    for (QObject *child : window->children()) {
        if (auto *remembered = dynamic_cast<TRememberedWindows *>(child)) {
            return remembered;
        }
    }
    return create ? new TRememberedWindows(window) : nullptr;
}

} // namespace

QStringList AnswerList(const TQuestionHost &host)
{
    // The empty item 0 makes item N the text of field N. Normally that gives 137 items; a shown
    // field 140 would stretch the list to 141.
    int last = kAnswerFields;
    for (int field : host.ShownFields()) {
        last = std::max(last, field);
    }
    QStringList answers;
    answers.reserve(last + 1);
    answers << QString();
    for (int field = 1; field <= last; ++field) {
        answers << host.FieldText(field);
    }
    return answers;
}

QString Answer(const TQuestionHost &host, int field)
{
    QString text = host.FieldText(field);
    // Trailing spaces go and leading ones stay, so "  12 " becomes "  12".
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

QWidget *MainWindowOf(TQuestionHost &host)
{
    QWidget *window = host.Window();
    if (auto *child = qobject_cast<TAlgChldVen *>(window);
        child != nullptr && child->OwnerWindow() != nullptr) {
        return child->OwnerWindow();
    }
    return window;
}

QString CaptionOf(TQuestionHost &host)
{
    QWidget *window = host.Window();
    return window != nullptr ? window->windowTitle() : QString();
}

bool WindowStillOpen(const QPointer<TAlgChldVen> &window)
{
    // A window that is closing still exists for a while, so a pointer that is not null is not
    // enough.
    return !window.isNull() && !window->IsClosing();
}

TAlgChldVen *RememberedWindow(TQuestionHost &host, TRememberedSlot slot)
{
    TRememberedWindows *remembered = Remembered(host, false);
    return remembered != nullptr && WindowStillOpen(remembered->Slot(slot))
        ? remembered->Slot(slot).data()
        : nullptr;
}

void RememberWindow(TQuestionHost &host, TRememberedSlot slot, TAlgChldVen *window)
{
    if (TRememberedWindows *remembered = Remembered(host, true)) {
        remembered->Slot(slot) = window;
    }
}

bool AskNeeJa(
    TQuestionHost &host, const QString &question, bool preselectYes, const QString &caption)
{
    // Any result other than the second button counts as no.
    return ShowChoiceWindow(host.Window(), 1, caption, question, u"Nee"_s, u"Ja"_s,
               preselectYes ? kChoiceSecond : kChoiceFirst)
        == kChoiceSecond;
}

QStringList SelectedOrderKeys(TDbfTb *selection)
{
    QStringList keys;
    if (selection == nullptr) {
        return keys;
    }
    // The walk needs index 2; the caller's index is put back afterwards, but the record position
    // is not.
    const int previous = selection->SetIndexNr(2);
    for (selection->First(); !selection->Eof(); selection->Next()) {
        const QString company = selection->GetFieldPadded(1);
        const QString order = selection->GetFieldPadded(2);
        // The key joins both fields at their padded width. A record is skipped when both are
        // blank, not when one is.
        if (!company.trimmed().isEmpty() || !order.trimmed().isEmpty()) {
            keys << company + order;
        }
    }
    selection->SetIndexNr(previous);
    return keys;
}

std::unique_ptr<TDbfTb> TakeSelection(TQuestionReportArgs &args)
{
    return std::unique_ptr<TDbfTb>(std::move(args.selection));
}

} // namespace question_starts
