#pragma once
// A witness for checks that something did not happen: waits until what the UI thread had queued has run.
// A call queued now runs after every event queued before it (a zero timer, a job's continuation already
// posted); it queues itself again a few times, so work that queues further work has run as well.

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>

inline bool queued_work_ran(int rounds = 3) {
    const auto left = std::make_shared<int>(rounds);
    const auto step = std::make_shared<std::function<void()>>();
    *step = [left, weak = std::weak_ptr<std::function<void()>>(step)] {
        if (--*left <= 0) return;
        if (const auto again = weak.lock())
            QMetaObject::invokeMethod(QCoreApplication::instance(), *again, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), *step, Qt::QueuedConnection);
    return QTest::qWaitFor([left] { return *left <= 0; });
}
