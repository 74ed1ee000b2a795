/*
 * Shows the progress of a run as a growing list of lines, while its messages and questions go to
 * the service that was in place before. TListingBusyScope swaps the busy service in and hands the
 * old one to it as m_inner; its destructor swaps them back. Without an inner service each call
 * falls back to the plain busy window.
 */
#include "windows/ui/listing_busy.h"

#include "core/interaction.h"

// ---- TListingBusyInteraction ---------------------------------------------------

namespace {

// The busy window's line list: room for the widest step of the table runs.
constexpr int kListColumns = 90;
constexpr int kListLines = 12;

}  // namespace

bool TListingBusyInteraction::IsUnattended() const
{
    return m_inner ? m_inner->IsUnattended() : TBusyWindowInteraction::IsUnattended();
}

void TListingBusyInteraction::ShowMessageWindow(const QString &text, const QStringList &details,
                                                std::optional<TColor> colour, double seconds)
{
    if (m_inner)
        m_inner->ShowMessageWindow(text, details, colour, seconds);
    else
        TBusyWindowInteraction::ShowMessageWindow(text, details, colour, seconds);
}

void TListingBusyInteraction::ShowGlyphWindow(int kind, const QString &text, const QStringList &details,
                                              double seconds)
{
    if (m_inner)
        m_inner->ShowGlyphWindow(kind, text, details, seconds);
    else
        TBusyWindowInteraction::ShowGlyphWindow(kind, text, details, seconds);
}

void TListingBusyInteraction::ShowOkBox(TOkBoxKind kind, const QString &text)
{
    if (m_inner)
        m_inner->ShowOkBox(kind, text);
    else
        TBusyWindowInteraction::ShowOkBox(kind, text);
}

int TListingBusyInteraction::AskChoice(const TChoiceRequest &request)
{
    return m_inner ? m_inner->AskChoice(request) : TBusyWindowInteraction::AskChoice(request);
}

QPointer<TAlgChldVen> TListingBusyInteraction::OpenProgressWindow(QWidget *mainWindow, const QString &text,
                                                                  bool *cancelFlag)
{
    // A new window starts with an empty list, so its first text is listed even when it equals the
    // last one of the run before.
    m_lastLine.clear();
    QPointer<TAlgChldVen> window = TBusyWindowInteraction::OpenProgressWindow(mainWindow, text, cancelFlag);
    if (TBzgBzg *worker = BusyWorkerOf(window))
        worker->ShowLog(kListColumns, kListLines);
    return window;
}

void TListingBusyInteraction::OnProgressStep(qint64 position, qint64 total, const QString &text)
{
    // A step with a text of its own is a line of the list; a step that only
    // counts moves the bar.
    if (!text.isEmpty() && text != m_lastLine) {
        // The texts "A", "A", "B" give two lines; "A", "B", "A" give three, as only the last text
        // is remembered.
        m_lastLine = text;
        if (TBzgBzg *worker = BusyWorkerOf(BusyWindow()))
            worker->AddLogLines(QStringList{text}, 1);
    }
    TBusyWindowInteraction::OnProgressStep(position, total, text);
}

TListingBusyScope::TListingBusyScope(QWidget *mainWindow)
{
    // The raw pointer is taken before the move, because SetInteraction takes the object over. It
    // returns the service that was installed, and that becomes the inner one. Scopes must end in
    // the reverse order of their making, or the wrong service is put back.
    auto busy = std::make_unique<TListingBusyInteraction>(mainWindow);
    m_busy = busy.get();
    m_busy->SetInner(SetInteraction(std::move(busy)));
}

TListingBusyScope::~TListingBusyScope()
{
    // The busy service comes back from the installation and goes with it.
    std::unique_ptr<TInteraction> busy = SetInteraction(m_busy->TakeInner());
}
