#include "core/tables/table_messages.h"

#include <QDebug>

namespace {

void LogMessage(const TableMessage &message) {
    QString line = message.text;
    for (const QString &detail : message.details) {
        line += QStringLiteral(" | ") + detail;
    }
    qWarning().noquote() << line;
}

TableMessageHandler &Handler() {
    static TableMessageHandler handler;
    return handler;
}

void Emit(TableMessage message) {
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
    Emit({TableMessage::Kind::Window, 0, text, details, seconds});
}

void ShowInformationBox(const QString &text) { Emit({TableMessage::Kind::Information, 1, text, {}, 0}); }

void ShowErrorBox(const QString &text) { Emit({TableMessage::Kind::Error, 3, text, {}, 0}); }

void ShowGlyphMessage(int glyph, const QString &text, const QStringList &details, double seconds) {
    Emit({TableMessage::Kind::Glyph, glyph, text, details, seconds});
}

void ShowFileNotFound(const QString &name) {
    ShowMessageWindow(QStringLiteral("Bestand ") + name + QStringLiteral(" Niet Gevonden !"), 10);
}

void ShowFileNotOpened(const QString &name) {
    ShowMessageWindow(QStringLiteral("Bestand ") + name + QStringLiteral(" Niet Geopend !"), 10);
}

void ShowFileNotAccessible(const QString &name) {
    ShowMessageWindow(QStringLiteral("Kan bestand ") + name + QStringLiteral(" Niet Benaderen !"), 10);
}

void ShowFileInUse(const QString &name) {
    ShowMessageWindow(QStringLiteral(" ") + name + QStringLiteral(" is op dit moment in Gebruik  !"), 10);
}

void ShowCannotDeleteMessage(const QString &detail) {
    ShowMessageWindow(detail, 4.5, {QStringLiteral("Deze Gegevens kunnen nog niet verwijderd worden !")});
}

}  // namespace table_messages
