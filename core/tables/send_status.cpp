#include "core/tables/send_status.h"

namespace {
QChar Letter(const QString &text) { return text.isEmpty() ? QLatin1Char(' ') : text.at(0); }
}  // namespace

int StatusIndex(const QString &letter) {
    static const QString kOrder = QStringLiteral(" AKVGFB*X");
    const qsizetype rank = kOrder.indexOf(Letter(letter));
    return rank < 0 ? 0 : int(rank);
}

bool IsErrorStatus(const QString &letter) {
    const QChar c = Letter(letter);
    return c == QLatin1Char('*') || c == QLatin1Char('X') || c == QLatin1Char('F');
}

bool StatusMayChange(const QString &oldLetter, const QString &newLetter) {
    if (Letter(newLetter) != QLatin1Char('F') || newLetter.isEmpty()) {
        return true;
    }
    const QChar old = Letter(oldLetter);
    return !(old == QLatin1Char('*') || old == QLatin1Char('X') || old == QLatin1Char('B'));
}
