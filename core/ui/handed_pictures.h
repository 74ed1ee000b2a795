#pragma once

// Pictures drawn on another thread for a window made later (the main
// program's start thread draws them while the window thread builds its
// windows). The drawing side hands over a future of them; the next window
// that needs them takes them, waiting if they are still being drawn, and the
// slot is empty again: later windows draw their own. A window draws its own
// too when none were handed over, when the drawing side gave an error, or
// when what came is not the number it needs. Window thread.

#include <QImage>

#include <cstddef>
#include <exception>
#include <future>
#include <optional>
#include <utility>
#include <vector>

class THandedPictures {
public:
    void HandOver(std::shared_future<std::vector<QImage>> pictures) { m_pictures = std::move(pictures); }

    // The pictures handed over when they are `count`, else what `draw` draws.
    template <typename Draw>
    std::vector<QImage> Take(std::size_t count, Draw draw)
    {
        std::vector<QImage> pictures;
        if (std::optional<std::shared_future<std::vector<QImage>>> handed = std::exchange(m_pictures, std::nullopt);
            handed && handed->valid()) {
            try {
                pictures = handed->get();
            } catch (const std::exception &) {
                // Drawn here below.
            }
        }
        if (pictures.size() != count) {
            pictures = draw();
        }
        return pictures;
    }

private:
    std::optional<std::shared_future<std::vector<QImage>>> m_pictures;
};
