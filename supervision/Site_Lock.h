#pragma once

#include <QString>

// One process per site: a lock on a file in the data directory, held for the whole run. The
// kernel lets go of it when the holder ends in any way, so a dead holder never blocks a site.
// The holder writes its program name and process id into the file for whoever is refused.
class Site_Lock {
public:
    enum class Result { Taken, Held_Elsewhere, Failed };

    explicit Site_Lock(const QString &dataDir);
    ~Site_Lock();
    Site_Lock(const Site_Lock &) = delete;
    Site_Lock &operator=(const Site_Lock &) = delete;

    static const char *const kFileName; // ".site.lock"
    QString Path() const { return path; }

    // Takes the lock without waiting and records `program` with this process's id.
    Result Take(const QString &program);
    void Release();
    bool Held() const { return fd >= 0; }

    // After Held_Elsewhere: who holds the site (empty program and 0 when it did not say).
    QString Holder_Program() const { return holderProgram; }
    qint64 Holder_Pid() const { return holderPid; }
    // After Failed: why the lock file could not be used.
    QString Error() const { return error; }

    // "The site in <dir> is already supervised by <program> (PID <n>)." in English, Italian or German.
    QString Refusal_Text(int languageIndex) const;
    static QString Refusal_Title(int languageIndex);

private:
    void Read_Holder(int readFd);
    QString path;
    int fd = -1;
    QString holderProgram;
    qint64 holderPid = 0;
    QString error;
};
