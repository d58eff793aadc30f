#pragma once
// A registry key of the simulated PC as the windowless driver prints it, so that a test compares
// what a run left behind as a user of the driver would see it.

#include <QByteArray>
#include <QProcess>
#include <QString>

// The key and its subkeys as `kes-driver reg export` prints them from the simulated PC under root;
// empty when the driver failed.
inline QByteArray driver_export(const QString& root, const QString& hive, const QString& key) {
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRUNE_SIM_ROOT", root);
    driver.setProcessEnvironment(env);
    driver.start(KES_DRIVER, {"reg", "export", hive, key});
    if (!driver.waitForFinished(60000) || driver.exitStatus() != QProcess::NormalExit ||
        driver.exitCode() != 0)
        return {};
    return driver.readAllStandardOutput();
}
