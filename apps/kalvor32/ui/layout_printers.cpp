/*
 * Makes the form and label printers in one dialect and settles the output file where a kind needs
 * one: an empty result of OutputKindExtension tells ChooseKalvorOutputFile that there is nothing
 * to ask.
 */
#include "apps/kalvor32/ui/layout_printers.h"

#include "core/ui/standard_dialogs.h"
#include "printing/engine/label_printer.h"
#include "printing/engine/layout_printer.h"
#include "printing/ui/printer_device.h"

using namespace Qt::StringLiterals;

std::unique_ptr<TLayoDrkr> MakeKalvorLayoutPrinter(TKalvorLayout kind, QObject *owner)
{
    std::unique_ptr<TLayoDrkr> printer;
    if (kind == TKalvorLayout::Label)
        printer = std::make_unique<TEtikDrkr>(owner);
    else
        printer = std::make_unique<TFrmlDrkr>(owner);
    printer->SetDialect(TLayoutDialect::Kalvor32);
    return printer;
}

QString OutputKindExtension(int outputKind)
{
    if (outputKind == 5)
        return u"DBF"_s;
    if (outputKind == 6)
        return u"CSV"_s;
    return QString();
}

bool ChooseKalvorOutputFile(TLayoDrkr &printer, int outputKind, QString &folder, QString &name)
{
    const QString extension = OutputKindExtension(outputKind);
    if (extension.isEmpty())
        return true;
    if (GlobVens == nullptr || !GlobVens->ChooseOutputFile(folder, name, outputKind, extension))
        return false;
    // The parts are joined without a separator, so the folder must already end in one: folder
    // "UIT/", name "LIJST" and kind 6 give "UIT/LIJST.CSV".
    printer.SetOutputFileName(folder + name + u'.' + extension);
    return true;
}

void InstallKalvorPrinting()
{
    printing::InstallPrinterDeviceFactory();
    printing::SetBlankPrinterAsks(true);
}
