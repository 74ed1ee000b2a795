#pragma once

// The text search window "Zoeken naar tekst in bestand"
// (TfrmZoekTekstBestand): the files of a folder and the files among them
// that contain a text. The search itself is FindTextInFile
// (core/text_search_files.h). Both the main program and ZunoComm open it,
// each on the receive folder of its own company: the opener gives the
// folder. Window thread only.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

class TfrmZoekTekstBestand : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZoekTekstBestand(QWidget *parent = nullptr);

    QLineEdit *edtZoek;
    QPushButton *btnZoek;
    QPushButton *Button2;
    QCheckBox *cbxCaseSensitive;
    QCheckBox *cbxNotepad;
    QLabel *lblDir;
    QProgressBar *ProgressBar1;
    QListWidget *lbBestanden;
    QListWidget *lbGevondenBestanden;
    QLabel *lblBestDatum1;
    QLabel *lblBestDatum2;

    // The folder shown, with a trailing "/".
    QString Directory() const { return m_directory; }
    void SetDirectory(const QString &folder);
    void FillFileList();
    void btnZoekClick();
    void Button2Click();
    // Opens the file of a list entry (double click, Enter).
    void OpenWithShell(const QString &fileName);

    // The folder chooser of Button2; a test replaces it. Empty: cancelled.
    std::function<QString(QWidget *parent, const QString &start)> chooseFolder;
    // The opening of a file (with the text editor or the desktop's
    // program); a test replaces it.
    std::function<void(const QString &path, bool withEditor)> openFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowDate(QListWidget *list, QLabel *label);

    QString m_directory;
};

// The window on the folder, modally; released afterwards.
void ShowTextSearch(QWidget *owner, const QString &folder);
