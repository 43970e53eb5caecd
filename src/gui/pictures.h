#pragma once
// The one way pictures reach objects (絵, アイコン, cursor files): a loader the
// graphics side may replace with its own (more formats, picture handles).

#include <QImage>
#include <QString>

namespace vorn {

using PictureLoader = QImage (*)(const QString& path, bool* ok);
void SetPictureLoader(PictureLoader loader);
// The picture of the file as scripts name it ("C:\pic\a.png", "a.png"); a null image
// and *ok false when it cannot be read.
QImage LoadPictureFile(const QString& path, bool* ok = nullptr);

}  // namespace vorn
