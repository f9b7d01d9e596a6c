#pragma once
// Bounds on what a server may make the info frame load. Channel descriptions
// and server banners name images the client fetches and decodes; without a
// bound a hostile server could fill the disk or the memory of every user who
// clicks a channel. The figures are generous for real pictures.

#include <QtGlobal>

namespace infolimits {

// Largest image file kept in the cache or decoded; a bigger download is
// halted and the image shown broken.
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// Largest decoded image, in pixels per side.
constexpr int kMaxImageSide = 4096;
// A missing or failed image is asked for again only after this long.
constexpr qint64 kImageRetryMs = 10 * 1000;
// How often running image downloads are checked against the size limit:
// at a fast line's speed a few MiB pass between two checks at most, far
// less than what the limit leaves.
constexpr int kTransferCheckMs = 250;

} // namespace infolimits
