#include "gui/pictures.h"

#include <QImageReader>

#include "platform/paths.h"

namespace vorn {

namespace {

QImage ReadWithQt(const QString& path, bool* ok) {
    QImageReader reader(ToNativePath(path));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (ok) *ok = !image.isNull();
    return image;
}

// Constant-initialised, so a registration from a static initialiser finds it set.
PictureLoader loader = ReadWithQt;

}  // namespace

void SetPictureLoader(PictureLoader replacement) {
    loader = replacement ? replacement : ReadWithQt;
}

QImage LoadPictureFile(const QString& path, bool* ok) {
    return loader(path, ok);
}

}  // namespace vorn
