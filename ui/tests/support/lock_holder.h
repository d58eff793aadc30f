#pragma once
// Another process holding a lock file, as a second copy of the program or the driver would: a shell that
// takes the lock on a descriptor and then becomes `sleep`, so the one process holds it until it ends.

#include <QProcess>
#include <QTest>

struct LockHolder {
    explicit LockHolder(const QString& path) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start("bash", {"-c", "exec 9>>\"$0\" && flock 9 && exec sleep 600", path});
        process.waitForStarted();
        // Held once a try without waiting fails.
        QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute("flock", {"-n", path, "true"}) != 0, 20000);
    }
    ~LockHolder() { release(); }
    void release() {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
};
