/*
 * Turns calls from the table layer into TableMessage values and passes them to one delivery point.
 * The Show routines compose the Dutch text and end in Emit, which calls the installed handler, or
 * writes a log line while there is none. The handler is the only shared state, kept in one
 * function-local static without a lock. EngineReasonText shows nothing itself; it gives text that
 * a caller can pass on as the reason of ShowFileNotOpened.
 */
#include "core/tables/table_messages.h"

#include "platform/dbase/dbase_error.h"

#include <QDebug>

namespace {

// Text and details become one line, such as "text | detail 1 | detail 2"; kind, glyph and seconds
// are not logged.
void LogMessage(const TableMessage &message) {
    QString line = message.text;
    for (const QString &detail : message.details) {
        line += QStringLiteral(" | ") + detail;
    }
    // Without noquote, qWarning would put the line in quotation marks and escape special
    // characters in it.
    qWarning().noquote() << line;
}

// The static is created on the first call, so a handler can be installed even from another file's
// static initialisation.
TableMessageHandler &Handler() {
    static TableMessageHandler handler;
    return handler;
}

void Emit(TableMessage message) {
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (Handler()) {
        Handler()(message);
    } else {
        LogMessage(message);
    }
}

}  // namespace

void SetTableMessageHandler(TableMessageHandler handler) { Handler() = std::move(handler); }

namespace table_messages {

void ShowMessageWindow(const QString &text, double seconds, const QStringList &details) {
    // The values follow the field order of TableMessage: kind, glyph, text, details, seconds.
    // Reordering that struct affects each braced Emit call here.
    Emit({TableMessage::Kind::Window, 0, text, details, seconds});
}

void ShowInformationBox(const QString &text) { Emit({TableMessage::Kind::Information, 1, text, {}, 0}); }

void ShowErrorBox(const QString &text) { Emit({TableMessage::Kind::Error, 3, text, {}, 0}); }

void ShowGlyphMessage(int glyph, const QString &text, const QStringList &details, double seconds) {
    Emit({TableMessage::Kind::Glyph, glyph, text, details, seconds});
}

void ShowFileNotFound(const QString &name) {
    table_messages::ShowMessageWindow(QStringLiteral("Bestand ") + name + QStringLiteral(" Niet Gevonden !"), 10);
}

void ShowFileNotOpened(const QString &name, const QString &reason) {
    // An empty reason gives an empty list, not a list with one blank detail line.
    table_messages::ShowMessageWindow(QStringLiteral("Bestand ") + name + QStringLiteral(" Niet Geopend !"), 10,
                                      reason.isEmpty() ? QStringList() : QStringList{reason});
}

QString EngineReasonText(const plonix::dbase::DbaseError &error) {
    using plonix::dbase::ErrorCode;
    QString text;
    switch (error.Code()) {
    case ErrorCode::FileNotFound:
        text = QStringLiteral("Het bestand of zijn memobestand ontbreekt");
        break;
    case ErrorCode::AccessDenied:
        text = QStringLiteral("Geen toegang tot het bestand");
        break;
    case ErrorCode::TableInUse:
        text = QStringLiteral("Het bestand is exclusief in gebruik");
        break;
    case ErrorCode::RecordLocked:
        text = QStringLiteral("Het record is vergrendeld door een ander werkstation");
        break;
    case ErrorCode::TableDamaged:
        text = QStringLiteral("Het bestand is beschadigd of ingekort");
        break;
    case ErrorCode::MemoDamaged:
        text = QStringLiteral("Het memobestand (.DBT) is beschadigd");
        break;
    case ErrorCode::IndexMissing:
        text = QStringLiteral("Het indexbestand (.MDX) ontbreekt");
        break;
    case ErrorCode::IndexDamaged:
        text = QStringLiteral("Het indexbestand (.MDX) is beschadigd");
        break;
    case ErrorCode::IoError:
        text = QStringLiteral("Lezen of schrijven van het bestand is mislukt");
        break;
    // Codes without a case of their own get this general text, so the result is never empty.
    default:
        text = QStringLiteral("Het bestand kan niet worden gebruikt");
        break;
    }
    return error.Reason().isEmpty() ? text : text + QStringLiteral(" (") + error.Reason() + QLatin1Char(')');
}

void ShowFileNotAccessible(const QString &name) {
    table_messages::ShowMessageWindow(QStringLiteral("Kan bestand ") + name + QStringLiteral(" Niet Benaderen !"), 10);
}

void ShowFileInUse(const QString &name) {
    table_messages::ShowMessageWindow(QStringLiteral(" ") + name + QStringLiteral(" is op dit moment in Gebruik  !"), 10);
}

void ShowCannotDeleteMessage(const QString &detail) {
    // The caller's text is the main text and the fixed sentence its detail, so in the log the
    // caller's text comes first.
    table_messages::ShowMessageWindow(detail, 4.5, {QStringLiteral("Deze Gegevens kunnen nog niet verwijderd worden !")});
}

}  // namespace table_messages
