#pragma once
// The drive object (ドライブC の 空き容量 …): a drive letter read through the drive table
// of the paths and answered from the mounted file system it maps to.

#include <QObject>
#include <QString>

namespace vorn {

class DriveObject : public QObject {
    Q_OBJECT
  public:
    explicit DriveObject(const QString& letter);
    const QString& letter() const { return letter_; }
    // The Japanese property names of the drive dictionary, or the English ones behind
    // them; "{no}" for any other name. Truth values read "1" or "0".
    QString Read(const QString& property) const;

  private:
    QString letter_;
    QString root_;
};

}  // namespace vorn
