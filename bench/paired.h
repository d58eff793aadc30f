#pragma once
// Two sides of a benchmark timed in turn, A B A B, so that the load of a shared machine drifts between
// pairs and not within one. Each side runs in batches long enough for the clock; every figure printed
// is a median over the pairs: each side's time a run, and the pairs' own ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kes::bench {

struct Side {
    std::string name;
    std::function<void()> run;
};

struct Pairing {
    double a_seconds = 0; // a run of A, median
    double b_seconds = 0; // a run of B, median
    double ratio = 0;     // A over B, median of the pairs' ratios
};

// Keeps the compiler from dropping a value a benchmark computes only to time it.
template <class T> inline void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds a run of side takes, timed over count runs.
inline double seconds_per_run(const Side& side, int count) {
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        side.run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / count;
}

// How many runs of side last about `least` seconds; the first run also warms caches and statics.
inline int batch_for(const Side& side, double least) {
    int count = 1;
    for (;;) {
        const double took = seconds_per_run(side, count) * count;
        if (took >= least || count >= (1 << 24)) return count;
        count = took <= 0 ? count * 16 : std::max(count + 1, int(count * std::min(16.0, least * 1.2 / took)));
    }
}

inline std::string shown_time(double seconds) {
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
        std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    return text;
}

// Times A and B in `pairs` interleaved pairs of batches of about `least` seconds each and prints one
// line: WHAT, each side's median time a run, and the median ratio A/B.
inline Pairing paired(const std::string& what, const Side& a, const Side& b, int pairs = 9,
                      double least = 0.05) {
    const int a_count = batch_for(a, least), b_count = batch_for(b, least);
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < pairs; ++i) {
        const double ta = seconds_per_run(a, a_count);
        const double tb = seconds_per_run(b, b_count);
        as.push_back(ta);
        bs.push_back(tb);
        if (tb > 0) ratios.push_back(ta / tb);
    }
    const Pairing out{median(as), median(bs), median(ratios)};
    std::printf("%s: %s %s · %s %s · ratio %.2f (median of %d pairs, A B A B)\n", what.c_str(),
                a.name.c_str(), shown_time(out.a_seconds).c_str(), b.name.c_str(),
                shown_time(out.b_seconds).c_str(), out.ratio, pairs);
    std::fflush(stdout);
    return out;
}

} // namespace kes::bench
