#pragma once
// The unzip engine: counts, steps through, tests and extracts the entries of
// an archive. Set its numbered properties, then assign the action to
// property 34; the action runs to its end inside that call and leaves its
// result in 24. Before an existing file is replaced it asks through the
// OverwriteQuestion signal; the program connects the one who answers.
#include "zipengine/EngineEvents.h"
#include "zipengine/Preflight.h"
#include "zipengine/PropertyTable.h"

#include <QVariant>

#include <atomic>

#include <memory>
#include <span>

namespace zipengine {

class OpenArchive;

// The answer to the overwrite question.
enum class OverwriteAnswer {
    Yes,       // replace this file
    YesToAll,  // replace this one and every later one without asking
    No,        // keep this file, go on with the next entry
    Cancel,    // keep this file and end the action (result 40)
};

class UnzipEngine : public EngineEvents {
    Q_OBJECT
public:
    // Every property by its number; Properties() gives each one's type and
    // reset value. The ReservedN ones are kept and reset, and change nothing.
    enum Number {
        ZipFile = 1,
        Entries = 2,
        Reserved3 = 3,
        Destination = 4,
        Reserved6 = 6,
        Reserved7 = 7,
        Freshen = 8,
        NewerOnly = 9,
        Overwrite = 10,
        Quiet = 11,
        TestOnly = 12,
        DropFolders = 13,
        Reserved14 = 14,
        DropFoldersToo = 15,
        EntryCount = 16,
        Reserved17 = 17,
        Decrypt = 20,
        Password = 21,
        Reserved23 = 23,
        Result = 24,
        EntrySize = 26,
        EntryCompressedSize = 27,
        EntryDateTime = 31,
        EntryName = 32,
        EntryAttributes = 33,
        Action = 34,
        Reserved35 = 35,
        Reserved49 = 49,
        Reserved50 = 50,
        // Our own addition: the plan of an extraction is checked before
        // anything is written and the problems asked about once (PlanQuestion).
        CheckFirst = 43,
    };
    Q_ENUM(Number)
    // The one table of the properties: number, name, type, reset value.
    static std::span<const PropertyDefinition> Properties();
    enum ActionCode { Count = 1, NextEntry = 2, Extract = 8 };
    // Bit of property 33 that marks an encrypted entry (within 0x1F40).
    static constexpr int EncryptedBit = 0x0100;

    explicit UnzipEngine(QObject *parent = nullptr);
    ~UnzipEngine() override;

    bool SetProperty(int number, const QVariant &value);
    QVariant Property(int number) const;
    void Reset();

    // Entries chosen by their names in the archive (our own addition): when
    // set, an extraction or test takes exactly these (see ChosenEntries) in
    // place of property 2's names. Cleared by Reset().
    void SetChosenEntries(const QList<QByteArray> &names) { chosen_ = names; }

    // After action 8: the entries that failed or were refused, in entry
    // order, each as "name: why" (the driver shows them after the result).
    QStringList FailedEntries() const { return failedEntries_; }

signals:
    // Asked before an existing file is replaced, unless property 10 (replace
    // without asking) or 11 (quiet: skip) is set. `path` is the file's full
    // path in the destination. The handler sets `answer`; with no handler
    // connected it stays No, so nothing is replaced unasked. Raised on the
    // engine's own thread (the action waits there when it runs as a job):
    // connect a handler of that thread, directly. Not raised once a Cancel
    // is asked for.
    void OverwriteQuestion(const QString &path, zipengine::OverwriteAnswer &answer);
    // With property 43, before an extraction writes anything: what the check
    // of the plan found (never asked when it found nothing). The handler sets
    // `course`; with none connected the listed entries are left out.
    void PlanQuestion(const QList<zipengine::PlanProblem> &problems, zipengine::PlanCourse &course);

private:
    struct Extraction;  // the plan, ask and write steps of action 8

    int Run(int action);
    int CountEntries();
    int StepEntry();
    int ExtractEntries();
    int OpenCurrent();

    PropertyTable properties_;
    QList<QByteArray> chosen_;
    std::unique_ptr<OpenArchive> archive_;  // kept between steps
    qint64 stepIndex_ = 0;
    std::atomic<bool> running_ {false};  // read by SetProperty and Reset on any thread
    QStringList failedEntries_;
};

} // namespace zipengine
