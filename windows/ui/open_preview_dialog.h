#pragma once

// The open-file dialog with a preview pane (TPBOpenPreviewDialog): Qt's own
// (non-native) file dialog with a pane beside the file list that shows the
// picture of the file the user points at, fitted into the pane with its
// ratio kept. A file that is no readable picture leaves the pane empty.
//
// The dialog chooses one existing file; Qt's dialog has no read-only check
// box, so there is none to hide. The picture is read by the loader it is
// given (the photo window hands its JPEG reader); without one Qt's image
// readers are used.
//
// Window thread only.

#include <QFileDialog>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;

class TPBOpenPreviewDialog : public QFileDialog {
    Q_OBJECT
public:
    using TPictureLoader = std::function<QImage(const QString &path)>;

    TPBOpenPreviewDialog(QWidget *parent, const QString &title, const QString &folder,
        const QString &filter, TPictureLoader loader = TPictureLoader());

    // Proposes the file name in the dialog and shows its picture when the
    // file lies in the starting folder.
    void ProposeFile(const QString &name);

    // Shows the picture of the file in the pane; empties it for a file that
    // is no picture (or a folder, or nothing).
    void ShowPreviewOf(const QString &path);

    // The picture the pane shows now; a null image when it is empty.
    QImage PreviewImage() const { return m_image; }
    QLabel *PreviewPane() const { return m_pane; }

    // Runs the dialog; the chosen existing file, empty when cancelled.
    QString ChooseFile();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Fit();

    TPictureLoader m_loader;
    QLabel *m_pane = nullptr;
    QImage m_image;
};
