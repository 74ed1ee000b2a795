/*
 * Loads the pictures from disk as thumbnails, lays them out as a grid of buttons and reports the
 * one clicked. The constructor reads the pictures while the dialog is built and empties the entry
 * of a panel it cannot offer, so an empty number is the one sign Choose needs to refuse. A choice
 * closes the dialog first and calls back afterwards.
 */
#include "orders/ui/photo_finder.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int kPanelWidth = 160;
constexpr int kPanelHeight = 120;

QPixmap Thumbnail(const QString &path)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        return QPixmap();
    }
    QImageReader reader(path);
    // Turns the picture as its stored orientation says; otherwise a photo taken upright could lie
    // on its side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        return QPixmap();
    }
    // Fits the picture into 156 by 116 with its proportions kept: 4000 by 3000 becomes 154 by 116.
    // Smaller pictures are enlarged.
    return QPixmap::fromImage(
        image.scaled(kPanelWidth - 4, kPanelHeight - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

TFotoZoeker::TFotoZoeker(QWidget *parent, const std::array<TPhotoFinderEntry, kPanelCount> &photos,
                         TChosen onChosen)
    : QDialog(parent)
    , m_photos(photos)
    , m_onChosen(std::move(onChosen))
{
    setWindowTitle(QStringLiteral("Productfoto's"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QGridLayout(this);
    for (int i = 0; i < kPanelCount; ++i) {
        auto *panel = new QToolButton(this);
        panel->setFixedSize(kPanelWidth, kPanelHeight);
        panel->setToolButtonStyle(Qt::ToolButtonIconOnly);
        const QPixmap picture = Thumbnail(m_photos[std::size_t(i)].path);
        if (m_photos[std::size_t(i)].number.isEmpty() || picture.isNull()) {
            // Nothing to choose: a number without a picture is not offered,
            // the user could not see what he takes.
            m_photos[std::size_t(i)] = TPhotoFinderEntry();
            panel->setEnabled(false);
        } else {
            panel->setIcon(QIcon(picture));
            panel->setIconSize(picture.size());
            panel->setToolTip(QStringLiteral("Foto ") + m_photos[std::size_t(i)].number);
        }
        connect(panel, &QToolButton::clicked, this, [this, i] { Choose(i); });
        layout->addWidget(panel, i / 3, i % 3);
        m_panels[std::size_t(i)] = panel;
    }
}

bool TFotoZoeker::Choose(int i)
{
    if (i < 0 || i >= kPanelCount || m_photos[std::size_t(i)].number.isEmpty()) {
        return false;
    }
    // Number and callback are copied to locals because accept() closes a dialog that deletes
    // itself; nothing after it reads a member.
    const QString number = m_photos[std::size_t(i)].number;
    // The callback runs after the finder is closed: it may move the grid's
    // cursor, which must not happen under a modal window.
    const TChosen chosen = m_onChosen;
    accept();
    if (chosen) {
        chosen(number);
    }
    return true;
}
