#pragma once
// The public engine class: what an editor or any embedding application uses to run
// Vornelia programs and single statements, stop and pause them, and answer the requests
// a running program sends to its host.
//
// All instances of a process drive the one interpreter state; everything runs on the
// thread that created the QApplication (or QCoreApplication).

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>

class QObject;

namespace vorn {
class UserInterface;
}

namespace vornelia {

// The events of an engine, delivered to the application that embeds it. By-reference
// parameters of the events are out-parameters here.
class VornHost {
public:
    virtual ~VornHost() = default;
    // The program reads the host item `koumoku`; put its value into `result`.
    virtual void OnGetData(const QString& koumoku, QString& result) {
        (void)koumoku;
        (void)result;
    }
    // The program sets the host item `koumoku`: evaluated value, its number and the raw
    // text. Set `notFound` when there is no such item.
    virtual void OnSetData(const QString& koumoku, const QString& setNormal, const QVariant& setNum,
                           const QString& setPlain, bool& notFound) {
        (void)koumoku;
        (void)setNormal;
        (void)setNum;
        (void)setPlain;
        (void)notFound;
    }
    // A command for the host: the verb and the argument text. Set `notFound` when the
    // host does not handle it.
    virtual void OnRunCmd(const QString& doush, const QString& meish, bool& notFound) {
        (void)doush;
        (void)meish;
        (void)notFound;
    }
};

// What an untrusted run (one without today's caller key) does with guarded commands:
// those that start programs, write or delete files, write the registry, call native
// libraries … Stored reads the security setting of the settings store at every run.
enum class SecurityPolicy { Stored, Allow, Ask, Refuse };

class Vorn {
public:
    Vorn();
    ~Vorn();
    Vorn(const Vorn&) = delete;
    Vorn& operator=(const Vorn&) = delete;

    // Where the events go; nullptr for none.
    void SetHost(VornHost* host);
    // The message and input boxes of this engine's runs and statements; it stays the
    // caller's and must outlive its use. nullptr (the start) means the default: real
    // dialogs in a program that links vornelia_gui and has a QApplication, else the
    // console (boxes on stdout, error reports on stderr, answers from stdin).
    void SetUserInterface(vorn::UserInterface* ui);
    // The policy of this engine's following runs and statements; a trusted run needs
    // none. A statement run with a policy other than Stored keeps it to itself.
    void SetSecurityPolicy(SecurityPolicy policy);

    void DoPause();
    void DoStop();
    int32_t GetErrLine();
    QString GetErrWord();
    int16_t GetStatus();
    QString GetObjName(QObject* obhWnd);
    QString GetForEditor(int16_t flag);
    void Run(const QString& program, int32_t flag, const QString& fileName, bool bPreserve);
    void RunComnd(const QString& vornComnd);
    void RunFile(const QString& fileName, int32_t flag, bool bPreserve);
    QVariant GetSetInfo(const QString& kind, const QString& content);
    void SetObj(QObject* ob);
    void SetDebugObj(QObject* ob);
    void SetStopLine(const QVector<int16_t>& stoplines);
    QString xCallBack(int16_t flag, const QString& a, const QString& e);

    // The caller key of today: runs started with it are trusted.
    static int32_t CallerKey();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornelia
