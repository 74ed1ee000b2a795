/*
 * Turns one sheet of an Excel workbook into JSON by running a Python script with openpyxl and
 * parsing what it prints. The result holds the sheet names and the cells by coordinate, such as
 * "B2", or else an "error" text.
 */
#include "workbook_reader.h"

#include <QJsonDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Empty cells are left out unless they are bold or have a top border. Values JSON cannot hold,
// such as dates, become text. An unknown sheet gives the sheet names and no cells.
const char *const kScript = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
result = {"sheets": book.sheetnames, "cells": {}}
if sys.argv[2] in book.sheetnames:
    for row in book[sys.argv[2]].iter_rows():
        for cell in row:
            if cell.value is None and cell.border.top.style is None and not cell.font.b:
                continue
            value = cell.value
            if not isinstance(value, (int, float, str, type(None))):
                value = str(value)
            result["cells"][cell.coordinate] = {"value": value, "type": cell.data_type, "bold": bool(cell.font.b),
                                                "top": cell.border.top.style, "format": cell.number_format}
print(json.dumps(result))
)";

// Debian's interpreter, which has python3-openpyxl, before any other on the path.
QString Python()
{
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

}  // namespace

QJsonObject ReadWorkbookSheet(const QString &file, const QString &sheet)
{
    QProcess python;
    python.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kScript), file, sheet});
    // If Python cannot start, the error text may be empty, so look for the key and not for its
    // text.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
