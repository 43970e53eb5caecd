#include "core/text_pool.h"

#include <QHash>
#include <QStringView>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

namespace {

// Texts longer than this are rare in statement registers and not worth the space.
constexpr qsizetype kLongestPooled = 256;
// The whole pool, in characters: a few megabytes at most, for the life of the process.
constexpr qsizetype kPoolLimit = qsizetype(1) << 21;
constexpr qsizetype kBlockSize = qsizetype(1) << 16;

class TextPool {
  public:
    QString Pooled(const QString& text) {
        if (text.isEmpty() || text.size() > kLongestPooled) return text;
        const std::lock_guard<std::mutex> lock(mutex_);
        auto found = known_.constFind(QStringView(text));
        if (found != known_.constEnd())
            return QString::fromRawData(found.key().data(), text.size());
        if (used_ + text.size() + 1 > kPoolLimit) return text;
        if (blocks_.empty() || blockUsed_ + text.size() + 1 > kBlockSize) {
            blocks_.push_back(std::make_unique<QChar[]>(static_cast<size_t>(kBlockSize)));
            blockUsed_ = 0;
        }
        QChar* at = blocks_.back().get() + blockUsed_;
        std::copy(text.constBegin(), text.constEnd(), at);
        at[text.size()] = QChar(0);
        blockUsed_ += text.size() + 1;
        used_ += text.size() + 1;
        const QStringView kept(at, text.size());
        known_.insert(kept, true);
        return QString::fromRawData(at, text.size());
    }

    bool Holds(const QString& text) {
        const QChar* data = text.constData();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& block : blocks_)
            if (data >= block.get() && data + text.size() <= block.get() + kBlockSize) return true;
        return false;
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<QChar[]>> blocks_;  // never freed: the texts live on
    qsizetype blockUsed_ = 0;
    qsizetype used_ = 0;
    QHash<QStringView, bool> known_;
};

TextPool& Pool() {
    // Never destroyed: texts of the pool may be referred to until the process ends.
    static TextPool* pool = new TextPool;
    return *pool;
}

}  // namespace

QString PooledText(const QString& text) {
    return Pool().Pooled(text);
}

bool IsPooledText(const QString& text) {
    return !text.isEmpty() && Pool().Holds(text);
}

}  // namespace vorn
