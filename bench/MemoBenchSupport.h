// What the memo benchmarks share: the receive view as the window sets it up, the process's memory, and
// medians of timings.
#pragma once

#include <QCoreApplication>
#include <QFont>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "components/MyMemo.h"

namespace memobench {

// The receive view: 16 bytes a row, 11 px Courier New, read-only, a vertical scroll bar, its design size.
inline void SetUpAsReceiveView(TMyMemo& memo) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(11);
    memo.setFont(font);
    memo.setReadOnly(true);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.setBytesOfEachLine(LEN_SIXTEEN);
    memo.resize(386, 263);
    memo.show();
    QCoreApplication::processEvents();
}

// A field of /proc/self/status in MiB ("VmRSS:" now, "VmHWM:" the peak so far).
inline double StatusMiB(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    double kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, std::strlen(field)) == 0) {
            kib = std::atof(line + std::strlen(field));
            break;
        }
    }
    std::fclose(status);
    return kib / 1024.0;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace memobench
