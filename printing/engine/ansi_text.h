#pragma once

// Texts of the layout engine's files in Windows-1252, the code page of the
// print-script file, the column and DBF outputs and raw printer jobs.
// Characters the code page lacks become "?".
//
// The converters are made once per thread: a document converts every text
// it writes, and making an ICU converter costs more than converting a line.

#include <QByteArray>
#include <QString>

namespace printing {

QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);

}  // namespace printing
