#pragma once

// ZunoComm's company table BEDRF: the company's name and the counter that
// numbers the files stored from received mail.
//
// Window thread only, as the table layer.

#include <QString>

class QObject;

namespace zunocomm {

enum BedrfField { kBedrfNumber = 1, kBedrfName = 2, kBedrfFileCounter = 8 };

// The company's counter as text, right-aligned in the width of `minimum`
// (at least 1, at least the number in `minimum`). Mode 2 also stores the
// value + 1, read and written inside one record lock so that two
// workstations never get the same number. Empty when the company has no
// record or the record cannot be locked.
QString NextFileNumber(QObject *owner, const QString &company, const QString &minimum, int mode,
                       const QString &kind = QStringLiteral("TXT"));

// Field 2 of the company's record; empty when there is none.
QString ReadCompanyName(const QString &company);

}  // namespace zunocomm
