#pragma once

// TFotoZoeker: the photo finder "Productfoto's" of the order lines: six
// photo panels with the photos of a product (its six photo numbers, in the
// product's order). A click on a panel that holds a photo hands its photo
// number to the callback and closes the finder; Escape closes it without a
// choice. Panels without a photo number or without a readable picture stay
// empty and cannot be chosen.
//
// Window thread only; the finder belongs to its Qt parent and deletes itself
// when it closes.

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QToolButton;

struct TPhotoFinderEntry {
    QString number; // the photo number, trimmed; empty: no photo
    QString path; // the photo's file
};

class TFotoZoeker : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPanelCount = 6;
    using TChosen = std::function<void(const QString &photoNumber)>;

    TFotoZoeker(QWidget *parent, const std::array<TPhotoFinderEntry, kPanelCount> &photos, TChosen onChosen);

    QToolButton *Panel(int i) const { return m_panels.at(std::size_t(i)); }
    // Chooses the photo of panel i; false when the panel holds none.
    bool Choose(int i);

private:
    std::array<TPhotoFinderEntry, kPanelCount> m_photos;
    std::array<QToolButton *, kPanelCount> m_panels{};
    TChosen m_onChosen;
};
