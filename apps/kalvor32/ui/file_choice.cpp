/*
 * Asks for one file name through a QFileDialog, or through a chooser function when one has been
 * installed. An empty result means that nothing was chosen.
 */
#include "apps/kalvor32/ui/file_choice.h"

#include <QFileDialog>

QString AskFile(QWidget *parent, const TFileRequest &request)
{
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A file to be saved need not exist yet, while one to be opened must.
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

TFileChooser &KalvorFileChooser()
{
    // Starts empty and is returned by reference, so an assignment lasts until the next one.
    static TFileChooser chooser;
    return chooser;
}

QString ChooseKalvorFile(QWidget *parent, const TFileRequest &request)
{
    const TFileChooser &chooser = KalvorFileChooser();
    return chooser ? chooser(parent, request) : AskFile(parent, request);
}
