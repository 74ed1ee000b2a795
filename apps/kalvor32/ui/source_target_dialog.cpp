/*
 * Lets the user type or pick a source and a target file and confirm or cancel. The constructor
 * builds two identical rows whose browse buttons share Browse, and the two getters return the
 * trimmed texts without checking that the files exist.
 */
#include "apps/kalvor32/ui/source_target_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

TDlgBronDoelBestanden::TDlgBronDoelBestanden(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Bron- en doelbestanden"_s);
    auto *grid = new QGridLayout(this);
    edtBron = new QLineEdit(this);
    edtDoel = new QLineEdit(this);
    edtBron->setMinimumWidth(360);
    int row = 0;
    for (auto [caption, edit] :
        { std::pair { u"Bestand bron: "_s, edtBron }, std::pair { u"Bestand doel: "_s, edtDoel } }) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(edit, row, 1);
        auto *browse = new QToolButton(this);
        browse->setText(u"..."_s);
        // A lambda cannot capture a structured binding before C++20, so the pointer is copied into
        // an ordinary variable first.
        QLineEdit *target = edit;
        connect(browse, &QToolButton::clicked, this, [this, target] { Browse(target); });
        grid->addWidget(browse, row, 2);
        ++row;
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(u"OK"_s, this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Cancel"_s, this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    // After two rows the counter stands at 2, so the buttons come below them, across all three
    // columns.
    grid->addLayout(buttons, row, 0, 1, 3);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TDlgBronDoelBestanden::SourceFile() const { return edtBron->text().trimmed(); }

QString TDlgBronDoelBestanden::TargetFile() const { return edtDoel->text().trimmed(); }

// The dialog starts in the folder of the path already entered. A cancel returns an empty name and
// leaves the field unchanged.
void TDlgBronDoelBestanden::Browse(QLineEdit *edit)
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString(), QFileInfo(edit->text()).absolutePath(), u"dBASE-bestanden (*.DBF *.dbf)"_s);
    if (!chosen.isEmpty())
        edit->setText(chosen);
}
