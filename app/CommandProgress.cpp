#include "app/CommandProgress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <limits>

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
    Button18 = new QPushButton(u"取消"_qs, this);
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
    constexpr std::uint64_t kMiB = 1024 * 1024;
    QString text = totalBytes < kMiB ? QStringLiteral("%1/%2字节").arg(doneBytes).arg(totalBytes)
                                     : QStringLiteral("%1/%2KiB").arg(doneBytes / 1024).arg(totalBytes / 1024);
    if (doneBytes == 0 || doneBytes > totalBytes || elapsedMs <= 0) return text;
    // At the rate so far; rounded up, so that it reads 0 only at the end.
    const double leftMs = double(elapsedMs) * double(totalBytes - doneBytes) / double(doneBytes);
    const qint64 leftSeconds = qint64(leftMs / 1000.0 + 0.999);
    if (leftSeconds < 60) return text + QStringLiteral(" 剩余%1秒").arg(leftSeconds);
    return text + QStringLiteral(" 剩余%1分%2秒").arg(leftSeconds / 60).arg(leftSeconds % 60, 2, 10, QLatin1Char('0'));
}
