#include "app/CommandProgress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Together they take the room of the status strip's last panel, which they replace while shown.
constexpr int kBarWidthPx = 168;
constexpr int kButtonWidthPx = 40;

// QProgressBar counts in int: totals beyond its range are shown in KiB.
int BarUnits(std::uint64_t bytes, std::uint64_t totalBytes) {
    return int(totalBytes > std::uint64_t(std::numeric_limits<int>::max()) ? bytes / 1024 : bytes);
}

}  // namespace

TCommandProgress::TCommandProgress(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setFixedWidth(kBarWidthPx);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    Button18 = new QPushButton(u"取消"_s, this);
    Button18->setFixedWidth(kButtonWidthPx);
    Button18->setFocusPolicy(Qt::NoFocus);  // a click cancels; the focus stays where the user typed
    row->addWidget(ProgressBar1);
    row->addWidget(Button18);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Button18->setObjectName(QStringLiteral("Button18"));
    hide();
}

void TCommandProgress::Start(std::uint64_t totalBytes) {
    m_clock.start();
    Update(0, totalBytes);
    show();
}

void TCommandProgress::Update(std::uint64_t doneBytes, std::uint64_t totalBytes) {
    ProgressBar1->setRange(0, std::max(1, BarUnits(totalBytes, totalBytes)));
    ProgressBar1->setValue(BarUnits(doneBytes, totalBytes));
    ProgressBar1->setFormat(BarText(doneBytes, totalBytes, m_clock.isValid() ? m_clock.elapsed() : 0));
}

void TCommandProgress::Stop() { hide(); }

QString TCommandProgress::BarText(std::uint64_t doneBytes, std::uint64_t totalBytes, qint64 elapsedMs) {
    // At most five digits on each side of the slash, so that the text with the time left fits the bar.
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = 1024 * kKiB;
    QString text = totalBytes <= 64 * kKiB ? QStringLiteral("%1/%2字节").arg(doneBytes).arg(totalBytes)
                   : totalBytes < 10 * kMiB  ? QStringLiteral("%1/%2KiB").arg(doneBytes / kKiB).arg(totalBytes / kKiB)
                                            : QStringLiteral("%1/%2MiB").arg(doneBytes / kMiB).arg(totalBytes / kMiB);
    if (doneBytes == 0 || doneBytes > totalBytes || elapsedMs <= 0) return text;
    // At the rate so far; rounded up, so that it reads 0 only at the end.
    const double leftMs = double(elapsedMs) * double(totalBytes - doneBytes) / double(doneBytes);
    const double leftSeconds = std::ceil(leftMs / 1000.0);
    if (leftSeconds < 60) return text + QStringLiteral(" 剩余%1秒").arg(qint64(leftSeconds));
    if (leftSeconds < 3600) {
        const qint64 seconds = qint64(leftSeconds);
        return text + QStringLiteral(" 剩余%1分%2秒").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    // Early in a very long command the rate is a guess: beyond 99 hours the bar says only that.
    if (leftSeconds >= 100 * 3600) return text + QStringLiteral(" 剩余99时以上");
    const qint64 minutes = qint64(leftSeconds) / 60;
    return text + QStringLiteral(" 剩余%1时%2分").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
