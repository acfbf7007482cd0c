#include "dialogs/about.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <utility>

#include "dialogs/FormStyle.h"
#include "dialogs/ReleaseDate.h"

namespace {

const char kVersion[] = "MERIVAX_APP_008";

QString BuildDateText()
{
    if (const auto stamp = dialogs::ParseCompilerStamp(__DATE__, __TIME__))
        return dialogs::ReleaseDateText(*stamp);
    return QStringLiteral(__DATE__ " " __TIME__);
}

// The logo, 89 x 115: the name on a blue field above two bus lines.
QPixmap Logo()
{
    QPixmap logo(89, 115);
    QPainter painter(&logo);
    QLinearGradient field(0, 0, 0, 115);
    field.setColorAt(0, QColor(0x1F, 0x4E, 0x9A));
    field.setColorAt(1, QColor(0x0B, 0x2A, 0x5C));
    painter.fillRect(logo.rect(), field);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x9C, 0xC3, 0xF0), 2));
    for (const int y : {78, 90}) {
        painter.drawLine(10, y, 79, y);
        for (int x = 20; x < 79; x += 20)
            painter.drawLine(x, y, x, y - 6);
    }
    painter.setPen(Qt::white);
    painter.setFont(dialogs::TahomaFont(14, true));
    painter.drawText(QRect(0, 24, 89, 30), Qt::AlignCenter, QStringLiteral("MERIVAX"));
    painter.setFont(dialogs::TahomaFont(10));
    painter.drawText(QRect(0, 48, 89, 16), Qt::AlignCenter, QStringLiteral("USB - I2C"));
    return logo;
}

QPixmap IconImage(int size)
{
    QPixmap image(size, size);
    image.fill(QColor(0x1F, 0x4E, 0x9A));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(dialogs::TahomaFont(size * 3 / 4, true));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("M"));
    return image;
}

// Labels keep their place but grow to the right where their text needs more room than the design
// gave it (the texts here are not the ones it was laid out for).
TAutoSizeLabel* StaticText(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                           const QFont& font)
{
    auto* label = new TAutoSizeLabel(caption, QRect(left, top, width, height), parent);
    label->setFont(font);
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* owner) : QDialog(owner)
{
    // Modal to its owner only: other windows of the program (the demo's simulator) stay usable.
    setWindowModality(Qt::WindowModal);
    CreateControls();
    StaticText5->setText(QString::fromLatin1(kVersion));
    StaticText6->setText(BuildDateText());
}

TForm1::~TForm1() = default;

void TForm1::CreateControls()
{
    setWindowTitle(QString::fromUtf8("设备信息"));
    setFixedSize(414, 164);
    dialogs::ApplyFormLook(this);
    QIcon icon;
    icon.addPixmap(IconImage(16));
    icon.addPixmap(IconImage(32));
    setWindowIcon(icon);

    Image1 = new QLabel(this);
    Image1->setGeometry(292, 22, 90, 110);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // own size from the corner, clipped, not stretched
    Image1->setScaledContents(false);
    Image1->setPixmap(Logo());

    GroupBox3 = new QGroupBox(this);
    GroupBox3->setGeometry(8, 8, 273, 137);

    const QFont label = dialogs::TahomaFont(11, true);
    const QFont value = dialogs::TahomaFont(12);
    StaticText4 = StaticText(GroupBox3, QString::fromUtf8("出品单位: "), 16, 15, 62, 17, label);
    StaticText7 = StaticText(GroupBox3, QString::fromUtf8("MERIVAX 项目组"), 102, 12, 52, 18, value);
    StaticText9 = StaticText(GroupBox3, QString::fromUtf8("技术支持: "), 16, 38, 62, 17, label);
    StaticText8 = StaticText(GroupBox3, QString::fromUtf8("400-000-0000 工程部"), 102, 36, 115, 18, value);
    StaticText1 = StaticText(GroupBox3, QString::fromUtf8("邮        箱: "), 18, 61, 60, 17, label);
    StaticText10 = StaticText(GroupBox3, QStringLiteral("support@merivax.example"), 102, 60, 152, 18, value);
    StaticText2 = StaticText(GroupBox3, QString::fromUtf8("版        本: "), 18, 84, 60, 17, label);
    StaticText5 = StaticText(GroupBox3, QString(), 102, 84, 105, 18, value);
    StaticText3 = StaticText(GroupBox3, QString::fromUtf8("发行日期: "), 18, 107, 62, 17, label);
    StaticText6 = StaticText(GroupBox3, QString(), 102, 106, 102, 18, value);

    const std::pair<QWidget*, const char*> names[] = {
        {Image1, "Image1"},           {GroupBox3, "GroupBox3"},     {StaticText4, "StaticText4"},
        {StaticText7, "StaticText7"}, {StaticText9, "StaticText9"}, {StaticText8, "StaticText8"},
        {StaticText1, "StaticText1"}, {StaticText10, "StaticText10"}, {StaticText2, "StaticText2"},
        {StaticText5, "StaticText5"}, {StaticText3, "StaticText3"}, {StaticText6, "StaticText6"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));
    setObjectName(QStringLiteral("Form1"));
}

namespace {

QMargins FrameMargins(const QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

}  // namespace

void TForm1::showEvent(QShowEvent* event)
{
    // Centred on the owner's window frame. Qt's own placement guesses the title bar from the frames of the
    // windows on the screen, and where they report none (no window manager) puts the box 40 px too high.
    if (const QWidget* owner = parentWidget()) {
        const QWidget* ownerWindow = owner->window();
        const QRect ownerFrame = ownerWindow->frameGeometry();
        // The box's own frame where the window system has told it, else one like the owner's.
        QMargins frame = FrameMargins(this);
        if (frame.isNull())
            frame = FrameMargins(ownerWindow);
        const QSize frameSize = size().grownBy(frame);
        // For a window, move() places the frame's top left corner.
        move(ownerFrame.topLeft() + QPoint((ownerFrame.width() - frameSize.width()) / 2,
                                           (ownerFrame.height() - frameSize.height()) / 2));
    }
    QDialog::showEvent(event);
}
