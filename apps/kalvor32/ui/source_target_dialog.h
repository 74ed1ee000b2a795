#pragma once

// TDlgBronDoelBestanden: "Bron- en doelbestanden", the two files of a table
// repair: the damaged source and the target of the same layout, each with a
// browse button. Window thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TDlgBronDoelBestanden : public QDialog {
    Q_OBJECT
public:
    explicit TDlgBronDoelBestanden(QWidget *parent = nullptr);

    QLineEdit *edtBron = nullptr;
    QLineEdit *edtDoel = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    QString SourceFile() const;
    QString TargetFile() const;

private:
    void Browse(QLineEdit *edit);
};
