#pragma once
// The runtime's protected settings, for the runtime itself and for other programs: the
// settings file in the per-user system folder (keys and values scrambled, one entry a
// line), the scrambler it uses, and the two system folders.
//
//   vornelia::KeloSys settings;
//   settings.SetKSetting("Vornel\\Sec", "1");           // ask before guarded commands
//   QVariant sec = settings.GetKSetting("Vornel\\Sec", true);
//   settings.SetKSetting("Vornel\\Sec", vornelia::KeloSys::DeleteValue());

#include <QString>
#include <QVariant>

namespace vornelia {

class KeloSys {
  public:
    // The stored value of `word` as a text, or `nomal` when the file or the entry is
    // missing. Reading never fails visibly.
    QVariant GetKSetting(const QString& word, const QVariant& nomal = QVariant()) const;
    // Stores `text` (line feeds removed) under `word`; DeleteValue() removes the entry.
    // Gives up silently when another writer holds the file at the same moment.
    void SetKSetting(const QString& word, const QString& text);
    // The system folder, where the settings file lives, and the Windows folder it lies
    // in: per-user folders of the runtime's own, written with "/" and without a trailing
    // separator.
    QString WindowsSDir() const;
    QString WindowsMDir() const;
    // Restores (AngouIn) and scrambles (AngouOut) a text; `p` must be Marker(), else
    // both give the empty text.
    QString AngouIn(const QString& a, const QString& p) const;
    QString AngouOut(const QString& a, const QString& p) const;

    // The marker the scrambler and its callers share.
    static QString Marker();
    // The value that deletes an entry: "{{{Del}}}".
    static QString DeleteValue();
    // The path of the settings file.
    static QString FilePath();
};

}  // namespace vornelia
