#pragma once
// The window handles scripts see: our own numbers, since widgets on Qt's platforms have
// none that means anything to a script. A number stays with its object for the
// object's life and is never given to another, so a handle kept after its object went
// names nothing.

#include <QHash>
#include <QPointer>
#include <cstdint>

class QObject;

namespace vorn {

class HandleTable {
  public:
    // The object's number, given on first use (0 for objects without settings). Each
    // number keeps the three after it free: the device context is the number + 1.
    int32_t HandleOf(QObject* object);
    // The object of the number, or null when there is none or it is gone.
    QObject* ObjectOf(int32_t handle) const;

  private:
    void DropGone();

    QHash<int32_t, QPointer<QObject>> objects_;
    int32_t next_ = 0x10010;
    qsizetype dropAt_ = 64;
};

}  // namespace vorn
