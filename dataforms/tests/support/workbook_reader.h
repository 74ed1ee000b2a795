#pragma once

// Reads a workbook back with an independent reader (python3-openpyxl), so
// the tests see what a spreadsheet program sees.

#include <QJsonObject>
#include <QString>

// {"sheets": [names], "cells": {"A1": {"value": ..., "type": "n"|"s"|"f",
// "bold": bool, "top": border style or null, "format": number format}}} of
// the sheet; an object with "error" when the file cannot be read.
QJsonObject ReadWorkbookSheet(const QString &file, const QString &sheet);
