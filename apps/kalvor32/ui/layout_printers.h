#pragma once

// The one place where Kalvor32 makes its layout printers: form and label
// printers of the layout engine (printing/engine) in Kalvor32's dialect,
// with the file of the output kinds 5 (a DBF table) and 6 (a delimited
// text file, ".CSV") chosen in the shared dialogs' "Naam Uitvoerbestand",
// and the printer layer that asks the printer set-up for a printer
// definition without printer name. The layout and selection windows print
// through these. Separator and quote of the delimited file stay the
// engine's semicolon and double quote.
//
// Window thread only.

#include <QString>

#include <memory>

class QObject;
class TLayoDrkr;

enum class TKalvorLayout { Form, Label };

// A form (TFrmlDrkr) or label (TEtikDrkr) printer in Kalvor32's dialect.
std::unique_ptr<TLayoDrkr> MakeKalvorLayoutPrinter(TKalvorLayout kind, QObject *owner);

// The extension of an output kind's file: "DBF" for 5, "CSV" for 6, empty
// for the kinds that write no file of their own.
QString OutputKindExtension(int outputKind);

// For the output kinds 5 and 6: asks the file (the shared dialogs'
// ChooseOutputFile, starting in `folder` with `name`) and names it for the
// printer before its layout is opened; `folder` and `name` come back as
// chosen. False when cancelled or when there are no shared dialogs; true at
// once for every other kind.
bool ChooseKalvorOutputFile(TLayoDrkr &printer, int outputKind, QString &folder, QString &name);

// The printer layer of Kalvor32: the engine's printer devices, and a
// definition with a blank printer name asks the printer set-up dialog.
void InstallKalvorPrinting();
