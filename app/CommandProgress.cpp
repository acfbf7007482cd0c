#include "app/CommandProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <limits>

namespace {

constexpr int kBarWidthPx = 104;
constexpr int kTimeLeftWidthPx = 62;
constexpr int kButtonWidthPx = 36;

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
    Label39 = new QLabel(this);
    Label39->setFixedWidth(kTimeLeftWidthPx);
    Label39->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Button18 = new QPushButton(u"取消"_qs, this);
    Button18->setFixedWidth(kButtonWidthPx);
    Button18->setFocusPolicy(Qt::NoFocus);  // a click cancels; the focus stays where the user typed
    row->addWidget(ProgressBar1);
    row->addWidget(Label39);
    row->addWidget(Button18);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Label39->setObjectName(QStringLiteral("Label39"));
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
    ProgressBar1->setFormat(QStringLiteral("%1/%2字节").arg(doneBytes).arg(totalBytes));
    Label39->setText(TimeLeftText(doneBytes, totalBytes, m_clock.isValid() ? m_clock.elapsed() : 0));
}

void TCommandProgress::Stop() { hide(); }

QString TCommandProgress::TimeLeftText(std::uint64_t doneBytes, std::uint64_t totalBytes, qint64 elapsedMs) {
    if (doneBytes == 0 || doneBytes > totalBytes || elapsedMs <= 0) return QString();
    // At the rate so far; rounded up, so that it reads 0 only at the end.
    const double leftMs = double(elapsedMs) * double(totalBytes - doneBytes) / double(doneBytes);
    const qint64 leftSeconds = qint64(leftMs / 1000.0 + 0.999);
    if (leftSeconds < 60) return QStringLiteral("剩余%1秒").arg(leftSeconds);
    return QStringLiteral("剩余%1分%2秒").arg(leftSeconds / 60).arg(leftSeconds % 60, 2, 10, QLatin1Char('0'));
}
