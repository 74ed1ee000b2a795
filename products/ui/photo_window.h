#pragma once

// The photo window TFotoMut over FOTO with a picture frame that shows the
// photo's file, and on the tab "Kenmerken" the grid TFotoKmTbl of the
// photo's sorting characteristics (FOTOKM).
//
// The file (field 3) lies in the photo's folder: the photo folder of the
// system settings and the sub-folder of the photo kind (field 4). A file
// chosen or typed with a folder must lie in that folder; the field then
// keeps the bare name. Without a photo folder in the settings the window
// does not open. A new photo is offered the counter's next number ("FOTO"),
// taken from the counter when the photo is saved. The picture shows when a
// field is entered; a double click opens the file shown with the desktop's
// program for it (as a document: nothing is run).
//
// The characteristics take no lock of their own (the photo record's lock is
// the framework's). A code must be a sorting characteristic; a value needs a
// code and, for a code that starts with "S", must be one of its stored
// values (in their stored form); other codes take any text. Changing a
// row's code empties a value the new code does not know.
//
// Window thread only; the workers are owned by their windows.

#include "products/ui/photo_picture.h"
#include "products/ui/simple_master_window.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/shown_record.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class TFotoKmTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TFotoKmTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    void SetSaveQuestion() override;
    bool LoadRows() override;
    // Through the characteristics save (SavePhotoCharacteristics): a row
    // with neither code nor value is not kept.
    bool SaveAll() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;

    // The columns: code, description, value, and the code last accepted.
    static constexpr int kCodeColumn = 0;
    static constexpr int kDescriptionColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kAcceptedColumn = 3;

private:
    QString Photo() const;
    QStringList m_storedCodes;
};

// The picture chooser of field 3 (the open-file dialog with its preview pane,
// reading JPEG files as the frame does): the title, the filter, the starting folder
// and the proposed name; the chosen existing file, empty when cancelled.
// Tests install their own.
using TPhotoFileChooser = std::function<QString(QWidget *parent, const QString &title,
    const QString &filter, const QString &folder, const QString &proposedName)>;
TPhotoFileChooser SetPhotoFileChooser(TPhotoFileChooser chooser);
// Opens a photo's file as a document; tests install their own.
using TPhotoOpener = std::function<bool(const QString &path)>;
TPhotoOpener SetPhotoOpener(TPhotoOpener opener);

class TFotoMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TFotoMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    void EnterField(int field) override;

    // The folder of the photo's kind, ending in "/".
    QString PhotoFolder();
    // Shows the picture of the file; the path, empty when it is no readable
    // picture.
    QString ShowPicture(const QString &path);
    const QString &ShownPicturePath() const { return m_shownPath; }
    TPhotoFrame *Frame() const { return m_frame; }
    void PictureDoubleClicked();
    bool WindowReady() const { return m_ready; }

protected:
    void DeclareTabs() override;

private:
    bool CheckField(int field);
    bool CheckFileField();
    void BuildFrame();

    QString m_photoDir;
    QString m_shownPath;
    QString m_proposedNumber;
    // The photo shown, kept while the characteristics tab may not be left.
    TShownRecord m_shownRecord;
    QPointer<TPhotoFrame> m_frame;
    bool m_ready = false;
};

// Binds "TFotoMut" in the edit-class registry.
void BindPhotoWindowClasses();
